#pragma once
// One oscillator of a given class wired to a recording transport, on the receiver test
// fixture. Ready initialises it and clears what the transport recorded meanwhile.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "hardware/ReceiverObjects.h"
#include "hardware/tests/ReceiverTestFixture.h"
#include "hardware/tests/RecordingTransport.h"

template <class Oscillator>
class OscillatorTest : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        Osc.LetIFHandler(&Transport);
    }
    // A tuning core a test made for Refresh must not reach the next test.
    void TearDown() override {
        ReceiverObjects::VFO.reset();
        ReceiverTest::TearDown();
    }
    void Ready() {
        ASSERT_TRUE(Osc.Initialise().Ok());
        Transport.Clear();
    }

    testsupport::RecordingTransport Transport;
    Oscillator Osc;
};

namespace testsupport {

// SetFrequency(Outer), and from within its first transport call SetFrequency(Inner): what
// the inner call gave (empty when the outer one made no transport call).
inline std::optional<int32_t> NestedSetFrequency(clsOscillator& Osc, RecordingTransport& Transport, int32_t Outer,
                                                 int32_t Inner) {
    std::optional<int32_t> Nested;
    Transport.OnCall = [&](const std::string&) {
        Transport.OnCall = nullptr;
        Nested = Osc.SetFrequency(Inner).Value();
    };
    Osc.SetFrequency(Outer);
    Transport.OnCall = nullptr;
    return Nested;
}

}  // namespace testsupport
