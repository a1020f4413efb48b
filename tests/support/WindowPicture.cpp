/*
 * Renders a widget through Qt and saves it as PNG; the picture folder is fixed at build time.
 */
#include "tests/support/WindowPicture.h"

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <system_error>

namespace testsupport {

bool SaveWindowPicture(QWidget* Window, const std::filesystem::path& File) {
    if (!Window) return false;
    std::error_code Ec;
    // The error is dropped because save returns false if the folder is missing.
    std::filesystem::create_directories(File.parent_path(), Ec);
    return Window->grab().save(QString::fromStdString(File.string()), "PNG");
}

std::filesystem::path ScreenshotDir() { return std::filesystem::path(ORVIK_SCREENSHOT_DIR); }

}  // namespace testsupport
