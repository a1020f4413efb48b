#include "controls/modIniFiles.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/profile/Profile.h"
#include "platform/ui/MsgBox.h"

namespace modIniFiles {

bool ProfileSaveItem(std::string_view Section, std::string_view Key, std::string_view Value,
                     const std::filesystem::path& File) {
    errno = 0;
    if (plat::WritePrivateProfileString(Section, Key, Value, File)) return true;
    const int Error = errno != 0 ? errno : EIO;
    ui::MsgBox("ProfileSaveItem: " + std::to_string(Error) + " " + std::strerror(Error), ui::vbOKOnly | ui::vbExclamation);
    return false;
}

}  // namespace modIniFiles
