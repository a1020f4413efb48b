/*
 * Loads a library by name and reads the version numbers from the file at the loaded library's
 * path; each failing step returns at once and keeps what was set before it.
 */
#include "frame/core/GetDLLVer.h"

#include <vector>

#include "platform/dynlib/DynLib.h"
#include "platform/version/VersionInfo.h"

namespace GetDLLVer {

bool GetDllVersion(std::string_view LibraryName, std::string& Path, int32_t& Major, int32_t& Minor,
                   int32_t& Revision, int32_t& Build) {
    Major = Minor = Revision = Build = -1;
    const std::unique_ptr<plat::Library> Lib = plat::Library::Load(LibraryName);
    if (!Lib) return false;
    Path = Lib->Path().string();

    std::vector<uint8_t> Blob;
    if (!plat::GetFileVersionInfo(Lib->Path(), Blob)) return false;
    const std::optional<plat::FixedFileInfo> Fixed = plat::QueryFixedFileInfo(Blob);
    if (!Fixed) return false;
    // Each 32-bit half packs two numbers, the upper 16 bits first: 0x00010002 gives Major 1 and
    // Minor 2.
    Major = static_cast<int32_t>(Fixed->FileVersionMS >> 16);
    Minor = static_cast<int32_t>(Fixed->FileVersionMS & 0xFFFF);
    Revision = static_cast<int32_t>(Fixed->FileVersionLS >> 16);
    Build = static_cast<int32_t>(Fixed->FileVersionLS & 0xFFFF);
    return true;
}

}  // namespace GetDLLVer
