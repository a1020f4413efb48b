#pragma once
// A file's directory information: names, sizes, times and attributes. Setting FullPathName
// reads the file; a file that is not there gives FileExists False and leaves the rest as it was.
//
// Linux has no short (8.3) names, shell type names, icons or archive flags, so: ShortName is
// FileName in upper case and ShortPathName the full path; TypeName is the upper-case
// extension and " File" ("File folder" for a folder); hIcon is 0. Attribute bits are mapped:
// read-only = no owner write permission, hidden = name starting with ".", system = neither a
// regular file nor a folder (devices, pipes, sockets), folder 16, normal 128 for a regular file
// with none of these. Only the read-only bit can be written; the others are ignored on write.
// CreationTime is the birth time where the file system records it, else the modification time;
// it cannot be set.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

class CFileInfo {
public:
    using Date = std::chrono::system_clock::time_point;

    static constexpr uint32_t AttrReadOnly = 1, AttrHidden = 2, AttrSystem = 4, AttrDirectory = 16,
                              AttrArchive = 32, AttrNormal = 128, AttrTemporary = 256, AttrCompressed = 2048;

    const std::string& FullPathName() const { return FullPath; }
    // Expands Name to a full path (an empty name, or a full path of 260 characters or more,
    // changes nothing) and runs Refresh.
    void FullPathName(std::string_view Name);
    void Refresh();

    bool FileExists() const { return Exists; }
    bool PathExists() const { return FolderExists; }
    uint32_t FileSize() const { return SizeLow; }
    uint32_t FileSizeHigh() const { return SizeHigh; }
    uint32_t CompressedFileSize() const { return CompressedLow; }
    uint32_t CompressedFileSizeHigh() const { return CompressedHigh; }

    uint32_t Attributes() const { return Attrs; }
    // A different value is written to the file (when it exists; errors ignored), then re-read.
    void Attributes(uint32_t Value);
    bool attrReadOnly() const { return Attrs & AttrReadOnly; }
    bool attrHidden() const { return Attrs & AttrHidden; }
    bool attrSystem() const { return Attrs & AttrSystem; }
    bool attrArchive() const { return Attrs & AttrArchive; }
    bool attrTemporary() const { return Attrs & AttrTemporary; }
    bool attrCompressed() const { return Attrs & AttrCompressed; }
    void attrReadOnly(bool On) { SetBit(AttrReadOnly, On); }
    void attrHidden(bool On) { SetBit(AttrHidden, On); }
    void attrSystem(bool On) { SetBit(AttrSystem, On); }
    void attrArchive(bool On) { SetBit(AttrArchive, On); }

    Date CreationTime() const { return Created; }
    Date LastAccessTime() const { return Accessed; }
    Date ModifyTime() const { return Modified; }
    // Each writes the time to the file when it exists, then re-reads it.
    void CreationTime(Date When);
    void LastAccessTime(Date When);
    void ModifyTime(Date When);

    const std::string& FileName() const { return Name; }
    const std::string& FilePath() const { return Folder; }  // ends in "/"
    const std::string& FileExtension() const { return Extension; }
    const std::string& ShortName() const { return Short; }
    const std::string& ShortPathName() const { return ShortFull; }
    const std::string& ShortPath() const { return ShortFolder; }
    const std::string& DisplayName() const { return Display; }
    const std::string& TypeName() const { return Type; }
    intptr_t hIcon() const { return 0; }

    // Local date and time, "Tuesday, March 5, 2024 3:07:09 PM".
    static std::string FormatFileDate(Date When);
    // "512 bytes", "1.50KB (1,536 bytes)", "2.00MB (2,097,152 bytes)".
    static std::string FormatFileSize(int64_t Size);

private:
    void SetBit(uint32_t Bit, bool On) { Attributes(On ? (Attrs | Bit) : (Attrs & ~Bit)); }

    std::string FullPath, Name, Folder, Extension, Short, ShortFull, ShortFolder, Display, Type;
    bool Exists = false, FolderExists = false;
    uint32_t SizeLow = 0, SizeHigh = 0, CompressedLow = 0, CompressedHigh = 0, Attrs = 0;
    Date Created{}, Accessed{}, Modified{};
};
