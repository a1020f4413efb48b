#pragma once
// Single-precision adaptive predictor: a transversal filter behind a decorrelation delay,
// its coefficients trained sample by sample by leaky LMS (algorithm 0) or normalised leaky
// LMS (algorithm 1). FilterMode 0 outputs the prediction (keeps what repeats, loses noise),
// FilterMode 1 the prediction error (removes steady tones). An optional gain normalisation
// holds the output level near the input level. Numbered parameter sets, the strengths, are
// switched through Strength. Settings live in the section named by Name.
//
// The per-sample steps run in the class with the library's arithmetic in the library's order,
// so the results are those of the library routines bit for bit; the routines themselves are
// called per sample only when one of them is missing on its route.
//
// Non-finite values are kept out: a non-finite input sample enters the delay line as 0, a
// prediction that is not finite counts as 0 and restarts the coefficients from 1.0, an update
// step that is not finite is skipped, and an output that does not fit a float is written as 0.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class clsLMSFilter_S {
public:
    clsLMSFilter_S();
    // Saves the settings.
    ~clsLMSFilter_S();
    clsLMSFilter_S(const clsLMSFilter_S&) = delete;
    clsLMSFilter_S& operator=(const clsLMSFilter_S&) = delete;

    // ---- Plain properties --------------------------------------------------------------
    bool Active = false;          // False: Filter leaves the block unchanged
    int32_t FilterMode = 0;       // 0 output the prediction, 1 the prediction error
    int32_t Algorithm = 1;        // 0 leaky LMS, 1 normalised leaky LMS; others filter nothing
    int32_t DefAlgorithm = 0;
    int32_t DefFilterTaps = 0;
    int32_t MaxFilterTaps = 254;
    int32_t MaxDelayLine = 128;
    double Mu = 0.0;              // adaptation step
    double DefMu = 0.0;
    double LeakageFactor = 0.99999;
    double DefLeakageFactor = 0.0;
    bool NormaliseGain = true;
    bool DefNormaliseGain = false;
    int32_t Opt = 0;              // kept with the receiver-state records; no effect here
    std::string Name = "LMSAdaptiveFilter";

    // ---- Properties whose setters rebuild ----------------------------------------------
    int32_t FilterTaps() const { return Taps; }
    // Clamped to 17 .. MaxFilterTaps; the coefficients restart at 1.0 and the delay line is
    // cleared.
    void FilterTaps(int32_t T);
    int32_t DelayLineLen() const { return DelayLen; }
    // Clamped to 0 .. MaxDelayLine; the delay line is cleared.
    void DelayLineLen(int32_t D);
    int32_t DefDelayLineLen() const { return DefDelayLen; }
    void DefDelayLineLen(int32_t D);  // clamped like DelayLineLen, nothing rebuilt
    int32_t Strength() const { return CurrentStrength; }
    // Stores the current parameters in the set of the strength left and loads set n (a set
    // never stored holds zeros). Taps and delay load as stored, without clamping or clearing.
    // A negative n is refused.
    void Strength(int32_t n);
    bool Initialised() const { return IsInitialised; }

    // ---- Processing: Count samples of Samples, in place ----------------------------------
    // A Count outside 0 .. Samples.size() leaves the block untouched.
    void Filter(std::span<float> Samples, int32_t Count);
    void DoLMSFilterA(std::span<float> Samples, int32_t Count);       // algorithm 0
    void DoLMSNoiseReducer(std::span<float> Samples, int32_t Count);  // algorithm 1

    void ResetCoeffs();  // coefficients 0 .. FilterTaps - 1 = 1.0
    void ClrBuffer();    // delay-line elements 0 .. FilterTaps - 1 = 0

    void SaveSettings() const;
    void RestoreSettings();

private:
    struct ParameterSet {
        double Mu = 0.0, DefMu = 0.0;
        int32_t FilterTaps = 0, DefFilterTaps = 0, DelayLineLen = 0, DefDelayLineLen = 0;
        double LeakageFactor = 0.0, DefLeakageFactor = 0.0;
        int32_t Algorithm = 0, DefAlgorithm = 0;
        bool NormaliseGain = false, DefNormaliseGain = false;
    };
    // Gain normalisation, one state per algorithm.
    struct GainState {
        std::array<float, 64> History{};  // in-peak / out-peak of recent blocks
        int32_t Position = 0;
        double PreviousGain = 0.0;        // end of the last block's ramp
    };

    double Predict(const float* Taps0);
    void DropRunawayCoefficients();
    void NormaliseBlock(GainState& State, std::span<float> Samples, int32_t Count, double InPeak);
    void Grow(int32_t T, int32_t D);
    template <bool NoiseReducer>
    void AdaptBlock(std::span<float> Samples, int32_t n, float Leak);
    void ReserveWork();  // room for a full block in front of the delay line

    int32_t Taps = 0;
    int32_t DelayLen = 0;
    int32_t DefDelayLen = 0;
    int32_t CurrentStrength = -1;
    bool IsInitialised = false;

    std::vector<float> DelayLine;     // element 0 newest; indexes 0 .. T + D
    std::vector<float> Coefficients;  // indexes 0 .. T
    std::vector<float> Update;        // indexes 0 .. T + D; the library route's update step
    std::vector<float> Work;          // a block, newest first, then the delay line
    std::vector<float> Ramp;          // the gain ramp; grows with the largest block seen
    std::vector<ParameterSet> Sets;   // indexes 0 .. the highest strength selected
    GainState GainA, GainNR;
};
