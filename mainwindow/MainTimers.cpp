// The main window's periodic timers and the start of the DRM decoder.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "controls/modBandPlan.h"
#include "controls/PresetsPanel.h"
#include "controls/modIniFiles.h"
#include "frame/DreamCommand.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/OrvikText.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "frame/modIsProcessRunning.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/ShaftEncoder.h"
#include "hardware/clsTinySCR.h"
#include "hardware/modSetupRX.h"
#include "mainwindow/frmMain.h"
#include "platform/process/AppPaths.h"
#include "platform/process/Process.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"
#include "receive/OrvikDX8.h"
#include "recorder/clsWavFile.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/TuningNow.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "spectrum/frmUpDateScopeDisplay.h"

namespace {

clsVFO* TuningCore() { return ReceiverObjects::VFO.get(); }

// Half the block period in whole milliseconds: 21 at 2048 samples and 48000 Hz.
int HalfBlockPeriodMs() {
    const double Ms = PublicConstants::SampleRate > 0
                          ? 1000.0 * PublicConstants::BlockSize / PublicConstants::SampleRate
                          : 0.0;
    return CLng(Ms).value_or(42) / 2;
}

std::string Lower(std::string Text) {
    for (char& Ch : Text) Ch = static_cast<char>(std::tolower(static_cast<unsigned char>(Ch)));
    return Text;
}

struct FenwaBand {
    double From, To;  // MHz, lower edge included
    uint8_t PortState;
};

// The band filter word of a Fenwa receiver for a frequency in MHz; 0 outside its bands.
uint8_t FenwaPortState(const std::string& Model, double MHz) {
    static const FenwaBand M[] = {{0, 5.5, 16}, {5.5, 10.5, 208}, {10.5, 19, 168}, {19, 30, 120}};
    static const FenwaBand L[] = {{0, 1, 120}, {1, 2.5, 168}, {2.5, 5.5, 16}, {5.5, 8, 208}};
    static const FenwaBand H[] = {{0.5, 1.2, 112},  {1.2, 5.5, 240},   {5.5, 10.5, 240},
                                  {10.5, 18.5, 112}, {18.5, 30, 112}, {30, 70, 240}};
    auto Pick = [MHz](const auto& Bands, bool AboveZero) -> uint8_t {
        for (const FenwaBand& B : Bands) {
            const bool Lower = AboveZero && B.From == 0 ? MHz > 0 : MHz >= B.From;
            if (Lower && MHz < B.To) return B.PortState;
        }
        return 0;
    };
    if (Model.find("fenwa-m") != std::string::npos) return Pick(M, true);
    if (Model.find("fenwa-l") != std::string::npos) return Pick(L, true);
    if (Model.find("fenwa-h") != std::string::npos) return Pick(H, false);
    return 0;
}

}  // namespace

uint8_t frmMain::FenwaBandFilter(const std::string& SectionName, int32_t TunedFrequency) {
    const std::string Model = Lower(SectionName);
    // Fenwa-M and -L test the tuned frequency in 0.1 Hz, Fenwa-H in MHz as a double: the same bands.
    return FenwaPortState(Model, TunedFrequency / 10000000.0);
}

// While the receiver is off no block moves the spectrum's scale: a retune or a model change
// moves it here, with the centre readout.
void frmMain::FollowScaleWhileOff(const Tuning& T) {
    if (ReceiverRunning || !Analyser) return;
    clsSpectrumAnalyser& A = *Analyser;
    const double Span = static_cast<double>(A.FEnd) - A.FStart;
    const auto Left = T.ScaleOffset(SpectrumSource, Span, IQInput);
    if (!Left) return;
    const auto Offset = static_cast<int32_t>(std::clamp<int64_t>(*Left, INT32_MIN, INT32_MAX));
    if (Offset == A.FOffset) return;
    A.FOffset = Offset;
    MouseOverS::ApplyScopeView();
}

void frmMain::ShowTuning() {
    clsVFO* V = TuningCore();
    if (!C || !V) return;
    // A fixed LO's side is the one the tuned frequency lies on: the box shows it.
    if (V->FixedLO && (C->chkTuneLo.Value() == ui::CheckBox::vbChecked) == V->HiSideLo)
        C->chkTuneLo.SetValue(V->HiSideLo ? ui::CheckBox::vbUnchecked : ui::CheckBox::vbChecked);
    const Tuning T = TuningNow();
    // And the half of the I/Q band it takes.
    if (T.FixedLOIQ() && (C->chkIQSelectUpper.Value() == ui::CheckBox::vbChecked) != T.IQUpper)
        C->chkIQSelectUpper.SetValue(T.IQUpper ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
    if (const int64_t Shown = T.ShownDeci(); Shown >= INT32_MIN && Shown <= INT32_MAX) {
        int32_t Value = static_cast<int32_t>(Shown);
        Display7SegInt32(Value);
    }
    FollowScaleWhileOff(T);
}

void frmMain::tmrTune_Timer() {
    if (!C) return;
    C->tmrTune.SetEnabled(false);
    clsVFO* V = TuningCore();
    auto Turn = [this](int32_t Delta) {
        if (MouseOverS::MainControls.MoveDialTuner) MouseOverS::MainControls.MoveDialTuner(Delta);
    };
    // Every press since the last tick is a step of its own.
    for (int32_t N = TuneUpRequest.Take(); N > 0; --N) {
        if (V) V->Inc_Freq(TuneRequestStep);
        Turn(1);
    }
    for (int32_t N = TuneDownRequest.Take(); N > 0; --N) {
        if (V) V->Dec_Freq(TuneRequestStep);
        Turn(-1);
    }
    // A retune lower down the stack (this tick ran inside a box's or a pump's event loop) has
    // not finished: the next tick shows the result whole.
    if (!ui::NoticeHold::Held()) ShowTuning();
    if (!C) return;
    C->lblTuneDialRate.SetCaption(C->lblTuningRate.Caption());
    C->tmrTune.SetInterval(HalfBlockPeriodMs());
    C->tmrTune.SetEnabled(true);
}

void frmMain::tmrClock_Timer() {
    if (!C) return;
    frmMainControls& K = *C;
    plat::ReapChildren();  // a decoder that has ended is forgotten
    K.lblClock.SetCaption(Orvik::TimeString());
    K.lblBFODesc.SetEnabled(VFOControl);
    K.Readouts.lblBFO.SetEnabled(VFOControl);
    clsVFO* V = TuningCore();
    if (!V) return;
    const int32_t Tuned = V->TunedFrequency();
    bool FixedInput = false;
    for (int I : {0, 3, 4, 5, 6, 7})
        if (K.optRFInSel.Exists(I) && K.optRFInSel.Item(I).Value()) FixedInput = true;
    if (!FixedInput) K.optRFInSel.Item(Tuned >= 20000000 ? 2 : 1).SetValue(true);

    if (const uint8_t Word = FenwaBandFilter(V->Name, Tuned); Word != 0 && V->OscType) {
        if (const auto T = V->OscType->IFHandler(); T && T.Value()) T.Value()->LetPortState(Word);
    }
    if (clsTinySCR* Scr = ReceiverObjects::TinySCR.get()) {
        Scr->LetFrequency(Tuned / 10);
        CtlArrayEntry& E = CtlArray[30];
        E.Value = Scr->CapPF();
        if (E.Control) E.Control->SetCaption(Format(E.Value, E.Format));
    }
}

void frmMain::tmrSubBands_Timer() {
    if (SubBandsBusy) return;
    SubBandsBusy = true;
    clsVFO* V = TuningCore();
    const int32_t Tuned = V ? V->TunedFrequency() : 0;
    if (V && WavFile) {
        int32_t Frequency = Tuned;
        WavFile->NewLogRecord(Frequency);
    }
    // A plan, sub-band or preset slot that is not there (a plan not read yet) is skipped.
    auto& Plans = modBandPlan::BandPlans;
    SubBand* Sub = nullptr;
    if (CurrentMainBandIndex >= 0 && static_cast<size_t>(CurrentMainBandIndex) < Plans.size()) {
        BandPlan& Plan = Plans[static_cast<size_t>(CurrentMainBandIndex)];
        if (Plan.ActiveSubBand >= 0 && static_cast<size_t>(Plan.ActiveSubBand) < Plan.SubBands.size())
            Sub = &Plan.SubBands[static_cast<size_t>(Plan.ActiveSubBand)];
    }
    // No active preset (-1): the sub-band's own state is the one in use. Only a change of the
    // live state since it was last applied or captured is taken into a record.
    const int32_t Number = Sub ? Sub->ActivePreset : -1;
    if (Sub && static_cast<size_t>(Number + 1) <= Sub->Presets.size() && !ApplyingRadioSettings &&
        !BandPlanLoading && !DreamStarting && !FormLoading && PresetsPanel::LiveStateMoved()) {
        Preset* P = Number >= 0 ? &Sub->Presets[static_cast<size_t>(Number)] : nullptr;
        if (P && P->Active && std::abs(static_cast<int64_t>(Tuned / 10) - P->Settings.FreqCurrent) > 500) {
            P->Active = false;
            if (C && C->optPreset.Exists(Number)) {
                C->optPreset.Item(Number).SetValue(false);
                C->optPreset.Item(Number).SetForeColor(0xC0C000);
            }
        }
        if (!P || !P->Active) {
            CaptureRadioSettings(Sub->Settings);
            PresetsPanel::NoteLiveState();
        } else if (AutoTrackPresets) {
            const int32_t Kept = P->Settings.FreqCurrent;
            CaptureRadioSettings(P->Settings);
            P->Settings.FreqCurrent = Kept;
            PresetsPanel::NoteLiveState();
        }
    }
    SubBandsBusy = false;
}

void frmMain::tmrVFOUpdate_Timer() {
    clsVFO* V = TuningCore();
    if (!V || !V->AutoUpdate || !C) return;
    const auto Sending = V->OscType ? V->OscType->CMDOutActive() : decltype(V->OscType->CMDOutActive()){};
    if (!(Sending && Sending.Value()) && V->OscType) V->OscType->Refresh();
    static std::mt19937 Random{std::random_device{}()};
    const double Fraction = std::uniform_real_distribution<double>(0.0, 1.0)(Random);
    C->tmrVFOUpdate.SetInterval(static_cast<int>(std::lround(1500.0 + Fraction * 1500.0)));
}

// The serial encoder's pending steps: one tuning step per direction, then the timer rests
// until the encoder poll runs it again.
void frmMain::tmrShaft_Timer() {
    if (!EnableShaftEncoder || !modSetupRX::Transport) return;
    const auto Name = modSetupRX::Transport->Name();
    if (!Name || Name.Value() != "DDSInterface.Serial") return;
    if (ShaftBusy) return;
    ShaftBusy = true;
    if (C) {
        C->tmrShaft.SetInterval(0);
        C->tmrShaft.SetEnabled(false);
    }
    if (clsVFO* V = TuningCore()) {
        const float Step = static_cast<float>(V->TuneStep());
        if (ShaftStepsUp > 0) {
            V->Inc_Freq(Step);
            ShaftStepsUp = ShaftStepsDown = 0;
        }
        if (ShaftStepsDown > 0) {
            V->Dec_Freq(Step);
            ShaftStepsUp = ShaftStepsDown = 0;
        }
    }
    ShaftBusy = false;
}

void frmMain::tmrSpectrumDisplay_Timer() {
    if (!C || WindowState() == ui::vbMinimized || !Analyser) return;
    if (Analyser->Freeze) {
        Analyser->DisplayFrozen();
        return;
    }
    C->tmrSpectrumDisplay.SetEnabled(false);
    Analyser->Display();
}

void frmMain::tmrRxReset_Timer() {
    if (C) C->tmrRxReset.SetEnabled(false);
    if (clsVFO* V = TuningCore()) V->DoRxReset = true;
}

// The FTDI adapter's encoder lines as steps (no caller yet).
void frmMain::FTDIShaft() {
    if (!ReceiverObjects::FTDIUS232C) return;
    const auto Bits = ReceiverObjects::FTDIUS232C->GetEncoderBits();
    if (!Bits) return;
    const int32_t Lines = Bits.Value() & 0x28;
    const int32_t Code = (Lines & 0x08 ? 1 : 0) | (Lines & 0x20 ? 2 : 0);
    if (Code == LastEncoderCode) return;
    const int Direction = EncoderDirection(LastEncoderCode, Code);
    LastEncoderCode = Code;
    ShaftStepsUp = Direction > 0 ? 1 : 0;
    ShaftStepsDown = Direction < 0 ? 1 : 0;
}

int frmMain::EncoderDirection(int32_t Previous, int32_t Code) {
    switch (((Previous * 4) & 0x0C) + Code) {
    case 1: case 7: case 8: case 14:
        return -1;
    case 2: case 4: case 11: case 13:
        return 1;
    default:
        return 0;
    }
}

// Draws every n-th call, n the frame-rate readout (no caller yet).
void frmMain::UpdateScopeDisplay() {
    frmUpDateScopeDisplay::StopTimer();
    if (WindowState() == ui::vbMinimized || !Analyser) return;
    const int32_t Every = std::max(1, CLng(CtlArray[lblFrameRateIndex].Value).value_or(1));
    ++ScopeCalls;
    if (ScopeCalls % Every == 0) {
        if (Analyser->Freeze) Analyser->DisplayFrozen();
        else Analyser->Display();
    } else {
        ScopeCalls &= 0x7FFF;
    }
}

void frmMain::RunDREAM() {
    if (!RunDreamOnDRM) return;
    if (PathToDream.empty()) {
        ui::MsgBox("DRM is chosen and \"Run DREAM.EXE on DRM\" is ticked, but no DREAM program is set: the decoder "
                   "was not started.\r\nName it as \"DREAM Program\" on the \"DREAM\" tab of the configuration window.",
                   ui::vbOKOnly | ui::vbExclamation);
        return;
    }
    // Our own decoder, whatever its file is called, is running as it should.
    if (DreamProcessId > 0 && plat::IsLiveChild(DreamProcessId)) return;
    const int16_t Running = modIsProcessRunning::IsProcessRunning("DREAM.exe");
    if (Running < 0 || Running > 1) {
        ui::MsgBox("System Error checking for process DREAM.EXE - Please report Problem to Orvik", ui::vbOKOnly);
        return;
    }
    if (Running == 1) {
        // One decoder takes the sound card at a time; the user's own is left alone.
        ui::MsgBox("A program called dream is already running, so " + PathToDream +
                       " was not started.\r\nClose the running one and choose DRM again to start it from here.",
                   ui::vbOKOnly | ui::vbInformation);
        return;
    }

    DreamCommand::Input In;
    if (SoundObject) {
        In.CaptureDevice = SoundObject->CurrentCaptureDevice();
        In.PlaybackDevice = SoundObject->CurrentPlaybackDevice();
    }
    In.IQInput = IQInput;
    In.FlipIQ = FlipIQ;
    In.TunedFrequency = TuningCore() ? TuningCore()->TunedFrequency() : 0;
    In.UserArguments = DreamProgArgs;
    const std::vector<std::string> Args = DreamCommand::Arguments(In);
    frmLog::AddLog("frmMain.RunDREAM : " + PathToDream + DreamCommand::Text(In));
    if (DreamWindowStyle != 1) frmLog::AddLog("frmMain.RunDREAM : window style " + Str(DreamWindowStyle) + " is left to the desktop");

    const std::filesystem::path Ini = plat::DataDir() / "Dream.ini";
    modIniFiles::ProfileSaveItem("window geometry", "analdemvis", "0", Ini);
    modIniFiles::ProfileSaveItem("receiver", "flipspectrum", HiSideLoFlag ? "0" : "1", Ini);

    DreamStarting = true;
    std::string Why;
    const int32_t Pid = plat::StartProcess(PathToDream, Args, &Why);
    for (int I = 0; I < 6; ++I) {
        ui::DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    DreamStarting = false;
    if (Pid > 0) DreamProcessId = Pid;
    else ui::MsgBox("DREAM program located at : " + PathToDream + "\r\n failed to execute: " + Why, ui::vbOKOnly);
}
