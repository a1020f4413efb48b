#pragma once
// Whether the captions of a window's controls show whole: each caption measured with its
// control's font against the room its control gives it on screen (at the screen's dpi).
#include <string>
#include <vector>

namespace ui {
class Container;
}

namespace testsupport {

// Every control in In (and in the frames and pictures inside it) that is not hidden itself
// and whose caption does not show whole, one line each: where it is, the caption and what
// it needs against what it has, in pixels. Controls in a hidden frame are measured too: the
// frame may be shown. Labels are measured with their present caption, wrapped as they wrap.
std::vector<std::string> CutCaptions(const ui::Container& In);

}  // namespace testsupport
