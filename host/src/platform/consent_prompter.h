#pragma once
// Asks the person at the computer whether a command may run, in a dialog of the host's own (never
// a web page, which the page asking could imitate or answer itself).

#include <chrono>
#include <string>

namespace quorix {

enum class ConsentAnswer { Allow, Deny };

// Everything the dialog shows, already in the person's language.
struct ConsentPrompt {
    std::string title;
    // Above the command.
    std::string question;
    // The command line as it will run, with invisible characters made visible.
    std::string command;
    std::string folder_label;
    std::string folder;
    std::string allow;
    std::string deny;
    // Without an answer by then the dialog closes and counts as Deny.
    std::chrono::milliseconds timeout { 0 };
};

class ConsentPrompter {
public:
    virtual ~ConsentPrompter() = default;
    // Shows the prompt and waits for the answer. Called on a worker thread, never the main one.
    // Deny is the default: Escape, closing the dialog or the time running out all deny.
    virtual ConsentAnswer ask(const ConsentPrompt& prompt) = 0;
};

}
