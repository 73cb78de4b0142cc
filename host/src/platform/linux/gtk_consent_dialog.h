#pragma once
// The Linux consent dialog: a modal GTK dialog over the main window.

#include "platform/consent_prompter.h"

#include <memory>

namespace quorix {

std::unique_ptr<ConsentPrompter> make_gtk_consent_prompter();

}
