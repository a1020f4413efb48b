/*
 * Maps the swatches of a colour theme to INI keys, supplies two sets of defaults, and moves a
 * Colours array to and from theme text. Loading parses each key's value into a working copy and
 * hands it to the caller only if at least one colour was usable. Saving reads the present file
 * first, merges the colours into that text and replaces the file in one step, so foreign lines
 * survive. Failures come back as a reason in the result structs.
 */
#include "config/ColourTheme.h"

#include <unistd.h>

#include "frame/core/PublicFuncs.h"
#include "platform/profile/AtomicFile.h"
#include "platform/profile/IniDocument.h"

namespace ColourTheme {
namespace {

// Colours hold blue in the high byte and red in the low one, so 0xFFFF00 is full blue plus full
// green, which is cyan, and 0x0000FF is red.
constexpr int32_t Black = 0x000000;
constexpr int32_t Cyan = 0xFFFF00;
constexpr int32_t Red = 0x0000FF;
constexpr int32_t LargestColour = 0xFFFFFF;
constexpr int16_t UnfocusedShade = 75;  // percent: the unfocused variants are a darker cyan

// Indexed by Swatch value, so the entries must stay in the order of the enum, not in that of the
// file order below. A swap here would store one swatch's colour under another's key.
constexpr std::array<const char*, SwatchCount> Keys = {
    "shpSDRBackGroundColour",     "shpSDRLabelColour",          "shpSDRTuningColour",
    "shpSDRFrameNormalColour",    "shpSDRFrameFocusColour",     "shpNormalScrollLabelColour",
    "shpFocusScrollLabelColour",  "shpScopeBackColour",         "shpScopeGraticuleColour",
    "shpScopeY1Colour",           "shpScopeY2Colour",           "shpScopeFilterCurveColour",
    "shpScopeNotchFilterColour",  "shpScopeXTextColour",        "shpScopeYTextColour",
};

// Load and ThemeText walk this list, so each swatch must appear exactly once: one left out would
// be neither read nor written.
constexpr std::array<Swatch, SwatchCount> Order = {
    Background, FrameFocus, FrameNormal, Label, Tuning, ScrollLabelNormal, ScrollLabelFocus,
    ScopeBack, Graticule, Y1, Y2, NotchFilter, FilterCurve, XText, YText,
};

std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
    return Text;
}

}  // namespace

const char* KeyOf(Swatch Which) { return Keys[static_cast<size_t>(Which)]; }
const std::array<Swatch, SwatchCount>& FileOrder() { return Order; }

Colours ControlDefaults() {
    const int32_t Shaded = PublicFuncs::ShadeColour(Cyan, UnfocusedShade);
    Colours C{};
    C[Background] = Black;
    C[FrameFocus] = Cyan;
    C[FrameNormal] = Shaded;
    C[Label] = Shaded;
    C[Tuning] = Red;
    C[ScrollLabelNormal] = Shaded;
    C[ScrollLabelFocus] = Red;
    // Fills the eight display swatches, including FilterCurve, so the grey has to be assigned
    // after this call or it would be overwritten.
    ApplyScopeDefaults(C);
    C[FilterCurve] = 0xC0C0C0;  // light grey here; the display tab's own defaults give dark red
    return C;
}

void ApplyScopeDefaults(Colours& C) {
    C[ScopeBack] = Black;
    C[Graticule] = 0x007F00;
    C[Y1] = 0x00FF00;
    C[Y2] = 0x00FFFF;
    C[FilterCurve] = 0x0000C0;
    C[NotchFilter] = 0xC0FF60;
    C[XText] = Cyan;
    C[YText] = 0xFF7F00;
}

std::optional<int32_t> ParseColour(std::string_view Text) {
    Text = Trimmed(Text);
    // The length limit also keeps the sum below in range: eight digits give at most 99999999,
    // which fits in 32 bits. Leading zeros count, so "00000255" is 255 but "000000255" is refused.
    if (Text.empty() || Text.size() > 8) return std::nullopt;  // 16777215 has eight digits
    int32_t Value = 0;
    for (const char Ch : Text) {
        if (Ch < '0' || Ch > '9') return std::nullopt;
        Value = Value * 10 + (Ch - '0');
    }
    // Eight digits can still exceed the range: 16777216 gets this far and is refused here.
    if (Value > LargestColour) return std::nullopt;
    return Value;
}

std::string NameOf(const std::filesystem::path& File) {
    const std::string Full = File.string();
    const size_t Slash = Full.rfind('/');
    return Slash == std::string::npos ? Full : Full.substr(Slash + 1);
}

LoadResult Load(const std::filesystem::path& File, Colours& C) {
    LoadResult R;
    std::string Text;
    std::error_code Ec;
    if (!plat::ReadWholeFile(File, Text, Ec)) {
        R.Reason = plat::FileErrorText(Ec);
        return R;
    }
    const plat::IniDocument Doc(Text);
    // Starts from the caller's colours, so a swatch without a usable value keeps its present one.
    Colours Loaded = C;
    int Found = 0;
    for (const Swatch S : Order) {
        const std::optional<std::string> Stored = Doc.Find(Section, KeyOf(S));
        if (!Stored) continue;
        if (const auto Colour = ParseColour(*Stored)) {
            Loaded[static_cast<size_t>(S)] = *Colour;
            // Counts usable values, not changes: a theme equal to the present colours still loads.
            ++Found;
        } else {
            // Kept even when other keys load, so a successful result can still list bad values.
            R.Rejected.push_back(std::string(KeyOf(S)) + "=" + *Stored);
        }
    }
    // A file with nothing to load is no theme: say so rather than change nothing in silence.
    if (Found == 0) {
        // Checked first because the byte-wise key search finds nothing in two-byte text, and the
        // last message would then mislead.
        if (Text.size() >= 2 && ((Text[0] == '\xFF' && Text[1] == '\xFE') || (Text[0] == '\xFE' && Text[1] == '\xFF')))
            R.Reason = "It is UTF-16 text; a theme file is plain (UTF-8 or ANSI) text.";
        else if (!R.Rejected.empty())
            R.Reason = "None of its " + std::to_string(R.Rejected.size()) + " colour values is a number from 0 to 16777215.";
        else
            R.Reason = std::string("It holds no colour of a theme (section [") + Section + "] with keys such as " +
                       KeyOf(Background) + ").";
        return R;
    }
    R.Read = true;
    C = Loaded;
    return R;
}

std::string ThemeText(std::string_view Existing, std::string_view Name, const Colours& C) {
    plat::IniDocument Doc(Existing);
    // A name that cannot stand on one line is left out rather than spoil the section.
    Doc.Set(Section, NameKey, Name);
    for (const Swatch S : Order) Doc.Set(Section, KeyOf(S), std::to_string(C[static_cast<size_t>(S)]));
    return Doc.Text();
}

SaveResult Save(const std::filesystem::path& File, const Colours& C) {
    SaveResult R;
    std::string Old;
    std::error_code Ec;
    if (!plat::ReadWholeFile(File, Old, Ec)) {
        // Only a missing file may be created; anything unreadable must not be clobbered.
        if (Ec != std::errc::no_such_file_or_directory) {
            R.Reason = plat::FileErrorText(Ec);
            return R;
        }
        // Starts the new file from empty text, whatever the failed read left in the string.
        Old.clear();
    } else if (::access(File.c_str(), W_OK) != 0) {
        // The rename could replace a write-protected file; its owner said no.
        R.Reason = plat::FileErrorText(std::error_code(errno, std::generic_category()));
        return R;
    }
    std::error_code Why;
    if (!plat::WriteFileAtomically(File, ThemeText(Old, NameOf(File), C), true, &Why)) {
        R.Reason = plat::FileErrorText(Why);
        return R;
    }
    R.Written = true;
    return R;
}

}  // namespace ColourTheme
