#include "platform/linux/toolkit_init.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

namespace quorix {

namespace {

// A render node is how Mesa drivers reach a GPU; the proprietary NVIDIA driver may work without
// one, through its own device.
bool has_gpu()
{
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    }
    return std::filesystem::exists("/dev/nvidiactl", error);
}

}

void init_toolkit(int* argc, char*** argv)
{
    // The toolkit reads GDK_GL once, while it starts; removed again right after, so that
    // processes the host starts (the local agent, a terminal's programs) do not inherit it.
    bool skip_gl = !g_getenv("GDK_GL") && !has_gpu();
    if (skip_gl)
        g_setenv("GDK_GL", "disable", TRUE);
    gtk_init(argc, argv);
    if (skip_gl)
        g_unsetenv("GDK_GL");
}

}
