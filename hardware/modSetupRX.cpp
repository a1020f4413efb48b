#include "hardware/modSetupRX.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

#include "frame/core/Convert.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/RadioLO.h"
#include "hardware/DDSChipOscillator.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/WaitTimeLimit.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"

namespace modSetupRX {

namespace {

constexpr const char* App = "OrvikSDR";

// An object that does not (yet) take part in the interface is no choice at all.
template <class Interface, class T>
Interface* AsMember(const std::unique_ptr<T>& Object) {
    if constexpr (std::is_base_of_v<Interface, T>) return Object.get();
    else return nullptr;
}

struct TransportChoice {
    int32_t Code;
    const char* Name;
};

constexpr TransportChoice Transports[] = {
    {0, "DDSInterface.Serial"},         {1, "DDSInterface.Parallel"},
    {4, "DDSInterface.NTIUSB"},         {5, "DDSInterface.DDSFTDIUS232C"},
    {6, "DDSInterface.DDSFTDIFT232IF"}, {7, "DDSInterface.DDSFTDIUSB"},
};
constexpr const char* NullTransportName = "DDSInterface.Null";
constexpr double DefaultWaitTime = 0.000005;  // s

clsDDSInterface* TransportFor(int32_t Code) {
    using namespace ReceiverObjects;
    switch (Code) {
    case 0: return AsMember<clsDDSInterface>(DDSSerialIF);
    case 1: return AsMember<clsDDSInterface>(DDSParallelIF);
    case 4: return AsMember<clsDDSInterface>(FTDIDRB30);
    case 5: return AsMember<clsDDSInterface>(FTDIUS232C);
    case 6: return AsMember<clsDDSInterface>(FT232IF);
    case 7: return AsMember<clsDDSInterface>(FTDIUSB);
    default: return AsMember<clsDDSInterface>(DDSNullIF);
    }
}

// Empty for a code that no class serves.
std::optional<clsOscillator*> OscillatorFor(int32_t Code) {
    using namespace ReceiverObjects;
    switch (Code) {
    case 0: return AsMember<clsOscillator>(SoftDDS);
    case 1: return AsMember<clsOscillator>(Hamlib);
    case 2: return AsMember<clsOscillator>(EXTIODDS);
    case 9834: return AsMember<clsOscillator>(AD9834);
    case 9835: return AsMember<clsOscillator>(AD9835);
    case 9850: return AsMember<clsOscillator>(AD9850);
    case 9851: return AsMember<clsOscillator>(AD9851);
    case 9951: return AsMember<clsOscillator>(AD9951);
    case 273316: return CY27EE16Oscillator;
    default: return std::nullopt;
    }
}

// Reads one key of the model's section. A value that does not read as its type gives way
// to the default, so one bad entry cannot stop the receiver from being set up.
class KeyReader {
public:
    explicit KeyReader(const std::string& Section) : Section_(Section) {}

    int32_t Long(const char* Key, int32_t Default) { return Read(Key, Str(Default), Default, ToLong); }
    bool Bool(const char* Key, bool Default) { return Read(Key, BoolText(Default), Default, ToBool); }
    double Double(const char* Key, double Default) { return Read(Key, Str(Default), Default, ToDouble); }
    std::string Text(const char* Key, const std::string& Default) {
        return plat::GetSetting(App, Section_, Key, Default);
    }

private:
    template <class T, class Convert>
    T Read(const char* Key, const std::string& DefaultText, T Default, Convert Conv) {
        const std::string Stored = plat::GetSetting(App, Section_, Key, DefaultText);
        if (auto Value = Conv(Stored)) return *Value;
        frmLog::AddLog("modSetupRx.SetRx: " + Section_ + "." + Key + " \"" + Stored +
                       "\" is not readable; using " + DefaultText);
        return Default;
    }

    const std::string& Section_;
};

// Counts and traces the failing steps of the wiring; a member the object lacks is skipped.
class StepLog {
public:
    template <class R>
    void operator()(const R& Reply, const char* Step) {
        if (!Reply.Failed()) return;
        Ok = false;
        frmLog::AddLog(std::string("modSetupRx.InitialiseRX: ") + Step + " failed");
    }
    bool Ok = true;
};

}  // namespace

bool SetRx(int32_t ModelNo) {
    frmLog::AddLog("modSetupRx.SetRx:Start");
    if (ModelNo >= 0) CurrentModelNo = static_cast<int16_t>(std::min<int32_t>(ModelNo, std::numeric_limits<int16_t>::max()));
    if (!RXDefinitions::IsInitialised) RXDefinitions::Initialise();
    const RxDefinition* Row = RXDefinitions::Model(CurrentModelNo);
    if (Row == nullptr) {
        frmLog::AddLog("modSetupRx.SetRx: no receiver-model table");
        return false;
    }
    CurrentModelNo = static_cast<int16_t>(Row->Index);
    RxSection = RXDefinitions::SectionName(*Row);

    KeyReader Key(RxSection);
    LOOffset = Key.Long("LOOffset", Row->LOOffset);
    HiSideLo = Key.Bool("HiSideLo", true);
    AutoUpdate = Key.Bool("AutoUpdate", false);
    // The row's frequency is in hertz; the key, like the tuning core, in tenths.
    TunedFrequency = Key.Long("TunedFrequency", CLng(Row->TunedFrequency * 10.0).value_or(0));
    TuneStep = Key.Long("TuneStep", Row->TuneStep);
    OscMultiplier = Key.Long("OscMultiplier", Row->OscMultiplier);
    PLLMultiplier = Key.Long("PLLMultiplier", Row->PLLMultiplier);
    CalibOffset = Key.Long("CalibOffset", 0);
    DDSInterfaceType = Key.Long("DDSInterfaceType", Row->DDSInterfaceType);
    DDSChip = Key.Long("DDSChip", Row->DDSChip);
    DDSClock = Key.Long("DDSClock", Row->DDSClock);
    DDSChipName = Key.Text("DDSChipName", Row->DDSChipName);
    XtalFrequency = Key.Long("XtalFrequency", Row->XtalFrequency);
    IQMode = Key.Bool("IQMode", Row->IQMode);
    VFOControl = Key.Bool("VFOControl", Row->VFOControl);
    LowSideLOOption = Key.Bool("LowSideLOOption", Row->LowSideLOOption);
    WaitTime = WaitTimeLimit::Clamp(Key.Double("WaitTime", DefaultWaitTime), DefaultWaitTime,
                                    "modSetupRx.SetRx: " + RxSection + ".WaitTime");
    RXMaxFreq = Key.Long("RXMaxFreq", Row->RXMaxFreq);
    RXMinFreq = Key.Long("RXMinFreq", Row->RXMinFreq);
    CanDoHWReset = Key.Bool("CanDoHWReset", Row->CanDoHWReset);
    IFCount = Key.Long("IFCount", Row->IFCount);
    TuneResolution = Key.Long("TuneResolution", Row->TuneResolution);
    PluginFile = Row->PluginFile;

    if (XtalFrequency < 0) XtalFrequency = 0;

    DDSInterfaceName = NullTransportName;
    for (const auto& T : Transports) {
        if (T.Code == DDSInterfaceType) DDSInterfaceName = T.Name;
    }
    Transport = TransportFor(DDSInterfaceType);

    if (auto Chosen = OscillatorFor(DDSChip)) {
        Oscillator = *Chosen;
    } else {
        frmLog::AddLog("modSetupRx.SetRx: Unknown DDSChip " + Str(DDSChip) + " stored in " + RxSection + " (model " +
                       Str(CurrentModelNo) + "); using the software oscillator");
        ui::MsgBox("Unknown DDSChip", ui::vbOKOnly);
        Oscillator = AsMember<clsOscillator>(ReceiverObjects::SoftDDS);
    }
    OscillatorName = "DDSChip." + DDSChipName;
    // A chip's clock it cannot work from (above what its word serves, too low for the bottom
    // of the model's range, 0 or less, no 32-bit number) would leave it with the previous
    // model's clock or hold the display below the range: the model's clock replaces it.
    if (const auto Max = Oscillator != nullptr ? Oscillator->MaxClkIn() : Member::Reply<double>(); Max.Ok()) {
        const std::string Stored = Key.Text("DDSClock", Str(Row->DDSClock));
        const auto Hz = ToDouble(Stored);
        const double Needed =
            DDSChipOscillator::ClockNeededHz(RXMinFreq, CalibOffset, LOOffset, HiSideLo, OscMultiplier, PLLMultiplier);
        if (!ToLong(Stored) || !Hz || !DDSChipOscillator::StoredClockUsable(*Hz, Needed, Row->DDSClock)) {
            DDSClock = Row->DDSClock;
            const double Lowest = DDSChipOscillator::LowestClockHz(Needed, DDSClock);
            frmLog::AddLog("modSetupRx.SetRx: " + RxSection + ".DDSClock \"" + Stored + "\" is no clock the chip can work from (" +
                           Str(Lowest) + " to " + Str(Max.Value()) + " Hz); " + Str(DDSClock) + " Hz used and stored");
            plat::SaveSetting(App, RxSection, "DDSClock", Str(DDSClock));
            DDSChipOscillator::TellClockUnusable(Stored, Row->Name, DDSChipName, Lowest, DDSClock);
        }
    }
    frmLog::AddLog("modSetupRx.SetRx:End");
    return true;
}

bool InitialiseRX(int32_t ModelNo) {
    frmLog::AddLog("modSetupRx.InitialiseRX:Start");
    if (ModelNo < 0) ModelNo = SDRModelNo;
    if (!SetRx(ModelNo)) return false;
    IQInput = IQMode;
    // The LO error the previous model's oscillator reported is no part of this model's LO;
    // the new oscillator reports its own at its first retune.
    RadioLO::Forget();

    clsVFO* VFO = ReceiverObjects::VFO.get();
    if (VFO == nullptr) {
        frmLog::AddLog("modSetupRx.InitialiseRX: no tuning core");
        return false;
    }
    StepLog Check;
    clsOscillator* Osc = Oscillator;

    VFO->Name = RxSection;
    VFO->OscType = Osc;
    VFO->FixedLO = !VFOControl;
    // A rig is kept open only while its model is in use.
    if (ReceiverObjects::Hamlib && Osc != AsMember<clsOscillator>(ReceiverObjects::Hamlib))
        ReceiverObjects::Hamlib->ReleaseRig();
    if (Osc != nullptr) Check(Osc->LetParent(VFO), "Oscillator.Parent");

    VFO->AutoUpdate = AutoUpdate;
    VFO->LetCalibOffset(CalibOffset);
    VFO->HiSideLo = HiSideLo;
    VFO->LetIFFrequency(LOOffset);
    VFO->LetOscMultiplier(OscMultiplier);
    VFO->LetPLLMultiplier(PLLMultiplier);
    VFO->LetTuneStep(TuneStep);
    VFO->DDSInterfaceType = DDSInterfaceType;
    VFO->LetRxMaxFreq(RXMaxFreq);
    VFO->LetRXMinFreq(RXMinFreq);
    VFO->AutoUpdate = false;
    // Only stored: the oscillator may still be wired to the previous model's transport, which
    // must not receive this model's frequency.
    VFO->PresetTunedFrequency(TunedFrequency);
    if (!VFO->RestoreSettings()) Check.Ok = false;
    VFO->AutoUpdate = AutoUpdate;

    if (Osc != nullptr) {
        Check(Osc->LetName(OscillatorName), "Oscillator.Name");
        Check(Osc->LetRxName(RxSection), "Oscillator.RxName");
        Check(Osc->LetClkIn(DDSClock), "Oscillator.ClkIn");
        Check(Osc->LetBaseFrequency(XtalFrequency), "Oscillator.BaseFrequency");
        Check(Osc->LetIFHandler(Transport), "Oscillator.IFHandler");
    }

    clsDDSInterface* Wired = Osc != nullptr ? Osc->IFHandler().ValueOr(nullptr) : nullptr;
    if (Wired != nullptr) {
        Check(Wired->LetName(DDSInterfaceName), "Transport.Name");
        Check(Wired->LetRxName(RxSection), "Transport.RxName");
        Check(Wired->LetWaitTime(WaitTime), "Transport.WaitTime");
        // The row's wiring is the default of the transport's own keys, which its Initialise
        // reads: one transport object serves several models, and a model with nothing stored
        // must not drive the lines of the model wired before it.
        if (const RxDefinition* Row = RXDefinitions::Model(CurrentModelNo)) {
            Check(Wired->LetIOUPDBitNo(Row->IOUPDBitNo), "Transport.IOUPDBitNo");
            Check(Wired->LetSCLCKBitNo(Row->SCLCKBitNo), "Transport.SCLCKBitNo");
            Check(Wired->LetSDATABitNo(Row->SDATABitNo), "Transport.SDATABitNo");
            Check(Wired->LetInverting(Row->Inverting), "Transport.Inverting");
        }
        if (VFO->DDSInterfaceType == 0) {
            Check(Wired->LetMSCommCtl(MSComm1), "Transport.MSCommCtl");
            Check(Wired->Initialise(), "Transport.Initialise");
            const auto Opened = Wired->OpenPort(EnableShaftEncoder);
            Check(Opened, "Transport.OpenPort");
            // The transport has told the user already; a second box could only report "no
            // error", since the transport returns its failure instead of raising one.
            if (Opened.Offered() && Opened.Value() == 0)
                frmLog::AddLog("modSetupRx.InitialiseRX: Unable to open Serial Interface COM" +
                               Str(Wired->PortNo().ValueOr(0)));
        } else {
            Check(Wired->Initialise(), "Transport.Initialise");
        }
    }

    if (Osc != nullptr) {
        Check(Osc->Initialise(), "Oscillator.Initialise");
        if (DDSChip == 2) Check(Osc->LetLibraryName(PluginFile), "Oscillator.LibraryName");
    }
    frmLog::AddLog("modSetupRx.InitialiseRX:End");
    return Check.Ok;
}

void ReleaseRX() {
    Oscillator = nullptr;
    Transport = nullptr;
}

}  // namespace modSetupRX
