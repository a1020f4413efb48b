#pragma once
// The main window's statistics timer: runs once about 10 ms after each played block and does
// what must not run inside the block processing: the S-meter, the statistics panel, pending
// filter rebuilds once the chain is idle, the dynamic filter and the automatic notch, the
// oscillator readout and the controls that follow the receiver model. The window's side is
// reached through Hooks, so the run works without the window.
#include <cstdint>
#include <functional>
#include <string>

class ReceiveBlocks;

class StatisticsTimer {
public:
    static constexpr uint32_t Yellow = 0x00FFFF, Green = 0x00FF00, Red = 0x0000FF;

    struct Hooks {
        std::function<bool()> Minimised;                  // the main window is minimised
        std::function<void(float& Level)> UpdateSMeter;
        std::function<void(int Index, const std::string& Caption)> SetStat;  // lblStatsVal(Index)
        std::function<void(int Index, uint32_t Colour)> SetStatColour;
        std::function<void()> MakeFilters;                // frmMain.MakeFilters
        std::function<void()> UpdateShpScopeTune;         // the analyser's passband marker
        std::function<void()> Pump;                       // one round of the message pump
        // Controls that follow the receiver model.
        std::function<void(bool Visible)> ShowIQSelectUpper, ShowTuneLo, ShowSAM, ShowCorrectedIF;
    };

    explicit StatisticsTimer(const ReceiveBlocks& Histories) : Blocks(Histories) {}

    Hooks On;

    // One run of the timer (after the caller has disabled it). A nested run returns at once.
    void Run();
    // A run is under way (it may be pumping messages).
    bool Running() const { return Busy; }
    // Shows the controls that follow the receiver model, as the end of each run does, without
    // touching the LO side.
    void ShowModelControls();

    // Kept between runs.
    int32_t LastDynFilterPeak = 0;  // Hz, AudioPeakFrequency at the last move of the dynamic filter
    // Results of the last run.
    float SMeterLevel = 0.0f;
    float MeanPeakIn = 0.0f, MeanPeakOut = 0.0f, MeanDspTime = 0.0f, Load = 0.0f;
    // The last run stopped early because the chain was busy below it; the rest waits.
    bool Deferred = false;

    // ---- The panel's texts and colours ----
    static std::string PeakCaption(float Mean);  // "##,##0  " and the level in dB
    static uint32_t PeakColour(float Mean);      // yellow below 2048, green to 16383, red above
    static std::string GainCaption(float Gain);
    static std::string LoadCaption(float Load);  // whole percent
    static std::string TimeCaption(float Microseconds);
    static uint32_t LoadColour(float Load);      // green below 0.9, red from 0.9
    static std::string OscillatorCaption(double Hz);  // "#0 000 000 Hz"

    // The noise floor from the power history: sqrt(sum of its first 234 entries / (234 x BlockSize)).
    static float MeasureNoiseFloor();

private:
    void SMeter();
    void Statistics();
    bool ChainIdle();
    void MoveDynamicFilter();
    void AutoNotch();
    void RebuildNotch();
    void Controls();

    const ReceiveBlocks& Blocks;
    bool Busy = false;
};
