/*
 * Turns a command's bytes into lines of text and mark pieces for the consent dialog. show_command
 * walks the bytes once. It folds runs of spaces, tabs and newlines into marks or counted marks,
 * escapes invalid bytes, control characters, hidden code points and the mark characters
 * themselves, and passes every other character through as text. LineBuilder merges neighbouring
 * pieces of one kind and starts a new line at each shown break. drawn_command and shown_plain_text
 * then render the lines, and visible_text flattens them onto one line.
 */
#include "core/shown_command.h"

#include "core/encoding.h"

#include <cstdio>

namespace quorix {

namespace {

// Left-to-right isolate, left-to-right override, and their two closers.
constexpr std::string_view kIsolateLeftToRight = "\u2066\u202D";
// The closers come in reverse nesting order: U+202C ends the override before U+2069 ends the
// isolate.
constexpr std::string_view kEndIsolate = "\u202C\u2069";

std::string escape(const char* format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool is_mark_character(std::string_view character)
{
    // The whole UTF-8 sequence of one character is compared, so a command's own ↵, ⇥ or ␣ is
    // escaped rather than passed off as a mark.
    return character == kLineBreakMark || character == kTabMark || character == kSpaceMark;
}

class LineBuilder {
public:
    void add(ShownPiece::Kind kind, std::string_view text)
    {
        // Neighbouring pieces of one kind are merged, so two tabs give a single Mark piece "⇥⇥"
        // and one style range in drawn_command.
        if (!m_line.empty() && m_line.back().kind == kind)
            m_line.back().text += text;
        else
            m_line.push_back(ShownPiece { kind, std::string(text) });
    }

    // std::exchange leaves m_line empty for the next line.
    void end_line() { m_lines.push_back(std::exchange(m_line, {})); }

    std::vector<ShownLine> finish()
    {
        // The open line is always added, so an empty command yields one empty line and "a\n"
        // yields a second, empty line.
        end_line();
        return std::move(m_lines);
    }

private:
    ShownLine m_line;
    std::vector<ShownLine> m_lines;
};

std::string counted(std::string_view mark, std::size_t count)
{
    // For example, twelve spaces give "␣×12".
    return std::string(mark) + std::string(kCountSign) + std::to_string(count);
}

}

bool is_hidden_code_point(char32_t c)
{
    // C1 controls; the soft hyphen; the combining grapheme joiner; the Arabic letter mark; the
    // Hangul fillers; the Khmer inherent vowels; the Mongolian separators and selectors.
    if ((c >= 0x80 && c <= 0x9f) || c == 0x00ad || c == 0x034f || c == 0x061c || c == 0x115f || c == 0x1160
        || c == 0x17b4 || c == 0x17b5 || (c >= 0x180b && c <= 0x180f))
        return true;
    // Blanks that look like a space but are not one to the shell, so "rm\u00A0-rf" is one word.
    if (c == 0x00a0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f || c == 0x3000
        || c == 0x2800)
        return true;
    // Zero-width characters and direction marks, line and paragraph separators, embeddings and
    // overrides, invisible operators, isolates and deprecated format characters.
    if ((c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f))
        return true;
    // The Hangul filler, variation selectors, the byte-order mark, the halfwidth Hangul filler,
    // interlinear annotation and unassigned specials.
    if (c == 0x3164 || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff || c == 0xffa0 || (c >= 0xfff0 && c <= 0xfffb))
        return true;
    // Shorthand format controls, musical format controls, tag characters and their block, and
    // the supplementary variation selectors.
    return (c >= 0x1bca0 && c <= 0x1bca3) || (c >= 0x1d173 && c <= 0x1d17a) || (c >= 0xe0000 && c <= 0xe0fff);
}

ShownCommand show_command(std::string_view command)
{
    using Kind = ShownPiece::Kind;
    // line_count starts at one line and adds one for each newline byte, however the run is drawn.
    ShownCommand shown { .line_count = 1 };
    LineBuilder line;
    for (std::size_t i = 0; i < command.size();) {
        char byte = command[i];
        if (byte == '\n' || byte == '\t' || byte == ' ') {
            // The single-character overload measures how long the run of this one byte is,
            // starting at i.
            std::size_t run = command.find_first_not_of(byte, i);
            run = (run == std::string_view::npos ? command.size() : run) - i;
            i += run;
            shown.character_count += run;
            if (byte == ' ') {
                // Up to eight spaces stay plain text, so three spaces draw as "   " while nine
                // become "␣×9".
                if (run <= kLongestSpaceRunShown)
                    line.add(Kind::Text, std::string(run, ' '));
                else
                    line.add(Kind::Mark, counted(kSpaceMark, run));
            } else if (byte == '\t') {
                if (run <= kLongestTabRunShown) {
                    for (std::size_t k = 0; k < run; ++k)
                        line.add(Kind::Mark, kTabMark);
                } else {
                    line.add(Kind::Mark, counted(kTabMark, run));
                }
            } else {
                shown.line_count += run;
                // With two newlines, the first line ends in ↵, the next line holds only ↵, and the
                // text that follows starts a third line. Three or more newlines give a single
                // "↵×3" mark and only one break.
                if (run <= kLongestLineBreakRunShown) {
                    for (std::size_t k = 0; k < run; ++k) {
                        line.add(Kind::Mark, kLineBreakMark);
                        if (k + 1 < run)
                            line.end_line();
                    }
                } else {
                    line.add(Kind::Mark, counted(kLineBreakMark, run));
                }
                line.end_line();
            }
            continue;
        }
        ++shown.character_count;
        auto step = utf8_step(command, i);
        // A byte that does not begin valid UTF-8 is shown as \xNN and counts as one character;
        // only that byte is consumed.
        if (!step.valid) {
            line.add(Kind::Mark, escape("\\x%02x", static_cast<unsigned char>(byte)));
            ++i;
            continue;
        }
        char32_t c = step.code_point;
        auto character = command.substr(i, step.length);
        // This catches the C0 controls not handled above, such as a carriage return shown as
        // "\x0d", along with DEL.
        if (c < 0x20 || c == 0x7f)
            line.add(Kind::Mark, escape("\\x%02x", static_cast<unsigned>(c)));
        else if (is_hidden_code_point(c) || is_mark_character(character))
            line.add(Kind::Mark, escape("\\u{%04X}", static_cast<unsigned>(c)));
        else
            line.add(Kind::Text, character);
        i += step.length;
    }
    shown.lines = line.finish();
    return shown;
}

std::string shown_plain_text(const ShownCommand& shown)
{
    std::string text;
    for (std::size_t l = 0; l < shown.lines.size(); ++l) {
        if (l > 0)
            text += '\n';
        for (auto const& piece : shown.lines[l])
            text += piece.text;
    }
    return text;
}

DrawnCommand drawn_command(const ShownCommand& shown)
{
    DrawnCommand drawn;
    for (std::size_t l = 0; l < shown.lines.size(); ++l) {
        if (l > 0)
            drawn.text += '\n';
        // The isolate prefix is six bytes (two three-byte characters), so the first piece of each
        // line begins six bytes after that line's start.
        drawn.text += kIsolateLeftToRight;
        for (auto const& piece : shown.lines[l]) {
            std::size_t begin = drawn.text.size();
            drawn.text += piece.text;
            // Ranges are byte offsets into drawn.text and include the isolates and newlines
            // written before them.
            if (piece.kind == ShownPiece::Kind::Mark)
                drawn.marks.emplace_back(begin, drawn.text.size());
        }
        drawn.text += kEndIsolate;
    }
    return drawn;
}

std::string visible_text(std::string_view text)
{
    std::string visible;
    // Lines are joined with nothing between them, so a line break survives only as its ↵ mark and
    // the result stays on one line.
    for (auto const& line : show_command(text).lines) {
        for (auto const& piece : line)
            visible += piece.text;
    }
    return visible;
}

}
