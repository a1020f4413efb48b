#pragma once
// The oscillator of the receiver models tuned by an ExtIO plug-in library: the model names the
// plug-in's file, and the signal still arrives through the sound card. Setting LibraryName
// loads and starts the plug-in; every frequency the tuning core asks for becomes a SetHWLO
// (and a TuneChanged, when the plug-in has it); Terminate stops and unloads the plug-in.
//
// A plug-in may tune its radio to another LO than the one asked for (the next point of its
// own grid). After each SetHWLO the LO the plug-in reports (GetHWLO) is the real one: the
// receive chain's mixing frequency moves by the difference (LOCorrection, applied by the BFO
// readout's handler), so the station at the shown frequency is the one heard. When the plug-in moves
// its LO itself and says so (the LO-changed callback), the shown frequency follows the radio.
// A plug-in that makes an LO beyond what the chain can make up is first asked for the edge of
// the reach on the other side (a grid point there brings the frequency within reach); when
// none is, a box says so, once until the frequency is in reach again.
// A plug-in library that cannot be loaded is traced and shown once, at LibraryName, naming the
// file and the folder; a missing export is skipped quietly.
//
// GUI thread only, but for the plug-in's LO notices, which may come from any thread. Plug-in
// exports may pump window messages; Initialise and SetFrequency ignore a nested call.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "hardware/clsExtio.h"
#include "hardware/clsOscillator.h"

class clsEXTIODDS : public clsOscillator {
public:
    // Loads no library: the plug-in comes with LibraryName.
    clsEXTIODDS();
    // Saves the settings once initialised, then StopHW, CloseHW and HideGUI; a plug-in still
    // loaded stays loaded until the program ends.
    ~clsEXTIODDS() override;

    // Stops and closes the plug-in held, if any, then loads the named file from the program
    // folder and runs InitHW, OpenHW, StartHW(OscOut) and ShowGUI twice, whatever each returns.
    Reply<> LetLibraryName(const std::string& FileName) override;
    Reply<std::string> LibraryName() const override;

    Reply<std::string> RxName() const override;
    Reply<> LetRxName(const std::string& Section) override;
    Reply<int32_t> RigNo() const override;
    Reply<> LetRigNo(int32_t Value) override;
    Reply<std::string> RigDesc() const override;
    Reply<> LetRigDesc(const std::string& Value) override;
    Reply<bool> Initialised() const override;
    Reply<clsVFO*> Parent() const override;
    Reply<> LetParent(clsVFO* Vfo) override;
    Reply<float> FreqScaling() const override;
    Reply<> LetFreqScaling(float Value) override;
    Reply<bool> AutoRefresh() const override;
    Reply<> LetAutoRefresh(bool Value) override;
    Reply<int32_t> CurrentTuningWord() const override;
    Reply<> LetCurrentTuningWord(int32_t Value) override;
    Reply<> Refresh() override;  // nothing to send again: the plug-in holds its LO
    Reply<int32_t> OscOut() const override;
    Reply<> LetOscOut(int32_t Value) override;
    Reply<std::string> Name() const override;
    Reply<> LetName(const std::string& Value) override;
    Reply<clsDDSInterface*> IFHandler() const override;
    Reply<> LetIFHandler(clsDDSInterface* Transport) override;
    // Hz. Held as ten times the value; setting it puts MaxFreq at half of that.
    Reply<double> ClkIn() const override;
    Reply<> LetClkIn(double ClockHz) override;
    // Hz. Setting it recomputes MaxFreq and MinFreq around it from ClkIn and FreqScaling.
    Reply<int32_t> BaseFrequency() const override;
    Reply<> LetBaseFrequency(int32_t FrequencyHz) override;
    Reply<double> MaxFreq() const override;  // held as a 32-bit float
    Reply<> LetMaxFreq(double Value) override;
    Reply<double> MinFreq() const override;
    Reply<> LetMinFreq(double Value) override;
    // Restores the settings; touches no hardware.
    Reply<> Initialise() override;
    // StopHW, CloseHW, then unloads the plug-in.
    Reply<> Terminate() override;
    // SetHWLO with FrequencyToSet / 10 Hz (clamped to MaxFreq; the tuning core clamps below),
    // then TuneChanged with that less the IF centre. Nothing before Initialise.
    Reply<std::optional<int32_t>> SetFrequency(int32_t FrequencyToSet) override;
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;
    Reply<> ShowGui() override;
    Reply<> HideGUI() override;
    Reply<bool> CMDOutActive() const override;
    Reply<> LetCMDOutActive(bool Value) override;

    // The plug-in binding, for the tests and the plug-in button's owner.
    clsExtio& Extio() { return Extio_; }

    // The plug-in's notice that it moved its LO itself, on the GUI thread (a notice from
    // another thread is posted there): taken up at once, or when the plug-in call in
    // progress has returned.
    void PluginLOChanged();
    // A plug-in is loaded and its OpenHW found the radio.
    bool RadioOpen() const { return RadioOpen_ && !Extio_.LibraryName().empty(); }

private:
    // Marks a plug-in call in progress for as long as it lives.
    struct PluginCall {
        explicit PluginCall(clsEXTIODDS& Osc);
        ~PluginCall();
        PluginCall(const PluginCall&) = delete;
        PluginCall& operator=(const PluginCall&) = delete;
        clsEXTIODDS& Owner;
    };
    void ReportMissingLibrary(const std::string& FileName) const;
    std::optional<int32_t> ReadPluginLO();
    // SetHWLO, then what the plug-in says it made.
    std::optional<int32_t> AskLO(int32_t LO);
    // Asks for Wanted; a plug-in that makes an LO the receive chain cannot make up is asked
    // for the edge of the reach on the other side, and the nearer of the two is kept.
    std::optional<int32_t> TuneLO(int32_t Wanted);
    void FollowPluginLO();
    void ApplyLOCorrection(int32_t RealLO);
    // Error and Reach in the receive chain's Hz.
    void ReportBeyondReach(int32_t RealLO, double Error, double Reach) const;
    void ForgetLOError();

    std::unique_ptr<QObject> NoticeTarget;  // GUI-thread object the plug-in's notices are posted to
    bool RadioOpen_ = true;  // the plug-in's OpenHW found its radio
    clsExtio Extio_;
    std::string Name_ = "clsExtioDDS";
    std::string RxName_;
    int32_t RigNo_ = 0;
    std::string RigDesc_;
    bool Initialised_ = false;
    clsVFO* Parent_ = nullptr;
    float FreqScaling_ = 1.0f;
    bool AutoRefresh_ = false;
    int32_t CurrentTuningWord_ = 0;
    int32_t OscOut_ = 0;
    clsDDSInterface* IFHandler_ = nullptr;
    double ClkIn_ = 0;  // 0.1 Hz
    int32_t BaseFrequency_ = 0;  // Hz
    float MaxFreq_ = 0;  // 0.1 Hz
    float MinFreq_ = 0;  // 0.1 Hz
    bool CMDOutActive_ = false;
    bool InitialiseBusy = false;
    bool SetFrequencyBusy = false;
    int32_t AskedLO_ = 0;      // Hz, the LO last asked of the plug-in
    bool LOAsked_ = false;     // since the plug-in was loaded
    int32_t LastRealLO_ = 0;   // Hz, what the plug-in last reported
    bool LOBeyondReach_ = false;
    int PluginCallDepth_ = 0;
    bool LOChangePending_ = false;
};
