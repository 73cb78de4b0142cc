#pragma once
// Starts the windowing toolkit.

namespace quorix {

// gtk_init, without the toolkit's GL set-up on a machine with no GPU. There the set-up only loads
// a software renderer (about 150 ms before the first window can show) that nothing draws with:
// GTK draws the windows without GL, and the web views present their pages through the engine's
// own path. With a GPU, or when the person set GDK_GL themselves, nothing changes.
void init_toolkit(int* argc, char*** argv);

}
