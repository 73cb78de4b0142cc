#include "core/consent_answer_guard.h"

namespace quorix {

void ConsentAnswerGuard::focused(Clock::time_point now, const std::set<unsigned>& held)
{
    m_focused_since = now;
    m_held.insert(held.begin(), held.end());
}

void ConsentAnswerGuard::blurred()
{
    m_focused_since.reset();
}

std::optional<ConsentAnswerGuard::Clock::time_point> ConsentAnswerGuard::allow_from() const
{
    if (!m_focused_since)
        return std::nullopt;
    return *m_focused_since + m_allow_delay;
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
