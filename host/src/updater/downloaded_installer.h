#pragma once
// The downloaded installer as one private open file. It is written through a 0600 temporary file
// that only its writer can reach, then reopened read-only and unlinked, so the bytes that are
// verified are the bytes that are run and nothing is left on disk once it is closed.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace quorix {

using InstallerFill = std::function<std::expected<void, std::string>(int write_fd)>;

class DownloadedInstaller {
public:
    // Creates the temporary file in `folder`, lets `fill` write it, then keeps it read-only,
    // executable by its owner and without a name. On any failure the file is removed and the
    // cause returned.
    static std::expected<DownloadedInstaller, std::string> receive(const std::filesystem::path& folder, const InstallerFill& fill);

    DownloadedInstaller(DownloadedInstaller&& other) noexcept;
    DownloadedInstaller& operator=(DownloadedInstaller&& other) noexcept;
    DownloadedInstaller(const DownloadedInstaller&) = delete;
    DownloadedInstaller& operator=(const DownloadedInstaller&) = delete;
    ~DownloadedInstaller();

    // Read-only, close-on-exec descriptor of the installer.
    int fd() const { return m_fd; }

private:
    explicit DownloadedInstaller(int fd) : m_fd(fd) {}
    int m_fd { -1 };
};

}
