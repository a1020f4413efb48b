#pragma once
// A transport that records every call an oscillator makes of it, one text per call
// ("sData 1", "SendSeqLSB 1F 85 EB 11 00", "UpdateDeviceEX 176"), and can lack or fail any
// member by name. OnCall runs after each recorded call, so a test can call back into the
// oscillator while it is sending.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "hardware/clsTransport.h"

namespace testsupport {

// Bytes as upper-case hex pairs separated by blanks.
inline std::string Hex(std::span<const uint8_t> Bytes) {
    std::string Text;
    for (uint8_t B : Bytes) {
        char Pair[4];
        std::snprintf(Pair, sizeof Pair, "%02X", B);
        if (!Text.empty()) Text += ' ';
        Text += Pair;
    }
    return Text;
}

inline std::string Hex16(int32_t Word) {
    char Text[8];
    std::snprintf(Text, sizeof Text, "%04X", static_cast<unsigned>(Word & 0xFFFF));
    return Text;
}

class RecordingTransport : public clsDDSInterface {
public:
    std::vector<std::string> Calls;
    std::vector<std::vector<uint8_t>> Streams;  // each UpdateDeviceEX's bytes
    std::string Text;                           // the bytes given to Send
    std::string DeviceName;
    std::set<std::string> Lacks;  // members answered NotOffered (not recorded)
    std::set<std::string> Fails;  // members answered Failed (recorded)
    std::function<void(const std::string&)> OnCall;

    Reply<> sData(int32_t State) override { return Plain("sData", std::to_string(State)); }
    Reply<> SCLCK(int32_t State) override { return Plain("SCLCK", std::to_string(State)); }
    Reply<> IOUPD(int32_t State) override { return Plain("IOUPD", std::to_string(State)); }
    Reply<> Out8(uint8_t Data) override { return Plain("Out8", Hex(std::span(&Data, 1))); }
    Reply<> Out8LSB(uint8_t Data) override { return Plain("Out8LSB", Hex(std::span(&Data, 1))); }
    Reply<> Out16(int32_t Data) override { return Plain("Out16", Hex16(Data)); }
    Reply<int32_t> SendSeqLSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override {
        return Valued("SendSeqLSB", Hex(Buffer.first(static_cast<size_t>(NumBytes))));
    }
    Reply<int32_t> SendSeqMSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override {
        return Valued("SendSeqMSB", Hex(Buffer.first(static_cast<size_t>(NumBytes))));
    }
    Reply<int32_t> ResetDevice() override { return Valued("ResetDevice", ""); }
    Reply<int32_t> UpdateDevice() override { return Valued("UpdateDevice", ""); }
    Reply<int32_t> UpdateDeviceEX(std::span<const uint8_t> Buffer, int32_t NumBytes) override {
        if (!Lacks.contains("UpdateDeviceEX"))
            Streams.emplace_back(Buffer.begin(), Buffer.begin() + NumBytes);
        return Valued("UpdateDeviceEX", std::to_string(NumBytes));
    }
    Reply<std::string> USB_Device_Name() const override { return Member::Done(DeviceName); }
    Reply<> LetUSB_Device_Name(const std::string& Value) override {
        if (!Lacks.contains("USB_Device_Name")) DeviceName = Value;
        return Plain("USB_Device_Name", Value);
    }
    Reply<int32_t> Send(uint8_t ByteToSend) override {
        const auto R = Valued("Send", Hex(std::span(&ByteToSend, 1)));
        if (R.Ok()) Text += static_cast<char>(ByteToSend);
        return R;
    }

    // The calls recorded since the last Clear.
    void Clear() {
        Calls.clear();
        Streams.clear();
        Text.clear();
    }

private:
    Member::Status Record(const char* Name, const std::string& Args) {
        if (Lacks.contains(Name)) return Member::Status::NotOffered;
        Calls.push_back(Args.empty() ? std::string(Name) : std::string(Name) + " " + Args);
        // A copy: the hook may replace itself while it runs.
        if (auto Hook = OnCall) Hook(Calls.back());
        return Fails.contains(Name) ? Member::Status::Failed : Member::Status::Done;
    }
    Reply<> Plain(const char* Name, const std::string& Args) { return Reply<>(Record(Name, Args)); }
    Reply<int32_t> Valued(const char* Name, const std::string& Args) {
        const Member::Status S = Record(Name, Args);
        return S == Member::Status::NotOffered ? Reply<int32_t>() : Reply<int32_t>(S, 0);
    }
};

}  // namespace testsupport
