#pragma once
// The main window. Its load brings the receiver up as the user left it: it makes the
// window's objects (spectrum analyser, recorder, sound object, preselector), fills the
// readout table and the receive controls' tables, sets up the stored receiver model,
// restores the "frmMain" settings, brings every control in line with them and arms the
// timers. The power switch starts and stops reception; the unload saves every setting and
// closes every port and device in order. The block handling and the statistics timer live
// in ReceiveBlocks and StatisticsTimer; this window wires them to its controls.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/MainControls.h"
#include "mainwindow/ReceiveBlocks.h"
#include "mainwindow/StatisticsTimer.h"
#include "platform/ui/Form.h"

class MSComm;
class OrvikDX8;
class clsSpectrumAnalyser;
class clsWavFile;
class frmDX8Events;
class UiResetTimer;
struct RadioSettings;
struct Tuning;

class frmMain : public ui::Form {
public:
    frmMain();
    ~frmMain() override;

    // The one main window of the run.
    static frmMain& Instance();

    static constexpr const char* SettingsApp = "OrvikSDR";
    static constexpr const char* SettingsSection = "frmMain";
    // The unload waits at most this many rounds of message processing for a frame being drawn.
    static inline int32_t DisplayWaitRounds = 1 << 24;

    // The load. Public so that a nested call (from a pump inside the load) can be shown to
    // return at once.
    void Form_Load() override;

    // Rebuilds the receive filters; guarded against re-entry.
    void MakeFilters();
    // Starts the DRM decoder when it is not running yet.
    void RunDREAM();
    // The live receiver state into a band-plan record, marked changed.
    void CaptureRadioSettings(RadioSettings& R);
    // The periodic timers' routines.
    void tmrTune_Timer();
    void FollowScaleWhileOff(const Tuning& T);
    // The digits, and while off the spectrum's scale, as the tuning now stands.
    void ShowTuning();
    void KeepTuningNearActivePreset(int32_t StoredTuned);
    void tmrClock_Timer();
    void tmrSubBands_Timer();
    void tmrVFOUpdate_Timer();
    void tmrShaft_Timer();
    void tmrSpectrumDisplay_Timer();
    void tmrRxReset_Timer();
    // The FTDI adapter's encoder lines as pending steps, and a counted spectrum redraw; both
    // offered for encoders and displays that drive them.
    void FTDIShaft();
    void UpdateScopeDisplay();
    // The band-filter word a Fenwa receiver's transport gets for a tuned frequency (0.1 Hz);
    // 0 when the model is no Fenwa or the frequency lies outside its bands.
    static uint8_t FenwaBandFilter(const std::string& SectionName, int32_t TunedFrequency);
    // A quadrature encoder's step from its previous and new line code (0..3): +1 up, -1 down,
    // 0 none.
    static int EncoderDirection(int32_t Previous, int32_t Code);
    // Lays the window out for display size Index (0 "Comp" .. 3 "Full").
    void optDisplaySize_Click(int16_t& Index);
    // The colour scheme on every control (set BackColor to the scheme's background first).
    void ReColour();
    // Every frame caption in the normal frame colour.
    void UnFocusFrames();
    // Closes the band-plan pop-ups, returns every readout to normal, hides the spectrum
    // frequency labels; no readout keeps the wheel.
    void DarkenControls();
    // Makes readout Index the one the wheel and keys adjust (a negative Index: the current one).
    // TakeFocus false leaves the keyboard focus where it is (a highlight made by a key).
    void HighlightReadout(int16_t& Index, bool TakeFocus = true);
    // Returns readout Index (the current one when negative) to normal; no readout is focused after.
    void UnhighlightReadout(int16_t Index = -1);
    // The S-meter's scale strip, then a zero reading.
    void DrawSMeterScale();
    // The scale's text in slot K (1 to 17): S1 to S9, then decibels over S9 ("+6", "12" ...).
    static std::string SMeterScaleText(int K);

    // The sound object's events.
    void SoundCard_DataReady(SampleBlock& Channel1, SampleBlock& Channel2, int32_t NoSamples);
    void SoundCard_DataOut();
    // The statistics timer's tick.
    void tmrPerfStats_Timer();
    // The S-meter: the level less the noise floor.
    void UpdateSMeter(float& Level);

    // The window's controls while it is loaded; null otherwise.
    frmMainControls* Controls() { return C.get(); }
    ui::OptionButtonArray* optPwr() { return C ? &C->optPwr : nullptr; }
    ui::LabelArray* lblStatsVal() { return C ? &C->lblStatsVal : nullptr; }
    ui::Timer* tmrPerfStats() { return C ? &C->tmrPerfStats : nullptr; }
    ui::CheckBox* chkIQSelectUpper() { return C ? &C->chkIQSelectUpper : nullptr; }
    ui::CheckBox* chkTuneLo() { return C ? &C->chkTuneLo : nullptr; }
    ui::OptionButtonArray* optMode() { return C ? &C->optMode : nullptr; }
    ui::OptionButtonArray* optSpectrumSource() { return C ? &C->optSpectrumSource : nullptr; }
    ui::CheckBox* chkPerfStatsOn() { return C ? &C->chkPerfStatsOn : nullptr; }
    ui::CheckBox* chkMute() { return C ? &C->chkMute : nullptr; }
    ui::CommandButton* cmdCalibrateSMeter() { return C ? &C->cmdCalibrateSMeter : nullptr; }

    int MakeFiltersCount() const { return FilterRebuilds; }
    ReceiveBlocks* Blocks() { return BlockHandling.get(); }
    StatisticsTimer* PerfStats() { return StatsTimer.get(); }
    OrvikDX8* Sound() { return SoundObject.get(); }
    clsWavFile* Recorder() { return WavFile.get(); }
    float SMeterLevel() const { return LastSMeterLevel; }
    // The value the frequency display shows, 0.1 Hz.
    int32_t DisplayedFrequency() const { return FrequencyShown; }
    // The anchors of the description pop-up, one per sub-band and preset button (twips).
    struct Anchor {
        float X = 0, Y = 0;
    };
    const std::vector<Anchor>& SubBandAnchors() const { return SubBandAnchorList; }
    const std::vector<Anchor>& PresetAnchors() const { return PresetAnchorList; }

    // A handler of this window is running: one of them is on the stack below a pump.
    bool HandlersRunning() const;

    // The recorder strip (MainRecorder.cpp).
    void cmdWavCtls_Click(int Index);
    void optRecordSampleRate_Click(int Index);
    void lstRecordingLogs_Click();
    void txtRecordFileName_LostFocus();
    void tmrPlaybackRead_Timer();
    void tmrRecorderWrite_Timer();
    // "hh:mm:ss" of a duration; the hours run past 24.
    static std::string SecondsToHMS(double Seconds);

protected:
    // An unload asked for from inside a pump of a running handler (a termination request,
    // "&Close") waits until the handlers have returned: they still use what it releases.
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;

private:
    void InitialiseRX();
    void RestoreSettings();
    void SaveSettings();
    void RestoreColours();
    void PositionPresetButtons();
    void SetUpAnalyser();
    void CreateSoundCard();
    void ApplyRIT();
    // The statistics panel shows only while the statistics are measured (PerfStatsOn); its
    // values are blanked when they stop, so none is left standing.
    void ShowStatistics();
    void SetCaptionForModel();
    void ArmResetTimer();
    void WireControls();
    void WirePresetsPanel();
    void InstallHooks();
    void RemoveHooks();
    void optPwr_Click(int Index);
    void chkScopeMode_Click(int Index);
    void Display7SegInt32(int32_t& Frequency);
    void Terminate();
    void FocusFrame(ui::Frame& Frame);
    void WireHighlighting();
    void WireReceiverControls();
    void WireMeterAndSliders();
    void WireScopePanel();
    void WireScopeMouse();
    void optSpectrumSource_Click(int Index);
    void chkTrigOn_Click(int Index);
    void ScopeCursor(int Index, double X, double Y);
    void ScopeMouseDown(int Button, int Shift, double X, double Y);
    void ScopeStripDrag(int Button, int Shift, double X, double Y);

    // The recorder strip.
    void WireRecorder();
    void SetRecorderButtons(const char* Enabled);
    void SetRateColours(uint32_t Colour);
    void ShowTrackList();
    int32_t RecordOfRow(int Row) const;
    void WavFile_CatalogueLoaded(int32_t NumberOfTracks);
    void WavFile_DiskRead(int32_t Offset);
    void WavFile_SamplesPlayed(int64_t NumSamples);
    void WavFile_PlayEnd();
    std::vector<int32_t> TrackRows;  // the track list's rows: their records in TrackLog
    bool WavCtlsBusy = false, RateBusy = false, PlaybackReadBusy = false, RecorderWriteBusy = false;
    bool ListMovedByWindow = false;
    int RateAccepted = 0;

    std::unique_ptr<frmMainControls> C;
    std::unique_ptr<MSComm> SerialControl;  // MSComm1: the serial transport opens its port through it
    std::unique_ptr<UiResetTimer> ResetTimer;
    std::unique_ptr<clsSpectrumAnalyser> Analyser;
    std::unique_ptr<OrvikDX8> SoundObject;
    std::unique_ptr<frmDX8Events> DX8Events;
    std::unique_ptr<clsWavFile> WavFile;
    std::unique_ptr<ReceiveBlocks> BlockHandling;
    std::unique_ptr<StatisticsTimer> StatsTimer;
    std::vector<Anchor> SubBandAnchorList, PresetAnchorList;

    // Handlers of this window that may pump messages, counted while they run.
    struct HandlerScope {
        explicit HandlerScope(int& D) : Depth(D) { ++Depth; }
        ~HandlerScope() { --Depth; }
        int& Depth;
    };
    int HandlerDepth = 0;
    bool LoadRunning = false;  // the load's re-entry guard
    bool UnloadRetryPending = false;
    bool MakeFiltersBusy = false;
    bool ScopeModeBusy = false;
    bool LayoutBusy = false, ResizeBusy = false;
    // Controls of the second band hidden by the "Comp" size, shown again by a larger one.
    std::vector<ui::Control*> HiddenBelowComp;
    bool HighlightBusy = false, FocusFrameBusy = false, SMeterBusy = false;
    bool TriggerBusy = false;
    bool SubBandsBusy = false, ShaftBusy = false;
    int32_t LastEncoderCode = 0;
    int32_t ScopeCalls = 0;
    int FilterRebuilds = 0;
    float LastSMeterLevel = 0.0f;
    int32_t FrequencyShown = 0;
    int32_t StoredRIT = 12000;  // "RITSetting", Hz, applied once the readouts exist
};
