// The downloaded installer on Windows. An open file cannot lose its name there the way it does
// on Linux, so the file keeps a random name in the updater's folder; what keeps the verified
// bytes the run bytes is the share mode: from the moment it is reopened for checking until it
// is closed, the handle lets others read it but neither write, rename nor delete it.

#include "updater/downloaded_installer.h"

#include "core/encoding.h"
#include "core/random_bytes.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <utility>

namespace quorix {

namespace {

std::string cause(std::string_view what)
{
    return std::string(what) + ": " + windows_error_text(GetLastError());
}

std::wstring path_of(int fd)
{
    auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

}

std::expected<DownloadedInstaller, std::string> DownloadedInstaller::receive(const std::filesystem::path& folder, const InstallerFill& fill)
{
    auto random = host_random_bytes(8);
    if (!random)
        return std::unexpected(random.error());
    std::filesystem::path path = folder / ("quorix-update-" + hex_lower(*random) + ".exe");

    // CREATE_NEW never opens a file someone placed there first; nobody else may open it while
    // it is written.
    HANDLE writing = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writing == INVALID_HANDLE_VALUE)
        return std::unexpected(cause("cannot create a temporary file in " + path.parent_path().string()));
    int write_fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(writing), _O_WRONLY | _O_BINARY);
    if (write_fd < 0) {
        CloseHandle(writing);
        DeleteFileW(path.c_str());
        return std::unexpected(std::string("cannot create a temporary file: no descriptor"));
    }
    auto filled = fill(write_fd);
    ::_close(write_fd);
    if (!filled) {
        DeleteFileW(path.c_str());
        return std::unexpected(filled.error());
    }

    // Whatever is in the file when this opens is what gets verified and run: writers, renames
    // and deletes are refused until the handle is closed.
    HANDLE reading = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reading == INVALID_HANDLE_VALUE) {
        auto message = cause("cannot reopen the download");
        DeleteFileW(path.c_str());
        return std::unexpected(message);
    }
    int read_fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(reading), _O_RDONLY | _O_BINARY);
    if (read_fd < 0) {
        CloseHandle(reading);
        DeleteFileW(path.c_str());
        return std::unexpected(std::string("cannot reopen the download: no descriptor"));
    }
    return DownloadedInstaller(read_fd);
}

DownloadedInstaller::DownloadedInstaller(DownloadedInstaller&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

DownloadedInstaller& DownloadedInstaller::operator=(DownloadedInstaller&& other) noexcept
{
    if (this != &other) {
        this->~DownloadedInstaller();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

// The file goes with the handle; while a launched installer still runs from it, the system
// refuses the delete, and the file stays in the temporary folder for the system to clear.
DownloadedInstaller::~DownloadedInstaller()
{
    if (m_fd < 0)
        return;
    std::wstring path = path_of(m_fd);
    ::_close(m_fd);
    m_fd = -1;
    if (!path.empty())
        DeleteFileW(path.c_str());
}

}
