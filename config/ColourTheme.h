#pragma once
// The fifteen colours of the configuration window's "Controls" tab and the colour-theme files
// (".thm") that carry them. No windows here: the window keeps its swatches in a Colours array
// and calls these for the defaults buttons and for "Load" and "Save".
//
// A theme file is INI text with one section, "SDRColours": "Name" (the file's own name) and
// one key per swatch, named after the swatch, holding the colour 0x00BBGGRR as decimal text.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ColourTheme {

// The swatches, in the order the window keeps the colours of its load: the main window's
// seven, then the spectrum display's eight.
enum Swatch : int {
    Background, Label, Tuning, FrameNormal, FrameFocus, ScrollLabelNormal, ScrollLabelFocus,
    ScopeBack, Graticule, Y1, Y2, FilterCurve, NotchFilter, XText, YText,
    SwatchCount
};
using Colours = std::array<int32_t, SwatchCount>;

inline constexpr const char* Section = "SDRColours";
inline constexpr const char* NameKey = "Name";

// The swatch's control name, which is also its key in a theme file.
const char* KeyOf(Swatch Which);
// The colour keys in the order a new file lists them (after "Name").
const std::array<Swatch, SwatchCount>& FileOrder();

// "Defaults" of the "Controls" tab: every swatch.
Colours ControlDefaults();
// "Defaults" of the "Spectrum Display" tab: the eight display swatches only (its filter curve
// is dark red, not the grey of the "Controls" tab).
void ApplyScopeDefaults(Colours& C);

// A stored colour: a whole decimal number from 0 to 16777215 (blanks around allowed).
// Anything else ("", "abc", "1.5", "-1", "16777216") is no colour.
std::optional<int32_t> ParseColour(std::string_view Text);

// The file's name without its folder: the text after the last "/".
std::string NameOf(const std::filesystem::path& File);

struct LoadResult {
    bool Read = false;               // false: the file could not be read or held no colour; nothing changed
    std::string Reason;              // why not, when not read
    std::vector<std::string> Rejected;  // "key=value" of values that are no colour
};
// Reads every colour key of the file into C; a missing section or key, or a value that is no
// colour, leaves that swatch. A file without one usable colour changes nothing and is not read.
LoadResult Load(const std::filesystem::path& File, Colours& C);

// The text of a theme file: Existing (the file's present text, empty for a new file) with
// "Name" and the fifteen colour keys replaced in place or appended in file order; every other
// line stays as it was. A new file gets CR LF line ends.
std::string ThemeText(std::string_view Existing, std::string_view Name, const Colours& C);

struct SaveResult {
    bool Written = false;
    std::string Reason;  // the system's reason when not written
};
// Writes the theme at once: the file is replaced whole or left exactly as it was.
// An existing file that cannot be read or is write-protected is not touched.
SaveResult Save(const std::filesystem::path& File, const Colours& C);

}  // namespace ColourTheme
