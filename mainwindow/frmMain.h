#pragma once
// The main window: loads with its saved settings, makes the spectrum analyser, the sound
// object and the receive chains' work, offers the power switch and the statistics panel, and
// saves its settings when it unloads. The block handling and the statistics timer live in
// ReceiveBlocks and StatisticsTimer; this window wires them to its controls.
#include <cstdint>
#include <memory>
#include <string>

#include "mainwindow/ReceiveBlocks.h"
#include "mainwindow/StatisticsTimer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"

class MSComm;
class OrvikDX8;
class clsSpectrumAnalyser;
class clsWavFile;
class frmDX8Events;
namespace ReadoutPanel {
class Panel;
}

class frmMain : public ui::Form {
public:
    frmMain();
    ~frmMain() override;

    // The one main window of the run.
    static frmMain& Instance();

    // Rebuilds the receive filters; guarded against re-entry.
    void MakeFilters();

    // Starts the DRM decoder when it is not running yet.
    void RunDREAM();

    // The sound object's events.
    void SoundCard_DataReady(SampleBlock& Channel1, SampleBlock& Channel2, int32_t NoSamples);
    void SoundCard_DataOut();
    // The statistics timer's tick.
    void tmrPerfStats_Timer();
    // The S-meter: the level less the noise floor.
    void UpdateSMeter(float& Level);

    ui::OptionButtonArray* optPwr() { return PowerSwitch.get(); }
    int MakeFiltersCount() const { return FilterRebuilds; }
    ReceiveBlocks* Blocks() { return BlockHandling.get(); }
    StatisticsTimer* PerfStats() { return StatsTimer.get(); }
    ui::LabelArray* lblStatsVal() { return StatsValues.get(); }
    ui::Timer* tmrPerfStats() { return PerfStatsTimer.get(); }
    ui::CheckBox* chkIQSelectUpper() { return IQSelectUpperBox.get(); }
    ui::CheckBox* chkTuneLo() { return TuneLoBox.get(); }
    ui::OptionButtonArray* optMode() { return ModeButtons.get(); }
    ui::OptionButtonArray* optSpectrumSource() { return SourceButtons.get(); }
    ui::CheckBox* chkPerfStatsOn() { return PerfStatsBox.get(); }
    ui::CheckBox* chkMute() { return MuteBox.get(); }
    ui::CommandButton* cmdCalibrateSMeter() { return ZeroSButton.get(); }
    float SMeterLevel() const { return LastSMeterLevel; }
    // The value the frequency display shows, 0.1 Hz.
    int32_t DisplayedFrequency() const { return FrequencyShown; }

    // "AutoStartSDR": the receiver is switched on at the end of the load.
    bool AutoStartSDR = false;

    static constexpr const char* SettingsApp = "OrvikSDR";
    static constexpr const char* SettingsSection = "frmMain";

    // A handler of this window is running: one of them is on the stack below a pump.
    bool HandlersRunning() const;

protected:
    void Form_Load() override;
    // An unload asked for from inside a pump of a running handler (a termination request,
    // "&Close") waits until the handlers have returned: they still use what it releases.
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

private:
    void optPwr_Click(int Index);
    void RestoreSettings();
    void RestoreReceiveSettings();
    void SaveSettings();
    void CreateReceiveControls();
    void DestroyReceiveControls();
    void CreateReadouts();
    void ShowAudioFilterEdges();
    void DestroyReadouts();
    void SetUpAnalyser();
    void ApplyRIT();
    void CreateSoundCard();
    void InstallHooks();
    void RemoveHooks();
    void chkScopeMode_Click(int Index);
    void chkTuneLo_Click();
    void Display7SegInt32(int32_t& Frequency);
    void tmrShaft_Timer();

    std::unique_ptr<MSComm> SerialControl;  // the serial control the serial transport opens ports through
    std::unique_ptr<ui::Frame> frPower;
    std::unique_ptr<ui::OptionButtonArray> PowerSwitch;

    // Readouts, the frequency display and the spectrum display.
    std::unique_ptr<ui::Frame> frReadouts;
    std::unique_ptr<ReadoutPanel::Panel> Readouts;
    std::unique_ptr<ui::Frame> frFreqCtl;
    std::unique_ptr<ui::PictureBox> picFreqDisp;
    std::unique_ptr<ui::Label> lblTuningRate;
    std::unique_ptr<ui::PictureBox> picScopeContainer;
    std::unique_ptr<ui::ControlArray<ui::PictureBox>> picScope;
    std::unique_ptr<ui::PictureBox> picSldScopeTune;
    std::unique_ptr<ui::Shape> shpScopeTune;
    std::unique_ptr<ui::Frame> frScopeMode;
    std::unique_ptr<ui::CheckBoxArray> chkScopeMode;
    bool ScopeModeBusy = false;

    // Statistics panel and the controls the statistics timer keeps in line.
    std::unique_ptr<ui::Frame> frStats;
    std::unique_ptr<ui::LabelArray> StatsCaptions;  // lblStats
    std::unique_ptr<ui::LabelArray> StatsValues;    // lblStatsVal
    std::unique_ptr<ui::CheckBox> PerfStatsBox, MuteBox;
    std::unique_ptr<ui::CommandButton> ZeroSButton;
    std::unique_ptr<ui::CheckBox> IQSelectUpperBox, TuneLoBox;
    std::unique_ptr<ui::Frame> frMode, frSpectrumSource;
    std::unique_ptr<ui::OptionButtonArray> ModeButtons, SourceButtons;
    std::unique_ptr<ui::Shape> shpSAMLock;
    std::unique_ptr<ui::Timer> PerfStatsTimer;

    std::unique_ptr<clsSpectrumAnalyser> Analyser;
    std::unique_ptr<OrvikDX8> Sound;
    std::unique_ptr<frmDX8Events> DX8Events;
    std::unique_ptr<clsWavFile> WavFile;
    std::unique_ptr<ReceiveBlocks> BlockHandling;
    std::unique_ptr<StatisticsTimer> StatsTimer;

    // Handlers of this window that may pump messages, counted while they run.
    struct HandlerScope {
        explicit HandlerScope(int& D) : Depth(D) { ++Depth; }
        ~HandlerScope() { --Depth; }
        int& Depth;
    };
    int HandlerDepth = 0;
    bool UnloadRetryPending = false;
    bool MakeFiltersBusy = false;
    int FilterRebuilds = 0;
    float LastSMeterLevel = 0.0f;
    int32_t FrequencyShown = 0;
    int32_t StoredPlaybackDevice = 1, StoredCaptureDevice = 1;
    int32_t StoredRIT = 12000;  // "RITSetting", Hz
};
