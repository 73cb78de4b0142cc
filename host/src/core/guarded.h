#pragma once
// A value behind a mutex that remembers when a holder left by exception. A poisoned value is
// never touched again; callers turn the poison into their own error text instead of crashing.

#include <expected>
#include <mutex>
#include <utility>

namespace quorix {

enum class LockError { Poisoned };

template <typename T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}

    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Runs `fn` with the value while holding the lock. When `fn` throws, the value is marked
    // poisoned and the exception goes on; later calls answer LockError::Poisoned.
    template <typename Fn>
    auto with(Fn&& fn) -> std::expected<decltype(fn(std::declval<T&>())), LockError>
    {
        using Result = decltype(fn(std::declval<T&>()));
        std::lock_guard lock(m_mutex);
        if (m_poisoned)
            return std::unexpected(LockError::Poisoned);
        try {
            if constexpr (std::is_void_v<Result>) {
                fn(m_value);
                return {};
            } else {
                return fn(m_value);
            }
        } catch (...) {
            m_poisoned = true;
            throw;
        }
    }

    bool poisoned() const
    {
        std::lock_guard lock(m_mutex);
        return m_poisoned;
    }

private:
    mutable std::mutex m_mutex;
    bool m_poisoned { false };
    T m_value {};
};

}
