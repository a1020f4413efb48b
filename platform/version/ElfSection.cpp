/*
 * Finds a section by name in an ELF file, 32-bit or 64-bit and of either byte order, and returns
 * its bytes with a status. ReadElfSection goes from the identification bytes to the file header,
 * then to the section table and the table of names, and walks the headers until a name matches.
 * FileReader refuses ranges outside the file, and Layout carries the word size and byte order that
 * decoding depends on, so these are set before any field is read.
 */
#include "platform/version/ElfSection.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

namespace plat {

namespace {

// Far above any version blob (at most 64 KiB); keeps a damaged header from asking for gigabytes.
constexpr uint64_t MaxSectionBytes = 16u << 20;

constexpr uint8_t ElfClass32 = 1, ElfClass64 = 2;
constexpr uint8_t ElfDataLittle = 1, ElfDataBig = 2;
constexpr uint32_t SectionTypeNoBits = 8;
constexpr uint16_t SectionIndexExtended = 0xFFFF;  // SHN_XINDEX: the real index is in section 0

class FileReader {
public:
    explicit FileReader(const std::filesystem::path& File) : In(File, std::ios::binary) {
        std::error_code Ec;
        // Open stays false unless the path is a regular file, the stream opened and its size could
        // be found.
        if (!std::filesystem::is_regular_file(File, Ec) || !In) return;
        In.seekg(0, std::ios::end);
        const std::streamoff End = In.tellg();
        if (End < 0) return;
        Size = static_cast<uint64_t>(End);
        Open = true;
    }
    bool IsOpen() const { return Open; }
    uint64_t FileSize() const { return Size; }

    // Reads Count bytes at Offset; false when that range is not wholly inside the file.
    bool Read(uint64_t Offset, uint64_t Count, std::vector<uint8_t>& Out) {
        // Subtracting instead of adding Offset and Count avoids overflow: in a 100-byte file, 20
        // bytes at 90 fail because 20 > 10. It also limits the resize below to the size of the
        // file.
        if (Offset > Size || Count > Size - Offset) return false;
        Out.resize(static_cast<size_t>(Count));
        if (Count == 0) return true;
        // An earlier short read leaves the stream failed, and a failed stream would not seek.
        In.clear();
        In.seekg(static_cast<std::streamoff>(Offset));
        In.read(reinterpret_cast<char*>(Out.data()), static_cast<std::streamsize>(Count));
        return static_cast<uint64_t>(In.gcount()) == Count;
    }

private:
    std::ifstream In;
    uint64_t Size = 0;
    bool Open = false;
};

// Fixed-width fields of either byte order.
struct Decoder {
    bool Big = false;
    // The bytes 12 34 (hex) give 0x3412 in little-endian order and 0x1234 in big-endian. There is
    // no bounds check, so the caller must make sure that At + Width lies within Bytes.
    uint64_t Get(const std::vector<uint8_t>& Bytes, size_t At, int Width) const {
        uint64_t Value = 0;
        for (int i = 0; i < Width; ++i) {
            const int Shift = Big ? 8 * (Width - 1 - i) : 8 * i;
            Value |= static_cast<uint64_t>(Bytes[At + i]) << Shift;
        }
        return Value;
    }
};

struct SectionHeader {
    uint32_t NameOffset = 0;
    uint32_t Type = 0;
    uint64_t Offset = 0;
    uint64_t Size = 0;
    uint32_t Link = 0;
};

struct Layout {
    bool Is64 = false;
    Decoder D;
    uint64_t TableOffset = 0;
    uint64_t EntrySize = 0;
    uint64_t Count = 0;
    uint64_t NamesIndex = 0;
};

// Fields after the type sit further on in the 64-bit form, where those before them are wider. The
// last one read ends at byte 44, or 28 for 32-bit, within the least entry size that ReadElfSection
// accepts.
SectionHeader DecodeHeader(const Layout& L, const std::vector<uint8_t>& Entry) {
    SectionHeader H;
    H.NameOffset = static_cast<uint32_t>(L.D.Get(Entry, 0, 4));
    H.Type = static_cast<uint32_t>(L.D.Get(Entry, 4, 4));
    if (L.Is64) {
        H.Offset = L.D.Get(Entry, 24, 8);
        H.Size = L.D.Get(Entry, 32, 8);
        H.Link = static_cast<uint32_t>(L.D.Get(Entry, 40, 4));
    } else {
        H.Offset = L.D.Get(Entry, 16, 4);
        H.Size = L.D.Get(Entry, 20, 4);
        H.Link = static_cast<uint32_t>(L.D.Get(Entry, 24, 4));
    }
    return H;
}

// Entries are EntrySize apart, which may be more than the fields decoded from them.
std::optional<SectionHeader> ReadHeader(FileReader& Reader, const Layout& L, uint64_t Index) {
    std::vector<uint8_t> Entry;
    if (!Reader.Read(L.TableOffset + Index * L.EntrySize, L.EntrySize, Entry)) return std::nullopt;
    return DecodeHeader(L, Entry);
}

}  // namespace

ElfSection ReadElfSection(const std::filesystem::path& File, std::string_view Name) {
    ElfSection Result;
    FileReader Reader(File);
    if (!Reader.IsOpen()) return Result;

    std::vector<uint8_t> Ident;
    // Only four bytes are read first, so a shorter file is NotElf, while one that has the mark but
    // ends before byte 16 is Truncated.
    if (!Reader.Read(0, 4, Ident) || std::memcmp(Ident.data(), "\x7F" "ELF", 4) != 0) {
        Result.Status = ElfSectionStatus::NotElf;
        return Result;
    }
    if (!Reader.Read(0, 16, Ident)) {
        Result.Status = ElfSectionStatus::Truncated;
        return Result;
    }
    Layout L;
    if ((Ident[4] != ElfClass32 && Ident[4] != ElfClass64) ||
        (Ident[5] != ElfDataLittle && Ident[5] != ElfDataBig)) {
        Result.Status = ElfSectionStatus::Unsupported;
        return Result;
    }
    L.Is64 = Ident[4] == ElfClass64;
    L.D.Big = Ident[5] == ElfDataBig;

    std::vector<uint8_t> Header;
    // Set ahead of the reads, so each bare return below reports a file that ends too early.
    Result.Status = ElfSectionStatus::Truncated;
    if (!Reader.Read(0, L.Is64 ? 64 : 52, Header)) return Result;
    // Three two-byte fields from here end exactly at the header's 64 or 52 bytes.
    const size_t FieldsAt = L.Is64 ? 0x3A : 0x2E;  // e_shentsize, e_shnum, e_shstrndx follow
    L.TableOffset = L.Is64 ? L.D.Get(Header, 0x28, 8) : L.D.Get(Header, 0x20, 4);
    L.EntrySize = L.D.Get(Header, FieldsAt, 2);
    L.Count = L.D.Get(Header, FieldsAt + 2, 2);
    L.NamesIndex = L.D.Get(Header, FieldsAt + 4, 2);

    if (L.TableOffset == 0) {
        Result.Status = ElfSectionStatus::NoSection;
        return Result;
    }
    if (L.EntrySize < (L.Is64 ? 64u : 40u)) {
        Result.Status = ElfSectionStatus::Unsupported;
        return Result;
    }
    // With 0xFF00 sections or more the count and the name-table index live in section 0.
    if (L.Count == 0 || L.NamesIndex == SectionIndexExtended) {
        auto First = ReadHeader(Reader, L, 0);
        if (!First) return Result;
        if (L.Count == 0) L.Count = First->Size;
        if (L.NamesIndex == SectionIndexExtended) L.NamesIndex = First->Link;
    }
    // With 1000 bytes, a table at 360 and 64-byte entries, at most 640 / 64 = 10 headers fit. The
    // min keeps an offset past the end from wrapping, and the division cannot overflow as Count
    // times EntrySize could. Later header reads rely on this limit.
    if (L.Count > (Reader.FileSize() - std::min(Reader.FileSize(), L.TableOffset)) / L.EntrySize)
        return Result;  // the table would run past the end of the file
    // Also catches a count that is still 0, so the table has at least one entry from here on.
    if (L.NamesIndex >= L.Count) {
        Result.Status = ElfSectionStatus::NoSection;
        return Result;
    }

    auto NamesHeader = ReadHeader(Reader, L, L.NamesIndex);
    if (!NamesHeader) return Result;
    if (NamesHeader->Size > MaxSectionBytes) {
        Result.Status = ElfSectionStatus::Unsupported;
        return Result;
    }
    std::vector<uint8_t> Names;
    if (!Reader.Read(NamesHeader->Offset, NamesHeader->Size, Names)) return Result;

    // Entry 0 is reserved and names no section.
    for (uint64_t Index = 1; Index < L.Count; ++Index) {
        auto H = ReadHeader(Reader, L, Index);
        if (!H) return Result;
        // One bad name offset passes over that header only; the search goes on.
        if (H->NameOffset >= Names.size()) continue;
        const char* Begin = reinterpret_cast<const char*>(Names.data()) + H->NameOffset;
        const size_t Room = Names.size() - H->NameOffset;
        const size_t Length = strnlen(Begin, Room);
        // Length equal to Room means that the name runs to the end of the table without a zero, so
        // it is not accepted as a match.
        if (Length == Room || std::string_view(Begin, Length) != Name) continue;
        if (H->Type == SectionTypeNoBits) break;  // no bytes in the file
        if (H->Size > MaxSectionBytes) {
            Result.Status = ElfSectionStatus::Unsupported;
            return Result;
        }
        if (!Reader.Read(H->Offset, H->Size, Result.Data)) {
            // Read may have resized the vector before it came up short, so no partial data goes
            // out with the Truncated status.
            Result.Data.clear();
            return Result;
        }
        Result.Status = ElfSectionStatus::Ok;
        return Result;
    }
    Result.Status = ElfSectionStatus::NoSection;
    return Result;
}

}  // namespace plat
