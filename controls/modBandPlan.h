#pragma once
// Band-plan records. Start-up registers one record per ".bpl" file; a plan's file is read
// when the plan is first selected.
#include <cstdint>
#include <string>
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
    std::string When;
};

struct SubBand {
    std::string Name;
    int32_t Index = 0;
    std::string Caption;
    std::string Description;
    RadioSettings Settings;
    int32_t FreqMin = -1, FreqMax = -1;  // Hz; -1 not set
    std::vector<Preset> Presets;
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
    std::vector<SubBand> SubBands;  // slots from the first selection on (none before)
    int32_t NumSubBands = 17;
    int32_t SubBandCount = 18;   // sub-band slots
    int32_t PresetCount = 18;    // preset slots of each sub-band
    bool Loaded = false;         // read from its file during this run
};

namespace modBandPlan {

inline std::vector<BandPlan> BandPlans;

// Appends the start-up record of one band-plan file.
void RegisterBandPlan(const std::string& FullPath, const std::string& FileName);

// Writes a plan back to its file when it was read during this run. No plan is read yet, so
// nothing is written.
void SaveBandPlan(BandPlan& Plan);


}  // namespace modBandPlan
