#pragma once
// The version information of a file: fixed numbers, flags, language and the predefined texts
// of its string table. Setting FullPathName reads the file; nothing here reports errors: a
// file without version information gives Available False, a missing text an empty one.
#include <cstdint>
#include <string>
#include <string_view>

class CFileVersionInfo {
public:
    const std::string& FullPathName() const { return V.FullPathName; }
    // Expands Name to a full path, of any length, and reads that file. An empty name changes
    // nothing.
    void FullPathName(std::string_view Name);

    bool Available() const { return V.Available; }
    const std::string& FileFlags() const { return V.FileFlags; }
    const std::string& FileOS() const { return V.FileOS; }
    const std::string& FileType() const { return V.FileType; }
    const std::string& FileSubType() const { return V.FileSubType; }
    const std::string& VerFile() const { return V.VerFile; }        // 1.0.0.330 reads "1.00.0330"
    const std::string& VerProduct() const { return V.VerProduct; }
    const std::string& VerStructure() const { return V.VerStructure; }

    // Display name and value of the predefined texts, Index 0 ("Language") to 14
    // ("LegalTrademarks2"); any other index gives "".
    std::string PredefinedName(int32_t Index) const;
    std::string PredefinedValue(int32_t Index) const;

    const std::string& Comments() const { return V.Comments; }
    const std::string& CompanyName() const { return V.CompanyName; }
    const std::string& FileDescription() const { return V.FileDescription; }
    const std::string& FileVersion() const { return V.FileVersion; }
    const std::string& InternalName() const { return V.InternalName; }
    const std::string& Language() const { return V.Language; }
    const std::string& LegalCopyright() const { return V.LegalCopyright; }
    const std::string& LegalTrademarks() const { return V.LegalTrademarks; }
    const std::string& OriginalFilename() const { return V.OriginalFilename; }
    const std::string& ProductName() const { return V.ProductName; }
    const std::string& ProductVersion() const { return V.ProductVersion; }
    const std::string& PrivateBuild() const { return V.PrivateBuild; }
    const std::string& SpecialBuild() const { return V.SpecialBuild; }

    // Reads FullPathName again. Without version information only Available changes; without a
    // translation entry the texts keep their values.
    void Refresh();

private:
    struct Values {
        std::string FullPathName;
        bool Available = false;
        std::string FileFlags, FileOS, FileType, FileSubType, VerFile, VerProduct, VerStructure;
        std::string Language, Comments, CompanyName, FileDescription, FileVersion, InternalName,
            LegalCopyright, LegalTrademarks, OriginalFilename, ProductName, ProductVersion,
            PrivateBuild, SpecialBuild, LegalTrademarks1, LegalTrademarks2;
    };
    Values V;
};
