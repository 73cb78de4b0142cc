/*
 * Gathers the agent process's events from the runner's callbacks into a queue and lets one caller
 * wait for the first of them, which alone decides the handshake. create makes the reader, events
 * hands the runner callbacks that each hold a shared_ptr to it, push queues under the mutex and
 * wakes the waiter, and read takes the first event, stops listening and clears the queue. decide
 * then turns that event into a handshake or an error text, storing the instance on success.
 */
#include "agent/handshake_reader.h"

namespace quorix {

std::shared_ptr<HandshakeReader> HandshakeReader::create()
{
    // The constructor is private, so make_shared cannot reach it. The reader must be owned by a
    // shared_ptr before events() is called, because events() uses shared_from_this.
    return std::shared_ptr<HandshakeReader>(new HandshakeReader());
}

ChildProcessEvents HandshakeReader::events()
{
    auto self = shared_from_this();
    return ChildProcessEvents {
        .on_stdout_line = [self](std::string line) { self->push({ Event::Kind::StdoutLine, std::move(line) }); },
        .on_stderr_line = [self](std::string line) { self->push({ Event::Kind::StderrLine, std::move(line) }); },
        .on_end = [self](std::optional<int> exit_code, std::optional<int> signal) {
            self->push({ Event::Kind::Ended, {}, exit_code, signal });
        },
        .on_output_closed = [self] { self->push({ Event::Kind::OutputClosed }); },
    };
}

void HandshakeReader::push(Event event)
{
    {
        std::lock_guard lock(m_mutex);
        // Once read has returned, events are dropped here, which keeps queued_events at 0 however
        // much the agent writes afterwards.
        if (!m_listening)
            return;
        m_events.push_back(std::move(event));
    }
    // The notify is sent after the lock is released, so the woken reader does not block at once on
    // the mutex this thread still holds.
    m_arrived.notify_one();
}

std::expected<AgentHandshake, std::string> HandshakeReader::read(const ReadOptions& options)
{
    std::optional<Event> first;
    {
        std::unique_lock lock(m_mutex);
        // wait_until with a predicate returns false only when the deadline passes and the queue is
        // still empty. Only the front event is kept; any others queued behind it are cleared
        // below.
        if (m_arrived.wait_until(lock, options.deadline, [this] { return !m_events.empty(); }))
            first = std::move(m_events.front());
        // Whatever the outcome, later output is read by the runner and dropped here.
        m_listening = false;
        m_events.clear();
    }
    if (!first)
        return std::unexpected(options.timeout_error);
    return decide(*first, options);
}

std::size_t HandshakeReader::queued_events()
{
    std::lock_guard lock(m_mutex);
    return m_events.size();
}

std::expected<AgentHandshake, std::string> HandshakeReader::decide(const Event& event, const ReadOptions& options)
{
    switch (event.kind) {
    case Event::Kind::StdoutLine: {
        auto handshake = parse_agent_handshake(event.line);
        if (!handshake)
            return handshake;
        // A well-formed handshake still fails when its instance cannot be stored, and the storing
        // error becomes the result.
        if (auto stored = store_agent_instance(options.secrets, handshake->instance, options.random_bytes); !stored)
            return std::unexpected(stored.error());
        return handshake;
    }
    case Event::Kind::StderrLine:
        return std::unexpected("agent error: " + agent_output_text(event.line));
    case Event::Kind::Ended:
        return std::unexpected("agent exited prematurely: " + describe_exit_status(event.exit_code, event.signal));
    case Event::Kind::OutputClosed:
        return std::unexpected(std::string("agent closed stdout without handshake"));
    }
    // Reached only by a Kind value outside the four enumerators, since each of them returns above.
    return std::unexpected(std::string("agent closed stdout without handshake"));
}

// For example, exit code 1 with no signal gives "exit code 1"; both given gives "exit code 1,
// signal 9"; neither gives "unknown exit status".
std::string describe_exit_status(std::optional<int> exit_code, std::optional<int> signal)
{
    if (exit_code && signal)
        return "exit code " + std::to_string(*exit_code) + ", signal " + std::to_string(*signal);
    if (exit_code)
        return "exit code " + std::to_string(*exit_code);
    if (signal)
        return "signal " + std::to_string(*signal);
    return "unknown exit status";
}

}
