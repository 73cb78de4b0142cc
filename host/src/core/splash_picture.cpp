#include "core/splash_picture.h"

#include "core/encoding.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorix {

namespace {

struct CssRule {
    std::vector<std::string> selectors;
    std::vector<std::pair<std::string, std::string>> declarations;
};

std::string_view trim(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n\f";
    auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::string without_comments(std::string_view css)
{
    std::string out;
    size_t at = 0;
    while (at < css.size()) {
        auto open = css.find("/*", at);
        if (open == std::string_view::npos) {
            out.append(css.substr(at));
            break;
        }
        out.append(css.substr(at, open - at));
        auto close = css.find("*/", open + 2);
        if (close == std::string_view::npos)
            break;
        out.push_back(' ');
        at = close + 2;
    }
    return out;
}

// The end of the block whose "{" is at `open`: the index of its matching "}", or npos.
size_t block_end(std::string_view css, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < css.size(); ++i) {
        if (css[i] == '{')
            ++depth;
        else if (css[i] == '}' && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

std::vector<std::pair<std::string, std::string>> declarations(std::string_view block)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (auto declaration : split(block, ';')) {
        auto colon = declaration.find(':');
        if (colon != std::string_view::npos)
            out.emplace_back(trim(declaration.substr(0, colon)), trim(declaration.substr(colon + 1)));
    }
    return out;
}

// The rules of `css` in order, each block's selectors with its declarations; `at_rules` gets the
// at-rules' preludes ("@keyframes glow") with their blocks, unread.
std::vector<CssRule> rules_of(std::string_view css, std::vector<std::pair<std::string, std::string>>* at_rules = nullptr)
{
    std::vector<CssRule> rules;
    size_t at = 0;
    while (at < css.size()) {
        auto open = css.find('{', at);
        if (open == std::string_view::npos)
            break;
        auto prelude = trim(css.substr(at, open - at));
        // A statement at-rule ("@import …;") before this block belongs to neither.
        if (auto statement = prelude.rfind(';'); statement != std::string_view::npos)
            prelude = trim(prelude.substr(statement + 1));
        auto close = block_end(css, open);
        if (close == std::string_view::npos)
            break;
        auto block = css.substr(open + 1, close - open - 1);
        if (prelude.starts_with('@')) {
            if (at_rules)
                at_rules->emplace_back(prelude, block);
        } else {
            CssRule rule;
            for (auto selector : split(prelude, ','))
                rule.selectors.emplace_back(selector);
            rule.declarations = declarations(block);
            rules.push_back(std::move(rule));
        }
        at = close + 1;
    }
    return rules;
}

class StyleSheet {
public:
    // The ordinary rules and the keyframes. Media queries are passed over: the picture is the
    // page's ordinary style, and with less motion only its repeating parts rest otherwise
    // (repeating_parts_style).
    explicit StyleSheet(std::string_view css)
    {
        std::vector<std::pair<std::string, std::string>> at_rules;
        m_rules = rules_of(without_comments(css), &at_rules);
        for (auto const& [prelude, block] : at_rules) {
            constexpr std::string_view kKeyframes = "@keyframes ";
            if (prelude.starts_with(kKeyframes))
                m_keyframes.emplace_back(trim(std::string_view(prelude).substr(kKeyframes.size())), rules_of(block));
        }
    }

    // The declarations of the first keyframe ("0%" or "from") of the animation `name`.
    std::optional<CssRule> first_keyframe(std::string_view name) const
    {
        for (auto const& [keyframes_name, frames] : m_keyframes) {
            if (keyframes_name != name)
                continue;
            for (auto const& frame : frames) {
                if (names(frame, "0%") || names(frame, "from"))
                    return frame;
            }
        }
        return std::nullopt;
    }

    // The value the last rule naming `selector` gives `property`, as the cascade would pick it
    // among rules of one specificity.
    std::optional<std::string> value(std::string_view selector, std::string_view property) const
    {
        std::optional<std::string> found;
        for (auto const& rule : m_rules) {
            if (!names(rule, selector))
                continue;
            for (auto const& [name, value] : rule.declarations) {
                if (name == property)
                    found = value;
            }
        }
        return found;
    }

    std::vector<CssRule> const& rules() const { return m_rules; }

    static bool names(CssRule const& rule, std::string_view selector)
    {
        for (auto const& candidate : rule.selectors) {
            if (candidate == selector)
                return true;
        }
        return false;
    }

private:
    std::vector<CssRule> m_rules;
    std::vector<std::pair<std::string, std::vector<CssRule>>> m_keyframes;
};

// The number at the start of `text` ("-.28" of "-.28em"); `rest` gets what follows it.
std::optional<double> number_prefix(std::string_view text, std::string_view* rest)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    size_t digits_begin = at;
    while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.'))
        ++at;
    // from_chars takes no bare leading "." as CSS writes ".28em".
    std::string digits = at > digits_begin && text[digits_begin] == '.' ? "0" : "";
    digits.append(text.substr(digits_begin, at - digits_begin));
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    if (rest)
        *rest = text.substr(at);
    return negative ? -value : value;
}

// A length in px, or in em of `font_size` when given; a bare 0 is a length too.
std::optional<double> length(std::string_view text, std::optional<double> font_size = std::nullopt)
{
    std::string_view unit;
    auto value = number_prefix(trim(text), &unit);
    if (!value)
        return std::nullopt;
    if (unit == "px" || (unit.empty() && *value == 0))
        return *value;
    if (unit == "em" && font_size)
        return *value * *font_size;
    return std::nullopt;
}

// "#rgb", "#rrggbb", "rgb(r, g, b)" or "rgba(r, g, b, a)".
std::optional<CssColor> color(std::string_view text)
{
    text = trim(text);
    if (text.starts_with('#') && (text.size() == 4 || text.size() == 7)) {
        int channels[3];
        bool short_form = text.size() == 4;
        for (int i = 0; i < 3; ++i) {
            int high = hex_digit_value(text[1 + (short_form ? i : 2 * i)]);
            int low = hex_digit_value(text[short_form ? 1 + i : 2 + 2 * i]);
            if (high < 0 || low < 0)
                return std::nullopt;
            channels[i] = high * 16 + low;
        }
        return CssColor { channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, 1 };
    }
    bool with_alpha = text.starts_with("rgba(");
    if ((!with_alpha && !text.starts_with("rgb(")) || !text.ends_with(')'))
        return std::nullopt;
    auto inner = text.substr(with_alpha ? 5 : 4);
    inner.remove_suffix(1);
    auto parts = split(inner, ',');
    if (parts.size() != (with_alpha ? 4u : 3u))
        return std::nullopt;
    double values[4] { 0, 0, 0, 255 };
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view rest;
        auto value = number_prefix(parts[i], &rest);
        if (!value || !rest.empty())
            return std::nullopt;
        values[i] = i == 3 ? *value * 255 : *value;
    }
    return CssColor { values[0] / 255.0, values[1] / 255.0, values[2] / 255.0, values[3] / 255.0 };
}

int font_weight(std::string_view text)
{
    if (text == "bold")
        return 700;
    if (text == "normal")
        return 400;
    auto value = number_prefix(text, nullptr);
    return value ? static_cast<int>(*value) : 400;
}

// The family list as a font library takes it: "A B", C → A B,C.
std::string font_families(std::string_view text)
{
    std::string out;
    for (auto family : split(text, ',')) {
        if (family.size() >= 2 && (family.front() == '"' || family.front() == '\'') && family.back() == family.front())
            family = family.substr(1, family.size() - 2);
        if (family.empty())
            continue;
        if (!out.empty())
            out.push_back(',');
        out.append(family);
    }
    return out;
}

// The text of an element that holds text alone, with the character references plain text uses.
std::optional<std::string> element_text(std::string_view html, std::string_view start_tag)
{
    auto at = html.find(start_tag);
    if (at == std::string_view::npos)
        return std::nullopt;
    auto begin = at + start_tag.size();
    auto end = html.find('<', begin);
    if (end == std::string_view::npos)
        return std::nullopt;
    auto raw = trim(html.substr(begin, end - begin));
    constexpr std::pair<std::string_view, char> kReferences[] {
        { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&#39;", '\'' },
    };
    std::string text;
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] != '&') {
            text.push_back(raw[i++]);
            continue;
        }
        bool known = false;
        for (auto const& [reference, character] : kReferences) {
            if (raw.substr(i).starts_with(reference)) {
                text.push_back(character);
                i += reference.size();
                known = true;
                break;
            }
        }
        if (!known)
            return std::nullopt;
    }
    return text;
}

// The first <svg> element as a document of its own: inline in HTML it needs no namespace, an
// SVG file does.
std::optional<std::string> logo_document(std::string_view html)
{
    auto begin = html.find("<svg");
    auto end = html.find("</svg>");
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin)
        return std::nullopt;
    std::string svg(html.substr(begin, end + 6 - begin));
    auto start_tag_end = svg.find('>');
    if (svg.substr(0, start_tag_end).find("xmlns=") == std::string::npos)
        svg.insert(4, " xmlns=\"http://www.w3.org/2000/svg\"");
    return svg;
}

// The words of an "animation" shorthand, a function's arguments kept with it.
std::vector<std::string_view> shorthand_words(std::string_view value)
{
    std::vector<std::string_view> words;
    size_t begin = 0;
    int depth = 0;
    for (size_t i = 0; i <= value.size(); ++i) {
        char c = i < value.size() ? value[i] : ' ';
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth == 0 && (c == ' ' || c == '\t' || c == '\n')) {
            if (i > begin)
                words.push_back(value.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return words;
}

// The keyframes' name in an "animation" shorthand: the word that is none of the other parts.
std::optional<std::string> animation_name(std::string_view shorthand)
{
    constexpr std::string_view kKeywords[] {
        "infinite", "ease", "ease-in", "ease-out", "ease-in-out", "linear", "step-start", "step-end", "normal", "reverse",
        "alternate", "alternate-reverse", "none", "forwards", "backwards", "both", "running", "paused",
    };
    for (auto word : shorthand_words(shorthand)) {
        if (word.find('(') != std::string_view::npos || (word.front() >= '0' && word.front() <= '9') || word.front() == '.')
            continue;
        if (std::find(std::begin(kKeywords), std::end(kKeywords), word) == std::end(kKeywords))
            return std::string(word);
    }
    return std::nullopt;
}

// The opacity of the logo's parts whose animation repeats for ever. Taking over, the page starts
// those animations again from the beginning of their first turn (opening_frame.cpp), so they are
// drawn at their first keyframe; every other animation ends on the markup's own shape, and those
// parts are drawn as written. `resting` is the same parts in their rule's own style, which is
// what the page shows with less motion, where they do not repeat.
void repeating_parts_style(StyleSheet const& sheet, std::string& moving, std::string& resting)
{
    for (auto const& rule : sheet.rules()) {
        bool repeats = false;
        std::optional<std::string> name, opacity;
        for (auto const& [property, value] : rule.declarations) {
            if ((property == "animation" || property == "animation-iteration-count") && value.find("infinite") != std::string::npos)
                repeats = true;
            if (property == "animation")
                name = animation_name(value);
            if (property == "animation-name")
                name = value;
            if (property == "opacity")
                opacity = value;
        }
        if (!repeats)
            continue;
        std::optional<std::string> first_opacity = opacity;
        if (auto frame = name ? sheet.first_keyframe(*name) : std::nullopt) {
            for (auto const& [property, value] : frame->declarations) {
                if (property == "opacity")
                    first_opacity = value;
            }
        }
        for (auto const& selector : rule.selectors) {
            if (first_opacity)
                moving += selector + " { opacity: " + *first_opacity + "; }\n";
            if (opacity)
                resting += selector + " { opacity: " + *opacity + "; }\n";
        }
    }
}

}

std::expected<SplashPicture, std::string> read_splash_picture(std::string_view html)
{
    auto style_begin = html.find("<style>");
    auto style_end = html.find("</style>");
    if (style_begin == std::string_view::npos || style_end == std::string_view::npos || style_end < style_begin)
        return std::unexpected("the splash page has no style sheet");
    StyleSheet sheet(html.substr(style_begin + 7, style_end - style_begin - 7));
    auto body = html.substr(style_end);

    SplashPicture picture;
    std::string missing;
    auto need = [&missing](auto value, std::string_view what) {
        if (!value && missing.empty())
            missing = what;
        return value ? *value : std::remove_cvref_t<decltype(*value)> {};
    };
    auto px = [&](std::string_view selector, std::string_view property, std::optional<double> font_size = std::nullopt) {
        auto value = sheet.value(selector, property);
        return need(value ? length(*value, font_size) : std::nullopt, std::string(selector) + " " + std::string(property));
    };
    auto colour = [&](std::string_view selector, std::string_view property) {
        auto value = sheet.value(selector, property);
        return need(value ? color(*value) : std::nullopt, std::string(selector) + " " + std::string(property));
    };

    picture.svg = need(logo_document(body), "the logo");
    repeating_parts_style(sheet, picture.svg_moving_style, picture.svg_resting_style);
    picture.art_width = px(".art", "width");
    picture.art_height = px(".art", "height");
    picture.font_family = font_families(need(sheet.value("body", "font-family"), "body font-family"));
    auto text_color = colour("body", "color");

    auto read_text = [&](std::string_view selector, std::string_view start_tag) {
        SplashText text;
        text.text = need(element_text(body, start_tag), std::string(selector) + " text");
        text.font_size = px(selector, "font-size");
        text.font_weight = font_weight(sheet.value(selector, "font-weight").value_or("normal"));
        if (sheet.value(selector, "letter-spacing"))
            text.letter_spacing = px(selector, "letter-spacing", text.font_size);
        if (sheet.value(selector, "margin-right"))
            text.margin_right = px(selector, "margin-right", text.font_size);
        text.color = sheet.value(selector, "color") ? colour(selector, "color") : text_color;
        return text;
    };
    picture.name = read_text(".name", "<span class=\"name\">");
    picture.subtitle = read_text(".subtitle", "<span class=\"subtitle\">");
    picture.title_gap = px(".title", "gap");
    picture.title_margin_top = px(".title", "margin-top");

    picture.bar_width = px(".bar", "width");
    picture.bar_height = px(".bar", "height");
    picture.bar_margin_top = px(".bar", "margin-top");
    picture.bar_radius = px(".bar", "border-radius");
    picture.bar_color = colour(".bar", "background");

    if (!missing.empty())
        return std::unexpected("the splash page lacks " + missing);
    return picture;
}

}
