/*
 * Validates a date-time in one left-to-right pass: a cursor `at` moves through the text, and each
 * helper advances it only when its piece matches, so any mismatch ends the check with false.
 */
#include "updater/rfc3339.h"

namespace quorix {

namespace {

// Reads exactly `width` digits at `at` and advances past them.
bool read_digits(std::string_view text, std::size_t& at, std::size_t width, int& out)
{
    // Checked before indexing, so a short text fails instead of reading past its end.
    if (at + width > text.size())
        return false;
    out = 0;
    for (std::size_t i = 0; i < width; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    at += width;
    return true;
}

bool read_char(std::string_view text, std::size_t& at, char expected)
{
    if (at >= text.size() || text[at] != expected)
        return false;
    ++at;
    return true;
}

int days_in_month(int year, int month)
{
    static constexpr int kDays[] { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Gregorian rule: e.g. 1900 is divisible by 100 but not by 400, so it is not leap.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Expects month in 1 to 12; the caller checks that first, and the short-circuit keeps a bad
    // month from reaching here.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}

bool is_rfc3339_date_time(std::string_view text)
{
    std::size_t at = 0;
    int year, month, day, hour, minute, second;
    if (!read_digits(text, at, 4, year) || !read_char(text, at, '-') || !read_digits(text, at, 2, month)
        || !read_char(text, at, '-') || !read_digits(text, at, 2, day))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return false;
    if (at >= text.size() || (text[at] != 'T' && text[at] != 't'))
        return false;
    ++at;
    if (!read_digits(text, at, 2, hour) || !read_char(text, at, ':') || !read_digits(text, at, 2, minute)
        || !read_char(text, at, ':') || !read_digits(text, at, 2, second))
        return false;
    if (hour > 23 || minute > 59 || second > 60)
        return false;
    // A fraction needs at least one digit but may have any number of them.
    if (at < text.size() && text[at] == '.') {
        std::size_t start = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == start)
            return false;
    }
    // A zone is required; a time without Z or an offset is rejected.
    if (at >= text.size())
        return false;
    if (text[at] == 'Z' || text[at] == 'z')
        return at + 1 == text.size();
    if (text[at] != '+' && text[at] != '-')
        return false;
    ++at;
    int offset_hour, offset_minute;
    if (!read_digits(text, at, 2, offset_hour) || !read_char(text, at, ':') || !read_digits(text, at, 2, offset_minute))
        return false;
    // Anything left after the offset makes the text invalid.
    return offset_hour <= 23 && offset_minute <= 59 && at == text.size();
}

}
