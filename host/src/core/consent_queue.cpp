/*
 * Serialises consent requests with one mutex and a condition variable. enter hands out a Turn, and
 * the Turn's destructor frees the turn and wakes one waiter. Turn::answered feeds the refusal list
 * that sets the pause, and a moved-from Turn does nothing.
 */
#include "core/consent_queue.h"

namespace quorix {

ConsentQueue::ConsentQueue(ConsentQueueOptions options)
    : m_options(std::move(options))
{
}

ConsentQueue::Turn::~Turn()
{
    if (m_queue)
        m_queue->leave();
}

void ConsentQueue::Turn::answered(bool allowed)
{
    if (m_queue)
        m_queue->record(allowed);
}

std::expected<ConsentQueue::Turn, std::string> ConsentQueue::enter()
{
    std::unique_lock lock(m_mutex);
    if (paused(m_options.now()))
        return std::unexpected(std::string(kApprovalsPaused));
    if (m_asking) {
        if (m_waiting >= m_options.waiting)
            return std::unexpected(std::string(kTooManyPendingApprovals));
        ++m_waiting;
        // First come is not promised: whoever wakes first asks next, which for two or three
        // waiting requests makes no difference the person could see.
        m_turn_free.wait(lock, [this] { return !m_asking; });
        --m_waiting;
    }
    if (paused(m_options.now())) {
        // This waiter was woken but will not take the turn, so it passes the wake-up on instead of
        // leaving the others asleep with the turn free.
        m_turn_free.notify_one();
        return std::unexpected(std::string(kApprovalsPaused));
    }
    m_asking = true;
    return Turn(this);
}

bool ConsentQueue::paused(Clock::time_point now)
{
    return now < m_paused_until;
}

void ConsentQueue::leave()
{
    {
        std::lock_guard lock(m_mutex);
        m_asking = false;
    }
    m_turn_free.notify_one();
}

void ConsentQueue::record(bool allowed)
{
    std::lock_guard lock(m_mutex);
    if (allowed) {
        // An allow empties the list, so only unbroken runs of refusals count.
        m_refusals.clear();
        return;
    }
    auto now = m_options.now();
    m_refusals.push_back(now);
    while (!m_refusals.empty() && now - m_refusals.front() > m_options.refusal_window)
        m_refusals.pop_front();
    // With the defaults, refusals at 0 s, 40 s and 90 s are three within two minutes, so asking
    // pauses until 150 s.
    if (m_refusals.size() >= m_options.refusals_before_pause) {
        m_refusals.clear();
        m_paused_until = now + m_options.pause;
    }
}

}
