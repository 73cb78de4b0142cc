#include "platform/child_process.h"

namespace quorix {

namespace {

class UnavailableRunner final : public ChildProcessRunner {
public:
    std::expected<std::shared_ptr<ChildProcess>, std::string> spawn(SpawnOptions) override
    {
        return std::unexpected(std::string("not available in this build"));
    }
};

}

std::unique_ptr<ChildProcessRunner> make_child_process_runner()
{
    return std::make_unique<UnavailableRunner>();
}

}
