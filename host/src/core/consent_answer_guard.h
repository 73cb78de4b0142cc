#pragma once
// What makes an answer to the consent dialog the person's own: Allow counts only once the dialog
// has been on screen with the focus for a moment, and a key counts only when it was pressed while
// the dialog had the focus, never a key already held (or auto-repeating) when it got it. A page
// that opens the dialog under a click or a key press it expects would otherwise answer for the
// person.

#include <chrono>
#include <optional>
#include <set>

namespace quorix {

inline constexpr std::chrono::milliseconds kAllowDelay { 1000 };

class ConsentAnswerGuard {
public:
    using Clock = std::chrono::steady_clock;

    explicit ConsentAnswerGuard(std::chrono::milliseconds allow_delay = kAllowDelay)
        : m_allow_delay(allow_delay)
    {
    }

    // The dialog has drawn itself on screen for the first time. A long command can take the
    // toolkit a while to lay out, and a dialog that has the focus but is not drawn yet shows the
    // person nothing to agree to.
    void shown(Clock::time_point now);
    // The dialog got the focus while the keys `held` (hardware key codes) were down; each is
    // ignored until it has been let go.
    void focused(Clock::time_point now, const std::set<unsigned>& held);
    // The dialog lost the focus: the wait for Allow starts again at the next focus.
    void blurred();

    // When Allow starts to count (a moment after the later of the first drawing and the latest
    // focus), or nothing while the dialog has no focus or was never drawn.
    std::optional<Clock::time_point> allow_from() const;
    bool allow_counts(Clock::time_point now) const;

    // A key press: true when it may answer the dialog.
    bool key_counts(unsigned key_code) const;
    void key_released(unsigned key_code);

private:
    std::chrono::milliseconds m_allow_delay;
    std::optional<Clock::time_point> m_shown_at;
    std::optional<Clock::time_point> m_focused_since;
    std::set<unsigned> m_held;
};

}
