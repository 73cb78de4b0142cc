#pragma once
// A command line as the consent dialog draws it, so that what the person reads is what the shell
// gets: nothing that draws nothing, nothing that reorders the text, and no stretch of blanks or
// empty lines that pushes the rest out of sight.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorix {

// One stretch of a shown line: text exactly as it runs, or a mark the dialog draws apart from it
// (an escape of an invisible character, a line-break or tab mark, a run of blanks with its count).
struct ShownPiece {
    enum class Kind { Text, Mark };
    Kind kind { Kind::Text };
    std::string text;
    bool operator==(const ShownPiece&) const = default;
};

using ShownLine = std::vector<ShownPiece>;

struct ShownCommand {
    std::vector<ShownLine> lines;
    // Of the command as it runs: its lines, and its characters (a byte that is not UTF-8 counts
    // as one).
    std::size_t line_count { 0 };
    std::size_t character_count { 0 };
};

// The marks. Each stands for what it marks and nothing else: a command that holds one of these
// characters itself sees it escaped, so a mark never comes from the command.
inline constexpr std::string_view kLineBreakMark = "\u21B5"; // ↵
inline constexpr std::string_view kTabMark = "\u21E5"; // ⇥
inline constexpr std::string_view kSpaceMark = "\u2423"; // ␣
inline constexpr std::string_view kCountSign = "\u00D7"; // ×

// Runs of blanks up to these lengths are drawn as they are (spaces) or mark by mark (tabs,
// empty lines); longer ones become one mark with their count.
inline constexpr std::size_t kLongestSpaceRunShown = 8;
inline constexpr std::size_t kLongestTabRunShown = 3;
inline constexpr std::size_t kLongestLineBreakRunShown = 2;

// True for a character that draws nothing, looks like a blank the shell does not split at, or
// changes the direction of the text around it.
bool is_hidden_code_point(char32_t c);

// The command as the dialog shows it.
ShownCommand show_command(std::string_view command);

// The shown command as one text: each line with its marks, lines apart by line breaks.
std::string shown_plain_text(const ShownCommand& shown);

// The text the dialog draws, each line kept left to right in isolation (a left-to-right isolate
// holding a left-to-right override), so letters of a right-to-left script never move the
// characters around them; and the byte ranges [begin, end) of the marks in it, for their style.
struct DrawnCommand {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> marks;
};
DrawnCommand drawn_command(const ShownCommand& shown);

// Any text (a folder, a task's name) on one line as the dialog shows it: invisible and direction
// characters escaped as in a command, line breaks and tabs as their marks.
std::string visible_text(std::string_view text);

}
