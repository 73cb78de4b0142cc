/*
 * Replaces a file's contents at once: the bytes go into a new, unshared file beside it, are
 * flushed to disk, and that file is then moved over the target. Every failure deletes the new file
 * and leaves the target as it was.
 */
#include "platform/windows/replace_file.h"

#include "core/random_bytes.h"
#include "core/encoding.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <utility>

namespace quorix {

std::expected<void, std::string> replace_file_contents(const std::filesystem::path& file, std::string_view contents)
{
    auto suffix = host_random_bytes(6);
    if (!suffix)
        return std::unexpected(suffix.error());
    std::filesystem::path temporary = file;
    // Six random bytes give twelve hex digits, e.g. settings.json becomes settings.json.<12 hex
    // digits>.tmp in the same folder, so the move stays on one volume.
    temporary += L"." + std::filesystem::path(hex_lower(*suffix)).wstring() + L".tmp";

    // CREATE_NEW never opens a file someone placed there; no sharing while it is written.
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected("CreateFileW: " + windows_error_text(GetLastError()));
    // The error text is read before CloseHandle and DeleteFileW can change the last error. After
    // the handle is closed it is INVALID_HANDLE_VALUE, so a failed move only deletes the temporary
    // file.
    auto fail = [&](const char* what) {
        std::string message = what + std::string(": ") + windows_error_text(GetLastError());
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        DeleteFileW(temporary.c_str());
        return std::unexpected(message);
    };
    for (std::size_t written = 0; written < contents.size();) {
        DWORD count = 0;
        // Chunks of at most 1 MiB keep the size within a DWORD; empty contents skip the loop and
        // leave an empty file.
        auto chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size() - written, 1u << 20));
        // A write that reports zero bytes is a failure, otherwise the loop would never end.
        if (!WriteFile(handle, contents.data() + written, chunk, &count, nullptr) || count == 0)
            return fail("WriteFile");
        written += count;
    }
    if (!FlushFileBuffers(handle))
        return fail("FlushFileBuffers");
    CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE));
    // WRITE_THROUGH makes the call return only once the move is on disk.
    if (!MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail("MoveFileExW");
    return {};
}

}
