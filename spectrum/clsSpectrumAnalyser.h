#pragma once
// The spectrum analyser: turns the latest two-channel block into one display frame (frequency,
// time or phase view) and draws it with its graticule and markers. The receive side loads a
// block per processed block; the display timer asks for a frame.
#include <cstdint>
#include <span>
#include <string>

class clsSpectrumAnalyser {
public:
    clsSpectrumAnalyser();
    ~clsSpectrumAnalyser();

    // ---- Public variables (plain fields, read and written by other modules) ----
    float YSpectrumLOGMax = 0.0f;
    std::string Name;
    bool InDisplay = false;
    float ScaleFactor = 0.0f;
    bool Initialised = false;
    int32_t FSampling = 0;
    int32_t Points = 0;
    int32_t Order = 0;
    float Gain = 0.0f;
    bool AutoGain = false;
    bool ReverseSpectrum = false;
    bool Freeze = false;
    float DisplayWidth = 0.0f;
    float Max = 0.0f, Min = 0.0f;
    bool Active = false;
    float SpectrumWidth = 0.0f;
    float SmoothDivider = 0.0f;
    int32_t ScreenWidth = 1023;
    float ScreenHeight = 0.0f;
    int32_t FStart = 0, FEnd = 0;
    int32_t CentreBin = 0;
    int32_t TrigBin = 0;
    int32_t FOffset = 0;
    bool SmoothSpectrum = false;
    int32_t DefaultSmoothCount = 0;
    int32_t Y1Colour = 0, Y2Colour = 0;
    int32_t ControlColourNormal = 0, ControlColourFocused = 0;

    // ---- Block intake (copied; the caller's arrays are never kept) ----
    void LoadSamples_INT16(std::span<const int16_t> SamplesI, std::span<const int16_t> SamplesQ);
    void LoadSamples_S(std::span<const float> SamplesI, std::span<const float> SamplesQ);
    void LoadFilterCoeffs_T_S(std::span<const float> Coeffs_S);  // accepted, not used
    void LoadFilterCoeffs_F_S(std::span<const float> Coeffs_S);

    // ---- Properties used by the receive side ----
    bool IQMode() const { return IQModeValue; }
    void LetIQMode(bool Value);

    // Moves the tuning strip's passband marker.
    void UpdateShpScopeTune();

private:
    bool IQModeValue = false;
};

// The main window's analyser while it is loaded; null otherwise. Callers test for null.
inline clsSpectrumAnalyser* SpectrumAnalyser = nullptr;
