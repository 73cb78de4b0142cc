/*
 * Checks how a request becomes one entry of the embedded page table: the query and fragment are
 * cut off, percent escapes are decoded, a folder or bare name is tried as its index.html or with
 * .html added, and a request that names no file, a malformed escape included, is answered by
 * /index.html. The other cases check media types by extension, the table against the files under
 * QUORIX_WEB_OUT_DIR, shared bytes for identical files, strictly sorted keys, and the error for a
 * table without /index.html.
 */
#include "core/page_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quorix;

namespace {

// request is the raw string as the page asks for it; answered_by is the table key expected to
// answer it, which differs from the request on every fallback.
struct ResolutionCase {
    std::string request;
    std::string answered_by;
};

// gtest prints each parameter with this; the request is cut to 40 characters so the
// 100000-character cases do not flood the failure log.
void PrintTo(const ResolutionCase& c, std::ostream* out)
{
    *out << '"' << c.request.substr(0, 40) << (c.request.size() > 40 ? "..." : "") << '"';
}

class PageResolution : public testing::TestWithParam<ResolutionCase> { };

TEST_P(PageResolution, AnswersWithTheExpectedFile)
{
    auto const& param = GetParam();
    auto file = serve_page_file(param.request);
    ASSERT_TRUE(file.has_value()) << file.error();
    // A fallback to /index.html still answers 200, as every row here expects.
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->key, param.answered_by) << "request: " << param.request.substr(0, 80);
    EXPECT_FALSE(file->bytes.empty());
}

// "/404" and "/404/" both reach "/404.html", yet "/404/index.html" is an entry of its own; "%2F"
// and "%2f" both decode to a slash before lookup; "/login%00" falls back because percent_decode
// refuses "%00".
INSTANTIATE_TEST_SUITE_P(EmbeddedTable, PageResolution,
    testing::Values(
        ResolutionCase { "", "/index.html" },
        ResolutionCase { "/", "/index.html" },
        ResolutionCase { "/index.html", "/index.html" },
        ResolutionCase { "/workspace/", "/workspace/index.html" },
        ResolutionCase { "/workspace", "/workspace/index.html" },
        ResolutionCase { "/workspace/index.html", "/workspace/index.html" },
        ResolutionCase { "/workspace/index.txt?_rsc=1a2b", "/workspace/index.txt" },
        ResolutionCase { "/login", "/login/index.html" },
        ResolutionCase { "/legal/terms/", "/legal/terms/index.html" },
        ResolutionCase { "/legal%2Fterms", "/legal/terms/index.html" },
        ResolutionCase { "/legal%2fterms/", "/legal/terms/index.html" },
        ResolutionCase { "/splash.html?from=host#top", "/splash.html" },
        ResolutionCase { "/splash#x", "/splash.html" },
        ResolutionCase { "/404", "/404.html" },
        ResolutionCase { "/404/", "/404.html" },
        ResolutionCase { "/404/index.html", "/404/index.html" },
        ResolutionCase { "/no/such/page", "/index.html" },
        ResolutionCase { "/workspace/missing.js", "/index.html" },
        // Malformed escapes cannot name a file: the landing page answers.
        ResolutionCase { "/%", "/index.html" },
        ResolutionCase { "/workspace%2", "/index.html" },
        ResolutionCase { "/%zzlogin", "/index.html" },
        ResolutionCase { "/login%00", "/index.html" },
        ResolutionCase { "/" + std::string(100000, 'a'), "/index.html" },
        ResolutionCase { "/" + std::string(5000, '%'), "/index.html" }));

// The extension is matched without regard to case (".CSS"), and only a dot in the last path
// segment counts, so "/dir.d/file" has none.
TEST(PageServer, MediaTypeFollowsTheExtension)
{
    std::pair<std::string, std::string> cases[] = {
        { "/index.html", "text/html; charset=utf-8" },
        { "/_next/static/app-1.js", "text/javascript; charset=utf-8" },
        { "/_next/static/app-1.CSS", "text/css; charset=utf-8" },
        { "/fonts/manrope-latin.woff2", "font/woff2" },
        { "/icons/icon-192.png", "image/png" },
        { "/favicon.svg", "image/svg+xml" },
        { "/manifest.webmanifest", "application/manifest+json" },
        { "/data.json", "application/json" },
        { "/workspace/index.txt", "text/plain; charset=utf-8" },
        { "/lead-magnet-ideas.pdf", "application/pdf" },
        { "/archive.tar.unknown", "application/octet-stream" },
        { "/no-extension", "application/octet-stream" },
        { "/dir.d/file", "application/octet-stream" },
    };
    for (auto const& [path, type] : cases)
        EXPECT_EQ(media_type_for(path), type) << path;
}

TEST(PageServer, PercentDecoding)
{
    EXPECT_EQ(percent_decode("/a%20b%2F%e2%82%ac").value(), "/a b/\xe2\x82\xac");
    // Each of these refuses the whole string rather than decoding part of it: a lone "%", one hex
    // digit, a non-hex digit in either place, and an escaped NUL.
    for (std::string bad : { "%", "%2", "%g0", "%0g", "a%00b" })
        EXPECT_FALSE(percent_decode(bad).has_value()) << bad;
}

TEST(PageServer, EveryExportedFileIsEmbeddedWithItsOriginalBytes)
{
    namespace fs = std::filesystem;
    fs::path root = QUORIX_WEB_OUT_DIR;
    size_t files = 0;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        // The key takes the table's form: relative to root, forward slashes, a leading slash, so
        // root/_next/static/app-1.js becomes "/_next/static/app-1.js".
        std::string key = "/" + fs::relative(entry.path(), root).generic_string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        std::string expected = content.str();

        auto file = serve_page_file(key);
        ASSERT_TRUE(file.has_value()) << key;
        // A fallback would still answer with bytes, so this stops on an exported file that some
        // other entry answered.
        ASSERT_EQ(file->key, key) << "answered by another entry";
        EXPECT_EQ(std::string(file->bytes.begin(), file->bytes.end()), expected) << key;
    }
    // Every exported file was found above, so an equal count means the table holds nothing beyond
    // them.
    EXPECT_EQ(embedded_pages().size(), files);
}

TEST(PageServer, IdenticalFilesShareStoredBytes)
{
    auto table = embedded_pages();
    auto const* flat = find_embedded_file(table, "/404.html");
    auto const* folder = find_embedded_file(table, "/404/index.html");
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(folder, nullptr);
    // Both exported 404 pages have the same content; their two entries are expected to hold equal
    // compressed members.
    EXPECT_EQ(flat->compressed, folder->compressed);
}

TEST(PageServer, TableIsSortedForBinarySearch)
{
    auto table = embedded_pages();
    // Strictly less also fails on a repeated key, so each key has one entry for the binary search.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].key, table[i].key);
}

TEST(PageServer, TableWithoutLandingPageFails)
{
    // A default span is empty; the two-argument overload takes any table, so the
    // missing-landing-page error is reachable without the embedded one.
    std::span<const EmbeddedFile> empty;
    auto file = serve_page_file(empty, "/anything");
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), "page table has no /index.html");
}

}
