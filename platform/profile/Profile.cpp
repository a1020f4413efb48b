/*
 * Reads and writes single values of an INI file by path, with no state kept between calls. Reading
 * goes from file to text to IniDocument to answer; writing reads the old text, changes it in a
 * document and hands the new text to WriteFileAtomically. Names and value are checked before the
 * file is touched.
 */
#include "platform/profile/Profile.h"

#include <unistd.h>

#include "platform/profile/AtomicFile.h"

namespace plat {
namespace {

// Ec is dropped: a missing file becomes a document without sections, so callers get Default or an
// empty list.
IniDocument Load(const std::filesystem::path& File) {
    std::string Text;
    std::error_code Ec;
    ReadWholeFile(File, Text, Ec);
    return IniDocument(Text);
}

}  // namespace

std::string GetPrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Default,
                                    const std::filesystem::path& File) {
    return Load(File).Get(Section, Key, Default);
}

bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::filesystem::path& File) {
    if (File.empty() || !IniDocument::CanStore(Section, Key, Value)) return false;
    std::string Old;
    std::error_code Ec;
    if (!ReadWholeFile(File, Old, Ec)) {
        // Only a missing file may be created; anything else unreadable must not be clobbered.
        if (Ec != std::errc::no_such_file_or_directory) return false;
    } else if (::access(File.c_str(), W_OK) != 0) {
        return false;  // the rename could replace a read-only file; its owner said no
    }
    IniDocument Doc(Old);
    Doc.Set(Section, Key, Value);
    const std::string New = Doc.Text();
    // Writing 1 over "k = 1 " gives the same text, so the file is not rewritten.
    if (!Old.empty() && New == Old) return true;
    return WriteFileAtomically(File, New, true);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::filesystem::path& File) {
    return Load(File).SectionNames();
}

std::vector<std::string> GetPrivateProfileKeyNames(std::string_view Section, const std::filesystem::path& File) {
    return Load(File).KeyNames(Section);
}

}  // namespace plat
