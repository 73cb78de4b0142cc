// A mutation fuzzer of the host's readers of outside input: page paths (from any page's address
// bar or link), the agent's handshake line, the update manifest and the installer signature (both
// from the network), and the command text a page asks the consent dialog to show. Every reader
// must answer a value or its own error text for any bytes: no crash, no exception that escapes,
// and, in the sanitizer build (run_sanitized.sh), no report from AddressSanitizer or
// UndefinedBehaviorSanitizer. The consent text must also keep every highlighted mark inside the
// text it draws.
//
// Usage: outside_input_fuzzer [inputs] [seed]. Prints the figures; exits 1 on the first escaping
// exception, with the input that raised it.

#include "agent/agent_handshake.h"
#include "core/page_server.h"
#include "core/shown_command.h"
#include "updater/installer_signature.h"
#include "updater/release_manifest.h"

#include <brotli/encode.h>
#include <sodium.h>

#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quorix;

namespace {

constexpr std::size_t kMaxInput = 4096;

// xoshiro256**: fast, and the same seed gives the same run.
class Random {
public:
    explicit Random(std::uint64_t seed)
    {
        for (auto& word : m_state) {
            seed += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }
    std::uint64_t next()
    {
        auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
        std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(next() % bound); }

private:
    std::array<std::uint64_t, 4> m_state {};
};

// Bytes and tokens that sit on the readers' edges: JSON structure and escapes, numbers the JSON
// library refuses, broken UTF-8, percent escapes, base64 padding and line ends.
const std::vector<std::string> kTokens = {
    "\"", "{", "}", "[", "]", ":", ",", "\\", "\\u", "\\ud800", "\\udc00", "\\u0000", "1e999", "-1e999", "1e-999",
    "18446744073709551616", "-9223372036854775809", "65535", "65536", "-0", "0.0", "true", "null", "NaN",
    "%", "%00", "%2F", "%2e%2e", "%zz", "%", "/..", "//", "?", "#", ".html", "/index.html",
    "\xc3", "\xc3\x28", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xef\xbb\xbf", "\xff", std::string(1, '\0'),
    "=", "==", "\r\n", "\n", "untrusted comment: ", "trusted comment: ", "RUQ", "RWQ",
    "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "{\"a\":{\"a\":{\"a\":{\"a\":", "\"port\":", "\"version\":", "\"platforms\":",
    "\"linux-x86_64\":", "\"url\":\"https://x/y\"", "\"signature\":", "\"pub_date\":\"2026-02-30T25:61:61Z\"",
};

std::string mutate(std::string input, Random& random, const std::vector<std::string>& corpus)
{
    int steps = 1 + static_cast<int>(random.below(4));
    for (int step = 0; step < steps; ++step) {
        std::size_t at = random.below(input.size() + 1);
        switch (random.below(8)) {
        case 0: // flip a bit
            if (!input.empty())
                input[random.below(input.size())] ^= static_cast<char>(1u << random.below(8));
            break;
        case 1: // replace a byte
            if (!input.empty())
                input[random.below(input.size())] = static_cast<char>(random.below(256));
            break;
        case 2: // insert a byte
            input.insert(at, 1, static_cast<char>(random.below(256)));
            break;
        case 3: // delete a run
            if (!input.empty())
                input.erase(random.below(input.size()), 1 + random.below(16));
            break;
        case 4: // insert a token
            input.insert(at, kTokens[random.below(kTokens.size())]);
            break;
        case 5: { // repeat a run
            if (input.empty())
                break;
            std::size_t from = random.below(input.size());
            std::string run = input.substr(from, 1 + random.below(32));
            for (std::size_t n = random.below(64); n > 0; --n)
                input.insert(at, run);
            break;
        }
        case 6: { // splice another input in
            auto const& other = corpus[random.below(corpus.size())];
            std::size_t from = random.below(other.size() + 1);
            input.insert(at, other.substr(from, random.below(other.size() - from + 1)));
            break;
        }
        case 7: // cut the end off
            input.resize(random.below(input.size() + 1));
            break;
        }
    }
    if (input.size() > kMaxInput)
        input.resize(kMaxInput);
    return input;
}

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

std::string signature_file(std::string_view algorithm)
{
    std::vector<std::uint8_t> packed(2 + 8 + 64, 0x5a);
    packed[0] = static_cast<std::uint8_t>(algorithm[0]);
    packed[1] = static_cast<std::uint8_t>(algorithm[1]);
    std::string text = "untrusted comment: signature from minisign secret key\n" + base64(packed)
        + "\ntrusted comment: timestamp:1765600000\tfile:quorix-0.9.37.run\n" + base64(std::vector<std::uint8_t>(64, 0xa5)) + "\n";
    return base64(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A small page table of its own, so each input costs a lookup and a tiny decompression rather
// than the whole application's pages.
struct PageTable {
    std::vector<std::string> keys;
    std::vector<std::vector<std::uint8_t>> compressed;
    std::vector<std::string> originals;
    std::vector<EmbeddedFile> entries;

    PageTable()
    {
        const std::pair<const char*, const char*> files[] = {
            { "/404.html", "<p>404</p>" }, { "/index.html", "<p>landing</p>" }, { "/login.html", "<p>login</p>" },
            { "/splash.html", "<p>splash</p>" }, { "/workspace/index.html", "<p>workspace</p>" }, { "/x.js", "1" },
        };
        for (auto const& [key, body] : files) {
            keys.emplace_back(key);
            originals.emplace_back(body);
            std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(originals.back().size()));
            std::size_t size = out.size();
            BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, originals.back().size(),
                reinterpret_cast<const std::uint8_t*>(originals.back().data()), &size, out.data());
            out.resize(size);
            compressed.push_back(std::move(out));
        }
        for (std::size_t i = 0; i < keys.size(); ++i)
            entries.push_back({ keys[i], compressed[i].data(), compressed[i].size(), originals[i].size() });
    }
};

struct Target {
    const char* name;
    std::vector<std::string> corpus;
    std::function<void(const std::string&)> run;
    std::uint64_t inputs { 0 };
    std::uint64_t accepted { 0 };
};

}

int main(int argc, char** argv)
{
    std::uint64_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261213;
    if (sodium_init() < 0)
        return 2;
    PageTable pages;
    std::vector<Target> targets;

    targets.push_back({ "page path", { "/", "/workspace/", "/login?next=%2Fworkspace#top", "/splash", "/x.js", "/%41%42", "/a%2F..%2Fb/", "" },
        [&](const std::string& input) {
            auto file = serve_page_file(pages.entries, input);
            auto decoded = percent_decode(input);
            (void)media_type_for(input);
            if (file && decoded)
                targets[0].accepted++;
        } });
    targets.push_back({ "handshake",
        { R"({"port":4312,"token":"t","admin_token":"a","instance":"i"})", R"({"instance":"é","admin_token":"","token":"t","port":0,"x":[1,{}]})",
            " {\"port\":65535,\"token\":\"\\u00e9\",\"admin_token\":\"a\",\"instance\":\"i\"}\r\n", "Serving on 127.0.0.1" },
        [&](const std::string& input) {
            auto handshake = parse_agent_handshake(input);
            if (handshake) {
                (void)agent_handshake_json(*handshake).dump();
                targets[1].accepted++;
            } else {
                (void)handshake.error().size();
            }
        } });
    targets.push_back({ "manifest",
        { R"({"version":"0.9.37","notes":"Новое","pub_date":"2026-12-13T10:00:00Z","platforms":{"linux-x86_64":{"url":"https://quorix.example/q.run","signature":"c2ln"}}})",
            R"({"version":"1.0.0-beta.1+build.5","url":"http://127.0.0.1:8787/downloads/q.run","signature":"c2ln","pub_date":null})",
            R"({"version":"0.9.36","platforms":{"linux-x86_64-appimage":{"url":"https://x/y","signature":""}}})" },
        [&](const std::string& input) {
            auto manifest = parse_release_manifest(input);
            if (!manifest)
                return;
            for (auto loopback : { LoopbackHttp::Refused, LoopbackHttp::Allowed }) {
                auto release = select_release(*manifest, { .target = "linux-x86_64", .loopback_http = loopback });
                if (release)
                    targets[2].accepted++;
            }
        } });
    targets.push_back({ "signature", { signature_file("ED"), signature_file("Ed"), signature_file("EX") },
        [&](const std::string& input) {
            if (InstallerSignature::parse(input))
                targets[3].accepted++;
        } });

    targets.push_back({ "consent text",
        { "echo safe\n\n\n\nrm -rf ~/x", "ls\t\t\t\t; rm x", "\xd7\x90 2>/dev/null ; echo hello", "a\xc2\xad\xe3\x85\xa4b \xf3\xa0\x80\x81",
            "\xe2\x86\xb5\xe2\x87\xa5 marks", std::string(40, ' ') + "x", "\xff\xfe\x80 broken" },
        [&](const std::string& input) {
            auto shown = show_command(input);
            auto drawn = drawn_command(shown);
            for (auto [begin, end] : drawn.marks) {
                if (begin > end || end > drawn.text.size())
                    throw std::logic_error("a mark outside the drawn text");
            }
            (void)shown_plain_text(shown);
            (void)visible_text(input);
            if (shown.line_count > 0)
                targets[4].accepted++;
        } });

    Random random(seed);
    auto started = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < total; ++i) {
        auto& target = targets[i % targets.size()];
        auto const& base = target.corpus[random.below(target.corpus.size())];
        // Now and then the unchanged seed, so a reader's accepting path keeps being walked.
        std::string input = random.below(64) == 0 ? base : mutate(base, random, target.corpus);
        try {
            target.run(input);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: exception escaped after %" PRIu64 " inputs: %s\ninput (%zu bytes):", target.name, i, error.what(), input.size());
            for (unsigned char c : input)
                std::fprintf(stderr, " %02x", c);
            std::fprintf(stderr, "\n");
            return 1;
        } catch (...) {
            std::fprintf(stderr, "%s: a non-standard exception escaped after %" PRIu64 " inputs\n", target.name, i);
            return 1;
        }
        target.inputs++;
        // Long runs say how far they are, so a run cut short still has a figure.
        if ((i + 1) % 1000000 == 0) {
            std::fprintf(stderr, "  %" PRIu64 " inputs, no crash, no escaping exception\n", i + 1);
            std::fflush(stderr);
        }
        // Some mutants join the corpus, so that changes build on each other; the corpus stays small.
        if (random.below(512) == 0) {
            if (target.corpus.size() < 64)
                target.corpus.push_back(std::move(input));
            else
                target.corpus[3 + random.below(target.corpus.size() - 3)] = std::move(input);
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("outside-input fuzzer: %" PRIu64 " inputs in %.1f s (%.0f per second), seed %" PRIu64 ", no crash, no escaping exception\n",
        total, seconds, total / (seconds > 0 ? seconds : 1), seed);
    for (auto const& target : targets)
        std::printf("  %-12s %10" PRIu64 " inputs, %9" PRIu64 " accepted\n", target.name, target.inputs, target.accepted);
    return 0;
}
