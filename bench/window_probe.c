// Watches an X display for the start-up figures of host_startup.py, polling every 2 ms:
//   window_probe mapped PID TIMEOUT-MS     waits for a viewable top-level window of process PID
//                                          and prints its id;
//   window_probe content WINDOW TIMEOUT-MS waits until the window's middle row or column shows a
//                                          colour its background never takes: content drawn over
//                                          the background, not the background's own shades;
//   window_probe changed WINDOW TIMEOUT-MS waits until the middle row or column differs from
//                                          what they showed when the probe started.
// Exits 0 when seen, 1 on time-out, 2 on bad arguments or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int ignore_errors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static long window_pid(Display* display, Window window, Atom pid_atom)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && data && count == 1 && format == 32)
        pid = (long)*(unsigned long*)data;
    if (data)
        XFree(data);
    return pid;
}

// A viewable child of the root window (no window manager runs on the bench's display) set by
// the toolkit as belonging to `pid`.
static Window mapped_window_of(Display* display, long pid, Atom pid_atom)
{
    Window root, parent, *children = NULL, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && window_pid(display, children[i], pid_atom) == pid)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// The window's middle row followed by its middle column, into `pixels` (room for `capacity`);
// answers how many were read, 0 when the window is not viewable. Any page drawn over the
// background crosses one of them, and reading whole windows every 2 ms would slow the display
// server being measured.
static int read_cross(Display* display, Window window, unsigned long* pixels, int capacity)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return 0;
    int width = attributes.width, height = attributes.height;
    if (width + height > capacity)
        return 0;
    XImage* row = XGetImage(display, window, 0, height / 2, width, 1, AllPlanes, ZPixmap);
    XImage* column = XGetImage(display, window, width / 2, 0, 1, height, AllPlanes, ZPixmap);
    int count = 0;
    if (row && column) {
        for (int x = 0; x < width; ++x)
            pixels[count++] = XGetPixel(row, x, 0);
        for (int y = 0; y < height; ++y)
            pixels[count++] = XGetPixel(column, 0, y);
    }
    if (row)
        XDestroyImage(row);
    if (column)
        XDestroyImage(column);
    return count;
}

enum { kCapacity = 16384 };
static unsigned long reference[kCapacity], current[kCapacity];
static int reference_count;

// The background is a colour or a gradient between a few shades; its shades are those of the
// window's top row, give or take a little for the farther parts of a gradient. Content (a logo,
// letters) lies well outside them.
enum { kShadeMargin = 32 };
static unsigned long low[3], high[3];

static int channel(unsigned long pixel, int index)
{
    return (int)(pixel >> (16 - 8 * index) & 0xff);
}

static int read_background(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return 0;
    XImage* row = XGetImage(display, window, 0, 0, attributes.width, 1, AllPlanes, ZPixmap);
    if (!row)
        return 0;
    for (int c = 0; c < 3; ++c) {
        low[c] = 255;
        high[c] = 0;
    }
    for (int x = 0; x < attributes.width; ++x) {
        unsigned long pixel = XGetPixel(row, x, 0);
        for (int c = 0; c < 3; ++c) {
            unsigned long value = (unsigned long)channel(pixel, c);
            low[c] = value < low[c] ? value : low[c];
            high[c] = value > high[c] ? value : high[c];
        }
    }
    XDestroyImage(row);
    return 1;
}

static int content(Display* display, Window window)
{
    if (!read_background(display, window))
        return 0;
    int count = read_cross(display, window, current, kCapacity);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            int value = channel(current[i], c);
            if (value + kShadeMargin < (int)low[c] || value > (int)high[c] + kShadeMargin)
                return 1;
        }
    }
    return 0;
}

// Anything different from what the window showed when the probe started.
static int changed(Display* display, Window window)
{
    int count = read_cross(display, window, current, kCapacity);
    return count && (count != reference_count || memcmp(current, reference, sizeof current[0] * count) != 0);
}

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[1], "mapped") != 0 && strcmp(argv[1], "content") != 0 && strcmp(argv[1], "changed") != 0))
        return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display)
        return 2;
    XSetErrorHandler(ignore_errors);
    Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    int wants_mapped = strcmp(argv[1], "mapped") == 0;
    int wants_change = strcmp(argv[1], "changed") == 0;
    unsigned long target = strtoul(argv[2], NULL, 0);
    if (wants_change)
        reference_count = read_cross(display, (Window)target, reference, kCapacity);
    double deadline = now_ms() + atof(argv[3]);
    while (now_ms() < deadline) {
        if (wants_mapped) {
            Window window = mapped_window_of(display, (long)target, pid_atom);
            if (window) {
                printf("%lu\n", (unsigned long)window);
                return 0;
            }
        } else if (wants_change ? changed(display, (Window)target) : content(display, (Window)target)) {
            return 0;
        }
        struct timespec pause = { 0, 2 * 1000 * 1000 };
        nanosleep(&pause, NULL);
    }
    return 1;
}
