#include "core/page_server.h"
#include "core/splash_picture.h"

#include <gtest/gtest.h>

#include <string>

using namespace quorix;

namespace {

// A splash page with everything the picture needs; `extra_style` is appended to its style
// sheet and `title` replaces its title row.
std::string splash_page(std::string const& extra_style = "",
    std::string const& title = R"(<div class="title"><span class="name">QX</span><span class="subtitle">ide</span></div>)")
{
    return R"(<!doctype html><html><head><style>
  html, body { color: #e8e9f3; font-family: "Brand Sans", system-ui, sans-serif; }
  .art { width: 200px; height: 180px; }
  .glow { opacity: 0; animation: glow 2s cubic-bezier(.5, 0, .6, 1) 1s infinite; }
  @keyframes glow { 50% { opacity: .5; } 0%, 100% { opacity: .12; } }
  @keyframes leaf { to { opacity: 1; } }
  .leaf { opacity: 0; animation: leaf 400ms forwards; }
  .title { display: flex; gap: 8px; margin-top: 6px; }
  .name { font-weight: 800; font-size: 20px; letter-spacing: .25em; margin-right: -.25em; }
  .subtitle { font-size: 10px; letter-spacing: 0.1em; color: #8d8fb0; }
  .bar { width: 120px; height: 3px; margin-top: 18px; border-radius: 3px; background: rgba(232, 233, 243, .08); }
  @media (prefers-reduced-motion: reduce) { .name { font-size: 40px; } .glow { animation-iteration-count: 1; } }
)" + extra_style + R"(
</style></head><body>
  <svg class="art" viewBox="0 0 220 220"><circle class="glow" cx="110" cy="78" r="62"/><path class="leaf" d="M0 0"/></svg>
  )" + title + R"(
  <div class="bar"></div>
</body></html>)";
}

TEST(SplashPicture, ReadsTheLayoutTextsAndColoursOfThePage)
{
    auto picture = read_splash_picture(splash_page());
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ(picture->art_width, 200);
    EXPECT_EQ(picture->art_height, 180);
    EXPECT_EQ(picture->font_family, "Brand Sans,system-ui,sans-serif");
    EXPECT_EQ(picture->name.text, "QX");
    EXPECT_EQ(picture->name.font_weight, 800);
    // Rules inside a media query are not the page's ordinary style.
    EXPECT_EQ(picture->name.font_size, 20);
    // Spacing in em is of the text's own size, a leading "." and a minus sign included.
    EXPECT_DOUBLE_EQ(picture->name.letter_spacing, 5);
    EXPECT_DOUBLE_EQ(picture->name.margin_right, -5);
    EXPECT_DOUBLE_EQ(picture->subtitle.letter_spacing, 1);
    // The name inherits the body's colour; the subtitle has its own.
    EXPECT_DOUBLE_EQ(picture->name.color.r, 0xe8 / 255.0);
    EXPECT_DOUBLE_EQ(picture->subtitle.color.b, 0xb0 / 255.0);
    EXPECT_DOUBLE_EQ(picture->bar_color.a, 0.08);
    EXPECT_DOUBLE_EQ(picture->bar_color.g, 233 / 255.0);
    EXPECT_EQ(picture->bar_radius, 3);
    EXPECT_EQ(picture->title_gap, 8);
    EXPECT_EQ(picture->bar_margin_top, 18);
}

TEST(SplashPicture, TheLogoIsAStandaloneSvgWithItsEverRepeatingPartsAtRest)
{
    auto picture = read_splash_picture(splash_page());
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_TRUE(picture->svg.starts_with(R"(<svg xmlns="http://www.w3.org/2000/svg" class="art")")) << picture->svg;
    EXPECT_TRUE(picture->svg.ends_with("</svg>"));
    // The glow repeats for ever: the page starts it again from its first keyframe, or with less
    // motion leaves it in its rule's style. The leaf's animation ends on the shape as written, so
    // its rule's opacity of 0 must not hide it.
    EXPECT_EQ(picture->svg_moving_style, ".glow { opacity: .12; }\n");
    EXPECT_EQ(picture->svg_resting_style, ".glow { opacity: 0; }\n");
}

TEST(SplashPicture, LaterRulesWinAndCommentsDoNotCount)
{
    auto picture = read_splash_picture(splash_page(".bar { width: 90px; /* height: 9px; */ } .art, .other { height: 50px; }"));
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ(picture->bar_width, 90);
    EXPECT_EQ(picture->bar_height, 3);
    EXPECT_EQ(picture->art_height, 50);
}

TEST(SplashPicture, TextsKeepTheirCharacterReferences)
{
    auto picture = read_splash_picture(splash_page("",
        R"(<div class="title"><span class="name">Q &amp; X</span><span class="subtitle">&lt;ide&gt;</span></div>)"));
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ(picture->name.text, "Q & X");
    EXPECT_EQ(picture->subtitle.text, "<ide>");
}

struct BrokenPage {
    std::string why;
    std::string page;
    std::string named;
};

void PrintTo(BrokenPage const& c, std::ostream* out)
{
    *out << c.why;
}

class SplashPictureRefuses : public testing::TestWithParam<BrokenPage> { };

// A page the host cannot read in full is not drawn at all: a half-read picture would show a
// step when the page takes over.
TEST_P(SplashPictureRefuses, NamingWhatIsMissing)
{
    auto picture = read_splash_picture(GetParam().page);
    ASSERT_FALSE(picture.has_value());
    EXPECT_NE(picture.error().find(GetParam().named), std::string::npos) << picture.error();
}

std::string without(std::string page, std::string const& part)
{
    page.erase(page.find(part), part.size());
    return page;
}

INSTANTIATE_TEST_SUITE_P(Pages, SplashPictureRefuses,
    testing::Values(
        BrokenPage { "no style sheet", "<html><body><svg></svg></body></html>", "style sheet" },
        BrokenPage { "no logo", without(splash_page(), R"(<circle class="glow" cx="110" cy="78" r="62"/><path class="leaf" d="M0 0"/></svg>)"), "the logo" },
        BrokenPage { "no bar rule", without(splash_page(), "  .bar { width: 120px; height: 3px; margin-top: 18px; border-radius: 3px; background: rgba(232, 233, 243, .08); }\n"), ".bar width" },
        BrokenPage { "a size in a unit the picture cannot place", splash_page(".art { width: 50%; }"), ".art width" },
        BrokenPage { "an unreadable colour", splash_page(".subtitle { color: #12345; }"), ".subtitle color" },
        BrokenPage { "a character reference plain text does not use", splash_page("",
            R"(<div class="title"><span class="name">Q&nbsp;X</span><span class="subtitle">ide</span></div>)"), ".name text" },
        BrokenPage { "no subtitle", splash_page("", R"(<div class="title"><span class="name">QX</span></div>)"), ".subtitle text" }));

// The page the splash window loads is one the host can draw, so the window never falls back to
// its background alone.
TEST(SplashPicture, TheEmbeddedSplashPageIsReadInFull)
{
    auto page = serve_page_file("/splash.html");
    ASSERT_TRUE(page.has_value()) << page.error();
    ASSERT_EQ(page->key, "/splash.html");
    auto picture = read_splash_picture(std::string_view(reinterpret_cast<const char*>(page->bytes.data()), page->bytes.size()));
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_FALSE(picture->name.text.empty());
    EXPECT_NE(picture->svg_moving_style.find(".glow"), std::string::npos) << "the glow repeats for ever";
}

}
