#pragma once

#include <nlohmann/json.hpp>

namespace quorix {
// Objects keep their members in the order they were written: what the host sends a page (the
// agent's handshake) lists its members in a fixed order, and the grant claims are written in the
// byte order of their names by listing them so.
using Json = nlohmann::ordered_json;
}
