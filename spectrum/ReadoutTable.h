#pragma once
// The readout table: the thirty adjustable numeric readouts of the main window, each an entry
// of CtlArray (entry 0 is no readout, so HotReadout 0 means none has the focus). The main
// window fills the entries at load; the wheel hook, the keys and the change handlers of
// MouseOverS step and apply them. UI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace ui {
class Label;
}

// Copy of the last wheel message handled for an entry: window, message, first and second
// parameter, time, pointer x and y. The handlers of entries 1 and 16 take the wheel direction
// from the sign of WParam (positive: wheel turned away from the user).
struct WheelMessage {
    int32_t Hwnd = 0;
    int32_t Message = 0;
    int32_t WParam = 0;
    int32_t LParam = 0;
    int32_t Time = 0;
    int32_t PtX = 0;
    int32_t PtY = 0;
};

struct CtlArrayEntry {
    bool Disabled = false;  // the wheel hook leaves the entry alone
    float Max = 0.0f;
    float Min = 0.0f;
    float Default = 0.0f;   // restored by a right click
    float Value = 0.0f;
    float FineStep = 0.0f;  // Ctrl
    float Step = 0.0f;      // no modifier, and the keys
    float CoarseStep = 0.0f;  // Shift; a negative step reverses the wheel
    bool Busy = false;        // entry 9: its handler is moving the slider and dial that mirror it
    bool ShowCaption = false; // the wheel hook writes the caption
    std::string Format;       // number pattern of the caption
    ui::Label* Control = nullptr;  // not owned
    std::function<void()> Handler;  // change handler; empty = none
    WheelMessage LastMessage;
    // Used by the main window only.
    std::string ValueText;  // entry 16: wheel-tuning step chosen by the pointer's height
    int32_t FocusColour = 0;
    int32_t NormalColour = 0;
};

inline constexpr int CtlArrayCount = 31;  // entries 0 .. 30
inline std::array<CtlArrayEntry, CtlArrayCount> CtlArray;

// Entries the program names.
inline constexpr int16_t lbl7SegIndex = 1;
inline constexpr int16_t lblScopeChn1GainIndex = 2;
inline constexpr int16_t lblScopeChn1ShiftIndex = 3;
inline constexpr int16_t lblScopeChn2GainIndex = 4;
inline constexpr int16_t lblScopeChn2ShiftIndex = 5;
inline constexpr int16_t lblScopeXWidthIndex = 6;
inline constexpr int16_t lblFilterHiIndex = 7;
inline constexpr int16_t lblFilterLoIndex = 8;
inline constexpr int16_t lblNBIndex = 9;
inline constexpr int16_t lblOutVolIndex = 10;
inline constexpr int16_t lblNotchCIndex = 11;
inline constexpr int16_t lblNotchWIndex = 12;
inline constexpr int16_t lblAGCAttackIndex = 13;  // holds the AGC decay
inline constexpr int16_t lblAGCDecayIndex = 14;   // holds the AGC attack
inline constexpr int16_t lblScopeXCentreIndex = 15;
inline constexpr int16_t PicScopeIndex = 16;
inline constexpr int16_t lblIFHiIndex = 17;
inline constexpr int16_t lblIFLoIndex = 18;
inline constexpr int16_t lblSpectrumSmoothIndex = 19;
inline constexpr int16_t lblBFOIndex = 20;
inline constexpr int16_t lblY1BrightIndex = 21;
inline constexpr int16_t lblY2BrightIndex = 22;
inline constexpr int16_t lblIFShiftIndex = 23;
inline constexpr int16_t lblFrameRateIndex = 24;
inline constexpr int16_t picSldScopeTuneIndex = 25;
inline constexpr int16_t lblLMSMuIndex = 26;
inline constexpr int16_t lblLMSLeakageFactorIndex = 27;
inline constexpr int16_t lblLMSFilterTapsIndex = 28;
inline constexpr int16_t lblLMSDelayLineLenIndex = 29;
inline constexpr int16_t lblTinySCRCapPFIndex = 30;

// Every entry back to its empty state (tests, and a main window loaded a second time).
void ResetCtlArray();
