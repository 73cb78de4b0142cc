#include "core/consent_answer_guard.h"

#include <algorithm>

namespace quorix {

void ConsentAnswerGuard::shown(Clock::time_point now)
{
    if (!m_shown_at)
        m_shown_at = now;
}

void ConsentAnswerGuard::focused(Clock::time_point now, const std::set<unsigned>& held)
{
    // The toolkit may report the focus again while the dialog still has it (a key grab, a
    // synthetic event); only a focus that follows a loss starts the wait for Allow over.
    if (!m_focused_since)
        m_focused_since = now;
    m_held.insert(held.begin(), held.end());
}

void ConsentAnswerGuard::blurred()
{
    m_focused_since.reset();
}

std::optional<ConsentAnswerGuard::Clock::time_point> ConsentAnswerGuard::allow_from() const
{
    if (!m_focused_since || !m_shown_at)
        return std::nullopt;
    return std::max(*m_focused_since, *m_shown_at) + m_allow_delay;
}

bool ConsentAnswerGuard::allow_counts(Clock::time_point now) const
{
    auto from = allow_from();
    return from && now >= *from;
}

bool ConsentAnswerGuard::key_counts(unsigned key_code) const
{
    return m_focused_since && !m_held.contains(key_code);
}

void ConsentAnswerGuard::key_released(unsigned key_code)
{
    m_held.erase(key_code);
}

}
