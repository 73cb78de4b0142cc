#pragma once
// Shared by the local agent tests: temporary folders, a resources folder holding a fake agent,
// and a runner that remembers the children it started.

#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorix::testing {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "quorix-agent-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

inline fs::path fixture_path(const std::string& name)
{
    return fs::path(QUORIX_TEST_SOURCE_DIR) / "fixtures" / "agents" / name;
}

inline std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// An executable folder whose resources hold a shell script posing as the agent: the
// "interpreter" is a link to /bin/sh, so the host starts `sh agent.py` exactly as it would start
// the real interpreter with the real script.
class FakeAgentInstall {
public:
    explicit FakeAgentInstall(const std::string& fixture)
    {
        fs::create_directories(interpreter().parent_path());
        fs::create_directories(agent_dir());
        fs::create_symlink("/bin/sh", interpreter());
        fs::copy_file(fixture_path(fixture), agent_dir() / "agent.py");
    }

    const fs::path& executable_dir() const { return m_dir.path(); }
    fs::path resources() const { return m_dir.path() / "resources"; }
    fs::path interpreter() const { return resources() / "python" / "bin" / "python3"; }
    fs::path agent_dir() const { return resources() / "agent"; }

    // The lines the fake agent wrote to a file beside itself.
    std::vector<std::string> recorded_lines(const std::string& name) const
    {
        std::istringstream in(read_file(agent_dir() / name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    TempDir m_dir;
};

// Starts children through the real runner and keeps their handles, so tests can see which
// processes a start made and whether they still run.
class RecordingRunner final : public ChildProcessRunner {
public:
    RecordingRunner()
        : m_real(make_child_process_runner())
    {
    }

    std::expected<std::shared_ptr<ChildProcess>, std::string> spawn(SpawnOptions options) override
    {
        auto child = m_real->spawn(std::move(options));
        if (child) {
            std::lock_guard lock(m_mutex);
            m_children.push_back(*child);
        }
        return child;
    }

    std::vector<std::shared_ptr<ChildProcess>> children()
    {
        std::lock_guard lock(m_mutex);
        return m_children;
    }

    // Kills what is left, so a failing test does not leave agents behind.
    ~RecordingRunner() override
    {
        for (auto& child : m_children)
            child->kill();
    }

private:
    std::unique_ptr<ChildProcessRunner> m_real;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<ChildProcess>> m_children;
};

inline bool process_runs(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

// The runner reaps its children, so a killed child's pid disappears soon after; the bound only
// keeps a broken kill from hanging the suite.
inline bool eventually_gone(pid_t pid)
{
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (process_runs(pid)) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline bool eventually_exists(const fs::path& path)
{
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}
