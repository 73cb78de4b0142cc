// Figures of the host's side of the local agent: how long start_local_agent takes from the call
// to the handshake of the real agent (build/host/resources), and how fast grants are signed.
// Prints figures and checks nothing; the aims are a handshake under 300 ms and a grant under 20 us.
//
//   cmake --build build/host --target host_agent_bench && build/host/host_agent_bench

#include "commands/local_agent.h"
#include "core/random_bytes.h"
#include "grants/command_grant.h"
#include "platform/child_process.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace quorix;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps fractions of a millisecond; for example, a duration of 1500 microseconds gives 1.5.
double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Times `runs` calls of start_local_agent on the same state and runner, each from the call to its
// return. The first failure prints its error, stops the agent and ends the benchmark without
// figures.
void bench_handshake(const std::filesystem::path& executable_dir, int runs)
{
    HostState state;
    auto runner = make_child_process_runner();
    LocalAgentOptions options { .executable_dir = executable_dir };
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto started = Clock::now();
        auto handshake = start_local_agent(state, *runner, options);
        auto took = Clock::now() - started;
        if (!handshake) {
            std::printf("start_local_agent failed: %s\n", handshake.error().c_str());
            stop_local_agent(state);
            return;
        }
        times.push_back(milliseconds(took));
    }
    stop_local_agent(state);
    // Sorting lets front, back and the middle element give min, max and median. With 15 runs the
    // median is times[7], the eighth fastest.
    std::ranges::sort(times);
    std::printf("start_local_agent -> handshake (%d runs): min %.1f ms, median %.1f ms, max %.1f ms  (aim: < 300 ms)\n",
        runs, times.front(), times[times.size() / 2], times.back());
}

// The runner's own share of a start: spawning a program that ends at once and waiting for its end.
void bench_spawn_overhead(int runs)
{
    auto runner = make_child_process_runner();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // A fresh mutex, condition variable and flag are made for each run, so an end event from
        // one run cannot release the wait of the next.
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        auto started = Clock::now();
        auto child = runner->spawn({ .program = "/bin/true", .events = { .on_end = [&](auto, auto) {
            // done is set under the lock, so the wait below cannot miss an end that arrives before
            // it starts waiting.
            std::lock_guard lock(mutex);
            done = true;
            ended.notify_one();
        } } });
        if (!child) {
            std::printf("spawn failed: %s\n", child.error().c_str());
            return;
        }
        std::unique_lock lock(mutex);
        // The predicate is rechecked on each wake-up, so a spurious wake-up does not end the
        // timing early, and an end that came earlier does not hang.
        ended.wait(lock, [&] { return done; });
        times.push_back(milliseconds(Clock::now() - started));
    }
    std::ranges::sort(times);
    // Only the median is printed; with 50 runs it is times[25], the upper of the two middle
    // values.
    std::printf("  for comparison, spawn of /bin/true to its end event: median %.2f ms\n", times[times.size() / 2]);
}

// The first loop times the full sign_command_grant path. The second times make_command_grant alone
// on fixed claims, and the gap between the two is what the printed line attributes to the lock and
// getrandom.
void bench_signing()
{
    AgentSecrets secrets;
    GrantSigningOptions options;
    GrantRequest request {
        .command = "npm run build -- --mode=production",
        .project = "local-3f9a1c0b7d2e4a61",
        .run_id = "run-5f1d2c3b-8e7a-4c6d-9b0a-1e2f3a4b5c6d",
        .cwd = "packages/web",
    };
    // Warm up (creates the key).
    for (int i = 0; i < 1000; ++i)
        (void)sign_command_grant(secrets, request, options);

    const auto window = std::chrono::seconds(1);
    long count = 0;
    auto started = Clock::now();
    // The clock is checked only every 100 calls, so count is always a multiple of 100 and the loop
    // can run slightly past one second. The rate uses the real elapsed time, not the window.
    while (Clock::now() - started < window) {
        for (int i = 0; i < 100; ++i)
            (void)sign_command_grant(secrets, request, options);
        count += 100;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // Worked numbers: 60000 grants in 1.2 s print 50000 grants/s and 1e6 × 1.2 / 60000 = 20 us per
    // grant.
    std::printf("sign_command_grant: %.0f grants/s, %.2f us per grant  (aim: < 20 us)\n", count / seconds, 1e6 * seconds / count);

    GrantKey key {};
    // The claims are fixed, including exp, so every call signs the same input.
    CommandGrantClaims claims { .command = request.command, .cwd = request.cwd, .exp = 1'800'000'000,
        .instance = "0123456789abcdef0123456789abcdef", .nonce = "00112233445566778899aabbccddeeff",
        .project = request.project, .run_id = request.run_id };
    count = 0;
    started = Clock::now();
    while (Clock::now() - started < window) {
        for (int i = 0; i < 100; ++i)
            (void)make_command_grant(key, claims);
        count += 100;
    }
    seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("  claims + HMAC + encoding alone (no lock, no getrandom): %.2f us per grant\n", 1e6 * seconds / count);
}

}

int main()
{
    // The executable's folder is found through /proc/self/exe, and canonical resolves symlinks, so
    // the resources are looked up beside the real binary. canonical throws if the path cannot be
    // resolved.
    auto executable_dir = std::filesystem::canonical("/proc/self/exe").parent_path();
    bench_handshake(executable_dir, 15);
    bench_spawn_overhead(50);
    bench_signing();
    return 0;
}
