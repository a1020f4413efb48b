#include "hardware/clsTinySCR.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "platform/process/AppPaths.h"
#include "platform/profile/AtomicFile.h"
#include "platform/tinyscr/TinySCR.h"

namespace {

constexpr uint8_t UncalibratedPF = 127;  // a slot's capacitance when there is no file
constexpr int32_t WriteTimeout = 200;

std::vector<std::string_view> Split(std::string_view Text, char Separator) {
    std::vector<std::string_view> Parts;
    while (true) {
        const size_t At = Text.find(Separator);
        Parts.push_back(Text.substr(0, At));
        if (At == std::string_view::npos) break;
        Text.remove_prefix(At + 1);
    }
    return Parts;
}

}  // namespace

clsTinySCR::clsTinySCR() {
    Slots.fill(Slot{});
    ReadCalibrationFile();
    Bands = {{
        {1799999, 3000000, 1, 1799999, 255},
        {2999999, 5500000, 8, 4000000, 117},
        {5499999, 10500000, 16, 6200000, 123},
        {10499999, 16000000, 4, 10499999, 255},
        {15999999, 30000001, 2, 15999999, 255},
    }};
    // The band's calibration point comes back from its slot; a later line overrides an earlier.
    for (const Slot& S : Slots) {
        if (!S.FrequencyHz || S.BandNo < 0 || S.BandNo >= BandCount) continue;
        Band& B = Bands[static_cast<size_t>(S.BandNo)];
        B.Ccalib = S.Capacitance;
        B.Fcalib = *S.FrequencyHz;
    }
}

clsTinySCR::~clsTinySCR() {
    const int32_t Result = plat::close_async();
    Trace("closeHandle returned " + Str(Result));
    WriteCalibrationFile();
}

std::filesystem::path clsTinySCR::CalibrationFile() { return plat::DataDir() / "TinySCR.cal"; }

void clsTinySCR::Trace(const std::string& Text) const { frmLog::AddLog(Name + ":" + Text); }

int32_t clsTinySCR::Initialise() {
    hDevice = plat::openIO_async();
    Trace("OpenIO returned " + Str(hDevice));
    return hDevice;
}

int32_t clsTinySCR::SlotIndex(double Hz) const {
    if (!(Hz > 0)) return 0;
    return static_cast<int32_t>(std::min(std::floor(Hz / SlotWidthHz), static_cast<double>(SlotCount - 1)));
}

uint8_t clsTinySCR::Ccalib() const { return Bands[CurrentBand].Ccalib; }

void clsTinySCR::LetCcalib(int32_t Value) {
    Band& B = Bands[CurrentBand];
    B.Ccalib = static_cast<uint8_t>(Value & 0xFF);
    // One calibration point per band: an older slot of this band stops naming its frequency,
    // so the file restores this point and no other.
    for (Slot& S : Slots)
        if (S.BandNo == CurrentBand) S.FrequencyHz.reset();
    Slots[static_cast<size_t>(SlotIndex(B.Fcalib))] = Slot{CurrentBand, B.Ccalib, B.Fcalib};
}

double clsTinySCR::Fcalib() const {
    return Slots[static_cast<size_t>(SlotIndex(Bands[CurrentBand].Fcalib))].Capacitance;
}

void clsTinySCR::LetFcalib(double Hz) { Bands[CurrentBand].Fcalib = Hz; }

void clsTinySCR::LetFrequency(double Hz) {
    const bool Far = std::fabs(Hz - LastBandChangeHz) >= HysteresisHz;
    // Outside the bands the lookup runs at every frequency, to see the receiver come back.
    if (Far || OutOfBand) {
        int32_t Found = -1;
        for (int32_t I = 0; I < BandCount; ++I) {
            const Band& B = Bands[static_cast<size_t>(I)];
            if (B.Lower < Hz && Hz < B.Upper) {
                Found = I;
                break;
            }
        }
        // The clock timer asks twice a second: a frequency outside every band is traced when
        // the receiver leaves the bands and when it comes back, not at every tick.
        if (Found < 0) {
            if (!OutOfBand) Trace("Frequency, Invalid Band Index " + Str(CurrentBand) + " for Frequency=" + Str(Hz));
            OutOfBand = true;
        } else {
            if (OutOfBand) Trace("Frequency=" + Str(Hz) + " is in band " + Str(Found) + " again");
            OutOfBand = false;
            if (Far && (!BandSent || Found != LastBandSent)) {
                // The relays' state is unknown until a band command went out, so the first band
                // is always sent.
                CurrentBand = static_cast<uint8_t>(Found);
                CurrentRelayCode = Bands[CurrentBand].RelayCode;
                if (SendCommand(CmdSelectBand, CurrentRelayCode)) {
                    LastBandSent = CurrentBand;
                    LastRelayCodeSent = CurrentRelayCode;
                    BandSent = true;
                    LastBandChangeHz = CLng(Hz).value_or(LastBandChangeHz);
                    Trace("New Frequency=" + Str(Hz) + " Band Selected=" + Str(CurrentBand));
                }
            }
        }
    }
    FrequencyKnown = true;
    if (AutoTune && Hz != 0) {
        // 0 Hz has no capacitance, and one too large for 32 bits is no setting either.
        const Band& B = Bands[CurrentBand];
        const double C = B.Fcalib * B.Fcalib / (Hz * Hz) * B.Ccalib;
        if (const auto Rounded = CLng(C)) LetCapPF(*Rounded);
    }
    SendCapacitanceIfChanged();
}

void clsTinySCR::LetCapPF(int32_t Value) {
    const auto C = static_cast<uint8_t>(std::clamp(Value, 1, 255));
    if (C != CurrentCapPF) Trace("Capacitance=" + Str(C));
    CurrentCapPF = C;
    SendCapacitanceIfChanged();
}

void clsTinySCR::SendCapacitanceIfChanged() {
    // Until the first tuned frequency the capacitance only settles (the window's load sets it
    // several times); the device then gets the value it ends on, after its band.
    if (!FrequencyKnown || CurrentCapPF == 0) return;  // 0: never set
    if (CapPFSent && CurrentCapPF == LastCapPFSent) return;
    if (SendCommand(CmdSetCapacitance, CurrentCapPF)) {
        LastCapPFSent = CurrentCapPF;
        CapPFSent = true;
    }
}

bool clsTinySCR::IsConnected() {
    if (hDevice > 0) {
        const int32_t Again = plat::openIO_async();
        if (Again > 0) {
            hDevice = Again;
            return true;
        }
    }
    const int32_t Handle = plat::openIO_async();
    Trace("OpenIO returned " + Str(Handle));
    if (Handle > 0) {
        hDevice = Handle;
        Trace("TinySCR back online - sending Lastband=" + Str(LastBandSent) + " setting LastCapPF=" +
              Str(LastCapPFSent));
        // Only what really went out before is repeated.
        if (BandSent) SendCommand(CmdSelectBand, LastRelayCodeSent);
        if (CapPFSent) SendCommand(CmdSetCapacitance, LastCapPFSent);
    } else {
        hDevice = 0;
    }
    return hDevice > 0;
}

int32_t clsTinySCR::Receive(int32_t, uint8_t*, int32_t) { return -1; }

bool clsTinySCR::SendCommand(uint8_t Command, uint8_t Value) {
    const uint8_t Bytes[2] = {Command, Value};
    int32_t Written = 0;
    return WriteDevice(Bytes, 2, Written) == 0 && Written == 2;
}

int32_t clsTinySCR::WriteDevice(const uint8_t* Bytes, int32_t Count, int32_t& Written) {
    Written = 0;
    if (hDevice == 0) {
        hDevice = plat::openIO_async();
        if (hDevice == 0) return -1;
    }
    const int32_t Result = plat::write_dev_async(hDevice, Bytes, Count, Written, WriteTimeout);
    // A command that keeps failing is tried again at every tick: its failure is traced once.
    if (Result == 0 || Result != LastWriteResult) Trace("Send.write_Dev returned " + Str(Result));
    LastWriteResult = Result;
    return Result;
}

void clsTinySCR::ReadCalibrationFile() {
    std::string Text;
    std::error_code Ec;
    if (!plat::ReadWholeFile(CalibrationFile(), Text, Ec) || Text.empty()) {
        for (Slot& S : Slots) S.Capacitance = UncalibratedPF;
        return;
    }
    const auto Lines = Split(Text, '\n');
    // Lines past the last slot are not ours to read.
    const size_t Count = std::min(Lines.size(), static_cast<size_t>(SlotCount));
    for (size_t N = 0; N < Count; ++N) {
        std::string_view Line = Lines[N];
        if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
        const auto Fields = Split(Line, ',');
        if (Fields.size() < 2) continue;
        const auto Cap = ToLong(Fields[1]);
        if (!Cap || *Cap < 0 || *Cap > 255) continue;
        Slot& S = Slots[N];
        S.Capacitance = static_cast<uint8_t>(*Cap);
        if (Fields.size() != 3) continue;
        const auto BandNo = ToLong(Fields[0]);
        const auto Hz = ToDouble(Fields[2]);
        if (!BandNo || *BandNo < 0 || *BandNo >= BandCount || !Hz || !std::isfinite(*Hz) || *Hz <= 0) continue;
        S.BandNo = *BandNo;
        S.FrequencyHz = *Hz;
    }
}

void clsTinySCR::WriteCalibrationFile() const {
    std::string Text;
    for (const Slot& S : Slots) {
        Text += Str(S.BandNo) + "," + Str(S.Capacitance);
        if (S.FrequencyHz) Text += "," + Str(*S.FrequencyHz);
        Text += "\r\n";
    }
    if (!plat::WriteFileAtomically(CalibrationFile(), Text, true)) Trace("TinySCR.cal not written");
}
