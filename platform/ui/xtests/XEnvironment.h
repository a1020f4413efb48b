#pragma once
// Set by the X tests' main: an X server with a window manager runs and the application uses it.
extern bool XDesktopReady;
