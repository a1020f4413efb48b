#pragma once
// A window as a person sees it, written to a PNG file for a look after the test run.
#include <filesystem>

class QWidget;

namespace testsupport {

// Renders Window (with its children) into File, making the folder; false when it cannot.
bool SaveWindowPicture(QWidget* Window, const std::filesystem::path& File);

// The folder of the pictures: "screenshots" in the build tree.
std::filesystem::path ScreenshotDir();

}  // namespace testsupport
