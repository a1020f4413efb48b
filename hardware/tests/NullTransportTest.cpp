#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/core/Convert.h"
#include "hardware/clsDDSNullIF.h"
#include "hardware/tests/ReceiverTestFixture.h"

namespace {

using NullTransportTest = ReceiverTest;

TEST_F(NullTransportTest, CreatedWithItsDefaults) {
    clsDDSNullIF T;
    EXPECT_EQ(T.Name().Value(), "clsDDSNullIF");
    EXPECT_EQ(T.WaitTime().Value(), 1.0 / 230400);
    EXPECT_FALSE(T.Inverting().Value());
    EXPECT_FALSE(T.Initialised().Value());
    EXPECT_EQ(T.RxName().Value(), "");
}

TEST_F(NullTransportTest, KeepsItsNamesWaitAndInversionButNoPort) {
    clsDDSNullIF T;
    T.LetName("DDSInterface.Null");
    T.LetRxName("RXModel.Hamlib");
    T.LetWaitTime(0.000005);
    T.LetInverting(true);
    T.LetPortNo(4);
    T.LetPortState(0xFF);
    T.LetPortAddress(888);
    T.LethComm(42);
    T.LetEventMode(true);
    T.LetMSCommCtl(reinterpret_cast<MSComm*>(&T));
    EXPECT_EQ(T.Name().Value(), "DDSInterface.Null");
    EXPECT_EQ(T.RxName().Value(), "RXModel.Hamlib");
    EXPECT_EQ(T.WaitTime().Value(), 0.000005);
    EXPECT_TRUE(T.Inverting().Value());
    EXPECT_EQ(T.PortNo().Value(), 0);
    EXPECT_EQ(T.PortState().Value(), 0);
    EXPECT_EQ(T.PortAddress().Value(), 0);
    EXPECT_EQ(T.hComm().Value(), 0);
    EXPECT_FALSE(T.EventMode().Value());
    EXPECT_EQ(T.MSCommCtl().Value(), nullptr);
}

TEST_F(NullTransportTest, PortCallsAnswerZeroWhateverCameBefore) {
    clsDDSNullIF T;
    EXPECT_EQ(T.ClosePort().Value(), 0);
    EXPECT_EQ(T.OpenPort(true).Value(), 0);
    EXPECT_EQ(T.OpenPort(false).Value(), 0);
    EXPECT_EQ(T.ClosePort().Value(), 0);
    EXPECT_EQ(T.ClosePort().Value(), 0);
    EXPECT_EQ(T.Initialise().Value(), 0);
    EXPECT_TRUE(T.Initialised().Value());
    for (auto R : {T.GetEncoderBits(), T.GetEncoderB1(), T.GetEncoderB0(), T.Send(0x5A), T.StartSequence(),
                   T.EndSequence(), T.ResetDevice(), T.UpdateDevice()}) {
        EXPECT_TRUE(R.Ok());
        EXPECT_EQ(R.Value(), 0);
    }
}

// Watches the line members the frame walks through.
class WatchedNullIF : public clsDDSNullIF {
public:
    std::vector<std::string> Lines;
    bool ReenterFromData = false;
    std::vector<int32_t> InnerResults;
    Reply<> IOUPD(int32_t State) override { Lines.push_back("IOUPD " + Str(State)); return clsDDSNullIF::IOUPD(State); }
    Reply<> SCLCK(int32_t State) override { Lines.push_back("SCLCK " + Str(State)); return clsDDSNullIF::SCLCK(State); }
    Reply<> sData(int32_t State) override {
        Lines.push_back("sData " + Str(State));
        if (ReenterFromData) {
            ReenterFromData = false;
            const std::array<uint8_t, 1> One = {1};
            InnerResults.push_back(SendSeqMSB(One, 1).Value());
            InnerResults.push_back(SendSeqLSB(One, 1).Value());
        }
        return clsDDSNullIF::sData(State);
    }
};

std::vector<std::string> Frame(std::initializer_list<int> DataStates) {
    std::vector<std::string> L = {"IOUPD 0", "SCLCK 0"};
    for (int S : DataStates) {
        L.push_back("sData " + Str(S));
        L.push_back("SCLCK 1");
        L.push_back("SCLCK 0");
    }
    L.push_back("SCLCK 0");
    L.push_back("IOUPD 1");
    return L;
}

TEST_F(NullTransportTest, FramesWalkTheLinesAndChangeNothing) {
    WatchedNullIF T;  // never initialised: the null senders do not need it
    const std::array<uint8_t, 1> Byte = {0xA5};
    EXPECT_EQ(T.SendSeqMSB(Byte, 1).Value(), 0);
    EXPECT_EQ(T.Lines, Frame({128, 0, 32, 0, 0, 4, 0, 1}));
    T.Lines.clear();
    EXPECT_EQ(T.SendSeqLSB(Byte, 1).Value(), 0);
    EXPECT_EQ(T.Lines, Frame({1, 0, 4, 0, 0, 32, 0, 128}));
    EXPECT_EQ(T.PortState().Value(), 0);

    T.Lines.clear();
    EXPECT_EQ(T.SendSeqMSB({}, 0).Value(), 0);
    EXPECT_EQ(T.Lines, (std::vector<std::string>{"IOUPD 0", "SCLCK 0", "IOUPD 1"}));
}

TEST_F(NullTransportTest, ASenderRefusesReentryButNotTheOtherSender) {
    WatchedNullIF T;
    T.ReenterFromData = true;
    const std::array<uint8_t, 2> Bytes = {0xFF, 0x00};
    EXPECT_EQ(T.SendSeqMSB(Bytes, 2).Value(), 0);
    EXPECT_EQ(T.InnerResults, (std::vector<int32_t>{-32767, 0}));
    // The flag is clear again afterwards.
    EXPECT_EQ(T.SendSeqMSB(Bytes, 2).Value(), 0);
}

TEST_F(NullTransportTest, ACountBeyondTheBufferSendsNothingAndLocksNothing) {
    WatchedNullIF T;
    const std::array<uint8_t, 2> Bytes = {1, 2};
    EXPECT_TRUE(T.SendSeqMSB(Bytes, 3).Failed());
    EXPECT_TRUE(T.SendSeqLSB(Bytes, 100).Failed());
    EXPECT_TRUE(T.Lines.empty());
    EXPECT_EQ(T.SendSeqMSB(Bytes, 2).Value(), 0);
    EXPECT_EQ(T.SendSeqLSB(Bytes, 2).Value(), 0);
}

TEST_F(NullTransportTest, StoresNoSettings) {
    {
        clsDDSNullIF T;
        T.LetRxName("RXModel.Hamlib");
        T.Initialise();
        T.RestoreSettings();
        T.SaveSettings();
    }
    EXPECT_FALSE(std::filesystem::exists(plat::SettingsDir() / "OrvikSDR.ini"));
}

}  // namespace
