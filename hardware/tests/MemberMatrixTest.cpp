#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hardware/clsAD9834.h"
#include "hardware/clsAD9835.h"
#include "hardware/clsAD9850.h"
#include "hardware/clsAD9851.h"
#include "hardware/clsAD9951.h"
#include "hardware/clsDDSNullIF.h"
#include "hardware/clsDDSParallelIF.h"
#include "hardware/clsDDSSerialIF.h"
#include "hardware/clsEXTIODDS.h"
#include "hardware/clsFT232IF.h"
#include "hardware/clsFTDIDRB30.h"
#include "hardware/clsFTDIUS232C.h"
#include "hardware/clsFTDIUSB.h"
#include "hardware/clsHamlib.h"
#include "hardware/clsSoftDDS.h"
#include "hardware/tests/ReceiverTestFixture.h"

namespace {

// Each probe calls one member (a property's getter and setter both) on a fresh object and
// tells, per call, whether the object offers it.
template <class Interface>
struct MemberRow {
    const char* Member;
    const char* Offered;  // one column per class: 'x' offered, '.' not
    std::function<std::vector<bool>(Interface&)> Probe;
};

template <class Interface>
struct ClassColumn {
    const char* Name;
    std::function<std::unique_ptr<Interface>()> Make;
};

template <class Interface>
void CheckMatrix(const std::vector<ClassColumn<Interface>>& Classes, const std::vector<MemberRow<Interface>>& Rows) {
    for (const auto& Row : Rows) {
        ASSERT_EQ(std::string(Row.Offered).size(), Classes.size()) << Row.Member;
        for (size_t C = 0; C < Classes.size(); ++C) {
            const bool Want = Row.Offered[C] == 'x';
            auto Object = Classes[C].Make();
            const std::vector<bool> Got = Row.Probe(*Object);
            for (size_t Part = 0; Part < Got.size(); ++Part)
                EXPECT_EQ(Got[Part], Want) << Classes[C].Name << "." << Row.Member << (Part == 0 ? "" : " (set)");
        }
    }
}

template <class R>
bool On(const R& Reply) {
    return Reply.Offered();
}

using Osc = clsOscillator;

TEST_F(ReceiverTest, OscillatorClassesOfferTheirMembers) {
    const std::vector<ClassColumn<Osc>> Classes = {
        {"clsAD9850", [] { return std::make_unique<clsAD9850>(); }},
        {"clsAD9851", [] { return std::make_unique<clsAD9851>(); }},
        {"clsAD9951", [] { return std::make_unique<clsAD9951>(); }},
        {"clsAD9835", [] { return std::make_unique<clsAD9835>(); }},
        {"clsAD9834", [] { return std::make_unique<clsAD9834>(); }},
        {"clsSoftDDS", [] { return std::make_unique<clsSoftDDS>(); }},
        {"clsHamlib", [] { return std::make_unique<clsHamlib>(); }},
        {"clsEXTIODDS", [] { return std::make_unique<clsEXTIODDS>(); }},
    };
    const char* All = "xxxxxxxx";
    const std::vector<MemberRow<Osc>> Rows = {
        {"RxName", All, [](Osc& O) { return std::vector{On(O.RxName()), On(O.LetRxName(""))}; }},
        {"Initialised", All, [](Osc& O) { return std::vector{On(O.Initialised())}; }},
        {"Parent", All, [](Osc& O) { return std::vector{On(O.Parent()), On(O.LetParent(nullptr))}; }},
        {"FreqScaling", All, [](Osc& O) { return std::vector{On(O.FreqScaling()), On(O.LetFreqScaling(1.0F))}; }},
        {"CurrentTuningWord", All,
         [](Osc& O) { return std::vector{On(O.CurrentTuningWord()), On(O.LetCurrentTuningWord(0))}; }},
        {"Refresh", All, [](Osc& O) { return std::vector{On(O.Refresh())}; }},
        {"OscOut", All, [](Osc& O) { return std::vector{On(O.OscOut()), On(O.LetOscOut(0))}; }},
        {"Name", All, [](Osc& O) { return std::vector{On(O.Name()), On(O.LetName("x"))}; }},
        {"IFHandler", All, [](Osc& O) { return std::vector{On(O.IFHandler()), On(O.LetIFHandler(nullptr))}; }},
        {"ClkIn", All, [](Osc& O) { return std::vector{On(O.ClkIn()), On(O.LetClkIn(100000000))}; }},
        {"BaseFrequency", All,
         [](Osc& O) { return std::vector{On(O.BaseFrequency()), On(O.LetBaseFrequency(0))}; }},
        {"MaxFreq", All, [](Osc& O) { return std::vector{On(O.MaxFreq()), On(O.LetMaxFreq(O.MaxFreq().Value()))}; }},
        {"MinFreq", All, [](Osc& O) { return std::vector{On(O.MinFreq()), On(O.LetMinFreq(O.MinFreq().Value()))}; }},
        {"Initialise", All, [](Osc& O) { return std::vector{On(O.Initialise())}; }},
        {"SetFrequency", All, [](Osc& O) { return std::vector{On(O.SetFrequency(100000000))}; }},
        {"SaveSettings", All, [](Osc& O) { return std::vector{On(O.SaveSettings())}; }},
        {"RestoreSettings", All, [](Osc& O) { return std::vector{On(O.RestoreSettings())}; }},
        {"CMDOutActive", All,
         [](Osc& O) { return std::vector{On(O.CMDOutActive()), On(O.LetCMDOutActive(false))}; }},
        {"AutoRefresh", "xx....xx",
         [](Osc& O) { return std::vector{On(O.AutoRefresh()), On(O.LetAutoRefresh(false))}; }},
        {"CalibMode", "..x.....", [](Osc& O) { return std::vector{On(O.CalibMode()), On(O.LetCalibMode(false))}; }},
        {"InitialiseChip", "..x.....", [](Osc& O) { return std::vector{On(O.InitialiseChip())}; }},
        {"XtalCap", "........", [](Osc& O) { return std::vector{On(O.XtalCap()), On(O.LetXtalCap(0))}; }},
        {"SetXtalCap", "........", [](Osc& O) { return std::vector{On(O.SetXtalCap(0))}; }},
        {"TuneHz", "........", [](Osc& O) { return std::vector{On(O.TuneHz(0))}; }},
        {"SetFrequency_OLD", "........", [](Osc& O) { return std::vector{On(O.SetFrequency_OLD(0))}; }},
        {"RigNo", "......xx", [](Osc& O) { return std::vector{On(O.RigNo()), On(O.LetRigNo(1))}; }},
        {"RigDesc", "......xx", [](Osc& O) { return std::vector{On(O.RigDesc()), On(O.LetRigDesc("Dummy"))}; }},
        {"LibraryName", ".......x",
         [](Osc& O) { return std::vector{On(O.LibraryName()), On(O.LetLibraryName(""))}; }},
        {"Terminate", ".......x", [](Osc& O) { return std::vector{On(O.Terminate())}; }},
        {"ShowGui", ".......x", [](Osc& O) { return std::vector{On(O.ShowGui())}; }},
        {"HideGUI", ".......x", [](Osc& O) { return std::vector{On(O.HideGUI())}; }},
        {"SDATABitNo", "....x...",
         [](Osc& O) { return std::vector{On(O.SDATABitNo()), On(O.LetSDATABitNo(O.SDATABitNo().Value()))}; }},
        {"FSyncBitNo", "....x...",
         [](Osc& O) { return std::vector{On(O.FSyncBitNo()), On(O.LetFSyncBitNo(O.FSyncBitNo().Value()))}; }},
        {"SCLKBitNo", "....x...",
         [](Osc& O) { return std::vector{On(O.SCLKBitNo()), On(O.LetSCLKBitNo(O.SCLKBitNo().Value()))}; }},
        {"PortState", "....x...", [](Osc& O) { return std::vector{On(O.PortState()), On(O.LetPortState(0))}; }},
        {"FSYNC", "....x...", [](Osc& O) { return std::vector{On(O.FSYNC(0))}; }},
        {"SCLK", "....x...", [](Osc& O) { return std::vector{On(O.SCLK(0))}; }},
        {"sData", "....x...", [](Osc& O) { return std::vector{On(O.sData(0))}; }},
        {"UpdatePortState", "....x...", [](Osc& O) { return std::vector{On(O.UpdatePortState())}; }},
    };
    CheckMatrix(Classes, Rows);
}

using Tr = clsDDSInterface;

TEST_F(ReceiverTest, TransportClassesOfferTheirMembers) {
    const std::vector<ClassColumn<Tr>> Classes = {
        {"clsDDSSerialIF", [] { return std::make_unique<clsDDSSerialIF>(); }},
        {"clsDDSParallelIF", [] { return std::make_unique<clsDDSParallelIF>(); }},
        {"clsDDSNullIF", [] { return std::make_unique<clsDDSNullIF>(); }},
        {"clsFTDIUS232C", [] { return std::make_unique<clsFTDIUS232C>(); }},
        {"clsFTDIDRB30", [] { return std::make_unique<clsFTDIDRB30>(); }},
        {"clsFTDIUSB", [] { return std::make_unique<clsFTDIUSB>(); }},
        {"clsFT232IF", [] { return std::make_unique<clsFT232IF>(); }},
    };
    const char* All = "xxxxxxx";
    const char* Lines = "xxxxxx.";
    const char* I2C = "x.....x";
    const std::vector<uint8_t> Bytes = {1, 2};
    const std::vector<MemberRow<Tr>> Rows = {
        {"RxName", All, [](Tr& T) { return std::vector{On(T.RxName()), On(T.LetRxName(""))}; }},
        {"Initialised", All, [](Tr& T) { return std::vector{On(T.Initialised())}; }},
        {"WaitTime", All, [](Tr& T) { return std::vector{On(T.WaitTime()), On(T.LetWaitTime(0.000005))}; }},
        {"Name", All, [](Tr& T) { return std::vector{On(T.Name()), On(T.LetName("x"))}; }},
        {"ClosePort", All, [](Tr& T) { return std::vector{On(T.ClosePort())}; }},
        {"OpenPort", All, [](Tr& T) { return std::vector{On(T.OpenPort(false))}; }},
        {"Initialise", All, [](Tr& T) { return std::vector{On(T.Initialise())}; }},
        {"SaveSettings", All, [](Tr& T) { return std::vector{On(T.SaveSettings())}; }},
        {"RestoreSettings", All, [](Tr& T) { return std::vector{On(T.RestoreSettings())}; }},
        {"ResetDevice", All, [](Tr& T) { return std::vector{On(T.ResetDevice())}; }},
        {"UpdateDevice", All, [](Tr& T) { return std::vector{On(T.UpdateDevice())}; }},
        {"GetEncoderBits", Lines, [](Tr& T) { return std::vector{On(T.GetEncoderBits())}; }},
        {"GetEncoderB1", Lines, [](Tr& T) { return std::vector{On(T.GetEncoderB1())}; }},
        {"GetEncoderB0", Lines, [](Tr& T) { return std::vector{On(T.GetEncoderB0())}; }},
        {"Send", Lines, [](Tr& T) { return std::vector{On(T.Send(0))}; }},
        {"SendSeqMSB", Lines, [&](Tr& T) { return std::vector{On(T.SendSeqMSB(Bytes, 2))}; }},
        {"Out8", Lines, [](Tr& T) { return std::vector{On(T.Out8(0))}; }},
        {"Out16", Lines, [](Tr& T) { return std::vector{On(T.Out16(0))}; }},
        {"IOUPD", Lines, [](Tr& T) { return std::vector{On(T.IOUPD(0))}; }},
        {"SCLCK", Lines, [](Tr& T) { return std::vector{On(T.SCLCK(0))}; }},
        {"sData", Lines, [](Tr& T) { return std::vector{On(T.sData(0))}; }},
        {"SendSeqLSB", ".xxxxx.", [&](Tr& T) { return std::vector{On(T.SendSeqLSB(Bytes, 2))}; }},
        {"Out8LSB", ".xxxxx.", [](Tr& T) { return std::vector{On(T.Out8LSB(0))}; }},
        {"Inverting", ".xxxxx.", [](Tr& T) { return std::vector{On(T.Inverting()), On(T.LetInverting(false))}; }},
        {"PortAddress", ".xxxxx.",
         [](Tr& T) { return std::vector{On(T.PortAddress()), On(T.LetPortAddress(888))}; }},
        {"PortState", ".xxxxxx", [](Tr& T) { return std::vector{On(T.PortState()), On(T.LetPortState(0))}; }},
        {"SDATABitNo", ".x.xxx.",
         [](Tr& T) { return std::vector{On(T.SDATABitNo()), On(T.LetSDATABitNo(T.SDATABitNo().Value()))}; }},
        {"IOUPDBitNo", ".x.xxx.",
         [](Tr& T) { return std::vector{On(T.IOUPDBitNo()), On(T.LetIOUPDBitNo(T.IOUPDBitNo().Value()))}; }},
        {"SCLCKBitNo", ".x.xxx.",
         [](Tr& T) { return std::vector{On(T.SCLCKBitNo()), On(T.LetSCLCKBitNo(T.SCLCKBitNo().Value()))}; }},
        {"RESETBitNo", ".x.....",
         [](Tr& T) { return std::vector{On(T.RESETBitNo()), On(T.LetRESETBitNo(T.RESETBitNo().Value()))}; }},
        {"PortNo", "x.x....", [](Tr& T) { return std::vector{On(T.PortNo()), On(T.LetPortNo(1))}; }},
        {"MSCommCtl", "x.x....",
         [](Tr& T) { return std::vector{On(T.MSCommCtl()), On(T.LetMSCommCtl(nullptr))}; }},
        {"hComm", "x.x....", [](Tr& T) { return std::vector{On(T.hComm()), On(T.LethComm(0))}; }},
        {"EventMode", "x.x....", [](Tr& T) { return std::vector{On(T.EventMode()), On(T.LetEventMode(false))}; }},
        {"Out32", "x.x....", [](Tr& T) { return std::vector{On(T.Out32(0))}; }},
        {"StartSequence", "x.x...x", [](Tr& T) { return std::vector{On(T.StartSequence())}; }},
        {"EndSequence", "x.x...x", [](Tr& T) { return std::vector{On(T.EndSequence())}; }},
        {"CTS", "x......", [](Tr& T) { return std::vector{On(T.CTS())}; }},
        {"IOUPDNoWait", "x......", [](Tr& T) { return std::vector{On(T.IOUPDNoWait(0))}; }},
        {"SCLCKNoWait", "x......", [](Tr& T) { return std::vector{On(T.SCLCKNoWait(0))}; }},
        {"I2CInit", I2C, [](Tr& T) { return std::vector{On(T.I2CInit())}; }},
        {"I2CStart", I2C, [](Tr& T) { return std::vector{On(T.I2CStart())}; }},
        {"I2CStop", I2C, [](Tr& T) { return std::vector{On(T.I2CStop())}; }},
        {"I2COutByte", I2C, [](Tr& T) { return std::vector{On(T.I2COutByte(0))}; }},
        {"I2CSendSeq", I2C, [&](Tr& T) { return std::vector{On(T.I2CSendSeq(Bytes, 2))}; }},
        {"I2CWait", I2C, [](Tr& T) { return std::vector{On(T.I2CWait())}; }},
        {"I2CSCL", I2C, [](Tr& T) { return std::vector{On(T.I2CSCL()), On(T.LetI2CSCL(1))}; }},
        {"I2CSDA", I2C, [](Tr& T) { return std::vector{On(T.I2CSDA()), On(T.LetI2CSDA(1))}; }},
        {"UpdatePortState", "...xxxx", [](Tr& T) { return std::vector{On(T.UpdatePortState())}; }},
        {"CloseUSBPortAlways", ".....xx",
         [](Tr& T) { return std::vector{On(T.CloseUSBPortAlways()), On(T.LetCloseUSBPortAlways(false))}; }},
        {"USB_Device_Name", ".....xx",
         [](Tr& T) { return std::vector{On(T.USB_Device_Name()), On(T.LetUSB_Device_Name("FT245R USB FIFO"))}; }},
        {"UpdateDeviceEX", ".....x.", [&](Tr& T) { return std::vector{On(T.UpdateDeviceEX(Bytes, 2))}; }},
        {"HighIPMode", "....x..", [](Tr& T) { return std::vector{On(T.HighIPMode()), On(T.LetHighIPMode(false))}; }},
        {"FT_Error_Report", "...x...",
         [](Tr& T) { return std::vector{On(T.FT_Error_Report()), On(T.LetFT_Error_Report(false))}; }},
        {"Read_USB_Device", "...x...",
         [](Tr& T) {
             std::vector<uint8_t> Buffer(4);
             int32_t Read = -1;
             return std::vector{On(T.Read_USB_Device(Buffer, 4, Read))};
         }},
        {"Get_USB_Device_Queue_Status", "...x...",
         [](Tr& T) {
             int32_t Queued = -1;
             return std::vector{On(T.Get_USB_Device_Queue_Status(Queued))};
         }},
        {"SCLBitNo", "......x",
         [](Tr& T) { return std::vector{On(T.SCLBitNo()), On(T.LetSCLBitNo(T.SCLBitNo().Value()))}; }},
        {"SDABitNo", "......x",
         [](Tr& T) { return std::vector{On(T.SDABitNo()), On(T.LetSDABitNo(T.SDABitNo().Value()))}; }},
        {"SendDataBit", "..x....", [](Tr& T) { return std::vector{On(T.SendDataBit(0))}; }},
        {"SetClock", "..x....", [](Tr& T) { return std::vector{On(T.SetClock(0))}; }},
        {"SetFSync", "..x....", [](Tr& T) { return std::vector{On(T.SetFSync(0))}; }},
    };
    CheckMatrix(Classes, Rows);
}

// What a caller sees of a member the wired object lacks, and of one that fails.
TEST(MemberReply, MissingMembersAreSkippableAndFailuresCarryOver) {
    clsDDSNullIF Null;
    clsDDSInterface& T = Null;
    const auto Missing = T.I2CSendSeq({}, 0);
    EXPECT_FALSE(Missing.Offered());
    EXPECT_FALSE(Missing.Failed());
    EXPECT_EQ(Missing.ValueOr(-1), -1);
    EXPECT_EQ(T.SDATABitNo().ValueOr(7), 7);

    const Member::Reply<std::optional<int32_t>> Failed = Member::Failed();
    EXPECT_TRUE(Failed.Offered());
    EXPECT_TRUE(Failed.Failed());
    EXPECT_FALSE(static_cast<bool>(Failed));
    const Member::Reply<double> Widened = Member::Done(int32_t{180048000});
    EXPECT_TRUE(Widened.Ok());
    EXPECT_EQ(Widened.Value(), 180048000.0);
}

// The start-up defaults of the stand-in objects, through the interface.
TEST_F(ReceiverTest, StartUpDefaultsStay) {
    struct TransportDefaults {
        std::unique_ptr<clsDDSInterface> T;
        const char* Name;
        double WaitTime;
        int SDATA, SCLCK, IOUPD;  // -1: no line bits
    };
    TransportDefaults Ts[] = {
        {std::make_unique<clsDDSSerialIF>(), "clsDDSSerialIF", 4.340277777777778e-06, -1, -1, -1},
        {std::make_unique<clsDDSParallelIF>(), "clsDDSParallelIF", 5e-06, 0, 1, 2},
        {std::make_unique<clsDDSNullIF>(), "clsDDSNullIF", 4.340277777777778e-06, -1, -1, -1},
        {std::make_unique<clsFTDIDRB30>(), "clsFTDIDRB30", 5e-06, 1, 2, 0},
        {std::make_unique<clsFTDIUS232C>(), "clsFTDIUS232C", 5e-06, 2, 0, 4},
        {std::make_unique<clsFT232IF>(), "clsFT232IF", 4.340277777777778e-06, -1, -1, -1},
        {std::make_unique<clsFTDIUSB>(), "clsFTDIUSB", 5e-06, 1, 2, 0},
    };
    for (const auto& D : Ts) {
        SCOPED_TRACE(D.Name);
        EXPECT_EQ(D.T->Name().Value(), D.Name);
        EXPECT_NEAR(D.T->WaitTime().Value(), D.WaitTime, 1e-18);
        if (D.SDATA >= 0) {
            EXPECT_EQ(D.T->SDATABitNo().Value(), D.SDATA);
            EXPECT_EQ(D.T->SCLCKBitNo().Value(), D.SCLCK);
            EXPECT_EQ(D.T->IOUPDBitNo().Value(), D.IOUPD);
            EXPECT_EQ(D.T->PortAddress().Value(), 888);
            EXPECT_FALSE(D.T->Inverting().Value());
        }
    }
    EXPECT_EQ(clsDDSSerialIF().PortNo().Value(), 1);
    EXPECT_EQ(clsDDSParallelIF().RESETBitNo().Value(), 4);
    clsFT232IF Ft232;
    EXPECT_EQ(Ft232.SCLBitNo().Value(), 1);
    EXPECT_EQ(Ft232.SDABitNo().Value(), 0);
    EXPECT_EQ(Ft232.USB_Device_Name().Value(), "FT232R USB UART");

    struct OscDefaults {
        std::unique_ptr<clsOscillator> O;
        const char* Name;
        double ClkIn;
    };
    OscDefaults Os[] = {
        {std::make_unique<clsAD9834>(), "clsAD9834", 75000000},
        {std::make_unique<clsAD9835>(), "clsAD9835", 5000000},
        {std::make_unique<clsAD9850>(), "clsAD9850", 100000000},
        {std::make_unique<clsAD9851>(), "clsAD9851", 100000000},
        {std::make_unique<clsAD9951>(), "clsAD9951", 360096000},
        {std::make_unique<clsHamlib>(), "clsHamLib", 100000000},
    };
    for (const auto& D : Os) {
        SCOPED_TRACE(D.Name);
        EXPECT_EQ(D.O->Name().Value(), D.Name);
        EXPECT_EQ(D.O->ClkIn().Value(), D.ClkIn);
        EXPECT_EQ(D.O->FreqScaling().Value(), 1.0F);
        EXPECT_FALSE(D.O->CMDOutActive().Value());
    }
    clsAD9951 AD9951;
    EXPECT_EQ(AD9951.MaxFreq().Value(), 1800479999.0);  // just below half the clock, in 0.1 Hz
    EXPECT_EQ(AD9951.MinFreq().Value(), 0.0);
    clsAD9834 AD9834;
    EXPECT_EQ(AD9834.SDATABitNo().Value(), 1);
    EXPECT_EQ(AD9834.SCLKBitNo().Value(), 0);
    EXPECT_EQ(AD9834.FSyncBitNo().Value(), 2);
}

}  // namespace
