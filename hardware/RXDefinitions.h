#pragma once
// The receiver-model table: the built-in list of the receivers the program can drive, one
// row per model with the factory value of every per-model setting. Built once per run (by
// start-up, or by the first receiver set-up); the rows are read-only afterwards.
#include <cstdint>
#include <string>
#include <vector>

// One receiver model. Every field but Index, Name and PluginFile is the default of the
// settings key of the same name in the model's section ("RXModel." and Name).
struct RxDefinition {
    int32_t Index = 0;          // position in the table; the stored model number
    std::string Name;           // shown to the user; names the settings section
    std::string PluginFile;     // ExtIO library serving the model (DDSChip 2 only)
    int32_t DDSChip = 0;        // 0 software, 1 Hamlib, 2 ExtIO, 9834 .. 9951, 273316 CY27EE16
    std::string DDSChipName;    // the oscillator's Name is "DDSChip." and this
    int32_t IFCount = 0;        // intermediate frequencies of the receiver, 1 to 3
    int32_t LOOffset = 0;       // Hz: IF between oscillator and tuned frequency
    int32_t DDSClock = 0;       // Hz: reference clock of the oscillator
    int32_t OscMultiplier = 0;  // oscillator runs at this multiple of the LO
    bool IQMode = false;        // the receiver delivers I/Q
    int32_t TunedFrequency = 0;     // Hz: tuned when nothing is stored
    int32_t TuneStep = 0;           // 0.1 Hz
    int32_t DDSInterfaceType = 0;   // transport code
    int32_t XtalFrequency = 0;      // Hz, -1 none
    int32_t PLLMultiplier = 0;      // multiplication after the oscillator
    bool VFOControl = false;        // the program tunes a hardware oscillator
    bool LowSideLOOption = false;   // the main window offers "Low Side LO"
    uint8_t IOUPDBitNo = 0, SCLCKBitNo = 0, SDATABitNo = 0;  // port data bits
    bool Inverting = false;         // the interface inverts the control lines
    int32_t RXMinFreq = 0;          // Hz
    int32_t RXMaxFreq = 0;          // Hz
    bool CanDoHWReset = false;      // supports the hardware reset on a frequency change
    int32_t TuneResolution = 0;     // Hz, 0 none
};

namespace RXDefinitions {

inline bool IsInitialised = false;
inline std::vector<RxDefinition> Table;
inline int32_t LastIndex = -1;  // highest row number once built

// Builds the table from scratch; reads SampleRate and CurrentIFOffset, so start-up calls it
// after both are set.
void Initialise();

// A stored model number above the last row selects the last row. Negative numbers and an
// unbuilt table give nullptr.
const RxDefinition* Model(int32_t ModelNo);

// "RXModel." followed by the model's name.
std::string SectionName(const RxDefinition& Row);

// The row with each keyed field replaced by the value stored under its name in the model's
// section; a missing key or one that does not read as its type keeps the row's value.
RxDefinition Effective(const RxDefinition& Row);

}  // namespace RXDefinitions
