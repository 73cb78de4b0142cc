/*
 * Turns the base64 signature field of a manifest into its parts and checks an installer against
 * them. parse decodes the four-line text, takes the algorithm tag, key id and signature from the
 * second line and the trusted comment and global signature from the last two; it is the only way
 * to build an InstallerSignature. verify then checks the key id, then the installer bytes, and
 * last the global signature over the signature and comment. The installer is streamed through
 * BLAKE2b-512 for the prehashed form and seen whole through MappedFile for the legacy one, both
 * from offset 0.
 */
#include "updater/installer_signature.h"

#include "updater/signature_crypto.h"
#include "updater/signature_text.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quorix {

namespace {

// parse only checks that the first and third lines start with these; the rest of the untrusted
// line is never used.
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Each read asks for up to 1 MiB (1 << 20 = 1048576 bytes) into one reused buffer.
constexpr std::size_t kReadBlock = 1 << 20;

// Reads the whole file from offset 0, block by block, without moving the file offset.
template <typename Consume>
std::expected<void, std::string> read_file(int fd, Consume&& consume)
{
    // consume gets a pointer into this buffer, which the next read overwrites, so it must copy or
    // hash the bytes before returning.
    std::vector<std::uint8_t> block(kReadBlock);
#ifdef _WIN32
    // Windows has no positioned read on a descriptor: the file is read from its start instead;
    // nothing else reads this descriptor meanwhile.
    if (::_lseeki64(fd, 0, SEEK_SET) < 0)
        return std::unexpected("cannot read the installer: " + std::string(std::strerror(errno)));
#else
    off_t offset = 0;
#endif
    for (;;) {
#ifdef _WIN32
        int got = ::_read(fd, block.data(), static_cast<unsigned>(block.size()));
#else
        ssize_t got = ::pread(fd, block.data(), block.size(), offset);
#endif
        if (got < 0) {
            // An interrupted read is retried at the same offset, so no bytes are skipped.
            if (errno == EINTR)
                continue;
            return std::unexpected("cannot read the installer: " + std::string(std::strerror(errno)));
        }
        // Zero bytes means end of file; an empty file returns here without calling consume.
        if (got == 0)
            return {};
        consume(block.data(), static_cast<std::size_t>(got));
#ifndef _WIN32
        offset += got;
#endif
    }
}

// Streams the file into the hash block by block, so memory use stays at one block whatever the
// installer's size.
std::expected<std::array<std::uint8_t, 64>, std::string> blake2b_512_of(int fd)
{
    Blake2b512 hash;
    auto read = read_file(fd, [&](const std::uint8_t* data, std::size_t size) { hash.update(data, size); });
    if (!read)
        return std::unexpected(read.error());
    return hash.finish();
}

#ifdef _WIN32
// The legacy form signs the whole file, so it has to be seen at once. The Windows build reads it
// into memory; the descriptor denies writers while it is open, so the bytes cannot change.
class MappedFile {
public:
    static std::expected<MappedFile, std::string> map(int fd)
    {
        MappedFile file;
        // Every block is appended, so this copy grows to the full file size.
        auto read = read_file(fd, [&](const std::uint8_t* data, std::size_t size) { file.m_bytes.insert(file.m_bytes.end(), data, data + size); });
        if (!read)
            return std::unexpected(read.error());
        return file;
    }
    const std::uint8_t* data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::vector<std::uint8_t> m_bytes;
};
#else
// The legacy form signs the whole file, so it has to be seen at once: mapped, not copied. The
// descriptor is read-only and its file has no name left, so the mapping cannot change under us.
class MappedFile {
public:
    static std::expected<MappedFile, std::string> map(int fd)
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return std::unexpected("cannot read the installer: " + std::string(std::strerror(errno)));
        MappedFile file;
        file.m_size = static_cast<std::size_t>(info.st_size);
        // mmap rejects a zero length, so an empty file keeps null data and size 0 and is verified
        // as an empty message.
        if (file.m_size == 0)
            return file;
        void* address = ::mmap(nullptr, file.m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (address == MAP_FAILED)
            return std::unexpected("cannot map the installer: " + std::string(std::strerror(errno)));
        file.m_data = static_cast<const std::uint8_t*>(address);
        ::madvise(address, file.m_size, MADV_SEQUENTIAL);
        return file;
    }
    // Moving leaves the source null, so only the object handed out through std::expected unmaps
    // the region.
    MappedFile(MappedFile&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    MappedFile(const MappedFile&) = delete;
    ~MappedFile()
    {
        // Null for an empty file or a moved-from object, which have nothing to unmap.
        if (m_data)
            ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    }
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    MappedFile() = default;
    const std::uint8_t* m_data { nullptr };
    std::size_t m_size { 0 };
};
#endif

}

std::expected<InstallerSignature, std::string> InstallerSignature::parse(std::string_view manifest_base64)
{
    // The whole field is base64 of the signature file; the decoded bytes are then read as text.
    auto file = decode_base64(manifest_base64, "installer signature");
    if (!file)
        return std::unexpected(file.error());
    std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    auto lines = text_lines(text);
    // text_lines drops a final line end without adding an empty line, so a file ending in a
    // newline still counts as four lines.
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
        return std::unexpected(std::string("installer signature is not a four-line signature file"));

    auto packed = decode_base64(lines[1], "installer signature line");
    if (!packed)
        return std::unexpected(packed.error());
    // Two algorithm bytes, an 8-byte key id and a 64-byte signature: 2 + 8 + 64 = 74 bytes.
    if (packed->size() != 2 + 8 + 64)
        return std::unexpected(std::string("installer signature has the wrong length"));
    InstallerSignature signature;
    // Only the case of the second byte tells the two forms apart.
    if ((*packed)[0] == 'E' && (*packed)[1] == 'D')
        signature.m_algorithm = SignatureAlgorithm::PrehashedEd25519;
    else if ((*packed)[0] == 'E' && (*packed)[1] == 'd')
        signature.m_algorithm = SignatureAlgorithm::LegacyEd25519;
    else
        return std::unexpected(std::string("installer signature uses an unknown algorithm"));
    // Bytes 2 to 9 are the key id and bytes 10 to 73 the signature.
    std::memcpy(signature.m_key_id.data(), packed->data() + 2, 8);
    std::memcpy(signature.m_signature.data(), packed->data() + 10, 64);

    // The comment is kept exactly as written after its prefix, since these bytes are what the
    // global signature covers.
    signature.m_trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    auto global = decode_base64(lines[3], "installer signature global line");
    if (!global)
        return std::unexpected(global.error());
    if (global->size() != 64)
        return std::unexpected(std::string("installer signature's global signature has the wrong length"));
    std::memcpy(signature.m_global_signature.data(), global->data(), 64);
    return signature;
}

std::expected<void, std::string> InstallerSignature::verify(int fd, const UpdatePublicKey& key) const
{
    if (auto started = start_signature_library(); !started)
        return std::unexpected(started.error());
    // Checked first, so an installer signed with another key fails without reading the file.
    if (m_key_id != key.key_id())
        return std::unexpected(std::string("installer was signed with another key (key id mismatch)"));

    bool file_matches = false;
    if (m_algorithm == SignatureAlgorithm::PrehashedEd25519) {
        auto hash = blake2b_512_of(fd);
        if (!hash)
            return std::unexpected(hash.error());
        // In this form the 64-byte digest, not the file, is the signed message.
        file_matches = ed25519_signature_valid(m_signature, *hash, key.ed25519());
    } else {
        auto contents = MappedFile::map(fd);
        if (!contents)
            return std::unexpected(contents.error());
        // In the legacy form the signed message is the entire file contents.
        file_matches = ed25519_signature_valid(m_signature, std::span(contents->data(), contents->size()), key.ed25519());
    }
    if (!file_matches)
        return std::unexpected(std::string("installer signature does not match"));

    // The trusted comment is only trusted because this covers it together with the signature.
    std::vector<std::uint8_t> global_message(m_signature.begin(), m_signature.end());
    // The message is the 64 signature bytes followed by the comment bytes, e.g. a 20-byte comment
    // gives an 84-byte message; it is checked only after the file signature matched.
    global_message.insert(global_message.end(), m_trusted_comment.begin(), m_trusted_comment.end());
    if (!ed25519_signature_valid(m_global_signature, global_message, key.ed25519()))
        return std::unexpected(std::string("installer signature's trusted comment does not match"));
    return {};
}

}
