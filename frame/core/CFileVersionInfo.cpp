/*
 * Reads the version resource of a program file into the record V, as texts ready for display.
 * Setting the path runs Refresh, which fetches the resource as one block of bytes and reads it in
 * two stages: first the fixed numeric part, turned into words and version numbers by the helpers
 * below, then the strings stored under a language and code page. PredefinedName and
 * PredefinedValue give the strings by index, so a caller can list them in a loop; they read
 * nothing from disk and depend on an earlier Refresh.
 */
#include "frame/core/CFileVersionInfo.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/version/VersionInfo.h"

namespace {

// A path of any length the system takes: the program folder may lie as deep as a user unpacks it.
bool ExpandFullPath(std::string_view Name, std::string& Out) {
    // An empty name or a failed expansion leaves Out alone, and FullPathName then keeps the
    // previous path and its data.
    if (Name.empty()) return false;
    std::error_code Ec;
    const std::filesystem::path Full = std::filesystem::absolute(std::filesystem::path(Name), Ec);
    if (Ec) return false;
    Out = Full.lexically_normal().string();
    return true;
}

// Pads with zeros but never cuts: 5 with two digits gives "05", 1234 gives "1234".
std::string Digits(uint32_t Value, int MinDigits) {
    char Text[16];
    std::snprintf(Text, sizeof Text, "%0*u", MinDigits, Value);
    return Text;
}

// Major, ".", minor with two digits, "."; then the build with four digits when the revision
// (taken as a signed 16-bit number) is below 1, else revision and build with two digits each.
std::string FormatVersion(uint32_t MS, uint32_t LS) {
    const uint32_t Revision = LS >> 16;
    const uint32_t Build = LS & 0xFFFF;
    std::string Text = Digits(MS >> 16, 1) + "." + Digits(MS & 0xFFFF, 2) + ".";
    // With MS 0x00050001, LS 0x00020007 has revision 2 and build 7 and gives "5.01.0207"; LS
    // 0x0000000C has revision 0 and gives "5.01.0012". A revision of 0x8000 or more is negative
    // here and is left out as well.
    if (static_cast<int16_t>(Revision) < 1) Text += Digits(Build, 4);
    else Text += Digits(Revision, 2) + Digits(Build, 2);
    return Text;
}

std::string OSName(uint32_t OS) {
    // The whole value must match. 262148 is 0x00040004, with the system in the high word and its
    // windowing part in the low word; 0x00040000 alone gives "Unknown".
    switch (OS) {
        case 65537: return "DOS-Win16";
        case 65540: return "DOS-Win32";
        case 131074: return "OS/2-16 PM-16";
        case 196611: return "OS/2-16 PM-32";
        case 262148: return "NT-Win32";
        default: return "Unknown";
    }
}

std::string TypeName(uint32_t Type) {
    switch (Type) {
        case 1: return "Application";
        case 2: return "DLL";
        case 3: return "Driver";
        case 4: return "Font";
        case 5: return "VxD";
        case 7: return "Lib";
        default: return "Unknown";
    }
}

constexpr uint32_t TypeDriver = 3, TypeFont = 4;
// Indexed directly by the subtype number, so the order is fixed.
constexpr const char* DriverSubTypes[] = {"Unknown",      "Printer drv", "Keyboard drv", "Language drv",
                                          "Display drv",  "Mouse drv",   "Network drv",  "System drv",
                                          "Installable",  "Sound drv",   "Comm drv"};
// Font subtype 0 has no name. Refresh tests for the null pointer, because a std::string must not
// be assigned from one.
constexpr const char* FontSubTypes[] = {nullptr, "Raster Font", "Vector Font", "TrueType Font"};

// Must keep the same order and length as Texts in PredefinedValue, since one index serves both.
constexpr const char* PredefinedNames[] = {
    "Language",         "Comments",        "Company Name",     "File Description", "File Version",
    "Internal Name",    "Legal Copyright", "Legal Trademarks", "Original Filename", "Product Name",
    "Product Version",  "Private Build",   "Special Build",    "LegalTrademarks1", "LegalTrademarks2"};

}  // namespace

void CFileVersionInfo::FullPathName(std::string_view Name) {
    std::string Full;
    if (!ExpandFullPath(Name, Full)) return;
    V.FullPathName = std::move(Full);
    Refresh();
}

void CFileVersionInfo::Refresh() {
    if (plat::GetFileVersionInfoSize(V.FullPathName) == 0) {
        // The other fields keep what an earlier read left in them, so Available has to be checked
        // before they are used.
        V.Available = false;
        return;
    }
    V.Available = true;
    std::vector<uint8_t> Blob;
    plat::GetFileVersionInfo(V.FullPathName, Blob);

    // All zeros stand in when the fixed part cannot be read; the versions then come out as
    // "0.00.0000" and the system and type as "Unknown".
    plat::FixedFileInfo F{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (auto Read = plat::QueryFixedFileInfo(Blob)) F = *Read;

    // The high word is the major number and the low word the minor one: 0x00010000 gives "1.0".
    V.VerStructure = std::to_string(F.StrucVersion >> 16) + "." + std::to_string(F.StrucVersion & 0xFFFF);
    static constexpr const char* FlagWords[] = {"Debug", "PreRel", "Patched", "Private", "Info", "Special"};
    std::string Flags;
    // Bit 0 belongs to the first word. Flags 0x0A has bits 1 and 3 set and gives "PreRel Private",
    // once the closing space is removed.
    for (int Bit = 0; Bit < 6; ++Bit)
        if (F.FileFlags & (1u << Bit)) Flags += std::string(FlagWords[Bit]) + " ";
    if (!Flags.empty()) Flags.pop_back();
    V.FileFlags = Flags;
    V.FileOS = OSName(F.FileOS);
    V.FileType = TypeName(F.FileType);
    if (F.FileType == TypeDriver && F.FileSubtype < std::size(DriverSubTypes))
        V.FileSubType = DriverSubTypes[F.FileSubtype];
    else if (F.FileType == TypeFont && F.FileSubtype < std::size(FontSubTypes) && FontSubTypes[F.FileSubtype])
        V.FileSubType = FontSubTypes[F.FileSubtype];
    V.VerFile = FormatVersion(F.FileVersionMS, F.FileVersionLS);
    V.VerProduct = FormatVersion(F.ProductVersionMS, F.ProductVersionLS);

    const std::vector<plat::VersionTranslation> Translations = plat::QueryTranslations(Blob);
    // The string block is named after a translation entry, so without one there is nothing to look
    // up.
    if (Translations.empty()) return;
    const plat::VersionTranslation First = Translations.front();
    // Comes from the translation entry and stays so even if the strings are later taken from the
    // US English block.
    V.Language = plat::VerLanguageName(First.Language);

    auto BlockName = [](uint16_t Language, uint16_t CodePage) {
        // Eight hexadecimal digits and the closing zero: language 0x0409 with code page 0x04B0
        // gives "040904B0". Two 16-bit values cannot need more.
        char Key[9];
        std::snprintf(Key, sizeof Key, "%04X%04X", Language, CodePage);
        return std::string("\\StringFileInfo\\") + Key + "\\";
    };
    // A string that is absent reads as an empty text, so it cannot be told from one stored empty.
    auto Read = [&Blob](const std::string& Path) { return plat::QueryVersionString(Blob, Path).value_or(""); };

    std::string Block = BlockName(First.Language, First.CodePage);
    V.CompanyName = Read(Block + "CompanyName");
    // The company name decides which block serves all the strings below. The US English block,
    // under the same code page, replaces the first one only if it has a company name; otherwise
    // Block stays as it was.
    if (V.CompanyName.empty()) {
        // Many files keep their texts under US English whatever their translation entry says.
        const std::string UsBlock = BlockName(0x0409, First.CodePage);
        std::string Company = Read(UsBlock + "CompanyName");
        if (!Company.empty()) {
            Block = UsBlock;
            V.CompanyName = std::move(Company);
        }
    }
    // From here on Block is settled; reading any of these before the test above could mix texts of
    // two languages.
    V.Comments = Read(Block + "Comments");
    V.FileDescription = Read(Block + "FileDescription");
    V.FileVersion = Read(Block + "FileVersion");
    V.InternalName = Read(Block + "InternalName");
    V.LegalCopyright = Read(Block + "LegalCopyright");
    V.LegalTrademarks = Read(Block + "LegalTrademarks");
    V.OriginalFilename = Read(Block + "OriginalFilename");
    V.ProductName = Read(Block + "ProductName");
    V.ProductVersion = Read(Block + "ProductVersion");
    V.PrivateBuild = Read(Block + "PrivateBuild");
    V.SpecialBuild = Read(Block + "SpecialBuild");
    V.LegalTrademarks1 = Read(Block + "LegalTrademarks1");
    V.LegalTrademarks2 = Read(Block + "LegalTrademarks2");
}

std::string CFileVersionInfo::PredefinedName(int32_t Index) const {
    // Indexes run from 0 to 14; anything else gives an empty text.
    if (Index < 0 || Index >= static_cast<int32_t>(std::size(PredefinedNames))) return {};
    return PredefinedNames[Index];
}

std::string CFileVersionInfo::PredefinedValue(int32_t Index) const {
    // Pointers avoid copying all the strings for the sake of one; only the chosen string is copied
    // on return.
    const std::string* Texts[] = {&V.Language,        &V.Comments,         &V.CompanyName,    &V.FileDescription,
                                   &V.FileVersion,     &V.InternalName,     &V.LegalCopyright, &V.LegalTrademarks,
                                   &V.OriginalFilename, &V.ProductName,     &V.ProductVersion, &V.PrivateBuild,
                                   &V.SpecialBuild,    &V.LegalTrademarks1, &V.LegalTrademarks2};
    if (Index < 0 || Index >= static_cast<int32_t>(std::size(Texts))) return {};
    return *Texts[Index];
}
