#pragma once

#include <webkit2/webkit2.h>

namespace quorix {

// Serves "quorix://localhost/..." from the embedded page table. The scheme is secure and
// CORS-enabled so that local storage and fetches behave as on an https site.
void register_page_scheme(WebKitWebContext* context);

}
