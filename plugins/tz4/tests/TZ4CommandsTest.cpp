// The radio's LO grid, automatic band choice, packets, and the exported control class.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "plugins/tz4/TZ4Commands.h"
#include "plugins/tz4/tests/TZ4Fixture.h"

namespace {

using tz4test::Lines;

struct GridCase {
    int32_t Lo, Setting;
    int64_t Word;
    int32_t CurrentLo;
};

TEST(Tz4Grid, LosGoToTheNextGridPointAbove) {
    const GridCase Cases[] = {
        {7000000, 4, 0x1800000, 7031250},
        {7000000, 1, 0x17E8000, 7003784},
        {366211, 4, 0x180000, 439453},     // its word lies on the grid: one step up
        {7031250, 4, 0x1800000, 7031250},  // its word falls one unit short of the grid
        {75000000, 1, 0x10000000, 75000000},
        {1071, 4, 0x40000, 73242},
        {1071, 1, 0x8000, 9155},
        {1071, 9, 0x8000, 9155},  // an unknown setting works as 1
        {0, 2, 0x10000, 18310},
        // Beyond the 32-bit word (other hosts): worked in 64 bits, the LO saturated.
        {600000000, 4, 0x80000000LL, 600000000},
        {INT32_MAX, 4, 0x1CA240000LL, INT32_MAX},
        {-1000, 4, 0, 0},
    };
    for (const GridCase& C : Cases) {
        const tz4::GridLo Grid = tz4::ToGrid(C.Lo, C.Setting);
        EXPECT_EQ(Grid.Word, C.Word) << C.Lo << " at " << C.Setting;
        EXPECT_EQ(Grid.CurrentLo, C.CurrentLo) << C.Lo << " at " << C.Setting;
    }
    EXPECT_GT(tz4::ToGrid(INT32_MIN, 1).CurrentLo, INT32_MIN);
}

TEST(Tz4Grid, AutomaticBandsByGridLo) {
    using Masks = std::vector<uint8_t>;
    const struct {
        double Mhz;
        Masks Sent;
    } Cases[] = {
        {-1.0, {0x20, 0x20}},         {0.0, {0x20, 0x20}},        {0.2499, {0x20, 0x20}},
        {0.25, {0x40, 0x40}},         {0.5, {0x80, 0x80}},        {1.2, {0x01, 0x01, 0x01}},
        {2.5, {0x02, 0x02}},          {5.5, {0x04, 0x04, 0x04}},  {7.03125, {0x04, 0x04, 0x04}},
        {11.0, {0x08, 0x08, 0x08}},   {20.5, {0x10, 0x10, 0x10}}, {29.999, {0x10, 0x10, 0x10}},
        // No filter above 30 MHz: the highest, without passing through the lowest.
        {30.0, {0x10, 0x10, 0x10}},   {75.0, {0x10, 0x10, 0x10}},
    };
    for (const auto& C : Cases) EXPECT_EQ(tz4::AutoBandMasks(C.Mhz), C.Sent) << C.Mhz;
}

TEST(Tz4Grid, SampleRateBySetting) {
    const int32_t Rates[][2] = {{1, 48000}, {2, 48000}, {3, 96000}, {4, 96000}, {0, 96000}, {5, 96000}};
    for (const auto& R : Rates) EXPECT_EQ(tz4::SampleRate(R[0]), R[1]) << R[0];
}

// The class on a radio the test opened itself, as a program without a host uses it.
class Tz4Class : public tz4test::Tz4Test {
protected:
    void* OpenRadio() {
        plat::UsbxHandle Handle = nullptr;
        EXPECT_EQ(plat::CurrentUsbXpress().Open(0, Handle), plat::UsbxSuccess);
        Forget();
        return Handle;
    }
};

TEST_F(Tz4Class, PhaseValues) {
    const struct {
        float Degrees;
        const char* Packet;
    } Cases[] = {{90.0f, "02 00 04 00 00 00"}, {45.5f, "02 05 02 00 00 00"}, {360.0f, "02 00 10 00 00 00"},
                 {-90.0f, "02 00 FC 00 00 00"}, {0.0f, "02 00 00 00 00 00"}, {270.0f, "02 00 0C 00 00 00"}};
    for (const auto& C : Cases) {
        CMyClassInterface Radio;
        Radio.SetUSBDevice(OpenRadio());
        Radio.SetPhase(C.Degrees);
        EXPECT_EQ(Packets(), (Lines{C.Packet})) << C.Degrees;
        EXPECT_EQ(Pauses, (std::vector<int>{50}));
        EXPECT_EQ(Radio.GetIobufPtr()->command, 0);
    }
}

TEST_F(Tz4Class, FrequencyWordsBandsAndMute) {
    CMyClassInterface Radio;
    Radio.SetUSBDevice(OpenRadio());
    EXPECT_EQ(Radio.SetFrequency(0x1800000), 0x1800000);
    Radio.SetSampleFreq(4);
    EXPECT_EQ(Radio.GetSampleFreq(), 4);
    EXPECT_EQ(Radio.SetFrequency(0x3F00), 0x3000);
    Radio.Bandswitch(3);
    Radio.Bandswitch(0);  // outside 1 to 8: the previous mask again
    Radio.Bandswitch(9);
    Radio.Bandswitch(8);
    Radio.MuteRcvr();    // the arguments stay as the last command left them
    Radio.UnMuteRcvr();
    EXPECT_EQ(Packets(), (Lines{"01 00 40 00 46 00", "01 00 70 00 40 00", "03 04 70 00 40 00",
                                "03 04 70 00 40 00", "03 04 70 00 40 00", "03 80 70 00 40 00",
                                "05 80 70 00 40 00", "06 80 70 00 40 00"}));
    EXPECT_EQ(Pauses, std::vector<int>(8, 50));
}

TEST_F(Tz4Class, BootloaderRequestEndsTheDevice) {
    CMyClassInterface Radio;
    Radio.SetUSBDevice(OpenRadio());
    Radio.Bandswitch(2);
    Radio.SetBootloadReq();
    EXPECT_EQ(Radio.GetBootloadReq(), 0);
    EXPECT_EQ(Radio.GetIobufPtr()->usbDevice, nullptr);
    Radio.MuteRcvr();
    Radio.SetBootloadReq();  // no device: nothing
    EXPECT_EQ(Calls(), (Lines{"write h1 d0 03 02 00 00 00 00", "write h1 d0 00 02 00 00 00 15", "close h1"}));
    EXPECT_EQ(Radio.GetIobufPtr()->args[0], 0x02);
    // A new handle brings it back.
    Radio.SetUSBDevice(OpenRadio());
    Radio.UnMuteRcvr();
    EXPECT_EQ(Packets(), (Lines{"06 02 00 00 00 00"}));
}

TEST_F(Tz4Class, AssignmentSharesTheRecord) {
    void* First = OpenRadio();
    void* Second = OpenRadio();
    {
        CMyClassInterface A, B;
        A.SetUSBDevice(First);
        A.SetSampleFreq(1);
        B.SetUSBDevice(Second);
        B.SetSampleFreq(4);
        A = B;  // A's own record goes here; B's is freed once, with the last of them
        EXPECT_EQ(A.GetIobufPtr(), B.GetIobufPtr());
        EXPECT_EQ(A.SetFrequency(0x3F00), 0x3000);
        B.SetUSBDevice(First);
        A.MuteRcvr();
        A = A;  // keeps the record
        A = B;
        B.ClearCommand();
        EXPECT_EQ(B.GetIobufPtr()->usbDevice, First);
        {
            CMyClassInterface C;
            C = A;  // three owners, then two again
        }
        EXPECT_EQ(A.GetSampleFreq(), 4);
    }
    EXPECT_EQ(Calls(), (Lines{"write h2 d0 01 00 70 00 40 00", "write h1 d0 05 00 70 00 40 00"}));
}

TEST_F(Tz4Class, NothingIsWrittenWithoutADevice) {
    CMyClassInterface Radio;
    EXPECT_EQ(Radio.GetSampleFreq(), 0);
    EXPECT_EQ(Radio.SetFrequency(0x1800000), 0x1800000);
    Radio.SetPhase(90.0f);
    Radio.Bandswitch(1);
    EXPECT_TRUE(Packets().empty());
    const TZ4_iobuf* Record = Radio.GetIobufPtr();
    EXPECT_EQ(Record->args[0], 0x01);
    EXPECT_EQ(Record->args[1], 0x04);
}

TEST(Tz4Exports, GetIobufPtrReturnsItsArgument) {
    TZ4_iobuf Mine{};
    EXPECT_EQ(GetIobufPtr(&Mine), &Mine);
    EXPECT_EQ(GetIobufPtr(nullptr), nullptr);
    auto* Odd = reinterpret_cast<TZ4_iobuf*>(uintptr_t{0x1234});
    EXPECT_EQ(GetIobufPtr(Odd), Odd);
}

}  // namespace
