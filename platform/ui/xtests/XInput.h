#pragma once
// Real pointer input on the X server the tests run on (the XTest extension), kept apart from
// Qt's headers, which X11's macros would spoil.
namespace xinput {

// Moves the pointer to (X, Y) in screen pixels; false without a display.
bool MovePointer(int X, int Y);
// Presses and releases Button in one flush, so the program reads both events at once.
bool Tap(int Button);

}  // namespace xinput
