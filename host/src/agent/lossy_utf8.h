#pragma once
// Text from a child process is bytes; the host hands it to pages as JSON strings, which must be
// UTF-8. Invalid sequences become U+FFFD, one per maximal invalid subpart (as browsers decode).

#include <string>
#include <string_view>

namespace quorix {

std::string decode_utf8_lossy(std::string_view bytes);

}
