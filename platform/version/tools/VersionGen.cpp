// orvik_versiongen SPECFILE OUTPUT.c
//
// Turns a version description written by orvik_version_info() into a C file that places the
// version blob in the ".orvik_version" section of the binary it is linked into.
//
// The description has one directive a line:
//   FILE_VERSION a b c d        PRODUCT_VERSION a b c d (defaults to the file version)
//   FILE_TYPE n                 TRANSLATION language codepage   NO_TRANSLATION
//   STRING_LANGUAGE language    (the string table's language; defaults to the translation's)
//   STRING key                  followed by a line holding the value exactly
// Numbers are decimal or 0x-hexadecimal. "FileVersion" and "ProductVersion" texts default to
// the numbers as "a, b, c, d".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/version/VersionInfo.h"

namespace {

// Base 0 lets strtoull take a 0x prefix. The whole word must be consumed, so "12x" fails, and an
// overflow gives the largest 64-bit value, which is above Max. The minus sign needs its own test
// because strtoull wraps negatives: "-18446744073709551615" would come out as 1.
bool ParseNumber(const std::string& Text, uint32_t Max, uint32_t& Out) {
    if (Text.empty()) return false;
    char* End = nullptr;
    const unsigned long long V = std::strtoull(Text.c_str(), &End, 0);
    if (*End != '\0' || V > Max || Text[0] == '-') return false;
    Out = static_cast<uint32_t>(V);
    return true;
}

// Reads to the end of the line, so a surplus number fails as a missing one does. Out may be partly
// filled on failure.
bool ParseNumbers(std::istringstream& Line, size_t Count, std::vector<uint16_t>& Out) {
    Out.clear();
    std::string Word;
    while (Line >> Word) {
        uint32_t V = 0;
        if (!ParseNumber(Word, 0xFFFF, V)) return false;
        Out.push_back(static_cast<uint16_t>(V));
    }
    return Out.size() == Count;
}

// Needs four elements. main ensures that by refusing an empty FileVersion before it copies or
// prints it.
std::string VersionText(const std::vector<uint16_t>& V) {
    return std::to_string(V[0]) + ", " + std::to_string(V[1]) + ", " + std::to_string(V[2]) + ", " +
           std::to_string(V[3]);
}

bool HasKey(const plat::VersionStringTable& T, const std::string& Key) {
    for (const auto& S : T.Strings)
        if (S.first == Key) return true;
    return false;
}

// Returns the exit status, so main can report and leave in one statement.
int Fail(const std::string& Why) {
    std::cerr << "orvik_versiongen: " << Why << "\n";
    return 1;
}

}  // namespace

int main(int Argc, char** Argv) {
    if (Argc != 3) return Fail("usage: orvik_versiongen SPECFILE OUTPUT.c");
    std::ifstream In(Argv[1], std::ios::binary);
    if (!In) return Fail(std::string("cannot read ") + Argv[1]);

    std::vector<uint16_t> FileVersion, ProductVersion;
    uint32_t FileType = 0;
    uint16_t Language = 0x0409, CodePage = 1252;
    // -1 marks a missing STRING_LANGUAGE, since 0 is a value the directive accepts.
    int StringLanguage = -1;
    bool Translation = true;
    plat::VersionStringTable Table;

    std::string Text;
    // A repeated directive overrides the earlier one, except STRING, which adds an entry each
    // time.
    while (std::getline(In, Text)) {
        std::istringstream Line(Text);
        std::string Directive;
        Line >> Directive;
        std::vector<uint16_t> Numbers;
        if (Directive.empty()) continue;
        if (Directive == "FILE_VERSION") {
            if (!ParseNumbers(Line, 4, FileVersion)) return Fail("FILE_VERSION needs four numbers 0-65535");
        } else if (Directive == "PRODUCT_VERSION") {
            if (!ParseNumbers(Line, 4, ProductVersion)) return Fail("PRODUCT_VERSION needs four numbers 0-65535");
        } else if (Directive == "FILE_TYPE") {
            std::string Word;
            Line >> Word;
            if (!ParseNumber(Word, 0xFFFFFFFF, FileType)) return Fail("FILE_TYPE needs a number");
        } else if (Directive == "TRANSLATION") {
            if (!ParseNumbers(Line, 2, Numbers)) return Fail("TRANSLATION needs a language and a code page");
            Language = Numbers[0];
            CodePage = Numbers[1];
        } else if (Directive == "NO_TRANSLATION") {
            // Drops only the Translations entry. The language and code page still go to the string
            // table, and the order relative to TRANSLATION does not matter.
            Translation = false;
        } else if (Directive == "STRING_LANGUAGE") {
            if (!ParseNumbers(Line, 1, Numbers)) return Fail("STRING_LANGUAGE needs a language");
            StringLanguage = Numbers[0];
        } else if (Directive == "STRING") {
            std::string Key;
            // The key is the rest of the line, so it may contain spaces.
            std::getline(Line >> std::ws, Key);
            std::string Value;
            // The value line is taken from the file here and so is not parsed as a directive. It
            // may be empty; only the end of the file makes it missing.
            if (Key.empty() || !std::getline(In, Value)) return Fail("STRING needs a key and a value line");
            Table.Strings.emplace_back(Key, Value);
        } else {
            return Fail("unknown directive " + Directive);
        }
    }
    if (FileVersion.empty()) return Fail("FILE_VERSION is missing");
    // Must come before the default texts below, which print these numbers.
    if (ProductVersion.empty()) ProductVersion = FileVersion;
    if (!HasKey(Table, "FileVersion")) Table.Strings.emplace_back("FileVersion", VersionText(FileVersion));
    if (!HasKey(Table, "ProductVersion"))
        Table.Strings.emplace_back("ProductVersion", VersionText(ProductVersion));

    plat::VersionResource R;
    // Two 16-bit parts share a word, the first in the high half: 1 2 3 4 gives 0x00010002 and
    // 0x00030004. Widening before the shift keeps a part of 0x8000 or more from overflowing a
    // signed int.
    R.Fixed.FileVersionMS = (uint32_t{FileVersion[0]} << 16) | FileVersion[1];
    R.Fixed.FileVersionLS = (uint32_t{FileVersion[2]} << 16) | FileVersion[3];
    R.Fixed.ProductVersionMS = (uint32_t{ProductVersion[0]} << 16) | ProductVersion[1];
    R.Fixed.ProductVersionLS = (uint32_t{ProductVersion[2]} << 16) | ProductVersion[3];
    R.Fixed.FileType = FileType;
    Table.Language = StringLanguage >= 0 ? static_cast<uint16_t>(StringLanguage) : Language;
    Table.CodePage = CodePage;
    R.StringTables.push_back(Table);
    if (Translation) R.Translations.push_back({Language, CodePage});

    const std::vector<uint8_t> Blob = plat::BuildVersionBlob(R);
    if (Blob.empty()) return Fail("the version information exceeds 65535 bytes");

    std::ostringstream C;
    // Nothing refers to the static array, so "used" is what keeps the compiler from dropping it.
    C << "/* Version information, written by orvik_versiongen. */\n"
      << "__attribute__((section(\"" << plat::VersionSectionName << "\"), used, aligned(4)))\n"
      << "static const unsigned char OrvikVersionInfo[" << Blob.size() << "] = {";
    // Sixteen bytes a line. Each takes six characters and a terminator, which fits Hex, and C
    // allows the comma after the last one.
    for (size_t i = 0; i < Blob.size(); ++i) {
        if (i % 16 == 0) C << "\n   ";
        char Hex[8];
        std::snprintf(Hex, sizeof Hex, " 0x%02X,", Blob[i]);
        C << Hex;
    }
    C << "\n};\n";

    // Opened only once the blob is complete, so a bad description leaves an existing output file
    // as it was. A failed open also shows in the test after the write.
    std::ofstream Out(Argv[2], std::ios::binary | std::ios::trunc);
    Out << C.str();
    if (!Out) return Fail(std::string("cannot write ") + Argv[2]);
    return 0;
}
