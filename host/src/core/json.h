#pragma once

#include <nlohmann/json.hpp>

namespace quorix {
using Json = nlohmann::json;
}
