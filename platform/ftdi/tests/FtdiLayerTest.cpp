/*
 * Checks the FTDI layer at three levels: the simulated adapter on its own, the choice between
 * backends, and the libftdi1 backend when the requested device is missing. The simulator tests
 * script an answer, make driver calls, then compare outputs and records. The backend tests go
 * through the FT_ functions and drop the current driver first, so that the next use chooses again
 * from the environment or the settings. Output variables often start with odd values such as 99,
 * so that an output left untouched shows up as a failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ftdi/Ftdi.h"
#include "platform/ftdi/SimulatedFtdi.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace plat;

// Each code must equal its position, from FT_OK at 0 to FT_OTHER_ERROR at 18. The call log prints
// these numbers, so other expectations here, such as "-> 4" for FT_IO_ERROR, depend on them too.
TEST(FtdiStatus, CodesKeepTheDriverNumbering) {
    const FT_STATUS Codes[] = {FT_OK,
                               FT_INVALID_HANDLE,
                               FT_DEVICE_NOT_FOUND,
                               FT_DEVICE_NOT_OPENED,
                               FT_IO_ERROR,
                               FT_INSUFFICIENT_RESOURCES,
                               FT_INVALID_PARAMETER,
                               FT_INVALID_BAUD_RATE,
                               FT_DEVICE_NOT_OPENED_FOR_ERASE,
                               FT_DEVICE_NOT_OPENED_FOR_WRITE,
                               FT_FAILED_TO_WRITE_DEVICE,
                               FT_EEPROM_READ_FAILED,
                               FT_EEPROM_WRITE_FAILED,
                               FT_EEPROM_ERASE_FAILED,
                               FT_EEPROM_NOT_PRESENT,
                               FT_EEPROM_NOT_PROGRAMMED,
                               FT_INVALID_ARGS,
                               FT_NOT_SUPPORTED,
                               FT_OTHER_ERROR};
    // The bound is the number of entries in the array and must change together with it.
    for (int I = 0; I < 19; ++I) EXPECT_EQ(Codes[I], I);
}

// --- Simulated adapter ---

TEST(SimulatedFtdiTest, RecordsEachWriteAsItsPinImagesAndEveryCall) {
    SimulatedFtdi Sim;
    FT_HANDLE H = 0;
    ASSERT_EQ(Sim.OpenEx("US232C", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
    EXPECT_NE(H, 0U);
    EXPECT_EQ(Sim.SetBitMode(H, 0x15, FT_BITMODE_ASYNC_BITBANG), FT_OK);
    EXPECT_EQ(Sim.SetBaudRate(H, 38400), FT_OK);
    const std::vector<uint8_t> First = {0x00, 0x04, 0x05}, Second = {0x10};
    // Starts at 99 so that the check for 3 proves the write set it.
    uint32_t Written = 99;
    EXPECT_EQ(Sim.Write(H, First, Written), FT_OK);
    EXPECT_EQ(Written, 3U);
    EXPECT_EQ(Sim.Write(H, Second, Written), FT_OK);
    EXPECT_EQ(Sim.Close(H), FT_OK);

    ASSERT_EQ(Sim.Writes().size(), 2U);
    EXPECT_EQ(Sim.Writes()[0].Device, "US232C");
    EXPECT_EQ(Sim.Writes()[0].Bytes, First);
    EXPECT_EQ(Sim.Writes()[1].Bytes, Second);
    // The two writes stay separate records above, but here they join into one stream without a
    // boundary.
    EXPECT_EQ(Sim.WrittenBytes(), (std::vector<uint8_t>{0x00, 0x04, 0x05, 0x10}));
    // The log is a deque, so it is copied into a vector to compare it with the expected list in
    // one step.
    const std::vector<std::string> Calls(Sim.Calls().begin(), Sim.Calls().end());
    // The mask is logged in hexadecimal and the mode in decimal. A write is logged by its size
    // only; its bytes are in Writes().
    EXPECT_EQ(Calls, (std::vector<std::string>{"OpenEx US232C -> 0", "SetBitMode 0x15 1 -> 0", "SetBaudRate 38400 -> 0",
                                               "Write 3 -> 0", "Write 1 -> 0", "Close -> 0"}));
    EXPECT_EQ(Sim.OpenCount(), 0U);
}

TEST(SimulatedFtdiTest, OpensOnlyAttachedAdaptersOnceAtATime) {
    SimulatedFtdi Sim;
    Sim.AttachOnly({"DRB USB ADP", "FT245R USB FIFO"});
    // Not zero at the start, so the check below proves that a failed open clears the handle.
    FT_HANDLE H = 77;
    EXPECT_EQ(Sim.OpenEx("US232C", FT_OPEN_BY_DESCRIPTION, H), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(H, 0U);
    // The description must match exactly.
    EXPECT_EQ(Sim.OpenEx("DRB USB ADP ", FT_OPEN_BY_DESCRIPTION, H), FT_DEVICE_NOT_FOUND);
    // The adapter is attached and not yet open, so only the flag can be the reason for this
    // refusal.
    EXPECT_EQ(Sim.OpenEx("DRB USB ADP", 1, H), FT_NOT_SUPPORTED);
    ASSERT_EQ(Sim.OpenEx("DRB USB ADP", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
    FT_HANDLE Second = 55;
    // The first handle is still open, which blocks a second one under the same description.
    EXPECT_EQ(Sim.OpenEx("DRB USB ADP", FT_OPEN_BY_DESCRIPTION, Second), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(Second, 0U);
    EXPECT_TRUE(Sim.IsOpen("DRB USB ADP"));

    // By index, in the order attached.
    FT_HANDLE ByIndex = 0;
    // Index 1 is the second description given to AttachOnly. With two attached, 2 is just past the
    // end and -1 just before the start.
    EXPECT_EQ(Sim.Open(1, ByIndex), FT_OK);
    EXPECT_TRUE(Sim.IsOpen("FT245R USB FIFO"));
    EXPECT_EQ(Sim.Open(2, ByIndex), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(Sim.Open(-1, ByIndex), FT_DEVICE_NOT_FOUND);

    // The adapters opened above stay open; only the rule for new opens changes.
    Sim.AttachAny();
    EXPECT_EQ(Sim.OpenEx("anything at all", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
}

TEST(SimulatedFtdiTest, ListingCountsTheAttachedAdaptersAndCanFail) {
    SimulatedFtdi Sim;
    uint32_t Count = 99;
    EXPECT_EQ(Sim.ListDevices(Count), FT_OK);
    // In the default state there is no list to count, so the answer is a fixed 1.
    EXPECT_EQ(Count, 1U);
    Sim.AttachOnly({"A", "B", "C"});
    EXPECT_EQ(Sim.ListDevices(Count), FT_OK);
    EXPECT_EQ(Count, 3U);
    // An empty list means that nothing is attached, which is not the same as the default of any
    // adapter.
    Sim.AttachOnly({});
    EXPECT_EQ(Sim.ListDevices(Count), FT_OK);
    EXPECT_EQ(Count, 0U);
    Sim.AttachOnly({"A"});
    Sim.FailNext(FtdiCall::ListDevices, FT_IO_ERROR);
    EXPECT_EQ(Sim.ListDevices(Count), FT_IO_ERROR);
    // One adapter is attached, but a failed listing reports 0 and does not keep the 3 or 0 of an
    // earlier call.
    EXPECT_EQ(Count, 0U);
    const std::vector<std::string> Calls(Sim.Calls().begin(), Sim.Calls().end());
    EXPECT_EQ(Calls, (std::vector<std::string>{"ListDevices 1 -> 0", "ListDevices 3 -> 0", "ListDevices 0 -> 0",
                                               "ListDevices 0 -> 4"}));
}

// A copy of the layer inside a plug-in reports through the record file.
TEST(SimulatedFtdiTest, RecordFileGetsEveryCallAndTheBytesTaken) {
    testsupport::TempDir Work("orvik-ftdi-log");
    // Must be set before the first call on the simulator, since each call looks the variable up as
    // it logs. It is declared after the directory and so is destroyed before it.
    testsupport::ScopedEnv Log("ORVIKSDR_SIMULATE_LOG", (Work / "sim.log").string());
    SimulatedFtdi Sim;
    FT_HANDLE H = 0;
    ASSERT_EQ(Sim.Open(0, H), FT_OK);
    // Affects the first of the two equal writes below, so the file shows a short and a full one
    // side by side.
    Sim.ShortWriteNext(2);
    const std::vector<uint8_t> Bytes = {0x45, 0x41, 0x0F};
    uint32_t Written = 0;
    Sim.Write(H, Bytes, Written);
    Sim.Write(H, Bytes, Written);
    // The short write lists 45 41 without 0F, because only bytes taken are printed. The open
    // carries no bytes and so has no colon.
    EXPECT_EQ(testsupport::SplitLines(testsupport::ReadFile(Work / "sim.log")),
              (std::vector<std::string>{"ftdi Open 0 -> 0", "ftdi Write 3 (took 2) -> 0: 45 41",
                                        "ftdi Write 3 -> 0: 45 41 0F"}));
}

TEST(SimulatedFtdiTest, CallsOnAHandleThatIsNotOpenAnswerInvalidHandle) {
    SimulatedFtdi Sim;
    FT_HANDLE H = 0;
    ASSERT_EQ(Sim.OpenEx("US232C", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
    ASSERT_EQ(Sim.Close(H), FT_OK);
    std::vector<uint8_t> Buffer(4);
    uint8_t Pins = 0xAA;
    uint32_t Count = 9;
    // Covers a handle that is never given out, 0, and one that was valid until it was closed.
    for (FT_HANDLE Bad : {FT_HANDLE{0}, H}) {
        SCOPED_TRACE(Bad);
        EXPECT_EQ(Sim.Close(Bad), FT_INVALID_HANDLE);
        EXPECT_EQ(Sim.SetBitMode(Bad, 0xFF, 1), FT_INVALID_HANDLE);
        EXPECT_EQ(Sim.GetBitMode(Bad, Pins), FT_INVALID_HANDLE);
        // The 0xAA from the start must be gone: outputs are cleared before the handle is checked.
        EXPECT_EQ(Pins, 0);
        EXPECT_EQ(Sim.SetBaudRate(Bad, 38400), FT_INVALID_HANDLE);
        EXPECT_EQ(Sim.Write(Bad, Buffer, Count), FT_INVALID_HANDLE);
        EXPECT_EQ(Count, 0U);
        EXPECT_EQ(Sim.Read(Bad, Buffer, Count), FT_INVALID_HANDLE);
        EXPECT_EQ(Sim.GetQueueStatus(Bad, Count), FT_INVALID_HANDLE);
        EXPECT_EQ(Sim.CyclePort(Bad), FT_INVALID_HANDLE);
    }
    // Refused writes appear in the call log but never as data that reached the pins.
    EXPECT_TRUE(Sim.Writes().empty());
}

TEST(SimulatedFtdiTest, ScriptedFailuresHitTheirCallsInTurnAndChangeNothing) {
    SimulatedFtdi Sim;
    // Each kind of call has its own queue, so the order of these three lines does not matter, and
    // a failing open uses up none of the write failures.
    Sim.FailNext(FtdiCall::OpenEx, FT_DEVICE_NOT_FOUND);
    Sim.FailNext(FtdiCall::Write, FT_IO_ERROR, 2);
    Sim.FailNext(FtdiCall::SetBaudRate, FT_INVALID_BAUD_RATE);
    FT_HANDLE H = 5;
    EXPECT_EQ(Sim.OpenEx("US232C", FT_OPEN_BY_DESCRIPTION, H), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(H, 0U);
    // The single queued failure is spent, so the same call now succeeds.
    ASSERT_EQ(Sim.OpenEx("US232C", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
    EXPECT_EQ(Sim.SetBaudRate(H, 38400), FT_INVALID_BAUD_RATE);
    // The refused rate was not stored and the default remains. SetupOf has a value here only
    // because the adapter is open.
    EXPECT_EQ(Sim.SetupOf("US232C")->Baud, 9600);
    const std::vector<uint8_t> Bytes = {1, 2, 3};
    uint32_t Written = 7;
    EXPECT_EQ(Sim.Write(H, Bytes, Written), FT_IO_ERROR);
    EXPECT_EQ(Written, 0U);
    EXPECT_EQ(Sim.Write(H, Bytes, Written), FT_IO_ERROR);
    EXPECT_TRUE(Sim.Writes().empty());
    // Two failures were queued, so the third write is the first to go through and the only one
    // recorded.
    EXPECT_EQ(Sim.Write(H, Bytes, Written), FT_OK);
    EXPECT_EQ(Sim.Writes().size(), 1U);
    // Failed calls are logged as well; 2 is FT_DEVICE_NOT_FOUND from the first open.
    EXPECT_EQ(Sim.Calls().front(), "OpenEx US232C -> 2");
}

TEST(SimulatedFtdiTest, ShortWriteTakesThePrefixAndStillAnswersOk) {
    SimulatedFtdi Sim;
    FT_HANDLE H = 0;
    ASSERT_EQ(Sim.OpenEx("X", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
    // The caller sees a short write only in the count: 2 of 4 bytes with FT_OK, and the record
    // holds 9 and 8 alone.
    Sim.ShortWriteNext(2);
    const std::vector<uint8_t> Bytes = {9, 8, 7, 6};
    uint32_t Written = 0;
    EXPECT_EQ(Sim.Write(H, Bytes, Written), FT_OK);
    EXPECT_EQ(Written, 2U);
    EXPECT_EQ(Sim.Writes().back().Bytes, (std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(Sim.Calls().back(), "Write 4 (took 2) -> 0");
    // Only the next write was short.
    EXPECT_EQ(Sim.Write(H, Bytes, Written), FT_OK);
    EXPECT_EQ(Written, 4U);
}

TEST(SimulatedFtdiTest, PinReadsPlayTheScriptThenShowTheLastByteWritten) {
    SimulatedFtdi Sim;
    FT_HANDLE H = 0;
    ASSERT_EQ(Sim.OpenEx("US232C", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
    uint8_t Pins = 0xEE;
    EXPECT_EQ(Sim.GetBitMode(H, Pins), FT_OK);
    // Nothing has been written or scripted yet, so the pins read 0.
    EXPECT_EQ(Pins, 0);
    // Scripted before the write on purpose: the levels must still come first, ahead of the newer
    // written byte.
    Sim.ScriptPins({0x08, 0x28});
    const std::vector<uint8_t> Bytes = {0x01, 0x15};
    uint32_t Written = 0;
    Sim.Write(H, Bytes, Written);
    EXPECT_EQ(Sim.GetBitMode(H, Pins), FT_OK);
    EXPECT_EQ(Pins, 0x08);
    EXPECT_EQ(Sim.GetBitMode(H, Pins), FT_OK);
    EXPECT_EQ(Pins, 0x28);
    EXPECT_EQ(Sim.GetBitMode(H, Pins), FT_OK);
    // Both scripted levels are used up, so the read falls back to the last byte of the write,
    // 0x15, and not its first, 0x01.
    EXPECT_EQ(Pins, 0x15);
    Sim.FailNext(FtdiCall::GetBitMode, FT_IO_ERROR);
    EXPECT_EQ(Sim.GetBitMode(H, Pins), FT_IO_ERROR);
    // Without the failure this read would give 0x15 again; a failed read reports 0 instead.
    EXPECT_EQ(Pins, 0);
}

TEST(SimulatedFtdiTest, ReceivedBytesQueueUntilRead) {
    SimulatedFtdi Sim;
    FT_HANDLE H = 0;
    ASSERT_EQ(Sim.OpenEx("US232C", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
    const std::vector<uint8_t> In = {0x28, 0x20, 0x00};
    Sim.Receive(In);
    uint32_t Queued = 0;
    EXPECT_EQ(Sim.GetQueueStatus(H, Queued), FT_OK);
    EXPECT_EQ(Queued, 3U);
    // Smaller than the three queued bytes, so one read cannot empty the queue and the third byte
    // must wait.
    std::vector<uint8_t> Buffer(2);
    uint32_t Read = 0;
    EXPECT_EQ(Sim.Read(H, Buffer, Read), FT_OK);
    EXPECT_EQ(Read, 2U);
    EXPECT_EQ(Buffer, (std::vector<uint8_t>{0x28, 0x20}));
    // Asking for the count removes nothing; only the read took bytes, which leaves 3 - 2 = 1.
    EXPECT_EQ(Sim.GetQueueStatus(H, Queued), FT_OK);
    EXPECT_EQ(Queued, 1U);
}

TEST(SimulatedFtdiTest, RecordsKeepOnlyTheNewestEntries) {
    SimulatedFtdi Sim;
    FT_HANDLE H = 0;
    ASSERT_EQ(Sim.OpenEx("X", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
    uint32_t Written = 0;
    // Goes five past the limit, so 10005 writes are made. The call log also holds the open, 10006
    // lines in all, and must drop six.
    for (size_t I = 0; I < SimulatedFtdi::RecordLimit + 5; ++I) {
        const uint8_t Byte = static_cast<uint8_t>(I);
        Sim.Write(H, std::span<const uint8_t>(&Byte, 1), Written);
    }
    EXPECT_EQ(Sim.Writes().size(), SimulatedFtdi::RecordLimit);
    EXPECT_EQ(Sim.Calls().size(), SimulatedFtdi::RecordLimit);
    // Writes 0 to 4 were dropped. The byte is the loop index modulo 256, so the oldest one left
    // carries 5.
    EXPECT_EQ(Sim.Writes().front().Bytes[0], 5);
}

// --- Choosing the backend ---

class FtdiBackendChoice : public testing::Test {
protected:
    // The fixture's members are built before this runs, so the settings are reloaded with the
    // configuration directory already pointing at the temporary one.
    void SetUp() override { plat::ReloadSettings(); }
    void TearDown() override {
        SetFtdiDriver(nullptr);
        plat::ReloadSettings();
    }
    testsupport::TempDir Dir{"orvik-ftdi"};
    // Reads Dir while it is being built, so it must stay declared below it.
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Dir.Path().string()};
};

TEST_F(FtdiBackendChoice, EnvironmentListNamesTheLayer) {
    struct Case {
        const char* Value;
        bool Simulated;
        bool Absent;  // simulated with no adapter attached
    };
    // Items are separated by commas and compared whole, without regard to case or surrounding
    // blanks: " FTDI " matches and "ftdix" does not. The ":absent" ending counts only on the ftdi
    // item, so "parport:absent" leaves this layer alone.
    const Case Cases[] = {{"ftdi", true, false},           {"serial, FTDI ,parport", true, false},
                          {"serial,parport", false, false}, {"ftdix", false, false},
                          {"", false, false},               {"tinyscr,ftdi", true, false},
                          {"ftdi:absent", true, true},      {"serial, FTDI:Absent ", true, true},
                          {"parport:absent", false, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Value);
        testsupport::ScopedEnv Env("ORVIKSDR_SIMULATE", C.Value);
        EXPECT_EQ(FtdiSimulationRequested(), C.Simulated);
        // Drops the driver of the previous case; otherwise that choice would carry over to this
        // one.
        SetFtdiDriver(nullptr);
        // Called for its effect: the backend is chosen on use, and the next line looks at the
        // outcome.
        Ftdi();
        EXPECT_EQ(SimulatedFtdiInUse() != nullptr, C.Simulated);
        // The checks below would otherwise reach real hardware and depend on what is plugged in.
        if (!C.Simulated) continue;
        uint32_t Count = 99;
        EXPECT_EQ(FT_ListDevices(Count), FT_OK);
        EXPECT_EQ(Count, C.Absent ? 0u : 1u);
        FT_HANDLE H = 0;
        EXPECT_EQ(FT_OpenEx("US232C", FT_OPEN_BY_DESCRIPTION, H), C.Absent ? FT_DEVICE_NOT_FOUND : FT_OK);
        // The handle is 0 when the adapter is absent, so only a successful open is closed.
        if (H != 0) FT_Close(H);
    }
}

TEST_F(FtdiBackendChoice, SettingSelectsTheSimulatedAdapter) {
    // Leaves the environment without a value, so that the saved setting alone decides.
    testsupport::ScopedEnv Env("ORVIKSDR_SIMULATE", std::nullopt);
    EXPECT_FALSE(FtdiSimulationRequested());
    ASSERT_TRUE(SaveSetting("OrvikSDR", "Simulation", "Devices", "serial, FTDI"));
    EXPECT_TRUE(FtdiSimulationRequested());
    // The next FT_ call then picks the backend under the new setting, with no explicit call to
    // Ftdi().
    SetFtdiDriver(nullptr);
    FT_HANDLE H = 0;
    EXPECT_EQ(FT_OpenEx("US232C", FT_OPEN_BY_DESCRIPTION, H), FT_OK);
    ASSERT_NE(SimulatedFtdiInUse(), nullptr);
    EXPECT_TRUE(SimulatedFtdiInUse()->IsOpen("US232C"));
    EXPECT_EQ(FT_Close(H), FT_OK);
}

// --- libftdi1 backend, with no adapter of ours attached ---

TEST(LibFtdiBackend, MissingAdapterIsReportedNotFound) {
    auto Driver = MakeLibFtdiDriver();
    // Not zero, to prove that the real backend clears the handle on failure just as the simulated
    // one does.
    FT_HANDLE H = 1234;
    EXPECT_EQ(Driver->OpenEx("OrvikSDR test adapter that does not exist", FT_OPEN_BY_DESCRIPTION, H),
              FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(H, 0U);
    // The flag is refused whether or not such an adapter is plugged in, so the result is the same
    // on every machine.
    EXPECT_EQ(Driver->OpenEx("US232C", 1, H), FT_NOT_SUPPORTED);
    EXPECT_EQ(Driver->Open(-1, H), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(H, 0U);
    uint32_t Count = 77;
    const FT_STATUS Listed = Driver->ListDevices(Count);
    // The count depends on the machine, so it is not checked on success. Where USB cannot be
    // listed, FT_IO_ERROR is accepted, but only with a count of 0.
    EXPECT_TRUE(Listed == FT_OK || (Listed == FT_IO_ERROR && Count == 0U)) << Listed;
}

TEST(LibFtdiBackend, CallsWithoutAnOpenDeviceAnswerInvalidHandle) {
    auto Driver = MakeLibFtdiDriver();
    std::vector<uint8_t> Buffer(8, 0x55);
    uint8_t Pins = 0xFF;
    uint32_t Count = 3;
    // Nothing has been opened on this driver, so 42 is as unknown to it as 0.
    for (FT_HANDLE Bad : {FT_HANDLE{0}, FT_HANDLE{42}}) {
        SCOPED_TRACE(Bad);
        EXPECT_EQ(Driver->Close(Bad), FT_INVALID_HANDLE);
        EXPECT_EQ(Driver->SetBitMode(Bad, 0x15, FT_BITMODE_ASYNC_BITBANG), FT_INVALID_HANDLE);
        EXPECT_EQ(Driver->GetBitMode(Bad, Pins), FT_INVALID_HANDLE);
        // The backend must clear its outputs on a bad handle, as the simulated adapter does, so
        // callers can treat both alike.
        EXPECT_EQ(Pins, 0);
        EXPECT_EQ(Driver->SetBaudRate(Bad, 38400), FT_INVALID_HANDLE);
        EXPECT_EQ(Driver->Write(Bad, Buffer, Count), FT_INVALID_HANDLE);
        EXPECT_EQ(Count, 0U);
        EXPECT_EQ(Driver->Read(Bad, Buffer, Count), FT_INVALID_HANDLE);
        EXPECT_EQ(Driver->GetQueueStatus(Bad, Count), FT_INVALID_HANDLE);
        EXPECT_EQ(Driver->CyclePort(Bad), FT_INVALID_HANDLE);
    }
}

}  // namespace
