/*
 * Runs the update steps against settings validated once in build(): the key, the running version,
 * the endpoint and a temporary folder. check() fetches the manifest, compares versions and selects
 * this target's release. download() checks the installer address again and streams it into a
 * private file while reporting progress. install() verifies the signature on that open descriptor
 * and hands the same descriptor to the launcher.
 */
#include "updater/updater.h"

#include "updater/download_progress.h"
#include "updater/installer_signature.h"
#include "updater/semantic_version.h"
#include "updater/update_http.h"

#include <system_error>

namespace quorix {

namespace {

// Manifest and installer requests share the user agent ("quorix/" plus the running version) and
// the connect limit; only the byte limit, the total time and the plain-http rule differ between
// them.
HttpRequestOptions request_options(const UpdaterSettings& settings, std::uint64_t max_bytes, std::chrono::seconds total_time,
    PlainHttp plain_http)
{
    return HttpRequestOptions {
        .user_agent = "quorix/" + settings.current_version,
        .max_bytes = max_bytes,
        .connect_time = settings.limits.connect_time,
        .total_time = total_time,
        .plain_http = plain_http,
    };
}

}

Updater::Updater(UpdaterSettings settings, UpdatePublicKey key)
    : m_settings(std::move(settings))
    , m_key(key)
{
}

std::expected<Updater, std::string> Updater::build(UpdaterSettings settings)
{
    auto key = UpdatePublicKey::parse(settings.public_key);
    if (!key)
        return std::unexpected(key.error());
    // The running version is parsed here only to reject settings that check() could never compare
    // against; the parsed value is dropped, and check() parses it again.
    if (auto current = SemanticVersion::parse(settings.current_version); !current)
        return std::unexpected("running " + current.error());
    if (settings.endpoint.empty())
        return std::unexpected(std::string("no update endpoint is configured"));
    // An empty folder is resolved now so download() always has a real folder; when the system has
    // no temporary directory, build fails instead of a later download.
    if (settings.temporary_folder.empty()) {
        std::error_code error;
        settings.temporary_folder = std::filesystem::temp_directory_path(error);
        if (error)
            return std::unexpected("no temporary folder: " + error.message());
    }
    return Updater(std::move(settings), *key);
}

std::expected<std::optional<Release>, std::string> Updater::check() const
{
    // The endpoint is part of the build's configuration, so its scheme is trusted as configured.
    auto response = http_get_text(m_settings.endpoint,
        request_options(m_settings, m_settings.limits.manifest_bytes, m_settings.limits.manifest_time, PlainHttp::Allowed));
    if (!response)
        return std::unexpected(response.error());
    // Status 204 lies inside the 2xx range, so it is tested first and means no update rather than
    // a manifest to parse.
    if (response->status == 204)
        return std::nullopt;
    if (response->status < 200 || response->status > 299)
        return std::unexpected("http status " + std::to_string(response->status) + " from " + m_settings.endpoint);

    auto manifest = parse_release_manifest(response->body);
    if (!manifest)
        return std::unexpected(manifest.error());
    auto offered = SemanticVersion::parse(manifest->version);
    if (!offered)
        return std::unexpected("manifest " + offered.error());
    auto running = SemanticVersion::parse(m_settings.current_version);
    if (!running)
        return std::unexpected("running " + running.error());
    // Only a strictly higher version goes on; for example, offered 1.2.0 against running 1.2.0
    // gives no release. The target is selected only after this test, so a manifest without this
    // target fails only when it offers a newer version.
    if (*offered <= *running)
        return std::nullopt;
    auto release = select_release(*manifest, ReleaseManifestOptions { .target = m_settings.target, .loopback_http = m_settings.loopback_http });
    if (!release)
        return std::unexpected(release.error());
    return *release;
}

std::expected<DownloadedInstaller, std::string> Updater::download(const Release& release, const ProgressHandler& on_progress) const
{
    // Checked again here, so a release that did not come through check() obeys the same rule.
    if (auto allowed = check_installer_url(release.url, m_settings.loopback_http); !allowed)
        return std::unexpected(allowed.error());
    // The installer request may use plain http only when the settings allow loopback http; the
    // manifest request above always allows it.
    auto plain_http = m_settings.loopback_http == LoopbackHttp::Allowed ? PlainHttp::Allowed : PlainHttp::Refused;
    auto options = request_options(m_settings, m_settings.limits.installer_bytes, m_settings.limits.download_time, plain_http);
    DownloadProgress progress;
    // receive() supplies the descriptor of the private file and the lambda streams the body into
    // it. A chunk reports progress only when add_chunk yields a per cent, and an empty handler is
    // skipped.
    return DownloadedInstaller::receive(m_settings.temporary_folder, [&](int fd) {
        return http_download(release.url, fd, options, [&](std::optional<std::uint64_t> total, std::size_t length) {
            if (auto per_cent = progress.add_chunk(total, length); per_cent && on_progress)
                on_progress(*per_cent);
        });
    });
}

std::expected<void, std::string> Updater::install(const DownloadedInstaller& installer, const Release& release,
    const InstallerLauncher& launch) const
{
    auto signature = InstallerSignature::parse(release.signature);
    if (!signature)
        return std::unexpected(signature.error());
    // Verification reads the same open descriptor that launch() then receives, so the file checked
    // is the file run and no path is reopened in between.
    if (auto verified = signature->verify(installer.fd(), m_key); !verified)
        return std::unexpected(verified.error());
    return launch(installer.fd());
}

}
