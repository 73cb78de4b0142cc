#pragma once
// A consent prompter for tests: answers as told and remembers every prompt it was shown.

#include "platform/consent_prompter.h"

#include <functional>
#include <mutex>
#include <vector>

namespace quorix::testing {

class ScriptedPrompter final : public ConsentPrompter {
public:
    explicit ScriptedPrompter(ConsentAnswer answer = ConsentAnswer::Allow, bool remember = false)
        : m_reply { answer, remember }
    {
    }

    // Runs on every prompt before the answer, as the person would act on the dialog (or takes
    // their time over it).
    void on_ask(std::function<void(const ConsentPrompt&)> action) { m_action = std::move(action); }

    ConsentReply ask(const ConsentPrompt& prompt) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_prompts.push_back(prompt);
        }
        if (m_action)
            m_action(prompt);
        return m_reply;
    }

    std::vector<ConsentPrompt> prompts()
    {
        std::lock_guard lock(m_mutex);
        return m_prompts;
    }

private:
    std::mutex m_mutex;
    ConsentReply m_reply;
    std::function<void(const ConsentPrompt&)> m_action;
    std::vector<ConsentPrompt> m_prompts;
};

}
