#pragma once
// Starts children with posix_spawn: standard input a pipe that stays open, standard output and
// error pipes read line by line on their own threads, every other descriptor of the host closed
// in the child, signal dispositions and mask reset to their defaults.

#include "platform/child_process.h"

namespace quorix {

class PosixChildProcessRunner final : public ChildProcessRunner {
public:
    std::expected<std::shared_ptr<ChildProcess>, std::string> spawn(SpawnOptions options) override;
};

}
