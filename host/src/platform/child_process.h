#pragma once
// A started child program, as the child-process runner hands it out.

#include <sys/types.h>

namespace quorix {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    virtual pid_t pid() const = 0;
    // Ends the child at once; harmless when it has already ended.
    virtual void kill() = 0;
};

}
