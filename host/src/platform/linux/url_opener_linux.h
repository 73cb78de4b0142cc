#pragma once

#include "platform/url_opener.h"

#include <memory>

namespace quorix {

// Opens addresses with the desktop's default handler through GIO; never through a shell.
std::unique_ptr<UrlOpener> make_linux_url_opener();

}
