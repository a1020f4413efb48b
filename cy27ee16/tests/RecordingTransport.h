#pragma once
// Test transports for the clock generator: one with an I2C bus that records every call, and
// one without I2C members (the parallel-port or null transport's position).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hardware/clsTransport.h"

// Records I2CInit ("Init"), each I2CSendSeq (the bytes it sends, as hex "D2 13 2C") and
// UpdateDevice ("Update"), in order. A hook on I2CSendSeq stands in for a handler that the
// serial transport's message pump runs in the middle of a transfer.
class RecordingI2C : public clsDDSInterface {
public:
    Reply<> I2CInit() override {
        Calls.push_back("Init");
        if (OnInit) {
            auto Hook = OnInit;
            OnInit = nullptr;  // one re-entry per arming
            Hook();
        }
        return Member::Done();
    }
    Reply<int32_t> I2CSendSeq(std::span<const uint8_t> Sequ, int32_t NumBytes) override {
        BufferSizes.push_back(Sequ.size());
        std::string Text;
        for (int32_t I = 0; I < NumBytes && static_cast<size_t>(I) < Sequ.size(); ++I) {
            static const char* Hex = "0123456789ABCDEF";
            if (!Text.empty()) Text += ' ';
            Text += Hex[Sequ[static_cast<size_t>(I)] >> 4];
            Text += Hex[Sequ[static_cast<size_t>(I)] & 15];
        }
        Calls.push_back(Text);
        if (OnSend) {
            auto Hook = OnSend;
            OnSend = nullptr;  // one re-entry per arming
            Hook();
        }
        return Member::Done(0);
    }
    Reply<int32_t> UpdateDevice() override {
        Calls.push_back("Update");
        return Member::Done(UpdateStatus);
    }
    Reply<std::string> Name() const override { return Member::Done(std::string("RecordingI2C")); }

    // The I2C writes only, without Init and Update.
    std::vector<std::string> Writes() const {
        std::vector<std::string> W;
        for (const auto& C : Calls)
            if (C != "Init" && C != "Update") W.push_back(C);
        return W;
    }
    void Clear() {
        Calls.clear();
        BufferSizes.clear();
    }

    std::vector<std::string> Calls;
    std::vector<size_t> BufferSizes;
    std::function<void()> OnSend;
    std::function<void()> OnInit;
    int32_t UpdateStatus = 0;
};

// Offers UpdateDevice and the byte members, but no I2C bus.
class NoI2CTransport : public clsDDSInterface {
public:
    Reply<int32_t> UpdateDevice() override {
        Calls.push_back("Update");
        return Member::Done(0);
    }
    Reply<> Out8LSB(uint8_t Data) override {
        Calls.push_back("Out8LSB " + std::to_string(Data));
        return Member::Done();
    }
    Reply<> IOUPD(int32_t State) override {
        Calls.push_back("IOUPD " + std::to_string(State));
        return Member::Done();
    }
    std::vector<std::string> Calls;
};
