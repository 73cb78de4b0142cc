#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace quorix {

// Bytes from the operating system's cryptographic random source (getrandom).
std::expected<std::vector<std::uint8_t>, std::string> host_random_bytes(std::size_t count);

}
