#pragma once
// RFC 3339 date-times as release manifests carry them in `pub_date`.

#include <string_view>

namespace quorix {

// True for a full date-time "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" naming a real
// calendar day (leap years included) and in-range clock fields; "T" and "Z" may be lower case,
// and second 60 is allowed for leap seconds.
bool is_rfc3339_date_time(std::string_view text);

}
