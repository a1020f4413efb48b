/*
 * Models FTDI adapters in memory. Each driver call first takes a queued status from Scripted, then
 * checks its handle or the attached list, acts only while the status is still FT_OK, and ends by
 * logging one line. Open handles map to per-adapter settings and the last byte written, while
 * scripted pin levels, received bytes and the pending short write are shared by all open adapters.
 * A test therefore sets its script before the call it is meant for and reads the records
 * afterwards.
 */
#include "platform/ftdi/SimulatedFtdi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace plat {

namespace {

// Under AttachAny there is no list entry to take a description from, yet IsOpen and SetupOf find
// devices by description, so opening by index stores this one.
constexpr const char* AnyIndexName = "Simulated FTDI";

// Makes room before adding, so a log at 10000 entries loses its oldest one and stays at 10000.
template <class T>
void PushBounded(std::deque<T>& Log, T Entry) {
    if (Log.size() >= SimulatedFtdi::RecordLimit) Log.pop_front();
    Log.push_back(std::move(Entry));
}

// The width is fixed, so 5 gives "0x05"; Log relies on this when it cuts the first two characters
// to print bare digits.
std::string Hex2(uint8_t Value) {
    char Text[8];
    std::snprintf(Text, sizeof Text, "0x%02X", Value);
    return Text;
}

}  // namespace

void SimulatedFtdi::Log(std::string Line, FT_STATUS Status, std::span<const uint8_t> Taken) {
    Line += " -> " + std::to_string(Status);
    // Looked up on every call, so the variable can be set or cleared while the object is in use.
    // An empty value counts as unset.
    if (const char* File = std::getenv("ORVIKSDR_SIMULATE_LOG"); File && *File) {
        std::string Text = "ftdi " + Line;
        if (!Taken.empty()) {
            Text += ":";
            for (uint8_t B : Taken) Text += " " + Hex2(B).substr(2);
        }
        Text += '\n';
        // Opened for append and closed again per line, so a reader finds each finished call in the
        // file. If the file cannot be opened, the line still reaches CallLog.
        if (std::FILE* F = std::fopen(File, "a")) {
            std::fwrite(Text.data(), 1, Text.size(), F);
            std::fclose(F);
        }
    }
    PushBounded(CallLog, std::move(Line));
}

FT_STATUS SimulatedFtdi::ListDevices(uint32_t& NumDevices) {
    NumDevices = 0;
    const FT_STATUS Status = Scripted(FtdiCall::ListDevices);
    if (Status == FT_OK) NumDevices = AnyAttached ? 1 : static_cast<uint32_t>(Attached.size());
    Log("ListDevices " + std::to_string(NumDevices), Status);
    return Status;
}

// Takes the oldest status queued for this call. It is used up even when the handle later proves
// invalid, and a queued FT_OK simply lets that call run normally.
FT_STATUS SimulatedFtdi::Scripted(FtdiCall Call) {
    auto It = Failures.find(Call);
    if (It == Failures.end() || It->second.empty()) return FT_OK;
    const FT_STATUS Status = It->second.front();
    It->second.pop_front();
    return Status;
}

// The pointer leads into the map and stays valid until that handle is closed. Callers turn null
// into FT_INVALID_HANDLE before they use it.
SimulatedFtdi::Device* SimulatedFtdi::Find(FT_HANDLE Handle) {
    auto It = Devices.find(Handle);
    return It == Devices.end() ? nullptr : &It->second;
}

// Callers have already set Handle to 0, so a refused open leaves it at 0.
FT_STATUS SimulatedFtdi::OpenDevice(const std::string& Description, FT_HANDLE& Handle) {
    // One handle per adapter at a time, as the driver allows.
    if (IsOpen(Description)) return FT_DEVICE_NOT_OPENED;
    // Zero means "no handle" to callers, so the counter skips it if it ever wraps round.
    if (NextHandle == 0) NextHandle = 1;
    Handle = NextHandle++;
    // A reopened adapter starts from the defaults again: 9600 baud, reset mode and a last byte of
    // 0.
    Devices[Handle] = Device{Description, {}, 0};
    return FT_OK;
}

FT_STATUS SimulatedFtdi::OpenEx(std::string_view Description, uint32_t Flags, FT_HANDLE& Handle) {
    Handle = 0;
    const std::string Name(Description);
    FT_STATUS Status = Scripted(FtdiCall::OpenEx);
    if (Status == FT_OK) {
        if (Flags != FT_OPEN_BY_DESCRIPTION)
            Status = FT_NOT_SUPPORTED;
        else if (!AnyAttached && std::find(Attached.begin(), Attached.end(), Name) == Attached.end())
            Status = FT_DEVICE_NOT_FOUND;
        else
            Status = OpenDevice(Name, Handle);
    }
    Log("OpenEx " + Name, Status);
    return Status;
}

FT_STATUS SimulatedFtdi::Open(int32_t Index, FT_HANDLE& Handle) {
    Handle = 0;
    FT_STATUS Status = Scripted(FtdiCall::Open);
    if (Status == FT_OK) {
        // With any adapter attached only index 0 exists, which agrees with the count of 1 from
        // ListDevices.
        if (AnyAttached && Index == 0)
            Status = OpenDevice(AnyIndexName, Handle);
        else if (!AnyAttached && Index >= 0 && static_cast<size_t>(Index) < Attached.size())
            Status = OpenDevice(Attached[static_cast<size_t>(Index)], Handle);
        else
            Status = FT_DEVICE_NOT_FOUND;
    }
    Log("Open " + std::to_string(Index), Status);
    return Status;
}

FT_STATUS SimulatedFtdi::Close(FT_HANDLE Handle) {
    FT_STATUS Status = Scripted(FtdiCall::Close);
    if (Status == FT_OK) Status = Devices.erase(Handle) == 1 ? FT_OK : FT_INVALID_HANDLE;
    Log("Close", Status);
    return Status;
}

FT_STATUS SimulatedFtdi::SetBitMode(FT_HANDLE Handle, uint8_t Mask, uint8_t Mode) {
    FT_STATUS Status = Scripted(FtdiCall::SetBitMode);
    Device* D = Find(Handle);
    // A scripted failure takes precedence over a bad handle. D is used below only while the status
    // is FT_OK, which by then rules out null.
    if (Status == FT_OK && D == nullptr) Status = FT_INVALID_HANDLE;
    if (Status == FT_OK) {
        D->Settings.Mask = Mask;
        D->Settings.Mode = Mode;
    }
    Log("SetBitMode " + Hex2(Mask) + " " + std::to_string(Mode), Status);
    return Status;
}

FT_STATUS SimulatedFtdi::GetBitMode(FT_HANDLE Handle, uint8_t& Pins) {
    Pins = 0;
    FT_STATUS Status = Scripted(FtdiCall::GetBitMode);
    Device* D = Find(Handle);
    if (Status == FT_OK && D == nullptr) Status = FT_INVALID_HANDLE;
    if (Status == FT_OK) {
        // Scripted levels come first and are used up one per successful read. A failed read leaves
        // the script as it was.
        if (!PinScript.empty()) {
            Pins = PinScript.front();
            PinScript.pop_front();
        } else {
            Pins = D->LastWritten;
        }
    }
    Log("GetBitMode", Status);
    return Status;
}

FT_STATUS SimulatedFtdi::SetBaudRate(FT_HANDLE Handle, int32_t Baud) {
    FT_STATUS Status = Scripted(FtdiCall::SetBaudRate);
    Device* D = Find(Handle);
    if (Status == FT_OK && D == nullptr) Status = FT_INVALID_HANDLE;
    // The handle is checked first, so a bad handle with a rate of 0 answers FT_INVALID_HANDLE.
    if (Status == FT_OK && Baud <= 0) Status = FT_INVALID_BAUD_RATE;
    if (Status == FT_OK) D->Settings.Baud = Baud;
    Log("SetBaudRate " + std::to_string(Baud), Status);
    return Status;
}

FT_STATUS SimulatedFtdi::Write(FT_HANDLE Handle, std::span<const uint8_t> Bytes, uint32_t& Written) {
    Written = 0;
    FT_STATUS Status = Scripted(FtdiCall::Write);
    Device* D = Find(Handle);
    if (Status == FT_OK && D == nullptr) Status = FT_INVALID_HANDLE;
    if (Status == FT_OK) {
        size_t Taken = Bytes.size();
        // Used up only by a write that succeeds, so a scripted failure leaves it for the next one.
        // A limit above the size changes nothing: 5 on a 3-byte write takes all 3.
        if (ShortWrite) {
            Taken = std::min<size_t>(Taken, *ShortWrite);
            ShortWrite.reset();
        }
        Written = static_cast<uint32_t>(Taken);
        // When nothing was taken, the pins keep their last byte and no write is recorded.
        if (Taken > 0) {
            D->LastWritten = Bytes[Taken - 1];
            PushBounded(WriteLog, WriteRecord{D->Description, {Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Taken)}});
        }
    }
    std::string Line = "Write " + std::to_string(Bytes.size());
    if (Status == FT_OK && Written != Bytes.size()) Line += " (took " + std::to_string(Written) + ")";
    // Written is still 0 after a failure, so the record file then shows no bytes for the call.
    Log(std::move(Line), Status, Bytes.first(Written));
    return Status;
}

FT_STATUS SimulatedFtdi::Read(FT_HANDLE Handle, std::span<uint8_t> Buffer, uint32_t& Read) {
    Read = 0;
    FT_STATUS Status = Scripted(FtdiCall::Read);
    if (Status == FT_OK && Find(Handle) == nullptr) Status = FT_INVALID_HANDLE;
    if (Status == FT_OK) {
        // Stops at the full buffer or the empty queue, whichever comes first; an empty queue gives
        // FT_OK with a count of 0.
        while (Read < Buffer.size() && !Received.empty()) {
            Buffer[Read++] = Received.front();
            Received.pop_front();
        }
    }
    Log("Read " + std::to_string(Buffer.size()), Status);
    return Status;
}

FT_STATUS SimulatedFtdi::GetQueueStatus(FT_HANDLE Handle, uint32_t& NumBytes) {
    NumBytes = 0;
    FT_STATUS Status = Scripted(FtdiCall::GetQueueStatus);
    if (Status == FT_OK && Find(Handle) == nullptr) Status = FT_INVALID_HANDLE;
    if (Status == FT_OK) NumBytes = static_cast<uint32_t>(Received.size());
    Log("GetQueueStatus", Status);
    return Status;
}

FT_STATUS SimulatedFtdi::CyclePort(FT_HANDLE Handle) {
    FT_STATUS Status = Scripted(FtdiCall::CyclePort);
    if (Status == FT_OK && Find(Handle) == nullptr) Status = FT_INVALID_HANDLE;
    Log("CyclePort", Status);
    return Status;
}

// Changes only what can be opened from now on; handles already open keep working.
void SimulatedFtdi::AttachOnly(std::vector<std::string> Descriptions) {
    AnyAttached = false;
    Attached = std::move(Descriptions);
}

void SimulatedFtdi::AttachAny() {
    AnyAttached = true;
    Attached.clear();
}

// Statuses queue behind those already waiting for the same call. A Count of 0 or less adds
// nothing.
void SimulatedFtdi::FailNext(FtdiCall Call, FT_STATUS Status, int Count) {
    for (int I = 0; I < Count; ++I) Failures[Call].push_back(Status);
}

// There is one slot, so a second request before the write replaces the first.
void SimulatedFtdi::ShortWriteNext(uint32_t Taken) { ShortWrite = Taken; }

void SimulatedFtdi::ScriptPins(std::initializer_list<uint8_t> Levels) {
    PinScript.insert(PinScript.end(), Levels.begin(), Levels.end());
}

void SimulatedFtdi::Receive(std::span<const uint8_t> Bytes) { Received.insert(Received.end(), Bytes.begin(), Bytes.end()); }

std::vector<uint8_t> SimulatedFtdi::WrittenBytes() const {
    std::vector<uint8_t> All;
    for (const auto& W : WriteLog) All.insert(All.end(), W.Bytes.begin(), W.Bytes.end());
    return All;
}

// Clears the records alone; open devices, queued failures, pin levels and received bytes remain.
void SimulatedFtdi::ClearRecords() {
    WriteLog.clear();
    CallLog.clear();
}

bool SimulatedFtdi::IsOpen(std::string_view Description) const {
    return std::any_of(Devices.begin(), Devices.end(), [&](const auto& D) { return D.second.Description == Description; });
}

// At most one entry can match, because OpenDevice refuses a description that is already open. The
// result is a copy and does not follow later changes.
std::optional<SimulatedFtdi::Setup> SimulatedFtdi::SetupOf(std::string_view Description) const {
    for (const auto& D : Devices)
        if (D.second.Description == Description) return D.second.Settings;
    return std::nullopt;
}

}  // namespace plat
