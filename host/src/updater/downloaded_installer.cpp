/*
 * Receives the installer into a private temporary file and keeps only a read-only descriptor to
 * it. receive creates the file, lets the caller fill it, reopens it read-only and marks it
 * owner-executable. TemporaryFile then closes the write descriptor and removes the name on every
 * way out of receive, success included.
 */
#include "updater/downloaded_installer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorix {

namespace {

std::string cause(std::string_view what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Closes and unlinks the temporary file unless released.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
    std::string m_path;
};

}

std::expected<DownloadedInstaller, std::string> DownloadedInstaller::receive(const std::filesystem::path& folder, const InstallerFill& fill)
{
    // mkostemp replaces the six X's in place, so path holds the real name before TemporaryFile
    // copies it.
    std::string path = (folder / "quorix-update-XXXXXX").string();
    // Close-on-exec, so a process another thread starts meanwhile does not keep a writable
    // descriptor (which would also make the installer unrunnable).
    int write_fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (write_fd < 0)
        return std::unexpected(cause("cannot create a temporary file in " + folder.string()));
    // From here each early return closes and unlinks the file.
    TemporaryFile temporary(write_fd, path);
    if (::fchmod(write_fd, 0600) != 0)
        return std::unexpected(cause("cannot restrict the temporary file"));
    if (auto filled = fill(write_fd); !filled)
        return std::unexpected(filled.error());

    // Reopening through the descriptor reaches this very file even if its name were replaced.
    std::string self = "/proc/self/fd/" + std::to_string(write_fd);
    int read_fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (read_fd < 0)
        return std::unexpected(cause("cannot reopen the download"));
    // Wrapped before the fchmod so that a failure still closes read_fd.
    DownloadedInstaller installer(read_fd);
    if (::fchmod(read_fd, 0700) != 0)
        return std::unexpected(cause("cannot mark the installer executable"));
    return installer;
}

// The moved-from object is left at -1, so only one of the two closes the descriptor.
DownloadedInstaller::DownloadedInstaller(DownloadedInstaller&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

DownloadedInstaller& DownloadedInstaller::operator=(DownloadedInstaller&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DownloadedInstaller::~DownloadedInstaller()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}
