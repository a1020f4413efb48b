/*
 * Turns a VersionResource into a version blob and finds values in such a blob, taken from memory
 * or from an ELF section. Writing appends blocks front to back and fills in the length words once
 * a block's contents are known. Reading starts at the root block and follows a path one key at a
 * time, without an index. The fixed information, translations and strings are thin decoders over
 * that one path walk. A found value is a view into the caller's bytes, so the blob must outlive it
 * unchanged.
 */
#include "platform/version/VersionInfo.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/version/ElfSection.h"

namespace plat {

namespace {

constexpr uint16_t TypeBinary = 0, TypeText = 1;
constexpr size_t BlockHeaderBytes = 6;  // length, value length, type
constexpr char16_t RootKey[] = u"VS_VERSION_INFO";

// Rounds up to a multiple of 4: 38 gives 40, and 40 stays 40. The result can lie past the end of a
// block, so readers clamp or compare it before use.
size_t Align4(size_t Offset) { return (Offset + 3) & ~size_t{3}; }

// ---- UTF-8 <-> UTF-16 ----------------------------------------------------------------------

std::u16string ToUtf16(std::string_view Text) {
    // Bad input costs one U+FFFD for each rejected byte and decoding resumes at the next byte, so
    // a broken sequence does not swallow the valid text after it.
    std::u16string Out;
    size_t i = 0;
    while (i < Text.size()) {
        const auto Lead = static_cast<unsigned char>(Text[i]);
        int Extra = 0;
        char32_t Cp = 0;
        if (Lead < 0x80) { Cp = Lead; }
        else if ((Lead & 0xE0) == 0xC0) { Cp = Lead & 0x1Fu; Extra = 1; }
        else if ((Lead & 0xF0) == 0xE0) { Cp = Lead & 0x0Fu; Extra = 2; }
        else if ((Lead & 0xF8) == 0xF0) { Cp = Lead & 0x07u; Extra = 3; }
        else { Out.push_back(u'\uFFFD'); ++i; continue; }
        bool Valid = true;
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        // Past the end of the text a 0 stands in, which fails the test for a continuation byte, so
        // a cut sequence is rejected.
        for (size_t k = 1; Valid && k <= static_cast<size_t>(Extra); ++k) {
            const auto Next = i + k < Text.size() ? static_cast<unsigned char>(Text[i + k]) : 0;
            Valid = (Next & 0xC0) == 0x80;
            Cp = (Cp << 6) | (Next & 0x3Fu);
        }
        // The smallest code point that needs this many extra bytes. C0 80 decodes to 0, below
        // 0x80, so such an overlong form is rejected.
        static constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
        if (!Valid || Cp < Smallest[Extra] || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) {
            Out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += static_cast<size_t>(Extra) + 1;
        if (Cp >= 0x10000) {
            // A surrogate pair carries the 20 bits left after this subtraction: U+1F4FB leaves
            // 0xF4FB, whose upper part 0x3D gives 0xD83D and lower ten bits 0xFB give 0xDCFB.
            Cp -= 0x10000;
            Out.push_back(static_cast<char16_t>(0xD800 + (Cp >> 10)));
            Out.push_back(static_cast<char16_t>(0xDC00 + (Cp & 0x3FF)));
        } else {
            Out.push_back(static_cast<char16_t>(Cp));
        }
    }
    return Out;
}

void AppendUtf8(std::string& Out, char32_t Cp) {
    if (Cp < 0x80) {
        Out.push_back(static_cast<char>(Cp));
    } else if (Cp < 0x800) {
        Out.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
        Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    } else if (Cp < 0x10000) {
        Out.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
        Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    } else {
        Out.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
        Out.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    }
}

std::string ToUtf8(std::u16string_view Text) {
    std::string Out;
    for (size_t i = 0; i < Text.size(); ++i) {
        char32_t Cp = Text[i];
        if (Cp >= 0xD800 && Cp <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
            Text[i + 1] <= 0xDFFF) {
            Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
            ++i;
        } else if (Cp >= 0xD800 && Cp <= 0xDFFF) {
            Cp = 0xFFFD;  // unpaired surrogate
        }
        AppendUtf8(Out, Cp);
    }
    return Out;
}

// ---- Writing -------------------------------------------------------------------------------

class BlobWriter {
public:
    std::vector<uint8_t> Bytes;
    // Set once a length does not fit 16 bits and never cleared by the writer, so one test after
    // the last End covers the whole blob.
    bool Overflow = false;

    // Starts a block at the next 4-byte boundary; returns its start for End().
    size_t Begin(std::u16string_view Key, uint16_t Type) {
        // Padding goes in before the start is taken, so it counts towards the enclosing block and
        // not towards the previous sibling, whose length is already patched.
        Pad();
        const size_t Start = Bytes.size();
        // Placeholders for the total and value lengths. The value length stays 0 without a
        // ValueLength call, as for containers and empty strings.
        Word(0);
        Word(0);
        Word(Type);
        for (char16_t C : Key) Word(C);
        Word(0);
        Pad();
        return Start;
    }
    // Length is in the unit the block's type calls for: bytes for binary, 16-bit characters with
    // the terminator for text.
    void ValueLength(size_t Start, size_t Length) { Patch(Start + 2, Length); }
    // Counts everything written since Begin, so call it after the last child's End and before the
    // next sibling's Begin.
    void End(size_t Start) { Patch(Start, Bytes.size() - Start); }

    void Word(uint16_t V) {
        Bytes.push_back(static_cast<uint8_t>(V & 0xFF));
        Bytes.push_back(static_cast<uint8_t>(V >> 8));
    }
    void DWord(uint32_t V) {
        Word(static_cast<uint16_t>(V & 0xFFFF));
        Word(static_cast<uint16_t>(V >> 16));
    }
    void Pad() {
        while (Bytes.size() % 4) Bytes.push_back(0);
    }

private:
    void Patch(size_t At, size_t Value) {
        if (Value > 0xFFFF) Overflow = true;
        Bytes[At] = static_cast<uint8_t>(Value & 0xFF);
        Bytes[At + 1] = static_cast<uint8_t>((Value >> 8) & 0xFF);
    }
};

std::u16string TableKey(uint16_t Language, uint16_t CodePage) {
    char Hex[9];
    std::snprintf(Hex, sizeof Hex, "%04X%04X", Language, CodePage);
    return ToUtf16(Hex);
}

// ---- Reading -------------------------------------------------------------------------------

uint16_t Word(std::span<const uint8_t> B, size_t At) {
    // No bounds check: callers make sure that At + 1 lies inside B.
    return static_cast<uint16_t>(B[At] | (B[At + 1] << 8));
}
uint32_t DWord(std::span<const uint8_t> B, size_t At) {
    return static_cast<uint32_t>(Word(B, At)) | (static_cast<uint32_t>(Word(B, At + 2)) << 16);
}

// Positions are offsets from the start of the blob, not of the block, because alignment is counted
// from there. ChildrenStart may lie at or past End, which means no children.
struct Block {
    size_t End = 0;  // one past its last byte
    size_t ValueStart = 0;
    size_t ValueBytes = 0;
    size_t ChildrenStart = 0;
    uint16_t Type = 0;
    std::u16string Key;
};

// Parses the block at Start, which must end by Limit. Every offset is checked against the
// blob, so a damaged blob gives "not found" rather than a read outside it.
std::optional<Block> ParseBlock(std::span<const uint8_t> Blob, size_t Start, size_t Limit) {
    // Start is compared first because the unsigned difference would otherwise wrap to a huge
    // number.
    if (Start > Limit || Limit - Start < BlockHeaderBytes) return std::nullopt;
    const size_t Length = Word(Blob, Start);
    // Refusing lengths below the header size also guarantees that Child moves forward from one
    // sibling to the next.
    if (Length < BlockHeaderBytes || Length > Limit - Start) return std::nullopt;
    Block B;
    B.End = Start + Length;
    const size_t ValueLength = Word(Blob, Start + 2);
    B.Type = Word(Blob, Start + 4);
    size_t At = Start + BlockHeaderBytes;
    for (;;) {
        if (B.End - At < 2) return std::nullopt;  // key without its terminating zero
        const char16_t C = Word(Blob, At);
        At += 2;
        if (C == 0) break;
        B.Key.push_back(C);
    }
    // A block may end right after its key, without padding: a key ending at 38 in a 38-byte root
    // gives 38 here, not 40.
    B.ValueStart = std::min(Align4(At), B.End);
    // Text values count 16-bit characters, binary values bytes.
    const size_t Wanted = B.Type == TypeText ? ValueLength * 2 : ValueLength;
    B.ValueBytes = std::min(Wanted, B.End - B.ValueStart);
    B.ChildrenStart = Align4(B.ValueStart + B.ValueBytes);
    return B;
}

bool KeyEquals(std::u16string_view Key, std::string_view Name) {
    const std::string Utf8 = ToUtf8(Key);
    return std::equal(Utf8.begin(), Utf8.end(), Name.begin(), Name.end(), [](char A, char B) {
        auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; };
        return Lower(A) == Lower(B);
    });
}

std::optional<Block> Root(std::span<const uint8_t> Blob) {
    // The limit is the blob's full size, so bytes after the root are allowed, while a root that
    // claims more than there is fails.
    auto R = ParseBlock(Blob, 0, Blob.size());
    if (!R || !KeyEquals(R->Key, "VS_VERSION_INFO")) return std::nullopt;
    return R;
}

std::optional<Block> Child(std::span<const uint8_t> Blob, const Block& Parent, std::string_view Name) {
    size_t At = Parent.ChildrenStart;
    while (At < Parent.End) {
        // The parent's end is the limit, so a child cannot reach into what follows its parent. A
        // child that does not parse ends the search, since the next sibling's position depends on
        // its length.
        auto C = ParseBlock(Blob, At, Parent.End);
        if (!C) return std::nullopt;
        if (KeyEquals(C->Key, Name)) return C;
        At = Align4(C->End);
    }
    return std::nullopt;
}

// Windows' own English names.
struct LanguageName {
    uint16_t Id;
    const char* Name;
};
constexpr std::array<LanguageName, 50> LanguageNames{{
    {0x0000, "Language Neutral"},
    {0x007F, "Invariant Language"},
    {0x0401, "Arabic (Saudi Arabia)"},
    {0x0402, "Bulgarian (Bulgaria)"},
    {0x0403, "Catalan (Catalan)"},
    {0x0404, "Chinese (Traditional, Taiwan)"},
    {0x0405, "Czech (Czech Republic)"},
    {0x0406, "Danish (Denmark)"},
    {0x0407, "German (Germany)"},
    {0x0408, "Greek (Greece)"},
    {0x0409, "English (United States)"},
    {0x040A, "Spanish (Spain, Traditional Sort)"},
    {0x040B, "Finnish (Finland)"},
    {0x040C, "French (France)"},
    {0x040D, "Hebrew (Israel)"},
    {0x040E, "Hungarian (Hungary)"},
    {0x040F, "Icelandic (Iceland)"},
    {0x0410, "Italian (Italy)"},
    {0x0411, "Japanese (Japan)"},
    {0x0412, "Korean (Korea)"},
    {0x0413, "Dutch (Netherlands)"},
    {0x0414, "Norwegian, Bokm\u00E5l (Norway)"},
    {0x0415, "Polish (Poland)"},
    {0x0416, "Portuguese (Brazil)"},
    {0x0418, "Romanian (Romania)"},
    {0x0419, "Russian (Russia)"},
    {0x041A, "Croatian (Croatia)"},
    {0x041B, "Slovak (Slovakia)"},
    {0x041D, "Swedish (Sweden)"},
    {0x041F, "Turkish (Turkey)"},
    {0x0422, "Ukrainian (Ukraine)"},
    {0x0424, "Slovenian (Slovenia)"},
    {0x0425, "Estonian (Estonia)"},
    {0x0426, "Latvian (Latvia)"},
    {0x0427, "Lithuanian (Lithuania)"},
    {0x0804, "Chinese (Simplified, PRC)"},
    {0x0807, "German (Switzerland)"},
    {0x0809, "English (United Kingdom)"},
    {0x080A, "Spanish (Mexico)"},
    {0x080C, "French (Belgium)"},
    {0x0810, "Italian (Switzerland)"},
    {0x0813, "Dutch (Belgium)"},
    {0x0816, "Portuguese (Portugal)"},
    {0x0C07, "German (Austria)"},
    {0x0C09, "English (Australia)"},
    {0x0C0A, "Spanish (Spain, International Sort)"},
    {0x0C0C, "French (Canada)"},
    {0x1009, "English (Canada)"},
    {0x100C, "French (Switzerland)"},
    {0x1409, "English (New Zealand)"},
}};

}  // namespace

std::vector<uint8_t> BuildVersionBlob(const VersionResource& Resource) {
    BlobWriter W;
    const size_t RootStart = W.Begin(RootKey, TypeBinary);
    const FixedFileInfo& F = Resource.Fixed;
    // The order is the layout: 13 fields of 4 bytes make the 52 bytes announced below, and
    // QueryFixedFileInfo reads them back in the same order.
    for (uint32_t V : {F.Signature, F.StrucVersion, F.FileVersionMS, F.FileVersionLS, F.ProductVersionMS,
                       F.ProductVersionLS, F.FileFlagsMask, F.FileFlags, F.FileOS, F.FileType, F.FileSubtype,
                       F.FileDateMS, F.FileDateLS})
        W.DWord(V);
    W.ValueLength(RootStart, FixedFileInfoSize);

    if (!Resource.StringTables.empty()) {
        const size_t InfoStart = W.Begin(u"StringFileInfo", TypeText);
        for (const VersionStringTable& Table : Resource.StringTables) {
            const size_t TableStart = W.Begin(TableKey(Table.Language, Table.CodePage), TypeText);
            for (const auto& [Key, Value] : Table.Strings) {
                const size_t StringStart = W.Begin(ToUtf16(Key), TypeText);
                const std::u16string Text = ToUtf16(Value);
                // An empty value is written as a key alone with value length 0, and a lookup still
                // finds it.
                if (!Text.empty()) {
                    for (char16_t C : Text) W.Word(C);
                    W.Word(0);
                    W.ValueLength(StringStart, Text.size() + 1);
                }
                W.End(StringStart);
            }
            W.End(TableStart);
        }
        W.End(InfoStart);
    }

    if (!Resource.Translations.empty()) {
        const size_t VarInfoStart = W.Begin(u"VarFileInfo", TypeText);
        const size_t VarStart = W.Begin(u"Translation", TypeBinary);
        for (const VersionTranslation& T : Resource.Translations)
            W.DWord(static_cast<uint32_t>(T.Language) | (static_cast<uint32_t>(T.CodePage) << 16));
        W.ValueLength(VarStart, 4 * Resource.Translations.size());
        W.End(VarStart);
        W.End(VarInfoStart);
    }
    W.End(RootStart);
    if (W.Overflow) return {};  // lengths are 16-bit words: such a blob cannot be written
    return W.Bytes;
}

bool VerQueryValue(std::span<const uint8_t> Blob, std::string_view SubBlock, VersionValue& Out) {
    auto Current = Root(Blob);
    if (!Current) return false;
    // Empty parts are skipped, so a lone separator stays at the root, and leading, doubled or
    // trailing separators make no difference. Out is written only after the whole path is found.
    while (!SubBlock.empty()) {
        const size_t Sep = SubBlock.find('\\');
        const std::string_view Name = SubBlock.substr(0, Sep);
        // Without the npos case, Sep + 1 would wrap to 0 and the loop would see the same text
        // again.
        SubBlock = Sep == std::string_view::npos ? std::string_view() : SubBlock.substr(Sep + 1);
        if (Name.empty()) continue;
        Current = Child(Blob, *Current, Name);
        if (!Current) return false;
    }
    Out.IsText = Current->Type == TypeText;
    size_t Bytes = Current->ValueBytes;
    // Text ends at its first zero character, even inside the declared length. An odd last byte,
    // possible when ParseBlock cut the value, forms no character and is dropped.
    if (Out.IsText) {
        for (size_t i = 0; i + 1 < Bytes; i += 2) {
            if (Word(Blob, Current->ValueStart + i) == 0) {
                Bytes = i;
                break;
            }
        }
        Bytes &= ~size_t{1};
    }
    Out.Data = Blob.subspan(Current->ValueStart, Bytes);
    return true;
}

std::optional<FixedFileInfo> QueryFixedFileInfo(std::span<const uint8_t> Blob) {
    VersionValue V;
    // The size test must come before the DWord reads, which do not check bounds. Extra bytes in a
    // longer value are ignored.
    if (!VerQueryValue(Blob, "\\", V) || V.Data.size() < FixedFileInfoSize) return std::nullopt;
    FixedFileInfo F;
    uint32_t* Fields[] = {&F.Signature, &F.StrucVersion, &F.FileVersionMS, &F.FileVersionLS,
                          &F.ProductVersionMS, &F.ProductVersionLS, &F.FileFlagsMask, &F.FileFlags,
                          &F.FileOS, &F.FileType, &F.FileSubtype, &F.FileDateMS, &F.FileDateLS};
    for (size_t i = 0; i < std::size(Fields); ++i) *Fields[i] = DWord(V.Data, 4 * i);
    return F;
}

std::vector<VersionTranslation> QueryTranslations(std::span<const uint8_t> Blob) {
    std::vector<VersionTranslation> Out;
    VersionValue V;
    if (!VerQueryValue(Blob, "\\VarFileInfo\\Translation", V)) return Out;
    for (size_t At = 0; At + 4 <= V.Data.size(); At += 4)
        Out.push_back({Word(V.Data, At), Word(V.Data, At + 2)});
    return Out;
}

std::optional<std::string> QueryVersionString(std::span<const uint8_t> Blob, std::string_view SubBlock) {
    VersionValue V;
    if (!VerQueryValue(Blob, SubBlock, V)) return std::nullopt;
    std::u16string Text;
    // VerQueryValue stops at a zero for text values only; for a binary block this loop finds it.
    for (size_t At = 0; At + 2 <= V.Data.size(); At += 2) {
        const char16_t C = Word(V.Data, At);
        if (C == 0) break;
        Text.push_back(C);
    }
    return ToUtf8(Text);
}

uint32_t GetFileVersionInfoSize(const std::filesystem::path& File) {
    std::vector<uint8_t> Blob;
    // Does the full read, so size and content pass the same checks. A found blob has at least its
    // root header, which keeps 0 free to mean none.
    return GetFileVersionInfo(File, Blob) ? static_cast<uint32_t>(Blob.size()) : 0;
}

bool GetFileVersionInfo(const std::filesystem::path& File, std::vector<uint8_t>& Blob) {
    ElfSection Section = ReadElfSection(File, VersionSectionName);
    if (Section.Status != ElfSectionStatus::Ok) return false;
    const std::span<const uint8_t> Bytes(Section.Data);
    // Checked before Blob is touched, so a failure leaves the caller's vector as it was.
    auto R = Root(Bytes);
    if (!R) return false;
    Section.Data.resize(R->End);  // drop the section's alignment padding
    Blob = std::move(Section.Data);
    return true;
}

std::string VerLanguageName(uint16_t LangId) {
    for (const LanguageName& L : LanguageNames)
        if (L.Id == LangId) return L.Name;
    return "Language Neutral";
}

}  // namespace plat
