#pragma once
// A consent prompter for tests: answers as told and remembers every prompt it was shown.

#include "platform/consent_prompter.h"

#include <mutex>
#include <vector>

namespace quorix::testing {

class ScriptedPrompter final : public ConsentPrompter {
public:
    explicit ScriptedPrompter(ConsentAnswer answer = ConsentAnswer::Allow)
        : m_answer(answer)
    {
    }

    ConsentAnswer ask(const ConsentPrompt& prompt) override
    {
        std::lock_guard lock(m_mutex);
        m_prompts.push_back(prompt);
        return m_answer;
    }

    std::vector<ConsentPrompt> prompts()
    {
        std::lock_guard lock(m_mutex);
        return m_prompts;
    }

private:
    std::mutex m_mutex;
    ConsentAnswer m_answer;
    std::vector<ConsentPrompt> m_prompts;
};

}
