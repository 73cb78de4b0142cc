#pragma once
// Waits for the local agent's handshake on the runner's events. The first event decides: a line
// on standard output is the handshake (or its error); a line on standard error, the end of the
// process or the end of its output is an error. After the wait the reader stops listening and
// later output is dropped, so a chatty agent never blocks on a full pipe.

#include "agent/agent_handshake.h"
#include "core/host_state.h"
#include "grants/grant_key.h"
#include "platform/child_process.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorix {

class HandshakeReader : public std::enable_shared_from_this<HandshakeReader> {
public:
    static std::shared_ptr<HandshakeReader> create();

    // Callbacks for the runner; they keep the reader alive as long as the runner holds them.
    ChildProcessEvents events();

    struct ReadOptions {
        AgentSecrets& secrets;
        std::chrono::steady_clock::time_point deadline;
        std::string timeout_error;
        // Makes the grant key if the secrets record does not exist yet.
        RandomBytesSource random_bytes;
    };

    // Takes events in order until one decides or the deadline passes (then the timeout error). A
    // valid handshake's instance is stored in the secrets before it is returned. Stops listening
    // on return.
    std::expected<AgentHandshake, std::string> read(const ReadOptions& options);

    // Events taken in but not yet read; stays 0 once the reader has stopped listening, however
    // much the agent writes afterwards.
    std::size_t queued_events();

private:
    HandshakeReader() = default;

    struct Event {
        enum class Kind { StdoutLine, StderrLine, Ended, OutputClosed };
        Kind kind;
        std::string line;
        std::optional<int> exit_code;
        std::optional<int> signal;
    };

    void push(Event event);
    static std::expected<AgentHandshake, std::string> decide(const Event& event, const ReadOptions& options);

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Event> m_events;
    bool m_listening { true };
};

// How an ended agent is described in "agent exited prematurely: ..." texts.
std::string describe_exit_status(std::optional<int> exit_code, std::optional<int> signal);

}
