// Prints the updater's throughput for a 50 MB installer: download over loopback into the private
// file, signature verification of that file (prehashed and legacy forms), and both together.
// The verification target is at least 200 MB/s; it is printed, not asserted.

#include "../host/tests/update_test_support.h"
#include "updater/installer_signature.h"
#include "updater/updater.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

using namespace quorix;
using namespace quorix::testing;

namespace {

// Counted in decimal units, to match megabytes_per_second's division by 1e6.
constexpr std::size_t kInstallerBytes = 50 * 1000 * 1000;
constexpr int kRounds = 3;

double megabytes_per_second(std::size_t bytes, std::chrono::steady_clock::duration elapsed)
{
    // For example, 50,000,000 bytes in 0.25 s give 50 / 0.25 = 200 MB/s.
    return static_cast<double>(bytes) / 1e6 / std::chrono::duration<double>(elapsed).count();
}

template <typename Fn>
double best_of(Fn&& fn)
{
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        if (!fn())
            return 0;
        best = std::max(best, megabytes_per_second(kInstallerBytes, std::chrono::steady_clock::now() - start));
    }
    return best;
}

}

int main()
{
    std::string installer(kInstallerBytes, '\0');
    // A fixed seed makes the installer's bytes the same on every run. 50,000,000 is a multiple of
    // 8, so the word loop fills every byte.
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i + 8 <= installer.size(); i += 8) {
        auto word = random();
        std::memcpy(installer.data() + i, &word, 8);
    }
    TestSigningKey key;
    TestHttpServer server;
    TemporaryFolder downloads;
    server.route("/quorix.run", TestResponse { .body = installer });
    auto updater = Updater::build(UpdaterSettings {
        .endpoint = server.url("/downloads/latest.json"),
        .public_key = key.public_key_base64(),
        .current_version = "0.9.36",
        .target = "linux-x86_64",
        .loopback_http = LoopbackHttp::Allowed,
        .temporary_folder = downloads.path(),
    });
    if (!updater) {
        std::fprintf(stderr, "update_verify: %s\n", updater.error().c_str());
        return 1;
    }
    // The public key is parsed once and shared by every verify round of both forms.
    auto public_key = *UpdatePublicKey::parse(key.public_key_base64());

    for (auto form : { SignatureForm::Prehashed, SignatureForm::Legacy }) {
        const char* name = form == SignatureForm::Prehashed ? "prehashed (ED)" : "legacy (Ed)";
        // Both forms sign the same installer bytes, so the two printed lines differ only in the
        // signature form.
        Release release { .version = "0.9.37", .url = server.url("/quorix.run"), .signature = key.sign(installer, form) };
        auto signature = *InstallerSignature::parse(release.signature);
        // This untimed download gives the file that every verify round reads, so the verify figure
        // covers verification alone.
        auto downloaded = updater->download(release, nullptr);
        if (!downloaded) {
            std::fprintf(stderr, "update_verify: %s\n", downloaded.error().c_str());
            return 1;
        }
        double verify = best_of([&] { return signature.verify(downloaded->fd(), public_key).has_value(); });
        double download = best_of([&] { return updater->download(release, nullptr).has_value(); });
        double both = best_of([&] {
            auto fresh = updater->download(release, nullptr);
            // install is given a callback that succeeds at once, so each round's time is a fresh
            // download plus install's own work around that callback.
            return fresh && updater->install(*fresh, release, [](int) -> std::expected<void, std::string> { return {}; }).has_value();
        });
        std::printf("update %-15s 50 MB: verify %7.1f MB/s (target >= 200)  download %7.1f MB/s  download+verify %7.1f MB/s\n", name,
            verify, download, both);
    }
    return 0;
}
