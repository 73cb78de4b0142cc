// The updater's manifest check and the `updater_check` answer, against a real local server.

#include "update_test_support.h"
#include "updater/update_installation.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

using namespace quorix;
using namespace quorix::testing;

namespace {

// Each test gets a fresh signing key, a live HTTP server and an empty download folder. The updater
// is pointed at the server's manifest route and told it runs 0.9.36 on linux-x86_64, so 0.9.36 is
// the version every case below is compared against.
class UpdateCheck : public ::testing::Test {
protected:
    TestSigningKey key;
    TestHttpServer server;
    TemporaryFolder downloads;

    // Loopback plain http is allowed by default because the test server answers over http on the
    // loopback address; only the loopback test passes Refused.
    UpdaterSettings settings(LoopbackHttp loopback = LoopbackHttp::Allowed) const
    {
        return UpdaterSettings {
            .endpoint = server.url("/downloads/latest.json"),
            .public_key = key.public_key_base64(),
            .current_version = "0.9.36",
            .target = "linux-x86_64",
            .loopback_http = loopback,
            .temporary_folder = downloads.path(),
        };
    }
    // Each call replaces the route, so one server serves every case in turn. The JSON dump is sent
    // as the body even for 204, 404 and 500 statuses.
    void publish(const Json& manifest, int status = 200)
    {
        server.route("/downloads/latest.json", TestResponse { .status = status, .body = manifest.dump(), .content_type = "application/json" });
    }
};

// The check accepts this fixed signature text without verifying it against the key, as the passing
// cases below show; only a missing `signature` field is an error.
Json entry(std::string url) { return { { "url", std::move(url) }, { "signature", "c2lnbmF0dXJl" } }; }

TEST_F(UpdateCheck, FindsTheNewerReleaseForThisTarget)
{
    // The https installer url that plain per-target entries carry and that the passing cases
    // expect to be picked.
    const std::string installer = "https://quorix.example/quorix-0.9.37.run";
    // Url carried by entries whose platform key adds an installer kind after the target, such as
    // `linux-x86_64-appimage`.
    const std::string kind_installer = "https://quorix.example/quorix-0.9.37.AppImage";
    // A non-empty error means the check must fail with exactly that text. With no error, an empty
    // `picked` means the check succeeds with no release, and anything else is the url of the
    // offered release.
    struct Case {
        const char* name;
        Json manifest;
        int status;
        // Empty: no update. Otherwise the installer url picked.
        std::string picked;
        std::string error;
    };
    // Traced against 0.9.36: `0.10.0-beta.1` is newer because minor 10 beats 9, even as a
    // pre-release; `0.9.36+7` counts as equal, so build metadata is ignored. A key with a kind
    // appended matches the target, but `linux-x86_64extra` does not. The plain entry wins over a
    // kind entry even when listed after it. An equal version needs no platform entry, yet its bad
    // `pub_date` is still an error.
    Case cases[] = {
        { "newer", { { "version", "0.9.37" }, { "platforms", { { "linux-x86_64", entry(installer) } } } }, 200, installer, "" },
        { "newer pre-release of the next minor", { { "version", "0.10.0-beta.1" }, { "platforms", { { "linux-x86_64", entry(installer) } } } }, 200, installer, "" },
        { "equal", { { "version", "0.9.36" }, { "platforms", { { "linux-x86_64", entry(installer) } } } }, 200, "", "" },
        { "older", { { "version", "0.9.35" }, { "platforms", { { "linux-x86_64", entry(installer) } } } }, 200, "", "" },
        { "equal with build metadata", { { "version", "0.9.36+7" }, { "platforms", { { "linux-x86_64", entry(installer) } } } }, 200, "", "" },
        { "no content", Json::object(), 204, "", "" },
        { "installer kind appended", { { "version", "0.9.37" }, { "platforms", { { "windows-x86_64-nsis", entry("https://w/") }, { "linux-x86_64-appimage", entry(kind_installer) } } } }, 200, kind_installer, "" },
        { "plain entry preferred over a kind", { { "version", "0.9.37" }, { "platforms", { { "linux-x86_64-appimage", entry(kind_installer) }, { "linux-x86_64", entry(installer) } } } }, 200, installer, "" },
        { "top-level url and signature", { { "version", "0.9.37" }, { "url", installer }, { "signature", "c2ln" } }, 200, installer, "" },
        { "missing platform entry", { { "version", "0.9.37" }, { "platforms", { { "windows-x86_64", entry(installer) }, { "linux-x86_64extra", entry(installer) } } } }, 200, "", "manifest has no platform entry for linux-x86_64" },
        { "equal version listing only other targets", { { "version", "0.9.36" }, { "platforms", { { "windows-x86_64", entry(installer) } } } }, 200, "", "" },
        { "bad pub_date on an equal version", { { "version", "0.9.36" }, { "pub_date", "yesterday" } }, 200, "", "manifest `pub_date` is not an RFC 3339 date-time: `yesterday`" },
        { "entry without signature", { { "version", "0.9.37" }, { "platforms", { { "linux-x86_64", { { "url", installer } } } } } }, 200, "", "manifest platform entry `linux-x86_64` lacks `signature`" },
        { "bad pub_date", { { "version", "0.9.37" }, { "pub_date", "13.12.2026" }, { "platforms", { { "linux-x86_64", entry(installer) } } } }, 200, "", "manifest `pub_date` is not an RFC 3339 date-time: `13.12.2026`" },
        { "bad version", { { "version", "0.9" }, { "platforms", { { "linux-x86_64", entry(installer) } } } }, 200, "", "manifest invalid version `0.9`" },
        { "version missing", { { "platforms", { { "linux-x86_64", entry(installer) } } } }, 200, "", "manifest lacks `version`" },
        { "not an object", Json::array({ 1, 2 }), 200, "", "manifest is not a json object" },
        { "installer over plain http", { { "version", "0.9.37" }, { "platforms", { { "linux-x86_64", entry("http://quorix.example/setup") } } } }, 200, "", "installer url must use https: `http://quorix.example/setup`" },
        { "installer from a file", { { "version", "0.9.37" }, { "platforms", { { "linux-x86_64", entry("file:///tmp/setup") } } } }, 200, "", "installer url must use https: `file:///tmp/setup`" },
        { "server error", Json::object(), 500, "", "http status 500 from " + server.url("/downloads/latest.json") },
        { "not found", Json::object(), 404, "", "http status 404 from " + server.url("/downloads/latest.json") },
    };
    // Every case republishes and builds a fresh updater, so nothing from an earlier check can
    // shape the next one.
    for (auto const& c : cases) {
        publish(c.manifest, c.status);
        auto updater = Updater::build(settings());
        // Building must succeed in every case, so each expected failure comes from check() itself.
        ASSERT_TRUE(updater) << updater.error();
        auto release = updater->check();
        if (!c.error.empty()) {
            ASSERT_FALSE(release) << c.name;
            EXPECT_EQ(release.error(), c.error) << c.name;
        } else if (c.picked.empty()) {
            ASSERT_TRUE(release) << c.name << ": " << release.error();
            // The outer result succeeded and the inner optional is empty: the manifest offers
            // nothing newer.
            EXPECT_FALSE(release->has_value()) << c.name;
        } else {
            // The ternary reads release.error() only when the check failed; a successful check
            // that found no update prints "no update".
            ASSERT_TRUE(release && release->has_value()) << c.name << ": " << (release ? "no update" : release.error());
            EXPECT_EQ((*release)->url, c.picked) << c.name;
        }
    }
    // Across all cases the check writes nothing into the download folder.
    EXPECT_TRUE(downloads.entries().empty()) << "a check downloads nothing";
}

TEST_F(UpdateCheck, LoopbackHttpInstallersOnlyWhenAllowed)
{
    // This installer url is plain http on the loopback address, because it points at the test
    // server itself.
    auto local = server.url("/downloads/quorix-0.9.37.run");
    publish({ { "version", "0.9.37" }, { "platforms", { { "linux-x86_64", entry(local) } } } });
    // With Allowed, a plain-http installer on loopback passes the check and keeps its url
    // unchanged.
    auto allowed = Updater::build(settings(LoopbackHttp::Allowed))->check();
    ASSERT_TRUE(allowed && allowed->has_value());
    EXPECT_EQ((*allowed)->url, local);

    // The same manifest under Refused fails with the https error, and the message quotes the url.
    auto refused = Updater::build(settings(LoopbackHttp::Refused))->check();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "installer url must use https: `" + local + "`");

    // Only the loopback address itself, not a name that might resolve elsewhere.
    publish({ { "version", "0.9.37" }, { "platforms", { { "linux-x86_64", entry("http://localhost.example/setup") } } } });
    // The check fails; the exact message is not asserted here.
    EXPECT_FALSE(Updater::build(settings(LoopbackHttp::Allowed))->check());
}

TEST_F(UpdateCheck, UnreachableEndpointAndOversizedManifestFail)
{
    // The inner server is destroyed at its closing brace, so the endpoint names a port on which
    // nothing listens any more.
    auto unreachable = settings();
    {
        TestHttpServer gone;
        unreachable.endpoint = gone.url("/downloads/latest.json");
    }
    auto result = Updater::build(unreachable)->check();
    ASSERT_FALSE(result);
    // Only the address is asserted, because the rest of a connection error's text is not fixed.
    EXPECT_NE(result.error().find("127.0.0.1"), std::string::npos) << result.error();

    auto small = settings();
    // A 64-byte cap against a manifest carrying 200 bytes of notes. The manifest is otherwise
    // valid, with a top-level url and signature, so size alone makes it fail.
    small.limits.manifest_bytes = 64;
    publish({ { "version", "0.9.37" }, { "notes", std::string(200, 'n') }, { "url", "https://q/" }, { "signature", "s" } });
    result = Updater::build(small)->check();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "larger than 64 bytes");
}

TEST_F(UpdateCheck, BuildRefusesMissingOrMalformedKeys)
{
    struct Case {
        std::string key;
        std::string error;
    };
    auto pub = key.public_key_file();
    // The public-key file's text after its first newline, that is its second line alone; encoded
    // by itself it gives a one-line file.
    auto key_line = pub.substr(pub.find('\n') + 1);
    Case cases[] = {
        { "", "no update public key is configured" },
        { "not base64!", "update public key is not valid base64" },
        { base64(key_line), "update public key is not a two-line public-key file" },
        { base64("untrusted comment: x\n" + base64(std::string(42, 'x')) + "\n"), "update public key is not an Ed25519 key" },
        { base64("untrusted comment: x\n" + base64(std::string(41, 'E')) + "\n"), "update public key is not an Ed25519 key" },
    };
    for (auto const& c : cases) {
        auto with_key = settings();
        with_key.public_key = c.key;
        auto updater = Updater::build(with_key);
        ASSERT_FALSE(updater) << c.key;
        EXPECT_EQ(updater.error(), c.error) << c.key;
        // Both commands report it; install_update with its prefix.
        with_key.endpoint = server.url("/never");
        EXPECT_EQ(check_for_update(with_key).error(), c.error);
        // install_update requires an in-progress flag; its error carries the "failed to build
        // updater: " prefix before the same message.
        std::atomic<bool> flag { false };
        EXPECT_EQ(install_update(UpdateInstallationOptions { .settings = with_key, .update_in_progress = &flag }).error(),
            "failed to build updater: " + c.error);
    }
    EXPECT_EQ(server.hits("/never"), 0);
}

// check_for_update answers with the version plus only the `notes` and `pub_date` fields that are
// present, never the url or signature. It answers null when nothing is newer and passes HTTP
// failures through as errors.
TEST_F(UpdateCheck, UpdaterCheckAnswersTheOffer)
{
    publish({ { "version", "0.9.37" }, { "notes", "Faster start" }, { "pub_date", "2026-12-13T08:00:00Z" }, { "platforms", { { "linux-x86_64", entry("https://q/") } } } });
    EXPECT_EQ(check_for_update(settings()).value(),
        (Json { { "version", "0.9.37" }, { "notes", "Faster start" }, { "pub_date", "2026-12-13T08:00:00Z" } }));

    publish({ { "version", "0.9.38" }, { "platforms", { { "linux-x86_64", entry("https://q/") } } } });
    EXPECT_EQ(check_for_update(settings()).value(), (Json { { "version", "0.9.38" } }));

    publish({ { "version", "0.9.36" }, { "platforms", { { "linux-x86_64", entry("https://q/") } } } });
    EXPECT_TRUE(check_for_update(settings()).value().is_null());

    publish(Json::object(), 503);
    EXPECT_EQ(check_for_update(settings()).error(), "http status 503 from " + server.url("/downloads/latest.json"));
}

}
