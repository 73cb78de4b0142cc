#pragma once
// Starts a verified installer so that it outlives the host.

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace quorix {

// Runs the installer held open at `fd`; the cause on failure. The updater hands it the very
// descriptor it verified.
using InstallerLauncher = std::function<std::expected<void, std::string>(int fd)>;

struct DetachedLaunchOptions {
    // argv[0] onwards.
    std::vector<std::string> arguments;
};

// Linux: executes the open file itself (no path that could be swapped) in a new session, as a
// grandchild that init adopts, so the installer keeps running when the host ends. Answers once
// the program has been executed, or the reason it could not be.
std::expected<void, std::string> launch_detached_installer(int fd, const DetachedLaunchOptions& options);

}
