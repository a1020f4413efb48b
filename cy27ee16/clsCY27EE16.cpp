#include "cy27ee16/clsCY27EE16.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "cy27ee16/PLLTable.h"
#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/RadioLO.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* App = "OrvikSDR";
constexpr uint8_t DeviceWrite = 0xD2;  // I2C address 0x69, write
constexpr size_t SequenceBuffer = 33;
constexpr int32_t QuarterStepHz = 4000;  // 1 kHz of a quarter of the oscillator frequency
constexpr int32_t LowestCoarse = 20;     // kHz: below it no PLL setting exists
constexpr int32_t LastFormulaCoarse = 2000;

// Registers 0x40 to 0x42 and the output divider.
struct PLLSetting {
    uint8_t R40 = 0, R41 = 0, R42 = 0;
    int32_t Divider = 0;
};

// The receive offset can take over only a whole step of 1 or 10 kHz; any other resolution
// (0 on the serial-port model, which the model table leaves without one) would give the
// chip a coarse value in the wrong unit or divide by zero, so it counts as 1 kHz here.
int32_t ChipResolution() {
    return (TuneResolution == 1000 || TuneResolution == 10000) ? TuneResolution : 1000;
}

// Empty when the value is no number or lies beyond single precision.
std::optional<float> ToSingle(double Value) {
    if (!std::isfinite(Value) || std::fabs(Value) > FLT_MAX) return std::nullopt;
    return static_cast<float>(Value);
}

int32_t ChargePump(int32_t P) {
    if (P <= 44) return 0;
    if (P <= 479) return 1;
    if (P <= 639) return 2;
    if (P <= 799) return 3;
    return 4;
}

// Up to 2000 kHz of the quarter frequency, from the 10 MHz reference.
PLLSetting FromFormula(int32_t Coarse) {
    int32_t P = 0, Q = 0, Divider = 0;
    if (Coarse < 60) {
        // The divider fed straight from the reference (bit 7): 10 MHz / (2500 / Coarse).
        P = 1000;
        Q = 40;
        Divider = static_cast<int32_t>(std::floor(2500.0 / Coarse + 0.5)) + 128;
    } else if (Coarse <= 800) {
        P = 2 * Coarse;
        Q = 40;
        Divider = 125;
    } else {
        P = Coarse;
        Q = 50;
        Divider = 50;
    }
    const int32_t PO = P & 1;
    const int32_t QCounter = Q - 2;
    const int32_t PB = (P - PO) / 2 - 4;
    PLLSetting S;
    S.R40 = static_cast<uint8_t>(0xC0 | (ChargePump(P) << 2) | ((PB / 256) & 3));
    S.R41 = static_cast<uint8_t>(PB & 0xFF);
    S.R42 = static_cast<uint8_t>((PO << 7) | (QCounter & 0x7F));
    S.Divider = Divider;
    return S;
}

// The oscillator frequency a setting makes from the reference, Hz: the PLL's P / Q through
// the output divider, or the reference through the divider alone (bit 7). Nothing for a
// divider the chip is not given (0 or 1: the writes leave the old one in place).
std::optional<double> OutputHz(const PLLSetting& S, double RefHz) {
    if ((S.Divider & 0x80) != 0) {
        const int32_t D = S.Divider & 0x7F;
        return D > 0 ? std::optional<double>(RefHz / D) : std::nullopt;
    }
    if (S.Divider < 2) return std::nullopt;
    const int32_t PB = ((S.R40 & 0x03) << 8) | S.R41;
    const int32_t PO = (S.R42 >> 7) & 1;
    const int32_t Q = (S.R42 & 0x7F) + 2;
    const int32_t P = 2 * (PB + 4) + PO;
    return RefHz * P / (static_cast<double>(Q) * S.Divider);
}

// One request split into the chip's whole steps of the resolution (in kHz of the quarter
// frequency) and the remainder below them, oscillator Hz.
struct Split {
    int32_t Coarse = 0;
    int64_t Remainder = 0;
};

Split SplitAt(int64_t OscillatorHz, int32_t Resolution) {
    Split S;
    S.Remainder = OscillatorHz % (int64_t{4} * Resolution);
    S.Coarse = static_cast<int32_t>((OscillatorHz - S.Remainder) / QuarterStepHz);
    return S;
}

PLLSetting FromWord(int32_t Word) {
    PLLSetting S;
    S.R42 = static_cast<uint8_t>(Word & 0xFF);
    S.R41 = static_cast<uint8_t>((Word >> 8) & 0xFF);
    S.R40 = static_cast<uint8_t>(((Word >> 16) & 0xFF) | 0xC0);
    S.Divider = (Word >> 24) & 0x7F;
    return S;
}

// Clears the re-entry flag on every way out.
class FlagGuard {
public:
    explicit FlagGuard(bool& Flag) : Flag_(Flag) { Flag_ = true; }
    ~FlagGuard() { Flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& Flag_;
};

}  // namespace

clsCY27EE16::~clsCY27EE16() {
    if (Initialised_) SaveSettings();
}

void clsCY27EE16::Trace(std::string_view Text) {
    if (CY27EE16Hooks::Trace) CY27EE16Hooks::Trace(Text);
}

clsCY27EE16::Reply<> clsCY27EE16::LetRxName(const std::string& Value) {
    RxName_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetParent(clsVFO* Value) {
    Parent_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetFreqScaling(float Value) {
    FreqScaling_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetAutoRefresh(bool Value) {
    AutoRefresh_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetCurrentTuningWord(int32_t Value) {
    CurrentTuningWord_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::Refresh() {
    SetFrequency(LastFrequencyToSet_);
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetOscOut(int32_t Value) {
    OscOut_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetName(const std::string& Value) {
    Name_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetIFHandler(clsDDSInterface* Value) {
    IFHandler_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetCMDOutActive(bool Value) {
    CMDOutActive_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetCalibMode(bool Value) {
    CalibMode_ = Value;
    return Member::Done();
}

clsCY27EE16::Reply<double> clsCY27EE16::ClkIn() const {
    return Member::Done(std::floor(RefClock_ / 10 + 0.5));
}

clsCY27EE16::Reply<> clsCY27EE16::LetClkIn(double Hz) {
    const double Clock = Hz * 10;
    const auto Max = ToSingle(Clock / 2);
    if (!Max) return Member::Failed();
    RefClock_ = Clock;
    MaxFreq_ = *Max;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetBaseFrequency(int32_t Hz) {
    BaseFrequency_ = Hz;
    const double Half = ClkIn().Value() / 2 * static_cast<double>(FreqScaling_);
    const auto Max = ToSingle((Half + Hz) * 10);
    const auto Min = ToSingle((Hz - Half) * 10);
    if (!Max || !Min) return Member::Failed();
    MaxFreq_ = *Max;
    MinFreq_ = *Min;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetMaxFreq(double Value) {
    const auto V = ToSingle(Value);
    if (!V) return Member::Failed();
    MaxFreq_ = *V;
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::LetMinFreq(double Value) {
    const auto V = ToSingle(Value);
    if (!V) return Member::Failed();
    MinFreq_ = *V;
    return Member::Done();
}

int32_t clsCY27EE16::PLLTable(int32_t Index) const {
    if (!TableLoaded || Index < 0 || Index >= CY27EE16Table::Size) return 0;
    return CY27EE16Table::BuiltInWords[static_cast<size_t>(Index)];
}

// The words themselves are constant data; loading makes them readable.
void clsCY27EE16::LoadBuiltInTable() {
    TableRefHz_ = CY27EE16Table::RefHz;
    TableStartHz_ = CY27EE16Table::StartHz;
    TableEndHz_ = CY27EE16Table::EndHz;
    TableEntries_ = CY27EE16Table::Entries;
    TableStepHz_ = CY27EE16Table::StepHz;
    TableOffsetHz_ = CY27EE16Table::OffsetHz;
    TableLoaded = true;
}

clsCY27EE16::Reply<> clsCY27EE16::Initialise() {
    if (InInitialise) return Member::Done();
    // Cleared on every way out, so a failed run can be retried.
    FlagGuard Guard(InInitialise);
    RestoreSettings();
    LoadBuiltInTable();
    if (IFHandler_ == nullptr) {
        Trace("clsCY27EE16.Initialise: no transport");
        return Member::Failed();
    }
    const auto Released = IFHandler_->I2CInit();
    if (!Released) {
        Trace(Released.Offered() ? "clsCY27EE16.Initialise: I2CInit failed"
                                 : "clsCY27EE16.Initialise: the transport has no I2C bus");
        return Member::Failed();
    }
    if (!IFHandler_->UpdateDevice()) {
        Trace("clsCY27EE16.Initialise: UpdateDevice failed");
        return Member::Failed();
    }
    Initialised_ = true;
    SetXtalCap(XtalCap_);
    return Member::Done();
}

void clsCY27EE16::WriteRegisters(std::initializer_list<uint8_t> Bytes) {
    if (IFHandler_ == nullptr) return;
    std::array<uint8_t, SequenceBuffer> Sequ{};
    Sequ[0] = DeviceWrite;
    size_t Count = 1;
    for (const uint8_t B : Bytes) Sequ[Count++] = B;
    IFHandler_->I2CSendSeq(Sequ, static_cast<int32_t>(Count));
}

void clsCY27EE16::UpdateDevice() {
    if (IFHandler_ != nullptr) IFHandler_->UpdateDevice();
}

void clsCY27EE16::EndTransfer() {
    InTransfer = false;
    while (PendingXtalCap) {
        const int32_t Value = *PendingXtalCap;
        PendingXtalCap.reset();
        SetXtalCap(Value);
    }
}

clsCY27EE16::Reply<std::optional<int32_t>> clsCY27EE16::SetFrequency(int32_t FrequencyToSet) {
    const std::optional<int32_t> NoFrequency;
    if (!Initialised_ || InTransfer) return Member::Done(NoFrequency);
    InTransfer = true;
    LastFrequencyToSet_ = FrequencyToSet;

    // Whole kHz of the quarter frequency for the chip; the chain makes up the rest. A coarser
    // resolution whose remainder lies beyond what the chain can make up gives way to 1 kHz.
    const auto Oscillator = static_cast<int64_t>(std::nearbyint(FrequencyToSet / 10.0));  // Hz
    Split Parts = SplitAt(Oscillator, ChipResolution());
    if (FreqScaling_ != 0 && static_cast<double>(Parts.Remainder) / std::fabs(static_cast<double>(FreqScaling_)) > RadioLO::ChainReach())
        Parts = SplitAt(Oscillator, 1000);
    int32_t Coarse = Parts.Coarse;
    GridHz_ = static_cast<double>(Parts.Coarse) * QuarterStepHz;

    std::optional<PLLSetting> Pll;
    if (Coarse < LowestCoarse) {
        // Nothing to program (a refresh before any request passes 0): the PLL keeps its setting.
        Trace("clsCY27EE16.SetFrequency: " + Str(FrequencyToSet) + " is below the lowest PLL setting");
    } else if (Coarse <= LastFormulaCoarse) {
        Pll = FromFormula(Coarse);
    } else {
        const int32_t HighestCoarse = TableEndHz_ / QuarterStepHz;
        if (Coarse > HighestCoarse) {
            // The table ends here; reading on would pass its last word.
            Trace("clsCY27EE16.SetFrequency: " + Str(FrequencyToSet) + " is above the highest PLL setting");
            Coarse = HighestCoarse;
        }
        const auto Base = static_cast<int32_t>(std::nearbyint((TableStartHz_ - TableOffsetHz_) / 4000.0));
        const auto Index = static_cast<int32_t>(
            std::nearbyint(std::fabs(Coarse - Base - TableOffsetHz_ / 4000.0)));
        Pll = FromWord(PLLTable(Index));
    }
    // The settings are computed for the table's reference.
    if (Pll) MadeHz_ = OutputHz(*Pll, CY27EE16Table::RefHz);
    // The receive chain takes up what the chip will not make before the chip is written, so
    // the handlers the transfer's waits run find the two in step.
    ReportLO(static_cast<double>(FrequencyToSet) / 10.0);

    WriteRegisters({0x09, static_cast<uint8_t>(CalibMode_ ? 0x24 : 0x20)});
    if (Pll) {
        WriteRegisters({0x40, Pll->R40, Pll->R41, Pll->R42});
        if (Pll->Divider > 3) {
            WriteRegisters({0x0C, static_cast<uint8_t>(Pll->Divider & 0xFF)});
            WriteRegisters({0x45, 0x8E, 0x47});
        } else if (Pll->Divider == 2) {
            WriteRegisters({0x0C, 0x04});
            WriteRegisters({0x45, 0x8E, 0x87});
        } else if (Pll->Divider == 3) {
            WriteRegisters({0x0C, 0x06});
            WriteRegisters({0x45, 0x8E, 0xC7});
        }
    }
    WriteRegisters({0x44, 0x02});
    WriteRegisters({0x47, 0x80});
    UpdateDevice();
    EndTransfer();
    return Member::Done(NoFrequency);
}

clsCY27EE16::Reply<> clsCY27EE16::TuneHz(int32_t FineTuneFreq) {
    ReportLO(GridHz_ + static_cast<double>(FineTuneFreq) * (QuarterStepHz / 1000));
    return Member::Done();
}

void clsCY27EE16::ReportLO(double AskedHz) {
    if (!MadeHz_ || FreqScaling_ == 0) {
        RadioLO::Forget();
        return;
    }
    // The tuning core reckons with the LO it asked for; the chain moves its mixing frequency
    // by what the chip's LO differs from it, as far as the sound card's band reaches, and the
    // spectrum's scale by all of it, so the digits, the tone and the scale tell the same.
    // Beyond the reach only below the lowest and above the highest PLL setting, both traced.
    RadioLO::Report(*MadeHz_, AskedHz, static_cast<double>(FreqScaling_));
}

clsCY27EE16::Reply<> clsCY27EE16::LetXtalCap(int32_t Value) {
    XtalCap_ = Value;
    SetXtalCap(Value);
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::SetXtalCap(int32_t Value) {
    if (!Initialised_) return Member::Done();
    if (InTransfer) {
        PendingXtalCap = Value;  // the latest value wins; it goes out when the group ends
        return Member::Done();
    }
    InTransfer = true;
    WriteRegisters({0x13, static_cast<uint8_t>(Value & 0xFF)});
    UpdateDevice();
    EndTransfer();
    return Member::Done();
}

clsCY27EE16::Reply<std::optional<int32_t>> clsCY27EE16::SetFrequency_OLD(int32_t FrequencyToSet) {
    const std::optional<int32_t> NoFrequency;
    if (!Initialised_ || InTransfer) return Member::Done(NoFrequency);
    InTransfer = true;
    CMDOutActive_ = true;
    // A word beyond 32 bits (or no clock) has nothing to send.
    const auto Word = RefClock_ != 0 ? CLng(FrequencyToSet * 4294967296.0 / RefClock_) : std::nullopt;
    if (Word) {
        CurrentTuningWord_ = *Word;
        if (IFHandler_ != nullptr) {
            const auto Bits = static_cast<uint32_t>(*Word);
            for (int Shift = 24; Shift >= 0; Shift -= 8)
                IFHandler_->Out8LSB(static_cast<uint8_t>((Bits >> Shift) & 0xFF));
            IFHandler_->IOUPD(1);
            IFHandler_->IOUPD(0);
        }
    }
    CMDOutActive_ = false;
    EndTransfer();
    return Member::Done(NoFrequency);
}

clsCY27EE16::Reply<> clsCY27EE16::SaveSettings() {
    if (RxName_.empty()) return Member::Done();
    plat::SaveSetting(App, RxName_, "CLKIn", Str(ClkIn().Value()));
    plat::SaveSetting(App, RxName_, "BaseFrequency", Str(BaseFrequency_));
    plat::SaveSetting(App, RxName_, "AutoRefresh", BoolText(AutoRefresh_));
    plat::SaveSetting(App, RxName_, "XtalCap", Str(XtalCap_));
    return Member::Done();
}

clsCY27EE16::Reply<> clsCY27EE16::RestoreSettings() {
    if (RxName_.empty()) return Member::Done();
    // A stored text that is not readable gives way to the key's default, so the restore goes
    // on and the receiver still ends up initialised; the trace log names the key.
    auto Read = [this](const char* Key, auto Default, std::string DefaultText, auto Convert) {
        const std::string Stored = plat::GetSetting(App, RxName_, Key, DefaultText);
        if (auto Value = Convert(Stored)) return static_cast<decltype(Default)>(*Value);
        Trace("clsCY27EE16.RestoreSettings: " + RxName_ + "." + Key + " \"" + Stored +
              "\" is not readable; using " + DefaultText);
        return Default;
    };
    const double Clock = ClkIn().Value();
    const double NewClock = Read("ClkIn", Clock, Str(Clock), ToDouble);
    if (!LetClkIn(NewClock)) Trace("clsCY27EE16.RestoreSettings: " + RxName_ + ".ClkIn " + Str(NewClock) + " is out of range");
    LetAutoRefresh(Read("AutoRefresh", AutoRefresh_, BoolText(AutoRefresh_), ToBool));
    const int32_t Base = Read("BaseFrequency", BaseFrequency_, Str(BaseFrequency_), ToLong);
    if (!LetBaseFrequency(Base))
        Trace("clsCY27EE16.RestoreSettings: " + RxName_ + ".BaseFrequency " + Str(Base) + " is out of range");
    LetXtalCap(Read("XtalCap", int32_t{0}, Str(0), ToLong));
    return Member::Done();
}
