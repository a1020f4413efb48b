#pragma once
// The filter rebuild: brings the receive chain's FFT filter bank into line with the receiver
// controls (mode, audio filter edges, IF filter mode and edges, input kind, "IQ Upper", LO
// side), one filter after another, waiting between designs while a block is being processed.
// Also fills the IF filter table and the audio filter presets the rebuild reads.
// User-interface thread only.
#include <array>
#include <chrono>
#include <span>

namespace FilterRebuild {

// Fills IFFilterTable and FilterPresets with their start values ("Man" and "Track" records
// with Hi/Lo at their defaults, "Off" records 0; presets with Hi/Lo/MusicSavedLo at their
// defaults and Music off). Run once while the main window loads, before anything reads them.
void InitFilterTables();

// Captions and tooltips of the five audio filter presets, index CurFilterMode.
struct FilterPresetText {
    const char* Caption;
    const char* ToolTip;
};
inline constexpr std::array<FilterPresetText, 5> FilterPresetTexts{{
    {"5.0 KHz", "Strong AM Broadcast"},
    {"400 Hz", "CW"},
    {"2.4 KHz", "DX SSB"},
    {"3.2 KHz", "Strong SSB"},
    {"4.0 KHz", "AM Talk Radio"},
}};

// Rebuilds the whole bank from the shared receiver variables and hands the IF filter's
// time-domain coefficients to the analyser when there is one. A nested call returns at once.
// Waits, pumping events, while DspBusy is set; when DspBusy stays set beyond
// DspBusyWaitLimit the block holding it is below us on the stack (we were called from inside
// the chain) and cannot finish until we return: the rebuild stops there and leaves
// FiltersChanged set, so the statistics timer finishes it between blocks. A failing step
// (a missing filter, a failed design) ends the rebuild quietly; the filters already rebuilt
// keep their new design.
void MakeFilters();

// True while a rebuild runs (including its waits).
bool Busy();

// The longest a rebuild waits for the chain at one point before it defers.
inline std::chrono::milliseconds DspBusyWaitLimit{1000};

// The main window's copy of the IF filter's time-domain coefficients: BlockSize + 1 values,
// the first BlockSize taps from the last rebuild that got that far; empty before.
std::span<const float> IFFilterCoeffs();

}  // namespace FilterRebuild
