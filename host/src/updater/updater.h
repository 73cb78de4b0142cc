#pragma once
// The updater: asks the release manifest whether a newer version exists, downloads its installer
// with progress, and verifies the installer's signature before handing it to a launcher.

#include "updater/downloaded_installer.h"
#include "updater/installer_launcher.h"
#include "updater/installer_url_policy.h"
#include "updater/release_manifest.h"
#include "updater/update_public_key.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorix {

struct UpdaterLimits {
    std::uint64_t manifest_bytes { 1 << 20 };
    std::uint64_t installer_bytes { 1ULL << 30 };
    std::chrono::seconds connect_time { 30 };
    std::chrono::seconds manifest_time { 30 };
    std::chrono::seconds download_time { 30 * 60 };
};

struct UpdaterSettings {
    // The release manifest's address.
    std::string endpoint;
    // Base64 of the release public-key file.
    std::string public_key;
    std::string current_version;
    // Platform entry of this build, e.g. "linux-x86_64".
    std::string target;
    LoopbackHttp loopback_http { LoopbackHttp::Refused };
    // Where the download is written; empty: the system's temporary folder.
    std::filesystem::path temporary_folder;
    UpdaterLimits limits;
};

// Called with the whole per cent each time it grows.
using ProgressHandler = std::function<void(int per_cent)>;

class Updater {
public:
    // Fails when the settings cannot work (no or malformed public key, no version). The cause.
    static std::expected<Updater, std::string> build(UpdaterSettings settings);

    // One request to the endpoint. Empty when there is no newer release (status 204, or a
    // version not above the running one). The cause on failure.
    std::expected<std::optional<Release>, std::string> check() const;

    // Downloads the release's installer into a private file. The cause on failure.
    std::expected<DownloadedInstaller, std::string> download(const Release& release, const ProgressHandler& on_progress) const;

    // Verifies the open file against the release's signature and the public key, then hands that
    // same descriptor to `launch`. The cause on failure.
    std::expected<void, std::string> install(const DownloadedInstaller& installer, const Release& release,
        const InstallerLauncher& launch) const;

    const UpdaterSettings& settings() const { return m_settings; }

private:
    Updater(UpdaterSettings settings, UpdatePublicKey key);

    UpdaterSettings m_settings;
    UpdatePublicKey m_key;
};

}
