#pragma once
// Asks the person at the computer whether a command may run, in a dialog of the host's own (never
// a web page, which the page asking could imitate or answer itself).

#include "core/shown_command.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorix {

enum class ConsentAnswer { Allow, Deny };

// The dialog's colours: the look the application shows, or the one the request named.
enum class ConsentLook { AsTheApplication, Light, Dark };

// The section of the dialog that lists the commands always allowed in the project's folder.
struct RememberedSection {
    std::string title;
    std::string remove;
    // What the dialog shows of each.
    std::vector<ShownCommand> commands;
    // Forgets the command at that index of `commands`. Called on the dialog's thread.
    std::function<void(std::size_t)> forget;
};

// Everything the dialog shows, already in the person's language.
struct ConsentPrompt {
    std::string title;
    // Above the command.
    std::string question;
    // One line saying why the person is asked.
    std::string reason;
    // The command line as it will run, as one text with its marks (see core/shown_command.h)...
    std::string command;
    // ...and line by line with its marks apart, as the dialog draws it.
    ShownCommand shown_command;
    // Its lines and characters, beside it.
    std::string counts;
    std::string folder_label;
    std::string folder;
    ShownCommand shown_folder;
    // The folder the command runs in, when it is not the project folder.
    std::string working_folder_label;
    std::optional<ShownCommand> working_folder;
    std::string allow;
    std::string deny;
    // The tick box to always allow this command in this folder; offered only when the project's
    // folder is known.
    std::optional<std::string> remember;
    std::optional<RememberedSection> remembered;
    ConsentLook look { ConsentLook::AsTheApplication };
    // Without an answer by then the dialog closes and counts as Deny.
    std::chrono::milliseconds timeout { 0 };
};

struct ConsentReply {
    ConsentAnswer answer { ConsentAnswer::Deny };
    // The person ticked "always allow" (meaningful with Allow only).
    bool remember { false };
};

class ConsentPrompter {
public:
    virtual ~ConsentPrompter() = default;
    // Shows the prompt and waits for the answer. Called on a worker thread, never the main one.
    // Deny is the default: Escape, closing the dialog or the time running out all deny.
    virtual ConsentReply ask(const ConsentPrompt& prompt) = 0;
};

}
