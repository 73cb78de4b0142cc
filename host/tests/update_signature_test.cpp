// Installer signatures: only the exact bytes signed by the configured key are ever launched,
// and a refused installer leaves nothing on disk.

#include "update_test_support.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

using namespace quorix;
using namespace quorix::testing;

namespace {

// Inverts the lowest bit of one byte and keeps the length unchanged, so only the content check can
// notice the change.
std::string flip_bit(std::string bytes, std::size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

// The signature file's lines, edited and put back together as a manifest carries them.
std::string edit_signature_file(const std::string& manifest_base64, const std::function<void(std::vector<std::string>&)>& edit)
{
    // The base64 wrapping is undone first and redone last. Lines are split on newlines and each is
    // rejoined with a newline, so a file without a final newline gains one.
    std::vector<std::string> lines;
    std::istringstream file(from_base64(manifest_base64));
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    edit(lines);
    std::string joined;
    for (auto const& line : lines)
        joined += line + "\n";
    return base64(joined);
}

// A public-key file with the given key id and Ed25519 key (both from real key files).
std::string public_key_with(const std::string& id_from_file, const std::string& key_from_file)
{
    // Skips the first, comment line and decodes the rest. By the offsets used here, bytes 2 to 9
    // of the packed key serve as the key id and bytes 10 to 41 as the key.
    auto packed = [](const std::string& file) { return from_base64(file.substr(file.find('\n') + 1)); };
    std::string id_source = packed(id_from_file);
    std::string key_source = packed(key_from_file);
    std::string combined = "Ed" + id_source.substr(2, 8) + key_source.substr(10, 32);
    return base64("untrusted comment: edited key\n" + base64(combined) + "\n");
}

class UpdateSignature : public ::testing::Test {
protected:
    TestSigningKey key;
    TestHttpServer server;
    TemporaryFolder downloads;
    std::string installer = make_installer();

    static std::string make_installer()
    {
        std::string bytes = "#!/bin/sh\n# quorix test installer\n";
        for (int i = 0; bytes.size() < 4096; ++i)
            bytes += "echo step " + std::to_string(i) + "\n";
        return bytes;
    }

    // `error` is prefixed `download: ` when the download itself failed and otherwise holds the
    // install error; `launched` holds the bytes of each launch.
    struct Outcome {
        std::string error; // empty: launched
        std::vector<std::string> launched;
    };

    // Serves `served` as the installer, then asks a fresh updater to download and install a
    // hand-built release. The endpoint path is never routed, since no manifest is fetched. The
    // launch callback stands in for running the installer: it reads the descriptor with pread from
    // offset 0, so the file position is left as it was, and records the bytes it would have run.
    Outcome install(const std::string& served, const std::string& signature, const std::string& public_key)
    {
        server.route("/quorix.run", TestResponse { .body = served });
        auto updater = Updater::build(UpdaterSettings {
            .endpoint = server.url("/downloads/latest.json"),
            .public_key = public_key,
            .current_version = "0.9.36",
            .target = "linux-x86_64",
            .loopback_http = LoopbackHttp::Allowed,
            .temporary_folder = downloads.path(),
        });
        EXPECT_TRUE(updater) << updater.error();
        Release release { .version = "0.9.37", .url = server.url("/quorix.run"), .signature = signature };
        Outcome outcome;
        auto downloaded = updater->download(release, nullptr);
        if (!downloaded) {
            outcome.error = "download: " + downloaded.error();
            return outcome;
        }
        auto installed = updater->install(*downloaded, release, [&](int fd) -> std::expected<void, std::string> {
            std::string contents;
            char buffer[4096];
            off_t offset = 0;
            for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, offset)) > 0; offset += got)
                contents.append(buffer, static_cast<std::size_t>(got));
            outcome.launched.push_back(contents);
            return {};
        });
        if (!installed)
            outcome.error = installed.error();
        return outcome;
    }
};

TEST_F(UpdateSignature, LaunchesTheSignedInstallerInBothSignatureForms)
{
    // Both forms run with the same fixture. The download folder must be empty after each one, so
    // even a launched installer may leave no temporary file.
    for (auto form : { SignatureForm::Prehashed, SignatureForm::Legacy }) {
        auto outcome = install(installer, key.sign(installer, form), key.public_key_base64());
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.launched, std::vector<std::string> { installer }) << "the launcher gets the verified bytes";
        EXPECT_TRUE(downloads.entries().empty());
    }
}

TEST_F(UpdateSignature, RefusesEverythingElse)
{
    const std::string mismatch = "installer signature does not match";
    const std::string other_key_id = "installer was signed with another key (key id mismatch)";
    const std::size_t n = installer.size();
    // A second key pair made by the tool, used as an unrelated signer.
    TestSigningKey stranger;
    auto signature = key.sign(installer);
    auto legacy_signature = key.sign(installer, SignatureForm::Legacy);
    auto right_key = key.public_key_base64();

    struct Case {
        std::string name;
        std::string served;
        std::string signature;
        std::string public_key;
        std::string error;
    };
    // The three key cases use public_key_with, whose first argument supplies the id and whose
    // second supplies the key. A stranger's signature checked against the stranger's id with our
    // key passes the id check but fails verification. Our signature against that same key fails on
    // the id. Our signature against our id with the stranger's key again fails verification. So
    // the id comparison comes before verification.
    std::vector<Case> cases = {
        { "bit flipped at the start", flip_bit(installer, 0), signature, right_key, mismatch },
        { "bit flipped in the middle", flip_bit(installer, n / 2), signature, right_key, mismatch },
        { "bit flipped at the end", flip_bit(installer, n - 1), signature, right_key, mismatch },
        { "legacy form, bit flipped", flip_bit(installer, n / 2), legacy_signature, right_key, mismatch },
        { "truncated to nothing", "", signature, right_key, mismatch },
        { "truncated to one byte", installer.substr(0, 1), signature, right_key, mismatch },
        { "one byte short", installer.substr(0, n - 1), signature, right_key, mismatch },
        { "bytes appended", installer + "rm -rf ~\n", signature, right_key, mismatch },
        { "signature of another file", installer, key.sign(installer + " "), right_key, mismatch },
        { "another signer's key", installer, signature, stranger.public_key_base64(), other_key_id },
        { "signed by another key claiming our key id", installer, stranger.sign(installer), public_key_with(stranger.public_key_file(), key.public_key_file()), mismatch },
        { "our key under a different key id", installer, signature, public_key_with(stranger.public_key_file(), key.public_key_file()), other_key_id },
        { "wrong key with our key id", installer, signature, public_key_with(key.public_key_file(), stranger.public_key_file()), mismatch },
        { "trusted comment altered", installer,
            edit_signature_file(signature, [](auto& lines) { lines[2] = "trusted comment: timestamp:1700000000\tfile:other"; }), right_key,
            "installer signature's trusted comment does not match" },
        { "prehashed signature relabelled as legacy", installer,
            edit_signature_file(signature, [](auto& lines) {
                auto packed = from_base64(lines[1]);
                packed[1] = 'd';
                lines[1] = base64(packed);
            }),
            right_key, mismatch },
        { "unknown algorithm", installer,
            edit_signature_file(signature, [](auto& lines) {
                // Replacing the first byte gives an algorithm tag that the verifier reports as
                // unknown.
                auto packed = from_base64(lines[1]);
                packed[0] = 'X';
                lines[1] = base64(packed);
            }),
            right_key, "installer signature uses an unknown algorithm" },
        { "global signature missing", installer, edit_signature_file(signature, [](auto& lines) { lines.pop_back(); }), right_key,
            "installer signature is not a four-line signature file" },
        { "signature not base64", installer, "%%%", right_key, "installer signature is not valid base64" },
        { "empty signature", installer, "", right_key, "installer signature is not a four-line signature file" },
    };
    // All cases share one server, key and download folder, and each case replaces the installer
    // route. Because the folder is checked after every case, a leftover file fails the case that
    // produced it.
    for (auto const& c : cases) {
        auto outcome = install(c.served, c.signature, c.public_key);
        EXPECT_EQ(outcome.error, c.error) << c.name;
        EXPECT_TRUE(outcome.launched.empty()) << c.name << ": nothing may be launched";
        EXPECT_TRUE(downloads.entries().empty()) << c.name << ": no temporary file may be left";
    }
}

}
