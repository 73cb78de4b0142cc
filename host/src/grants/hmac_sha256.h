#pragma once
// HMAC-SHA-256 (RFC 2104 with SHA-256): the mac of every command grant.

#include "grants/sha256.h"

#include <span>
#include <string_view>

namespace quorix {

Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::string_view data);

}
