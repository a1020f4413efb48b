/*
 * Passes the request straight on to the window's own SetTitleBar.
 */
#include "frame/ShowTitleBar.h"

void ShowTitleBar(ui::Form& Window, bool Show) { Window.SetTitleBar(Show); }
