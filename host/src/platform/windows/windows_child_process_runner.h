#pragma once
// The child-process runner on Windows: CreateProcessW with the three standard streams as pipes,
// only those handles inherited, and every child in a job object that ends it together with its
// own children when it is killed or when the host ends, however the host ends.

#include "platform/child_process.h"

namespace quorix {

class WindowsChildProcessRunner final : public ChildProcessRunner {
public:
    std::expected<std::shared_ptr<ChildProcess>, std::string> spawn(SpawnOptions options) override;
};

// The command line CreateProcessW gets for `arguments` (argv[0] first), quoted so that the C
// runtime's parser (CommandLineToArgvW's rules) reads back exactly these words.
std::wstring windows_command_line(const std::vector<std::wstring>& arguments);

}
