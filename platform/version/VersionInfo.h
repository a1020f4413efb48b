#pragma once
// Windows-style version information carried in our own binaries.
//
// The blob has the VS_VERSIONINFO layout: every block starts with three 16-bit words (total
// length, value length, type 0 binary / 1 text) and a zero-terminated UTF-16 key, then the
// value and the children, each at the next multiple of 4 bytes from the blob's start. The root
// block "VS_VERSION_INFO" holds the 52-byte fixed information at byte 40, a StringFileInfo
// block with one string table per language and code page (key of 8 hexadecimal digits) and a
// VarFileInfo block whose "Translation" value lists language/code-page pairs.
//
// In an ELF file the blob is the content of the section named by VersionSectionName; it is read
// from the file without loading it. Texts are UTF-8 on our side and UTF-16 in the blob.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

inline constexpr const char* VersionSectionName = ".orvik_version";
inline constexpr uint32_t FixedFileInfoSignature = 0xFEEF04BD;
inline constexpr uint32_t FixedFileInfoSize = 52;  // bytes

// VS_FIXEDFILEINFO, word for word. A version's four numbers are the high and low halves of
// the MS word, then of the LS word.
struct FixedFileInfo {
    uint32_t Signature = FixedFileInfoSignature;
    uint32_t StrucVersion = 0x00010000;
    uint32_t FileVersionMS = 0;
    uint32_t FileVersionLS = 0;
    uint32_t ProductVersionMS = 0;
    uint32_t ProductVersionLS = 0;
    uint32_t FileFlagsMask = 0x3F;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0;
    uint32_t FileType = 0;
    uint32_t FileSubtype = 0;
    uint32_t FileDateMS = 0;
    uint32_t FileDateLS = 0;
};

struct VersionTranslation {
    uint16_t Language = 0;
    uint16_t CodePage = 0;
};

struct VersionStringTable {
    uint16_t Language = 0x0409;
    uint16_t CodePage = 1252;
    std::vector<std::pair<std::string, std::string>> Strings;  // key, value (UTF-8)
};

// What a blob holds. An empty Translations list leaves out the VarFileInfo block.
struct VersionResource {
    FixedFileInfo Fixed;
    std::vector<VersionStringTable> StringTables;
    std::vector<VersionTranslation> Translations;
};

std::vector<uint8_t> BuildVersionBlob(const VersionResource& Resource);

// One value found by VerQueryValue. Data is the value's bytes inside the blob; a text value
// stops before its terminating zero.
struct VersionValue {
    std::span<const uint8_t> Data;
    bool IsText = false;
};

// Looks a value up by its block path, as "\\" (the fixed information), "\\VarFileInfo\\Translation"
// or "\\StringFileInfo\\040904E4\\FileVersion". Keys compare ignoring ASCII letter case. False
// when the blob is not a version blob or the path names no block.
bool VerQueryValue(std::span<const uint8_t> Blob, std::string_view SubBlock, VersionValue& Out);

// The root's fixed information; nothing when the root's value is shorter than the structure.
std::optional<FixedFileInfo> QueryFixedFileInfo(std::span<const uint8_t> Blob);
// The "\\VarFileInfo\\Translation" entries in order; empty when missing.
std::vector<VersionTranslation> QueryTranslations(std::span<const uint8_t> Blob);
// A text value as UTF-8; nothing when the path is missing. An empty text is found and empty.
std::optional<std::string> QueryVersionString(std::span<const uint8_t> Blob, std::string_view SubBlock);

// Size in bytes of the file's version information, 0 when it has none (no such file, not an
// ELF file, no section, or a section that does not start with a valid root block).
uint32_t GetFileVersionInfoSize(const std::filesystem::path& File);
// Reads the file's version information into Blob; false when it has none.
bool GetFileVersionInfo(const std::filesystem::path& File, std::vector<uint8_t>& Blob);

// The Windows English name of a language id, e.g. 0x0409 "English (United States)". Ids not in
// our table give "Language Neutral", as Windows does for ids it does not know.
std::string VerLanguageName(uint16_t LangId);

}  // namespace plat
