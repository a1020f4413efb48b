#pragma once
// Adds or removes a window's title bar and border, leaving its place and outer size alone
// (so the client area grows when they go and shrinks when they come back).
#include "platform/ui/Form.h"

void ShowTitleBar(ui::Form& Window, bool Show);
