/*
 * Sends made-up pointer events to the X server through the XTest extension, over one connection
 * that is opened at first use and shared by both calls, and flushes them before returning.
 */
#include "platform/ui/xtests/XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xinput {
namespace {

Display* Open() {
    static Display* D = XOpenDisplay(nullptr);  // the DISPLAY the tests' main set
    return D;
}

}  // namespace

bool MovePointer(int X, int Y) {
    Display* D = Open();
    if (!D) return false;
    XTestFakeMotionEvent(D, -1, X, Y, 0);
    XFlush(D);
    return true;
}

bool Tap(int Button) {
    Display* D = Open();
    if (!D) return false;
    XTestFakeButtonEvent(D, static_cast<unsigned>(Button), True, 0);
    XTestFakeButtonEvent(D, static_cast<unsigned>(Button), False, 0);
    XFlush(D);
    return true;
}

}  // namespace xinput
