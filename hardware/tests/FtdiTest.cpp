/*
 * Tests clsD2XX, an object that wraps one USB device handle, and the modD2XX functions that work
 * on a handle held by the module, both against a simulated driver. An operation returns the
 * driver's status, and the object also keeps it in FT_IO_Status; a failure adds a trace line if
 * FT_Enable_Error_Report is set. The tests attach, fail or script the simulated device first, then
 * make a call and compare status, handle, recorded driver calls and trace. A device has to be
 * opened before the other operations can succeed, since the driver refuses handle 0.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hardware/clsD2XX.h"
#include "hardware/tests/FtdiTestFixture.h"

namespace {

using plat::FtdiCall;
using D2XXTest = FtdiTest;

TEST_F(D2XXTest, NewObjectHoldsNoDeviceAndReportsNothing) {
    clsD2XX D;
    EXPECT_EQ(D.FT_Handle(), 0U);
    EXPECT_EQ(D.FT_IO_Status(), 0);
    // A plain starting value: no driver call has set this rate on a device.
    EXPECT_EQ(D.FT_Current_Baud, 9600);
    EXPECT_FALSE(D.FT_Enable_Error_Report);
    EXPECT_EQ(D.Name, "");
    D.EventMask = 7;
    EXPECT_EQ(D.EventMask, 7);
    // Joining the values with OR checks four members at once, as the result is zero only if each
    // of them is.
    EXPECT_EQ(D.hThread() | D.hThreadID() | D.hEvent() | D.lngHandle(), 0);
}

// The line a failed call leaves: Name, ".FT_Error_Report ", the context, the status text.
TEST_F(D2XXTest, ReportLineEndsWithTheTextOfEachStatus) {
    struct Case {
        int32_t Status;
        const char* Text;
    };
    // The texts are compared character by character, including their uneven dashes and spaces, so
    // tidying one in the class breaks its row. Statuses 17, 19 and 250 have no text.
    const Case Cases[] = {
        {1, " - Invalid handle..."},       {2, " - Device not found..."},
        {3, " - Device not opened..."},    {4, " - General IO error..."},
        {5, "- Insufficient resources..."}, {6, " - Invalid parameter..."},
        {7, " - Invalid baud rate..."},    {8, " Device not opened for erase..."},
        {9, " Device not opened for write..."}, {10, " - Failed to write..."},
        {11, " - EEPROM read failed..."},  {12, " - EEPROM write failed..."},
        {13, " - EEPROM erase failed..."}, {14, " - EEPROM not present..."},
        {15, " - EEPROM not programmed..."}, {16, " - Invalid arguments..."},
        {17, ""},                          {18, " - Other error ...';"},
        {19, ""},                          {250, ""},
    };
    clsD2XX D;
    D.Name = "Wrapper";
    D.FT_Enable_Error_Report = true;
    // The device has to be open for the successful call at the end of the test, which no longer
    // has a forced failure.
    ASSERT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 0);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Status);
        ForgetSoFar();
        Sim->FailNext(FtdiCall::SetBitMode, C.Status);
        EXPECT_EQ(D.Set_USB_Device_BitMode(0x15, 1), C.Status);
        EXPECT_EQ(D.FT_IO_Status(), C.Status);
        // A status without text still leaves a line, which then ends after the context and its
        // space.
        EXPECT_EQ(NewTraceLines(), std::vector<std::string>{std::string("Wrapper.FT_Error_Report FT_SetBitMode ") + C.Text});
    }
    ForgetSoFar();
    // A success resets the stored status to 0, so the last failure of the loop does not linger,
    // and it writes no line.
    EXPECT_EQ(D.Set_USB_Device_BitMode(0x15, 1), 0);
    EXPECT_EQ(D.FT_IO_Status(), 0);
    EXPECT_TRUE(NewTraceLines().empty());
}

// Every operation names its driver call in the report.
TEST_F(D2XXTest, EachOperationReportsItsOwnContext) {
    // The lambdas below capture these by reference, so they have to outlive the table.
    std::array<uint8_t, 4> Buffer{};
    int32_t Count = 0;
    uint8_t Pins = 0;
    struct Case {
        const char* Context;
        std::function<int32_t(clsD2XX&)> Call;
    };
    // The trailing spaces belong to the contexts and differ between operations. With the text's
    // own leading space, the baud rate line has three spaces before its dash.
    const Case Cases[] = {
        {"FT_Close", [](clsD2XX& D) { return D.Close_USB_Device(); }},
        {"FT_SetBitMode ", [](clsD2XX& D) { return D.Set_USB_Device_BitMode(0xFF, 1); }},
        {"FT_GetBitMode ", [&](clsD2XX& D) { return D.Get_USB_Device_BitMode(Pins); }},
        {"FT_SetBaudRate  ", [](clsD2XX& D) { return D.Set_USB_Device_BaudRate(38400); }},
        {"FT_Write  ", [&](clsD2XX& D) { return D.Write_USB_Device_Buffer(Buffer, 4); }},
        {"FT_GetQueueStatus  ", [&](clsD2XX& D) { return D.Get_USB_Device_Queue_Status(Count); }},
        {"FT_Read  ", [&](clsD2XX& D) { return D.Read_USB_Device(Buffer, 4, Count); }},
        {"FT_Cycleport  ", [](clsD2XX& D) { return D.Cycle_Port_USB_Device(); }},
    };
    clsD2XX D;
    D.FT_Enable_Error_Report = true;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Context);
        ForgetSoFar();
        // No device is open: the driver refuses handle 0.
        EXPECT_EQ(C.Call(D), 1);
        // The object has no name here, so the line begins with the dot.
        EXPECT_EQ(NewTraceLines(), std::vector<std::string>{std::string(".FT_Error_Report ") + C.Context + " - Invalid handle..."});
    }
    // With no adapter attached, opening gives status 2, not the status 1 that the operations on a
    // missing handle return.
    Sim->AttachOnly({});
    ForgetSoFar();
    EXPECT_EQ(D.Open_USB_Device(), 2);
    EXPECT_EQ(NewTraceLines(), std::vector<std::string>{".FT_Error_Report FT_Open  - Device not found..."});
}

TEST_F(D2XXTest, MissingAdapterLeavesHandleZeroAndOneLine) {
    // An adapter is present but under another description, so the open has to fail by name and not
    // fall back to the one it finds.
    Sim->AttachOnly({"DRB USB ADP"});
    clsD2XX D;
    D.FT_Enable_Error_Report = true;
    EXPECT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 2);
    EXPECT_EQ(D.FT_Handle(), 0U);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{
                                ".FT_Error_Report Open_USB_Device_By_Device_Description. Device=US232C - Device not found..."});
}

TEST_F(D2XXTest, ReportingOffFailsSilently) {
    Sim->AttachOnly({});
    clsD2XX D;
    D.Name = "Quiet";
    EXPECT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 2);
    EXPECT_EQ(D.Close_USB_Device(), 1);
    // The status is that of the last call: the 2 from the open has been replaced by the 1 from the
    // close.
    EXPECT_EQ(D.FT_IO_Status(), 1);
    EXPECT_TRUE(TraceLines().empty());
}

TEST_F(D2XXTest, OpenCloseCycleKeepsHandleAsTheDriverLeavesIt) {
    clsD2XX D;
    D.FT_Enable_Error_Report = true;
    ASSERT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 0);
    EXPECT_NE(D.FT_Handle(), 0U);
    EXPECT_TRUE(Sim->IsOpen("US232C"));
    // A second open of the same adapter fails and the handle is gone with it.
    clsD2XX Other;
    // Status 3 is "not opened", unlike the 2 for an adapter that is absent, so a caller can tell a
    // busy device from a missing one.
    EXPECT_EQ(Other.Open_USB_Device_By_Device_Description("US232C"), 3);
    EXPECT_EQ(Other.FT_Handle(), 0U);
    // A failed close still forgets the handle.
    Sim->FailNext(FtdiCall::Close, 4);
    // The driver's status is passed on although the handle is cleared, so a second close would be
    // refused as having no handle.
    EXPECT_EQ(D.Close_USB_Device(), 4);
    EXPECT_EQ(D.FT_Handle(), 0U);
}

TEST_F(D2XXTest, RefusedBaudRateIsKeptAndReported) {
    clsD2XX D;
    D.FT_Enable_Error_Report = true;
    ASSERT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 0);
    Sim->FailNext(FtdiCall::SetBaudRate, 7);
    EXPECT_EQ(D.Set_USB_Device_BaudRate(3000001), 7);
    // The member holds the rate last asked for, not the one in force. After a refusal the two
    // differ, so the returned status has to be checked.
    EXPECT_EQ(D.FT_Current_Baud, 3000001);
    EXPECT_EQ(TraceLines().back(), ".FT_Error_Report FT_SetBaudRate   - Invalid baud rate...");
    EXPECT_EQ(D.Set_USB_Device_BaudRate(38400), 0);
    // Asks the simulated device itself, which shows that the second rate arrived there and was not
    // merely noted in the object.
    EXPECT_EQ(Sim->SetupOf("US232C")->Baud, 38400);
}

TEST_F(D2XXTest, DestroyingClosesAnOpenDeviceOnly) {
    {
        clsD2XX D;
        ASSERT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 0);
        // Removes the records of opening, so that only what the destructor does is left to
        // compare.
        Sim->ClearRecords();
    }
    EXPECT_EQ(Calls(), std::vector<std::string>{"Close -> 0"});
    EXPECT_EQ(Sim->OpenCount(), 0U);
    Sim->ClearRecords();
    { clsD2XX Idle; }
    // An object that never opened anything makes no driver call when destroyed, not even a close
    // that would be refused.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(D2XXTest, WriteSendsTheCountedPrefixAsOneTransfer) {
    clsD2XX D;
    ASSERT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 0);
    const std::vector<uint8_t> Buffer = {1, 2, 3, 4, 5};
    // The count, not the size of the buffer, decides how much is sent: three of the five bytes.
    EXPECT_EQ(D.Write_USB_Device_Buffer(Buffer, 3), 0);
    ASSERT_EQ(Sim->Writes().size(), 1U);
    EXPECT_EQ(Sim->Writes()[0].Bytes, (std::vector<uint8_t>{1, 2, 3}));
}

// The driver's success with fewer bytes taken lost the rest of the frame.
TEST_F(D2XXTest, ShortWriteIsAnIOErrorWithATraceLine) {
    clsD2XX D;
    D.Name = "W";
    ASSERT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 0);
    const std::vector<uint8_t> Buffer(123, 0x15);
    Sim->ShortWriteNext(100);
    // The simulated driver takes 100 of the 123 bytes and reports success. The wrapper compares
    // the two counts and turns the difference into status 4.
    EXPECT_EQ(D.Write_USB_Device_Buffer(Buffer, 123), 4);
    EXPECT_EQ(D.FT_IO_Status(), 4);
    // Reporting is still off at this point, so this line does not depend on the switch.
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"W.Write_USB_Device_Buffer wrote 100 of 123 bytes"});

    D.FT_Enable_Error_Report = true;
    ForgetSoFar();
    Sim->ShortWriteNext(0);
    EXPECT_EQ(D.Write_USB_Device_Buffer(Buffer, 123), 4);
    // With reporting on, the usual report follows the line with the counts. A write that takes no
    // bytes at all is treated like any other short one.
    EXPECT_EQ(NewTraceLines(), (std::vector<std::string>{"W.Write_USB_Device_Buffer wrote 0 of 123 bytes",
                                                         "W.FT_Error_Report FT_Write   - General IO error..."}));
}

TEST_F(D2XXTest, CountsOutsideTheBufferAreRefusedUnsent) {
    clsD2XX D;
    D.FT_Enable_Error_Report = true;
    ASSERT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 0);
    Sim->ClearRecords();
    std::vector<uint8_t> Buffer(4);
    // Starts at 9 to show that a refused read sets the count to 0; a caller that ignores the
    // status then finds no bytes to process.
    int32_t Read = 9;
    // One byte more than the buffer holds and a negative count are both refused with status 6
    // before the driver is called, as the empty call record below confirms.
    EXPECT_EQ(D.Write_USB_Device_Buffer(Buffer, 5), 6);
    EXPECT_EQ(D.Write_USB_Device_Buffer(Buffer, -1), 6);
    EXPECT_EQ(D.Read_USB_Device(Buffer, 5, Read), 6);
    EXPECT_EQ(Read, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(TraceLines().back(), ".FT_Error_Report FT_Read   - Invalid parameter...");
}

TEST_F(D2XXTest, ReadsQueueAndPinsOfTheOpenDevice) {
    clsD2XX D;
    ASSERT_EQ(D.Open_USB_Device_By_Device_Description("US232C"), 0);
    const std::vector<uint8_t> In = {0x08, 0x28, 0x20};
    Sim->Receive(In);
    int32_t Queued = 0;
    EXPECT_EQ(D.Get_USB_Device_Queue_Status(Queued), 0);
    EXPECT_EQ(Queued, 3);
    std::vector<uint8_t> Buffer(8);
    int32_t Read = 0;
    // The buffer holds 8 bytes but only the 3 reported as queued are requested, so the read asks
    // for no more than has arrived.
    EXPECT_EQ(D.Read_USB_Device(Buffer, Queued, Read), 0);
    EXPECT_EQ(Read, 3);
    EXPECT_EQ(std::vector<uint8_t>(Buffer.begin(), Buffer.begin() + 3), In);

    Sim->ScriptPins({0x28});
    uint8_t Pins = 0;
    EXPECT_EQ(D.Get_USB_Device_BitMode(Pins), 0);
    EXPECT_EQ(Pins, 0x28);
    Sim->FailNext(FtdiCall::GetBitMode, 4);
    // All bits set beforehand, so the 0 below proves that a failed read clears the pins rather
    // than leaving old levels to be taken for new ones.
    Pins = 0xFF;
    EXPECT_EQ(D.Get_USB_Device_BitMode(Pins), 4);
    EXPECT_EQ(Pins, 0);
    EXPECT_EQ(D.Cycle_Port_USB_Device(), 0);
}

// The handle belongs to the module and not to an object, so no destructor closes it and it would
// carry over into a later test. The test therefore expects 0 at the start and leaves 0 at the end.
TEST_F(D2XXTest, ModuleHandleOpensReadsAndClosesWithoutReports) {
    EXPECT_EQ(modD2XX::DeviceHandle(), 0U);
    Sim->ScriptPins({0x20});
    ASSERT_EQ(modD2XX::OpenByDescription("US232C"), 0);
    EXPECT_NE(modD2XX::DeviceHandle(), 0U);
    uint8_t Pins = 0;
    EXPECT_EQ(modD2XX::GetPinState(Pins), 0);
    EXPECT_EQ(Pins, 0x20);
    EXPECT_EQ(modD2XX::CloseDevice(), 0);
    EXPECT_EQ(modD2XX::DeviceHandle(), 0U);
    // Nothing open: the failures come back as statuses only.
    Pins = 0xFF;
    // As with the object, a failed read gives zero pins, so a pin byte of 0 means something only
    // together with status 0.
    EXPECT_EQ(modD2XX::GetPinState(Pins), 1);
    EXPECT_EQ(Pins, 0);
    EXPECT_EQ(modD2XX::CloseDevice(), 1);
    Sim->AttachOnly({});
    EXPECT_EQ(modD2XX::OpenByDescription("US232C"), 2);
    EXPECT_EQ(modD2XX::DeviceHandle(), 0U);
    // These functions have no reporting switch: the three failures above left nothing in the
    // trace, and the returned status is all a caller gets.
    EXPECT_TRUE(TraceLines().empty());
}

}  // namespace
