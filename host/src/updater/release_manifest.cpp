/*
 * Reads a release manifest in two steps. parse_release_manifest parses the JSON, checks the
 * members every manifest must carry and keeps the parsed document; select_release later picks the
 * installer url and signature for a target from that document and checks the url against the
 * installer policy. Each public function runs its work inside a handler that turns a JSON library
 * exception into an error string, so neither throws one.
 */
#include "updater/release_manifest.h"

#include "core/json.h"
#include "updater/rfc3339.h"

namespace quorix {

namespace {

// The error names the member and the place given by `where`, e.g. "manifest lacks `version`".
std::expected<std::string, std::string> string_member(const Json& object, std::string_view name, std::string_view where)
{
    auto it = object.find(name);
    if (it == object.end())
        return std::unexpected(std::string(where) + " lacks `" + std::string(name) + "`");
    if (!it->is_string())
        return std::unexpected(std::string(where) + " member `" + std::string(name) + "` is not a string");
    return it->get<std::string>();
}

// A missing member and an explicit null both mean absent; any other non-string is an error.
std::expected<std::optional<std::string>, std::string> optional_string_member(const Json& object, std::string_view name)
{
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        return std::unexpected("manifest member `" + std::string(name) + "` is not a string");
    return it->get<std::string>();
}

// The entry for `target` itself, else the first (in key order) with an installer kind appended.
const Json* find_platform_entry(const Json& platforms, std::string_view target)
{
    if (auto it = platforms.find(target); it != platforms.end())
        return &*it;
    std::string prefix = std::string(target) + "-";
    for (auto it = platforms.begin(); it != platforms.end(); ++it) {
        // Requiring a longer key means at least one character follows the dash: for target
        // "linux-x86_64", "linux-x86_64-appimage" matches but "linux-x86_64-" does not.
        if (it.key().size() > prefix.size() && it.key().starts_with(prefix))
            return &*it;
    }
    return nullptr;
}

// Declared here so the exception-catching wrappers below can call them before their definitions.
std::expected<ReleaseManifest, std::string> read_release_manifest(std::string_view body);
std::expected<Release, std::string> select_manifest_release(const ReleaseManifest& parsed, const ReleaseManifestOptions& options);

}

// Chosen at compile time: any build that is neither Windows nor aarch64 reports linux-x86_64.
std::string_view this_build_target()
{
#if defined(_WIN32)
    return "windows-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-x86_64";
#endif
}

std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view body)
{
    // The manifest comes from the network. The reads below check every type first, but a refusal
    // of the JSON library must still end as the manifest's own error, never escape the updater.
    try {
        return read_release_manifest(body);
    } catch (const Json::exception& error) {
        return std::unexpected("manifest is not valid json: " + std::string(error.what()));
    }
}

std::expected<Release, std::string> select_release(const ReleaseManifest& parsed, const ReleaseManifestOptions& options)
{
    try {
        return select_manifest_release(parsed, options);
    } catch (const Json::exception& error) {
        return std::unexpected("manifest is not valid json: " + std::string(error.what()));
    }
}

namespace {

std::expected<ReleaseManifest, std::string> read_release_manifest(std::string_view body)
{
    ReleaseManifest release;
    // Parsed without exceptions; a failed parse shows up as a discarded value, checked next.
    release.document = Json::parse(body, nullptr, false);
    auto const& manifest = release.document;
    if (manifest.is_discarded())
        return std::unexpected(std::string("manifest is not valid json"));
    if (!manifest.is_object())
        return std::unexpected(std::string("manifest is not a json object"));

    auto version = string_member(manifest, "version", "manifest");
    if (!version)
        return std::unexpected(version.error());
    release.version = *version;
    auto notes = optional_string_member(manifest, "notes");
    if (!notes)
        return std::unexpected(notes.error());
    release.notes = *notes;
    auto pub_date = optional_string_member(manifest, "pub_date");
    if (!pub_date)
        return std::unexpected(pub_date.error());
    // The date format is only checked when pub_date is present.
    if (*pub_date && !is_rfc3339_date_time(**pub_date))
        return std::unexpected("manifest `pub_date` is not an RFC 3339 date-time: `" + **pub_date + "`");
    release.pub_date = *pub_date;
    return release;
}

std::expected<Release, std::string> select_manifest_release(const ReleaseManifest& parsed, const ReleaseManifestOptions& options)
{
    auto const& manifest = parsed.document;
    const Json* source = nullptr;
    std::string where;
    if (auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
        if (!platforms->is_object())
            return std::unexpected(std::string("manifest member `platforms` is not an object"));
        source = find_platform_entry(*platforms, options.target);
        where = "manifest platform entry `" + std::string(options.target) + "`";
        // An entry that is found but is not an object is an error rather than a reason to fall
        // back to the top level.
        if (source && !source->is_object())
            return std::unexpected(where + " is not an object");
    }
    // Without a usable entry, url and signature may sit at the top level; if either is there,
    // string_member reports whichever is missing.
    if (!source) {
        if (!manifest.contains("url") && !manifest.contains("signature"))
            return std::unexpected("manifest has no platform entry for " + std::string(options.target));
        source = &manifest;
        where = "manifest";
    }
    auto url = string_member(*source, "url", where);
    if (!url)
        return std::unexpected(url.error());
    auto signature = string_member(*source, "signature", where);
    if (!signature)
        return std::unexpected(signature.error());
    // The url policy runs only after both members were found as strings.
    if (auto allowed = check_installer_url(*url, options.loopback_http); !allowed)
        return std::unexpected(allowed.error());
    return Release {
        .version = parsed.version,
        .notes = parsed.notes,
        .pub_date = parsed.pub_date,
        .url = *url,
        .signature = *signature,
    };
}

}

}
