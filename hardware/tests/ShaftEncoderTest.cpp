/*
 * Checks how shaft encoder samples become tuning steps and how those steps move the VFO. Two
 * sources feed one pair of pending counters: serial modem lines, decoded one state per call, and
 * US232C pin samples, drained from a queue and netted per poll. A timer tick either polls the
 * US232C source and tunes, or leaves serial steps to a hook. Further tests cover the tuning step
 * chosen from the time between encoder steps. Decoder state, counters and hooks are global, so the
 * fixture resets them around a test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/ShaftEncoder.h"
#include "hardware/clsOscillator.h"
#include "hardware/clsTransport.h"
#include "hardware/clsVFO.h"
#include "hardware/modEncoder.h"

namespace {

// The serial port's modem lines as the serial transport reports them.
class ModemLines : public clsDDSInterface {
public:
    Reply<int32_t> GetEncoderBits() override { return Member::Done(Status); }
    Reply<std::string> Name() const override { return Member::Done(std::string("DDSInterface.Serial")); }
    int32_t Status = 0;
};

// The US232C adapter's receive queue of pin samples, with scripted driver failures.
class PinSamples : public clsDDSInterface {
public:
    Reply<std::string> Name() const override { return Member::Done(NameText); }
    Reply<> LetFT_Error_Report(bool Value) override {
        ErrorReport = Value;
        return Member::Done();
    }
    Reply<int32_t> Get_USB_Device_Queue_Status(int32_t& NumBytes) override {
        // The count is filled in even when the status is a failure, so the caller has to go by the
        // status.
        NumBytes = static_cast<int32_t>(Queue.size());
        return Member::Done(QueueStatus);
    }
    Reply<int32_t> Read_USB_Device(std::span<uint8_t> Buffer, int32_t ToRead, int32_t& NumRead) override {
        // Logged before the failure check, so Reads includes failed attempts and stays empty when
        // no read was tried.
        Reads.push_back(ToRead);
        NumRead = 0;
        if (ReadStatus != 0) return Member::Done(ReadStatus);
        // Stops at the smallest of the request, the queue and the buffer, so an oversized request
        // cannot write past the span.
        while (NumRead < ToRead && !Queue.empty() && NumRead < static_cast<int32_t>(Buffer.size())) {
            Buffer[static_cast<size_t>(NumRead++)] = Queue.front();
            Queue.pop_front();
        }
        return Member::Done(0);
    }

    std::string NameText = "DDSInterface.DDSFTDIUS232C";
    std::deque<uint8_t> Queue;
    int32_t QueueStatus = 0, ReadStatus = 0;
    bool ErrorReport = false;
    std::vector<int32_t> Reads;
};

// Oscillator whose transport the test picks, which decides the path a timer tick takes. The
// pointer is borrowed; the fixture owns both transports.
class WiredOscillator : public clsOscillator {
public:
    Reply<clsDDSInterface*> IFHandler() const override { return Member::Done(Transport); }
    clsDDSInterface* Transport = nullptr;
};

// Serial line status for an encoder state: the lines are active low.
int32_t StatusFor(int32_t State) { return ((State & 1) ? 0 : 16) | ((State & 2) ? 0 : 32); }
// US232C pin byte for an encoder state: pin 3 phase A, pin 5 phase B.
uint8_t PinsFor(int32_t State) { return static_cast<uint8_t>(((State & 1) ? 8 : 0) | ((State & 2) ? 32 : 0)); }

// Several table-driven tests call SetUp again for each case, so state that a case must not inherit
// is reset there. The sample queue, the scripted statuses and Displayed are not, and tests that
// loop over them reset them themselves.
class ShaftEncoderTest : public testing::Test {
protected:
    void SetUp() override {
        EnableShaftEncoder = true;
        ShaftAutoRate = false;
        ShaftStepsUp = ShaftStepsDown = 0;
        // The default state is 0, so a sequence that opens with 3 begins with a change of both
        // phases, which gives no step.
        MouseOverS::SerialEncoder = {};
        MouseOverS::EncoderBaseStep = MouseOverS::LastRateStep = 0;
        MouseOverS::InitEncoderHistory();
        modEncoder::US232CEncoder = {};
        modEncoder::ShaftTimerHook = {};
        modEncoder::Display7SegInt32Hook = [this](int32_t& F) { Displayed.push_back(F); };
        modEncoder::RITSettingHook = {};
        VFO.LetRxMaxFreq(30000000);
        VFO.LetRXMinFreq(0);
        // Tuned frequencies count tenths of a hertz, so this is 7 MHz.
        VFO.PresetTunedFrequency(70000000);
        VFO.OscType = &Oscillator;
        Oscillator.Transport = &Pins;
        IQInput = VFOControl = false;
    }
    void TearDown() override {
        // Stopped before the hooks are cleared, so no tick runs on half-reset state. The hooks
        // have to go because they capture the fixture or locals of a test.
        modEncoder::StopEncoderTimer();
        EnableShaftEncoder = false;
        ShaftAutoRate = false;
        ShaftStepsUp = ShaftStepsDown = 0;
        modEncoder::ShaftTimerHook = {};
        modEncoder::Display7SegInt32Hook = {};
        modEncoder::RITSettingHook = {};
        IQInput = VFOControl = false;
    }

    // Feeds serial line states one by one, consuming the pending step after each as the
    // main window does; "U" and "D" per decoded step.
    std::string FeedSerial(const std::vector<int32_t>& States) {
        std::string Moves;
        for (int32_t S : States) {
            Lines.Status = StatusFor(S);
            MouseOverS::DecodeSerialEncoder(Lines);
            if (ShaftStepsUp > 0) Moves += 'U';
            if (ShaftStepsDown > 0) Moves += 'D';
            ShaftStepsUp = ShaftStepsDown = 0;
        }
        return Moves;
    }

    // OtherPins is merged into each sample to show that bits other than 8 and 32 do not count.
    void QueueStates(const std::vector<int32_t>& States, uint8_t OtherPins = 0) {
        for (int32_t S : States) Pins.Queue.push_back(static_cast<uint8_t>(PinsFor(S) | OtherPins));
    }

    ModemLines Lines;
    PinSamples Pins;
    WiredOscillator Oscillator;
    clsVFO VFO;
    std::vector<int32_t> Displayed;
};

// Code is the old state times four plus the new one. Code 13 is 3 -> 1, where the xor is 2: one
// phase, so a move. Code 12 is 3 -> 0, where the xor is 3: both phases changed and the direction
// is unknown, so no move. Direction itself is left to the sequence tests.
TEST_F(ShaftEncoderTest, QuadratureTableCountsSingleGrayStepsOnly) {
    for (int32_t Code = 0; Code < 16; ++Code) {
        const int32_t From = Code / 4, To = Code % 4;
        const EncoderMove M = QuadratureMove(Code);
        const bool OnePhase = From != To && ((From ^ To) == 1 || (From ^ To) == 2);
        EXPECT_EQ(M != EncoderMove::None, OnePhase) << Code;
    }
}

TEST_F(ShaftEncoderTest, SerialGraySequencesGiveTheirSteps) {
    struct Case {
        const char* Name;
        std::vector<int32_t> States;
        const char* Moves;
    };
    // The leading 3 gives nothing, so five states yield four moves. In the last case 3 -> 1 is up,
    // 1 -> 2 is skipped as a double change but still becomes the known state, and 2 -> 0 is then
    // down.
    const Case Cases[] = {
        {"forward turn", {3, 1, 0, 2, 3}, "UUUU"},
        {"backward turn", {3, 2, 0, 1, 3}, "DDDD"},
        {"two turns forward", {3, 1, 0, 2, 3, 1, 0, 2, 3}, "UUUUUUUU"},
        {"reversal", {3, 1, 0, 1, 3}, "UUDD"},
        {"repeated states", {3, 1, 1, 1, 0, 0}, "UU"},
        {"both phases at once", {3, 0, 3, 0}, ""},
        {"invalid jump inside a turn", {3, 1, 2, 0}, "UD"},
    };
    for (const Case& C : Cases) {
        SetUp();
        EXPECT_EQ(FeedSerial(C.States), C.Moves) << C.Name;
    }
}

TEST_F(ShaftEncoderTest, SerialLinesAreActiveLowAndAClosedPortIsState3) {
    Lines.Status = 16 | 32;  // CTS and DSR active
    MouseOverS::DecodeSerialEncoder(Lines);
    EXPECT_EQ(MouseOverS::SerialEncoder.LastState, 0);
    Lines.Status = 0;  // closed port
    MouseOverS::DecodeSerialEncoder(Lines);
    EXPECT_EQ(MouseOverS::SerialEncoder.LastState, 3);
    EXPECT_EQ(ShaftStepsUp + ShaftStepsDown, 0) << "0 -> 3 moves both phases";
}

// The serial path keeps the latest step, not a sum: the down step is still unread when the up step
// arrives and is replaced by it.
TEST_F(ShaftEncoderTest, SerialStepOverwritesTheOtherDirection) {
    FeedSerial({3});
    Lines.Status = StatusFor(2);
    MouseOverS::DecodeSerialEncoder(Lines);  // 3 -> 2: down
    Lines.Status = StatusFor(3);
    MouseOverS::DecodeSerialEncoder(Lines);  // 2 -> 3: up
    EXPECT_EQ(ShaftStepsUp, 1);
    EXPECT_EQ(ShaftStepsDown, 0);
}

// LastState keeps its reset value although the sequence ends in 3, so a disabled encoder does not
// track the lines either.
TEST_F(ShaftEncoderTest, DisabledEncoderDecodesNothing) {
    EnableShaftEncoder = false;
    EXPECT_EQ(FeedSerial({3, 1, 0, 2, 3}), "");
    EXPECT_EQ(MouseOverS::SerialEncoder.LastState, 0);
}

TEST_F(ShaftEncoderTest, US232CPollCountsNetStepsPerPoll) {
    struct Case {
        const char* Name;
        std::vector<int32_t> States;
        uint8_t OtherPins;
        int32_t Up, Down;
    };
    // The known state is 0 after SetUp, so the first sample can itself be a step: {2, 3, 1, 0, 2}
    // is 0 -> 2 -> 3 -> 1 -> 0 -> 2, five up. Two up and two back net to zero. 0x17 contains
    // neither encoder bit.
    const Case Cases[] = {
        {"five up", {2, 3, 1, 0, 2}, 0, 5, 0},
        {"three down", {1, 3, 2}, 0, 0, 3},
        {"up and back", {2, 3, 2, 0}, 0, 0, 0},
        {"other pins toggle", {2, 3, 1}, 0x17, 3, 0},
        {"both phases at once", {3, 0, 3}, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        SetUp();
        Pins.Queue.clear();
        QueueStates(C.States, C.OtherPins);
        // Stale values show that a poll writes both counters, zeros included; starting from 0, a
        // poll that wrote nothing would pass the zero cases.
        ShaftStepsUp = ShaftStepsDown = 9;
        modEncoder::PollEncoder(Pins);
        EXPECT_EQ(ShaftStepsUp, C.Up) << C.Name;
        EXPECT_EQ(ShaftStepsDown, C.Down) << C.Name;
        EXPECT_TRUE(Pins.ErrorReport) << C.Name;
    }
}

TEST_F(ShaftEncoderTest, US232CPinsThatDoNotChangeGiveNoSteps) {
    // Data-line pins change; the encoder pins stay.
    for (uint8_t Other : {0x01, 0x04, 0x10, 0x05}) Pins.Queue.push_back(static_cast<uint8_t>(PinsFor(2) | Other));
    // This poll goes from 0 to 2 and counts one step up. The checks therefore follow a second
    // poll, which starts in state 2 and has to replace that 1 with 0.
    modEncoder::PollEncoder(Pins);
    Pins.Queue.clear();
    for (uint8_t Other : {0x01, 0x04, 0x10, 0x05}) Pins.Queue.push_back(static_cast<uint8_t>(PinsFor(2) | Other));
    modEncoder::PollEncoder(Pins);
    EXPECT_EQ(ShaftStepsUp, 0);
    EXPECT_EQ(ShaftStepsDown, 0);
}

// What carries over is the last state, not the count. The second poll compares its lone 3 with the
// 1 that ended the first and finds one step down; had the state been lost, 0 -> 3 would count
// nothing.
TEST_F(ShaftEncoderTest, US232CNetCountCarriesAcrossPolls) {
    QueueStates({2, 3, 1});
    modEncoder::PollEncoder(Pins);
    EXPECT_EQ(ShaftStepsUp, 3);
    QueueStates({3});
    modEncoder::PollEncoder(Pins);
    EXPECT_EQ(ShaftStepsUp, 0);
    EXPECT_EQ(ShaftStepsDown, 1);
}

// Without samples to decode, a poll keeps steps that still wait to be used, whereas a poll that
// reads samples without movement sets the counters to zero.
TEST_F(ShaftEncoderTest, US232CDriverFailuresLeaveThePendingStepsAlone) {
    struct Case {
        const char* Name;
        int32_t QueueStatus, ReadStatus;
        bool Empty;
    };
    for (const Case& C : {Case{"queue query fails", 4, 0, false}, Case{"read fails", 0, 4, false},
                          Case{"queue empty", 0, 0, true}}) {
        SetUp();
        Pins.Queue.clear();
        if (!C.Empty) QueueStates({2, 3});
        Pins.QueueStatus = C.QueueStatus;
        Pins.ReadStatus = C.ReadStatus;
        ShaftStepsUp = 7;
        ShaftStepsDown = 0;
        modEncoder::PollEncoder(Pins);
        EXPECT_EQ(ShaftStepsUp, 7) << C.Name;
        EXPECT_EQ(ShaftStepsDown, 0) << C.Name;
    }
}

// One poll makes one read of at most ReceiveBufferSize bytes and leaves the rest queued; the next
// asks for just the 100 that remain.
TEST_F(ShaftEncoderTest, US232CLongQueueIsReadOverSeveralPolls) {
    for (int I = 0; I < modEncoder::ReceiveBufferSize + 100; ++I) Pins.Queue.push_back(0);
    modEncoder::PollEncoder(Pins);
    modEncoder::PollEncoder(Pins);
    const std::vector<int32_t> Expected{modEncoder::ReceiveBufferSize, 100};
    EXPECT_EQ(Pins.Reads, Expected);
    EXPECT_TRUE(Pins.Queue.empty());
}

// The transport's name decides, before error reporting is set or a read is made.
TEST_F(ShaftEncoderTest, OtherTransportsAreNotPolled) {
    Pins.NameText = "DDSInterface.Parallel";
    QueueStates({2, 3});
    ShaftStepsUp = 4;
    modEncoder::PollEncoder(Pins);
    EXPECT_EQ(ShaftStepsUp, 4);
    EXPECT_TRUE(Pins.Reads.empty());
    EXPECT_FALSE(Pins.ErrorReport);
}

// The net count gives the direction, not the distance: five steps up move 10000 / 10 = 1000 units,
// and the two down that follow (2 -> 0 -> 1) move the same 1000 back. The tick clears the counters
// so that steps are not applied twice.
TEST_F(ShaftEncoderTest, TimerTickMovesOnceByATenthOfTheStepAndShowsTheFrequency) {
    VFO.LetTuneStep(10000);  // 1 kHz
    QueueStates({2, 3, 1, 0, 2});
    modEncoder::EncoderTimerProc(VFO);
    EXPECT_EQ(VFO.TunedFrequency(), 70001000);
    EXPECT_EQ(ShaftStepsUp, 0);
    EXPECT_EQ(ShaftStepsDown, 0);
    QueueStates({0, 1});
    modEncoder::EncoderTimerProc(VFO);
    EXPECT_EQ(VFO.TunedFrequency(), 70000000);
    const std::vector<int32_t> Expected{70001000, 70000000};
    EXPECT_EQ(Displayed, Expected);
}

// No samples are queued, so the tuning stays put and the tick still updates the display. The
// expected offset fits the RIT value less a quarter of the sample rate: 12500 - 48000 / 4 = 500
// Hz, or 5000 units. It is added to the shown value alone, as the following cases are back at
// 70000000.
TEST_F(ShaftEncoderTest, TimerDisplayAddsTheRITOffsetForIQReceiversWithVFOControl) {
    PublicConstants::SampleRate = 48000;
    modEncoder::RITSettingHook = [] { return 12500; };
    struct Case {
        bool IQ, VFOCtl;
        int32_t Shown;
    };
    for (const Case C : {Case{true, true, 70005000}, Case{true, false, 70000000}, Case{false, true, 70000000}}) {
        Displayed.clear();
        IQInput = C.IQ;
        VFOControl = C.VFOCtl;
        modEncoder::EncoderTimerProc(VFO);
        ASSERT_EQ(Displayed.size(), 1u);
        EXPECT_EQ(Displayed[0], C.Shown) << C.IQ << C.VFOCtl;
    }
}

TEST_F(ShaftEncoderTest, TimerHandsTheSerialEncoderToTheMainWindow) {
    Oscillator.Transport = &Lines;
    int Calls = 0;
    modEncoder::ShaftTimerHook = [&] { ++Calls; };
    ShaftStepsUp = 1;
    modEncoder::EncoderTimerProc(VFO);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(ShaftStepsUp, 1) << "the main window's routine consumes serial steps";
    EXPECT_TRUE(Displayed.empty());

    EnableShaftEncoder = false;
    modEncoder::EncoderTimerProc(VFO);
    EXPECT_EQ(Calls, 1);
}

TEST_F(ShaftEncoderTest, TimerRunsFromStartToStop) {
    modEncoder::EncoderTimerId = 0;
    modEncoder::EncoderTimerInterval = 0;
    // The timer is started without a VFO argument, so the global one is swapped for one wired to
    // the test oscillator. The checks before the restore use EXPECT, because a failed ASSERT would
    // return early and leave the replacement in the global.
    auto SavedVFO = std::move(ReceiverObjects::VFO);
    ReceiverObjects::VFO = std::make_unique<clsVFO>();
    ReceiverObjects::VFO->OscType = &Oscillator;
    Oscillator.Transport = &Lines;
    int Calls = 0;
    modEncoder::ShaftTimerHook = [&] { ++Calls; };

    modEncoder::StartEncoderTimer();
    EXPECT_EQ(modEncoder::EncoderTimerId, 4);
    EXPECT_EQ(modEncoder::EncoderTimerInterval, 20);
    EXPECT_TRUE(modEncoder::EncoderTimerRunning());
    // Ticks need a running Qt event loop, so the test pumps it. The time limit makes a dead timer
    // fail the check instead of hanging.
    QElapsedTimer Clock;
    Clock.start();
    while (Calls < 3 && Clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(Calls, 3);

    modEncoder::StopEncoderTimer();
    EXPECT_FALSE(modEncoder::EncoderTimerRunning());
    const int Stopped = Calls;
    Clock.restart();
    while (Clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(Calls, Stopped);

    // Restoring the saved pointer destroys this VFO, so it first lets go of the oscillator, which
    // belongs to the fixture.
    ReceiverObjects::VFO->OscType = nullptr;
    ReceiverObjects::VFO->Name.clear();
    ReceiverObjects::VFO = std::move(SavedVFO);
    modEncoder::EncoderTimerId = modEncoder::EncoderTimerInterval = 0;
}

// ---- Acceleration -------------------------------------------------------------------------

class TuneRateTest : public ShaftEncoderTest {
protected:
    // Five calls replace the whole interval history, so the average then equals IntervalUs.
    void Step(double IntervalUs, int Times = 1) {
        for (int I = 0; I < Times; ++I) MouseOverS::AdjustTuneRate(IntervalUs, VFO);
    }
};

TEST_F(TuneRateTest, AverageOfTheFiveNewestIntervalsChoosesTheBand) {
    struct Case {
        double IntervalUs;
        double Step, StepLSD;  // with the user's step 10000 (1 kHz)
    };
    // The band scales the user's step: all of it below 1000, then 1/2, 1/10, 1/20, 1/40, 1/80,
    // 1/100 and, from 12001, 1/1000. The pairs 999/1000 and 12000/12001 pin two limits. StepLSD
    // does not simply follow the step's own decade: 500 and 250 go with 1000, but 125 with 100.
    const Case Cases[] = {
        {500, 10000, 10000}, {999, 10000, 10000}, {1000, 5000, 1000}, {4500, 5000, 1000},
        {5500, 1000, 1000},  {6500, 500, 1000},   {7500, 250, 1000},  {8500, 125, 100},
        {9000, 100, 100},    {12000, 100, 100},   {12001, 10, 10},    {100000, 10, 10},
    };
    for (const Case& C : Cases) {
        SetUp();
        VFO.LetTuneStep(10000);
        Step(C.IntervalUs, 5);
        EXPECT_EQ(VFO.TuneStep(), C.Step) << C.IntervalUs;
        EXPECT_EQ(VFO.TuneStepLSD(), C.StepLSD) << C.IntervalUs;
    }
}

TEST_F(TuneRateTest, AverageRoundsTheFixedPointSumThenTruncates) {
    struct Case {
        double IntervalUs;  // five times
        double Step;
    };
    // The first two intervals both average below 1000 yet land in different bands, because
    // rounding the sum lifts the second to the limit.
    const Case Cases[] = {
        {999.88, 10000},  // sum 4999.4 -> 4999, / 5 -> 999
        {999.9, 5000},    // sum 4999.5 -> 5000 (half to even), / 5 -> 1000
        {1199.9, 5000},   // sum 5999.5 -> 6000, / 5 -> 1199
    };
    for (const Case& C : Cases) {
        SetUp();
        VFO.LetTuneStep(10000);
        Step(C.IntervalUs, 5);
        EXPECT_EQ(VFO.TuneStep(), C.Step) << C.IntervalUs;
    }
}

// The history starts with slow values. After four steps of 100 one of them is left, and it must be
// about 59600 or more to keep (400 + x) / 5 above 12000. The fifth step pushes it out and the
// average drops to 100.
TEST_F(TuneRateTest, FirstFourStepsAfterStartUpTakeTheSlowestBand) {
    VFO.LetTuneStep(10000);
    for (int I = 1; I <= 4; ++I) {
        Step(100);
        EXPECT_EQ(VFO.TuneStep(), 10) << I;
    }
    Step(100);
    EXPECT_EQ(VFO.TuneStep(), 10000);
}

// If the base were the current step, the second slow step would already divide 10 again and end at
// the floor of 1.
TEST_F(TuneRateTest, BaseIsTheUsersStepAndDoesNotShrinkWithUse) {
    VFO.LetTuneStep(10000);
    Step(50000, 20);  // slow turning: the finest step, again and again
    EXPECT_EQ(VFO.TuneStep(), 10);
    Step(300, 5);     // then fast: back to the user's step, not a fraction of the last one
    EXPECT_EQ(VFO.TuneStep(), 10000);
    EXPECT_EQ(VFO.TuneStepLSD(), 10000);
}

TEST_F(TuneRateTest, AStepTheUserChoosesBecomesTheNewBase) {
    VFO.LetTuneStep(10000);
    Step(300, 5);
    // The history is fast here, so the next step applies the base in full; with the old base it
    // would jump back to 10000.
    VFO.LetTuneStep(1000);  // the user picks 100 Hz while turning
    Step(300);
    EXPECT_EQ(VFO.TuneStep(), 1000);
}

// A thousandth of these steps is 0, 0.005 and 0.05, so the floor of 1 unit, a tenth of a hertz,
// takes over.
TEST_F(TuneRateTest, StepsNeverFallBelowTheTuningUnit) {
    for (double UserStep : {0.0, 5.0, 50.0}) {
        SetUp();
        VFO.LetTuneStep(UserStep);
        Step(100000, 5);
        EXPECT_EQ(VFO.TuneStep(), 1) << UserStep;
        EXPECT_EQ(VFO.TuneStepLSD(), 1) << UserStep;
    }
}

TEST_F(TuneRateTest, LockedStepIsLeftAlone) {
    VFO.LetTuneStep(10000);
    VFO.TuneStepLock = true;
    Step(100000, 5);
    EXPECT_EQ(VFO.TuneStep(), 10000);
    VFO.TuneStepLock = false;
    // One interval of 300 beside four slow ones still averages far above 12000; with 100000 each
    // it is 400300 / 5 = 80060. The step is then 10000 / 1000 = 10.
    Step(300);
    EXPECT_EQ(VFO.TuneStep(), 10) << "the user's step is the base; the history is still slow";
}

TEST_F(TuneRateTest, SerialDecoderAcceleratesWithAutoRate) {
    // The serial decoder takes its VFO and stopwatch from globals, not from the fixture, so both
    // are replaced here and put back at the end.
    auto SavedVFO = std::move(ReceiverObjects::VFO);
    auto SavedWatch = std::move(ProcessingObjects::EncoderProfiler);
    ReceiverObjects::VFO = std::make_unique<clsVFO>();
    ProcessingObjects::EncoderProfiler = std::make_unique<Profiler>();
    ReceiverObjects::VFO->LetTuneStep(10000);

    ShaftAutoRate = true;
    EXPECT_EQ(FeedSerial({3, 1}), "U");
    EXPECT_EQ(ReceiverObjects::VFO->TuneStep(), 10) << "the history starts slow";
    // The single decoded step has stored one measured interval among the equal starting values.
    EXPECT_NE(MouseOverS::EncoderIntervalHistory[0], MouseOverS::EncoderIntervalHistory[1]);

    ShaftAutoRate = false;
    const double Before = ReceiverObjects::VFO->TuneStep();
    // 1 -> 0 is a valid step, but with auto rate off it must not touch the tuning step.
    FeedSerial({0});
    EXPECT_EQ(ReceiverObjects::VFO->TuneStep(), Before);

    ReceiverObjects::VFO = std::move(SavedVFO);
    ProcessingObjects::EncoderProfiler = std::move(SavedWatch);
}

}  // namespace
