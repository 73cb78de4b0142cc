#pragma once
// The release manifest the service publishes at "/downloads/latest.json", reduced to the release
// this build would install.

#include "core/json.h"
#include "updater/installer_url_policy.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

// The members every manifest must get right, whatever it offers.
struct ReleaseManifest {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    Json document;
};

struct Release {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    // Address of the installer for this build's target.
    std::string url;
    // Base64 of the installer's detached signature file.
    std::string signature;
};

struct ReleaseManifestOptions {
    // "linux-x86_64", "windows-x86_64": the platform entry this build installs from; an entry
    // with an installer kind appended ("linux-x86_64-appimage") serves when the plain one is absent.
    std::string_view target;
    LoopbackHttp loopback_http { LoopbackHttp::Refused };
};

// Reads a manifest body. The cause on failure (invalid JSON, a missing or mistyped `version`,
// `notes` or `pub_date`, a `pub_date` that is not RFC 3339).
std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view body);

// The installer of the manifest's release for the target. The cause on failure (no entry for the
// target, missing or mistyped `url` or `signature`, an installer url that is not https). Only
// asked when the release is newer: a manifest need not list targets it offers nothing for.
std::expected<Release, std::string> select_release(const ReleaseManifest& manifest, const ReleaseManifestOptions& options);

// The platform key of the running build.
std::string_view this_build_target();

}
