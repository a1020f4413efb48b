/*
 * Maps COM port names to devices and gives out integer handles for open ones. OpenSerialPort
 * resolves the name to a path, opens it through the simulated or the termios backend and enters
 * the device in a table shared by the process. The calls that take a handle look the device up
 * there and pass the request on; CloseSerialPort takes the entry out before closing. The table's
 * lock covers the lookup and not the device's own work. ParseSerialMode stands apart and touches
 * no port.
 */
#include "platform/serial/SerialPort.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/serial/SerialDevice.h"
#include "platform/settings/Settings.h"
#include "platform/settings/Simulation.h"

namespace plat {

namespace serialdetail {
bool BaudSupported(int32_t Baud);
}

namespace {

constexpr int MaxPortNumber = 256;

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
    return Text;
}

bool EqualsNoCase(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
           });
}

std::optional<int> ParseDecimal(std::string_view Text) {
    // Nine digits at most (999999999) fit an int, so from_chars cannot overflow; signs and blanks
    // are refused by the digit check.
    if (Text.empty() || Text.size() > 9) return std::nullopt;
    if (!std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; })) return std::nullopt;
    int Value = 0;
    std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return Value;
}

// A device named in the settings must be an absolute path inside /dev (after "." and ".."
// are resolved), so an edited settings file cannot point the program at an ordinary file.
bool IsDevicePath(std::string_view Text) {
    const std::filesystem::path Path(Text);
    if (!Path.is_absolute()) return false;
    // "/dev/../etc/x" becomes "/etc/x" here and fails at the second part.
    const std::filesystem::path Normal = Path.lexically_normal();
    auto It = Normal.begin();
    if (It == Normal.end() || *It != "/") return false;
    ++It;
    if (It == Normal.end() || *It != "dev") return false;
    ++It;
    // "/dev" alone has no third part, and "/dev/" has an empty one; both are refused.
    return It != Normal.end() && !It->empty();
}

struct HandleTable {
    std::mutex Lock;
    std::map<int32_t, std::shared_ptr<serialdetail::SerialDevice>> Open;
    // Counts from 1 because 0 is what OpenSerialPort returns on failure.
    int32_t Next = 1;
};

// Never destroyed: a port closes when its user closes it, not after the process's end.
HandleTable& Handles() {
    static auto* Table = new HandleTable;
    return *Table;
}

// The shared pointer returned keeps the device object alive for the caller's request even if
// another thread closes the handle meanwhile. Null stands for a handle that is zero, negative or
// not in the table, and each caller turns it into its own failure value.
std::shared_ptr<serialdetail::SerialDevice> Find(int32_t Handle) {
    if (Handle <= 0) return nullptr;
    auto& Table = Handles();
    std::lock_guard Guard(Table.Lock);
    const auto It = Table.Open.find(Handle);
    return It == Table.Open.end() ? nullptr : It->second;
}

}  // namespace

std::optional<SerialMode> ParseSerialMode(std::string_view Text) {
    std::string_view Parts[4];
    int Count = 0;
    // "9600, n,8,1" splits into 9600, n, 8 and 1, blanks trimmed. Three parts leave Count at 3 and
    // are refused below, and a comma after the fourth part returns at once.
    while (Count < 4) {
        const size_t Comma = Text.find(',');
        Parts[Count++] = Trim(Text.substr(0, Comma));
        if (Comma == std::string_view::npos) break;
        Text.remove_prefix(Comma + 1);
        if (Count == 4) return std::nullopt;  // a fifth part
    }
    if (Count != 4) return std::nullopt;
    SerialMode Mode;
    const auto Baud = ParseDecimal(Parts[0]);
    const auto Data = ParseDecimal(Parts[2]);
    const auto Stop = ParseDecimal(Parts[3]);
    if (!Baud || !Data || !Stop || Parts[1].size() != 1) return std::nullopt;
    if (!serialdetail::BaudSupported(*Baud)) return std::nullopt;
    const char Parity = static_cast<char>(std::toupper(static_cast<unsigned char>(Parts[1][0])));
    if (std::string_view("NEOMS").find(Parity) == std::string_view::npos) return std::nullopt;
    if (*Data < 5 || *Data > 8 || (*Stop != 1 && *Stop != 2)) return std::nullopt;
    Mode.BaudRate = *Baud;
    Mode.Parity = Parity;
    Mode.DataBits = *Data;
    Mode.StopBits = *Stop;
    return Mode;
}

std::optional<std::string> SerialDevicePath(std::string_view PortName, SerialError* Error) {
    auto Fail = [Error](SerialError Why) -> std::optional<std::string> {
        if (Error != nullptr) *Error = Why;
        return std::nullopt;
    };
    // At least four characters, so Digits is not empty and front() may be read.
    if (PortName.size() < 4 || !EqualsNoCase(PortName.substr(0, 3), "COM")) return Fail(SerialError::BadName);
    const std::string_view Digits = PortName.substr(3);
    // COM01 is refused, and with it COM0, so a port number has one spelling.
    if (Digits.front() == '0') return Fail(SerialError::BadName);
    const auto Number = ParseDecimal(Digits);
    if (!Number || *Number < 1 || *Number > MaxPortNumber) return Fail(SerialError::BadName);

    // Rebuilt from the number, so "com3" looks up the setting COM3.
    const std::string Key = "COM" + std::to_string(*Number);
    const std::string Override(Trim(GetSetting("OrvikSDR", "SerialPorts", Key, "")));
    if (!Override.empty()) {
        if (!IsDevicePath(Override)) return Fail(SerialError::BadMapping);
        if (Error != nullptr) *Error = SerialError::None;
        return std::filesystem::path(Override).lexically_normal().string();
    }
    if (Error != nullptr) *Error = SerialError::None;
    // Device numbers start at 0: COM1 is /dev/ttyS0 and COM256 is /dev/ttyS255.
    return "/dev/ttyS" + std::to_string(*Number - 1);
}

bool SerialSimulationRequested() { return SimulationRequested("serial"); }

int32_t OpenSerialPort(std::string_view PortName, SerialError* Error) {
    SerialError Why = SerialError::None;
    const auto Path = SerialDevicePath(PortName, &Why);
    std::unique_ptr<serialdetail::SerialDevice> Device;
    if (Path) {
        Device = SerialSimulationRequested() ? serialdetail::OpenSimulatedDevice(*Path, Why)
                                             : serialdetail::OpenTermiosDevice(*Path, Why);
    }
    if (!Device) {
        // A backend that fails without giving a reason is reported as Failed, so a 0 handle never
        // comes with None.
        if (Error != nullptr) *Error = Why == SerialError::None ? SerialError::Failed : Why;
        return 0;
    }
    if (Error != nullptr) *Error = SerialError::None;
    auto& Table = Handles();
    std::lock_guard Guard(Table.Lock);
    const int32_t Handle = Table.Next;
    // Handles are never reused, so a stale handle cannot reach a port opened later.
    Table.Next = Table.Next == INT32_MAX ? 1 : Table.Next + 1;
    Table.Open.emplace(Handle, std::move(Device));
    return Handle;
}

bool SetSerialMode(int32_t Handle, const SerialMode& Mode) {
    const auto Device = Find(Handle);
    return Device && Device->SetMode(Mode);
}

bool EscapeCommFunction(int32_t Handle, CommFunction Function) {
    const auto Device = Find(Handle);
    return Device && Device->Escape(Function);
}

bool GetCommModemStatus(int32_t Handle, int32_t& Status) {
    const auto Device = Find(Handle);
    if (!Device) return false;
    return Device->ModemStatus(Status);
}

int32_t ReadSerialPort(int32_t Handle, std::span<uint8_t> Buffer) {
    const auto Device = Find(Handle);
    return Device ? Device->Read(Buffer) : -1;
}

int32_t SerialBytesQueued(int32_t Handle) {
    const auto Device = Find(Handle);
    // An unknown handle gives 0 here but -1 from ReadSerialPort, so the count alone does not tell
    // a closed port from an idle one.
    return Device ? Device->BytesQueued() : 0;
}

bool WatchModemLines(int32_t Handle, ModemChangeFunction Changed) {
    const auto Device = Find(Handle);
    return Device && Device->Watch(std::move(Changed));
}

bool CloseSerialPort(int32_t Handle) {
    std::shared_ptr<serialdetail::SerialDevice> Device;
    {
        auto& Table = Handles();
        std::lock_guard Guard(Table.Lock);
        const auto It = Table.Open.find(Handle);
        if (Handle <= 0 || It == Table.Open.end()) return false;
        // Once the entry is gone, a second close of the same handle finds nothing and returns
        // false, so the device's Close runs once. It runs after the lock is released, because
        // stopping the watcher may wait for a callback that itself uses a handle.
        Device = std::move(It->second);
        Table.Open.erase(It);
    }
    return Device->Close();
}

std::string_view SerialErrorText(SerialError Error) {
    // No default label, so a compiler can warn about an enumerator left out; the text after the
    // switch serves values outside the list.
    switch (Error) {
    case SerialError::None: return "no error";
    case SerialError::BadName: return "not a COM port name";
    case SerialError::BadMapping: return "the settings name a device outside /dev";
    case SerialError::NoSuchPort: return "no such port";
    case SerialError::Busy: return "port in use";
    case SerialError::AccessDenied: return "access denied";
    case SerialError::NotATerminal: return "not a serial port";
    case SerialError::Failed: return "the system refused";
    }
    return "unknown error";
}

}  // namespace plat
