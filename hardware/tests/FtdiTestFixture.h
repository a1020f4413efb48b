#pragma once
// The receiver-hardware fixture with a fresh simulated FTDI adapter in use and the trace log
// on, and helpers that read the adapter's records.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/clsD2XX.h"
#include "hardware/tests/ReceiverTestFixture.h"
#include "platform/ftdi/SimulatedFtdi.h"

class FtdiTest : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        Sim = &plat::UseSimulatedFtdi();
        TraceOn = true;
    }
    void TearDown() override {
        modD2XX::CloseDevice();
        plat::SetFtdiDriver(nullptr);
        ReceiverTest::TearDown();
    }

    std::vector<std::string> Calls() const { return {Sim->Calls().begin(), Sim->Calls().end()}; }
    // The trace lines, and the adapter's call lines, from now on only.
    void ForgetSoFar() {
        Sim->ClearRecords();
        TraceMark = TraceLines().size();
    }
    std::vector<std::string> NewTraceLines() const {
        auto All = TraceLines();
        return {All.begin() + static_cast<std::ptrdiff_t>(std::min(TraceMark, All.size())), All.end()};
    }

    plat::SimulatedFtdi* Sim = nullptr;
    size_t TraceMark = 0;
};
