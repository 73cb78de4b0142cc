#include "updater/update_installation.h"

namespace quorix {

CommandResult install_update(const UpdateInstallationOptions& options)
{
    auto const& hooks = options.hooks;
    auto updater = Updater::build(options.settings);
    if (!updater)
        return std::unexpected("failed to build updater: " + updater.error());
    auto release = updater->check();
    if (!release)
        return std::unexpected("update check failed: " + release.error());
    if (!*release)
        return std::unexpected(std::string("no update available"));
    auto installer = updater->download(**release, [&](int per_cent) { hooks.emit(kProgressEvent, Json(per_cent)); });
    if (!installer)
        return std::unexpected("update download failed: " + installer.error());

    hooks.emit(kStatusEvent, Json("installing"));
    // Set before the windows close: the last window closing must not end the process.
    options.update_in_progress->store(true);
    hooks.close_all_windows();
    hooks.sleep(options.close_wait);
    hooks.stop_agent();

    auto installed = updater->install(*installer, **release, hooks.launch);
    if (installed) {
        // The installer runs on its own now; the agent must not outlive this process.
        hooks.stop_agent();
        hooks.end_process();
        return Json(nullptr);
    }
    options.update_in_progress->store(false);
    hooks.log_error("update install failed: " + installed.error());
    // A failed installation leaves the user in a fresh copy of the version they had.
    hooks.restart();
    return Json(nullptr);
}

CommandResult check_for_update(const UpdaterSettings& settings)
{
    auto updater = Updater::build(settings);
    if (!updater)
        return std::unexpected(updater.error());
    auto release = updater->check();
    if (!release)
        return std::unexpected(release.error());
    if (!*release)
        return Json(nullptr);
    Json offer { { "version", (*release)->version } };
    if ((*release)->notes)
        offer["notes"] = *(*release)->notes;
    if ((*release)->pub_date)
        offer["pub_date"] = *(*release)->pub_date;
    return offer;
}

}
