#pragma once
// Band-plan records and their files. Start-up registers one record per ".bpl" file; a plan's
// file is read when the plan is first selected, a preset's receiver state on its first use,
// and every plan read during the run is written back, in one replacement of its file, when
// the main window unloads.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One receiver state. Frequencies, offsets and filter edges in hertz; TuneStep in 0.1 Hz.
struct RadioSettings {
    bool Changed = false;  // captured since it was read
    bool Loaded = false;   // read from its file
    int32_t FreqCurrent = 0;  // below 1: nothing stored
    int32_t RITCurrent = 0;
    int32_t BFOCurrent = 0;
    bool HiSideLo = false;
    bool LowSideLO = false;
    int32_t TuneStep = 0;
    int32_t FilterMode = 0;
    int32_t FilterHi = 0;
    int32_t FilterLo = 0;
    bool MusicModeActive = false;
    bool DynFilterActive = false;
    bool IFFilterActive = false;
    int32_t IFFilterMode = 0;
    int32_t IFFilterLo = 0;
    int32_t IFFilterHi = 0;
    float AGCAttack = 0.0f;
    float AGCDecay = 0.0f;
    bool AGCOn = false;
    int32_t AGCMode = 0;
    bool NotchActive = false;
    int32_t NotchMode = 0;
    int32_t NotchType = 0;
    int32_t NotchFilterCenter = 0;
    int32_t NotchFilterWidth = 0;
    bool NotchMirror = false;
    int32_t DemodMode = 0;
    float OutputAttenuation = 0.0f;
    bool AFNRActive = false;
    float NBLevel = 0.0f;
    bool LMSNRActive = false;
    int32_t LMSNRAlgorithm = 0;
    int32_t LMSNRFilterTaps = 0;
    int32_t LMSNRDelayLineLen = 0;
    double LMSNRMu = 0.0;
    double LMSNRLeakageFactor = 0.0;
    int32_t LMSNROpt = 0;
    bool LMSNRNormaliseGain = false;
    int32_t LMSNRStrength = 0;
    bool LMSNotchActive = false;
    int32_t LMSNotchAlgorithm = 0;
    int32_t LMSNotchFilterTaps = 0;
    int32_t LMSNotchDelayLineLen = 0;
    double LMSNotchMu = 0.0;
    double LMSNotchLeakageFactor = 0.0;
    int32_t LMSNotchOpt = 0;
    bool LMSNotchNormaliseGain = false;
    int32_t LMSNotchStrength = 0;
    bool NoiseBlankerActive = false;
    double NoiseBlankerThreshold = 0.0;
    int32_t NoiseBlankingOpt = 0;
    int32_t NoiseBlankerAlgorithm = 0;
    int32_t CapPF = 0;
};

struct Preset {
    std::string Name;
    int32_t Index = 0;
    std::string Caption;
    std::string Description;
    RadioSettings Settings;
    bool Active = false;  // the preset in use
    std::string When;     // "YYYY-MM-DD HH:MM:SS" of the store
};

struct SubBand {
    std::string Name;
    int32_t Index = 0;
    std::string Caption;
    std::string Description;
    RadioSettings Settings;
    int32_t FreqMin = -1, FreqMax = -1;  // Hz; -1 not set
    std::vector<Preset> Presets;         // PresetCount + 1 slots; the last is never stored
    int32_t ActivePreset = -1;  // -1: none
    int32_t NumPresets = 18;
    int32_t PresetCount = 18;
    bool Used = false;
};

struct BandPlan {
    std::string FullPath;        // program folder, separator, file name
    std::string Name;            // file name without ".bpl"
    int32_t Index = 0;
    bool Active = false;
    int32_t ActiveSubBand = 0;
    std::string Caption;
    std::string Description;
    std::vector<SubBand> SubBands;  // SubBandCount + 1 slots from the first selection on (none before)
    int32_t NumSubBands = 17;
    int32_t SubBandCount = 18;   // sub-band slots
    int32_t PresetCount = 18;    // preset slots of each sub-band
    bool Loaded = false;         // read from its file during this run
    bool KeepFile = false;       // its file was there but held no readable text: never written this run
    // "section\nkey" -> the value text of each key found in the file this run, as its field
    // held it right after the read; the save leaves such a key's line alone while it is unchanged.
    std::map<std::string, std::string> AsRead;
    // The file as this run last saw it: at the load, then after each save that wrote it
    // (empty: there was none). A save that fails tells from it what the file holds now.
    struct FileIdentity {
        uint64_t Device = 0, Inode = 0, Bytes = 0;
        int64_t ModifiedNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    std::optional<FileIdentity> AsSeen;
    bool SavedThisRun = false;
};

namespace modBandPlan {

inline std::vector<BandPlan> BandPlans;

// Local date and time as presets store it ("2004-05-05 13:45:09").
std::string NowStamp();

// The file and section being read; BandPlanIni holds the plan file loaded last.
inline std::string CurrentBandPlanFile;
inline std::string CurrentBandPlanSection;
inline bool BandPlanFileBusy = false;  // a plan is being loaded or saved

// Appends the start-up record of one band-plan file.
void RegisterBandPlan(const std::string& FullPath, const std::string& FileName);

// Gives a plan not loaded yet its sub-band and preset slots with their default names,
// captions and descriptions. Always true.
bool InitSubBands(BandPlan& Plan);

// Reads the plan's file once per run (the slots are made first when missing). False when
// another load is running. A file that exists but cannot be read, or holds no text, loads as
// an empty one and is reported; it is then not written back.
bool LoadBandPlan(BandPlan& Plan);

// The receiver-state block of CurrentBandPlanSection from the plan file loaded last.
void LoadRadioSettings(RadioSettings& R);
// The text of Key in CurrentBandPlanSection of the plan file loaded last, or Default.
std::string ReadBandPlanItem(std::string_view Key, std::string_view Default);

// A preset's receiver-state block from its plan's file, on its first use in the run.
void LoadPresetRadioSettings(int32_t PlanIndex, int32_t SubBandIndex, int32_t PresetIndex);

// Writes a plan read during this run back into its file in one replacement: its own keys
// change, every other line stays; a key still holding the value it was read with keeps its
// line as it is. Never waits for a load. A plan not loaded is not touched.
// False, with one message and a trace line naming the file and the reason, when the file
// could not be replaced; it is then untouched.
bool SaveBandPlan(BandPlan& Plan);

// Every key the save sets, in order: section, key, value text; a key the file held when it
// was read, whose value is still the one read, is left out. Setting them one by one into the
// old file gives the saved file.
using ItemSink = std::function<void(const std::string& Section, const std::string& Key, const std::string& Value)>;
void ForEachBandPlanItem(const BandPlan& Plan, const ItemSink& Sink);

// True when the two records would store the same receiver state (every key of the block
// with the same value text); Changed and Loaded are not compared.
bool SameReceiverState(const RadioSettings& A, const RadioSettings& B);

// Value texts as stored: "True"/"False", plain decimal integers, the shortest decimal text
// with "." that reads back to the same number, texts on one line (CR and LF become spaces).
std::string ItemText(bool Value);
std::string ItemText(int32_t Value);
std::string ItemText(float Value);
std::string ItemText(double Value);
std::string ItemText(std::string_view Value);

// Stored text into a field; false (field unchanged) when it does not convert or does not fit.
// "," counts as the decimal point too; fractions round half to even into integers.
bool ReadValue(std::string_view Text, bool& Field);
bool ReadValue(std::string_view Text, int32_t& Field);
bool ReadValue(std::string_view Text, float& Field);
bool ReadValue(std::string_view Text, double& Field);
bool ReadValue(std::string_view Text, std::string& Field);

}  // namespace modBandPlan
