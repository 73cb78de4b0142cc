/*
 * Turns the configured setting into a key: decodes the outer base64, requires exactly two lines
 * with the comment line first, decodes the second line, and keeps its key id and Ed25519 key only
 * when the packed bytes have the expected tag and length.
 */
#include "updater/update_public_key.h"

#include "updater/signature_text.h"

#include <cstring>

namespace quorix {

std::expected<UpdatePublicKey, std::string> UpdatePublicKey::parse(std::string_view configured_base64)
{
    if (configured_base64.empty())
        return std::unexpected(std::string("no update public key is configured"));
    auto file = decode_base64(configured_base64, "update public key");
    if (!file)
        return std::unexpected(file.error());
    std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    auto lines = text_lines(text);
    if (lines.size() != 2 || !lines[0].starts_with("untrusted comment: "))
        return std::unexpected(std::string("update public key is not a two-line public-key file"));
    auto packed = decode_base64(lines[1], "update public key line");
    if (!packed)
        return std::unexpected(packed.error());
    // The packed blob must be exactly 2 + 8 + 32 = 42 bytes: the two tag bytes, the key id, then
    // the key, so a matching tag on a blob of any other length is still refused.
    if (packed->size() != 2 + 8 + 32 || (*packed)[0] != 'E' || (*packed)[1] != 'd')
        return std::unexpected(std::string("update public key is not an Ed25519 key"));
    UpdatePublicKey key;
    // Offsets follow that layout: the key id is bytes 2 to 9 and the Ed25519 key is bytes 10 to
    // 41.
    std::memcpy(key.m_key_id.data(), packed->data() + 2, 8);
    std::memcpy(key.m_ed25519.data(), packed->data() + 10, 32);
    return key;
}

}
