#pragma once
// The line in front of the person's one consent dialog. One request is asked at a time and a few
// wait their turn; any more are refused at once, so pages cannot pile up waiting requests (each
// holds a worker) or keep a dialog in front of the person. After the person has refused several
// in a row, requests are refused without asking for a while: a page that asks again the moment it
// is told no gets nowhere.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace quorix {

inline constexpr const char* kTooManyPendingApprovals = "too many pending approvals";
inline constexpr const char* kApprovalsPaused = "approvals paused after repeated refusals";

struct ConsentQueueOptions {
    // Requests that may wait while one is being asked.
    std::size_t waiting { 2 };
    // Refusals within `refusal_window` that pause asking, and for how long.
    std::size_t refusals_before_pause { 3 };
    std::chrono::milliseconds refusal_window { std::chrono::minutes(2) };
    std::chrono::milliseconds pause { std::chrono::minutes(1) };
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

class ConsentQueue {
public:
    using Clock = std::chrono::steady_clock;

    explicit ConsentQueue(ConsentQueueOptions options = {});
    ConsentQueue(const ConsentQueue&) = delete;
    ConsentQueue& operator=(const ConsentQueue&) = delete;

    // The right to ask the person once; given back when it goes out of scope.
    class Turn {
    public:
        Turn(Turn&& other) noexcept : m_queue(std::exchange(other.m_queue, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn();
        // What the person answered: a refusal (or no answer) counts towards the pause.
        void answered(bool allowed);

    private:
        friend class ConsentQueue;
        explicit Turn(ConsentQueue* queue) : m_queue(queue) {}
        ConsentQueue* m_queue;
    };

    // Waits for this request's turn; refuses at once when too many wait, or while asking is
    // paused (checked again when the turn comes, since the pause may have begun meanwhile).
    std::expected<Turn, std::string> enter();

private:
    bool paused(Clock::time_point now);
    void leave();
    void record(bool allowed);

    ConsentQueueOptions m_options;
    std::mutex m_mutex;
    std::condition_variable m_turn_free;
    bool m_asking { false };
    std::size_t m_waiting { 0 };
    std::deque<Clock::time_point> m_refusals;
    Clock::time_point m_paused_until {};
};

}
