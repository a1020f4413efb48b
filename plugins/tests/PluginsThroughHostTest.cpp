// Every plug-in of the program loaded, run and unloaded by the real host: the receiver set-up
// picks the model, the plug-in oscillator loads its file from a temporary program folder by
// its ".dll" name, the tuning core retunes it, and each model change takes the plug-in's
// threads and windows away. The simulated FTDI adapter and serial ports inside the plug-ins
// report through the record file, the stand-in outside library through its own record.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "hardware/clsEXTIODDS.h"
#include "hardware/tests/ReceiverObjectsFixture.h"
#include "plugins/corvel/Corvel.h"
#include "plugins/corvel/tests/LineFrames.h"
#include "plugins/fenwa_h/Dss.h"
#include "plugins/fenwa_h/tests/FrameDecode.h"
#include "tests/support/ProcessProbe.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ThreadCount;
using testsupport::IsMapped;
using fenwahtest::ChipWord;

// Counts hidden and child widgets as well as visible windows, so a plug-in that merely hides its
// window still shows up against the starting count.
size_t WidgetCount() { return static_cast<size_t>(QApplication::allWidgets().size()); }

// Looks the index up by name, so the test does not depend on the order of the table. An unknown
// name records a failure and returns -1 without stopping the caller.
int32_t ModelNamed(const std::string& Name) {
    RXDefinitions::Initialise();
    for (const RxDefinition& Row : RXDefinitions::Table)
        if (Row.Name == Name) return Row.Index;
    ADD_FAILURE() << "no model " << Name;
    return -1;
}

// Finds a function in a library only if the host already has it loaded, and returns null
// otherwise. The pointer is usable only until the host unloads the library, so it must be fetched
// again after a model change.
template <class Fn>
Fn Loaded(const fs::path& File, const char* Symbol) {
    // RTLD_NOLOAD never loads the file, but a successful call still adds a reference. Without the
    // dlclose below, that reference would keep the library mapped and the later IsMapped checks
    // would fail.
    void* Lib = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!Lib) return nullptr;
    auto* Address = reinterpret_cast<Fn>(dlsym(Lib, Symbol));
    dlclose(Lib);  // the host keeps it loaded
    return Address;
}

// Builds a temporary program folder with the plug-ins and their data, and reads the simulated
// hardware's record back as FTDI calls, chip words or serial line changes. The starting thread and
// widget counts are what each unload is measured against.
class PluginsThroughHost : public ReceiverSetupFixture {
protected:
    PluginsThroughHost() : ReceiverSetupFixture("plugins-host") {}

    void AfterObjects() override {
        const fs::path Built = testsupport::BuildProgramDir();
        for (const char* File : {"ExtIO_FenwaH.so", "ExtIO_corvel.so", "EXTIO_Orvik.so"})
            fs::copy_file(Built / File, Home / File);
        fs::copy_file(fs::path(FORWARD_STANDIN_DIR) / "extio_pmsdr.so", Home / "extio_pmsdr.so");
        // Each record is 33 hex digits plus CR LF, 35 bytes, so record N starts at byte 35 * N and
        // holds N itself. Record 4660, for example, starts at byte 163100 and ends in 1234. Binary
        // mode keeps the line ends at two bytes.
        std::ofstream Data(Home / "fqdata.dat", std::ios::binary);
        for (int N = 0; N < 29851; ++N) {
            char Text[40];
            std::snprintf(Text, sizeof Text, "%033X\r\n", N);
            Data << Text;
        }
        std::ofstream(Home / "config.ini") << "2";
        // Taken before the test selects a model, so whatever a plug-in adds later counts as a
        // difference.
        ThreadsAtStart = ThreadCount();
        WidgetsAtStart = WidgetCount();
    }
    void AfterRelease() override {}

    std::vector<std::string> Records() const {
        if (!fs::exists(Work / "sim.log")) return {};
        return testsupport::SplitLines(testsupport::ReadFile(Work / "sim.log"));
    }
    // The error code overload keeps a file that does not exist yet from throwing. Call this before
    // the step under test, since the readers below return everything recorded since the last
    // removal.
    void ForgetRecords() const {
        std::error_code Ec;
        fs::remove(Work / "sim.log", Ec);
    }
    // The FTDI calls other than writes, and the chip words written, since the last forget.
    std::vector<std::string> FtdiCalls() const {
        std::vector<std::string> Calls;
        for (const std::string& R : Records())
            if (R.starts_with("ftdi ") && !R.starts_with("ftdi Write")) Calls.push_back(R.substr(5));
        return Calls;
    }
    std::vector<ChipWord> ChipWords() const {
        std::vector<ChipWord> Words;
        for (const std::string& R : Records()) {
            const size_t Colon = R.find(": ");
            // Only write records of this form that carry bytes after the colon are decoded; the
            // rest are passed over.
            if (!R.starts_with("ftdi Write 40 -> 0") || Colon == std::string::npos) continue;
            std::istringstream Hex(R.substr(Colon + 2));
            std::vector<uint8_t> Bytes;
            // Read as unsigned because extracting into a uint8_t would take a single character
            // instead of a hex number.
            unsigned B;
            while (Hex >> std::hex >> B) Bytes.push_back(static_cast<uint8_t>(B));
            const auto W = fenwahtest::DecodeFrame(Bytes);
            // A frame that does not decode fails the test but is left out of the list, so the
            // remaining words can still be compared.
            EXPECT_TRUE(W.has_value()) << R;
            if (W) Words.push_back(*W);
        }
        return Words;
    }
    // Turns a record such as "serial /dev/ttyS1 DTR 1" into a change of DTR to true. Records of
    // other layers or devices, or without a numeric level, are skipped; a line name other than DTR
    // or RTS is taken as Break.
    std::vector<plat::SerialSim::LineChange> LineChanges(const std::string& Device) const {
        std::vector<plat::SerialSim::LineChange> Changes;
        for (const std::string& R : Records()) {
            std::istringstream In(R);
            std::string Layer, Dev, Which;
            int Level = 0;
            if (!(In >> Layer >> Dev >> Which >> Level) || Layer != "serial" || Dev != Device) continue;
            const auto L = Which == "DTR" ? plat::SerialSim::Line::DTR
                           : Which == "RTS" ? plat::SerialSim::Line::RTS
                                            : plat::SerialSim::Line::Break;
            Changes.push_back({L, Level != 0, 0});
        }
        return Changes;
    }
    // Polls for up to about 10 seconds (2000 * 5 ms) and needs the exact count, so a surplus
    // thread and a missing one both end in false.
    bool WaitForThreads(size_t Count) const {
        for (int I = 0; I < 2000 && ThreadCount() != Count; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ThreadCount() == Count;
    }
    size_t Panels() const {
        size_t Count = 0;
        for (QWidget* W : QApplication::topLevelWidgets()) Count += W->objectName() == "GuiControlPanel" && W->isVisible();
        return Count;
    }
    // Selecting FenwaH: the adapter set up, the chip reset at 7,050,000 Hz, the panel shown.
    void ExpectFenwaHStarted() {
        // Compares the full record, so it must hold this start alone; a second use needs
        // ForgetRecords before the model is selected.
        EXPECT_EQ(FtdiCalls(), (std::vector<std::string>{"ListDevices 1 -> 0", "Open 0 -> 0", "SetBitMode 0xFF 1 -> 0",
                                                         "SetBaudRate 230400 -> 0"}));
        // The second value of each pair is the filter code, 4 throughout the start. The words
        // 0x4312 and 0x4302 carry the low and high 14 bits of one tuning word, 0x0312 and 0x0302;
        // the 0x8000 words repeat the same halves.
        const std::vector<ChipWord> Expected = {{0x2138, 4}, {0x4312, 4}, {0x4302, 4}, {0x8312, 4}, {0x8302, 4}, {0xC000, 4},
                                                {0xE000, 4}, {0x2038, 4}, {0x4312, 4}, {0x4302, 4}, {0x8312, 4}, {0x8302, 4}};
        EXPECT_EQ(ChipWords(), Expected);
        EXPECT_EQ(Panels(), 1U);
    }

    testsupport::TempDir Work{"orvik-plugins-host-work"};
    // Declared after Work because its value is built from that folder's path; members are
    // initialised in the order of declaration.
    testsupport::ScopedEnv SimLog{"ORVIKSDR_SIMULATE_LOG", (Work / "sim.log").string()};
    size_t ThreadsAtStart = 0, WidgetsAtStart = 0;
};

// The steps build on each other: each model change is checked both for what the new plug-in does
// and for what the previous one left behind, so their order matters.
TEST_F(PluginsThroughHost, EveryPluginLoadsRunsAndUnloadsCleanly) {
    auto* Osc = dynamic_cast<clsEXTIODDS*>(ReceiverObjects::EXTIODDS.get());
    ASSERT_NE(Osc, nullptr);
    const fs::path FenwaH = Home / "ExtIO_FenwaH.so", Corvel = Home / "ExtIO_corvel.so", Orvik = Home / "EXTIO_Orvik.so";

    // FenwaH, by its ".dll" name.
    ASSERT_TRUE(modSetupRX::InitialiseRX(ModelNamed("FenwaH(EXTIO)")));
    // The name the host keeps differs from the file on disk in extension and letter case,
    // EXTIO_FenwaH.dll against ExtIO_FenwaH.so, and the file is still found.
    EXPECT_EQ(Osc->LibraryName().Value(), "EXTIO_FenwaH.dll");
    ASSERT_TRUE(IsMapped(FenwaH));
    ExpectFenwaHStarted();
    ForgetRecords();
    ReceiverObjects::VFO->LetTunedFrequency(142000000);
    const auto FenwaHLo = Loaded<int32_t (*)()>(FenwaH, "GetHWLO");
    ASSERT_NE(FenwaHLo, nullptr);
    const int32_t Lo = FenwaHLo();
    EXPECT_EQ(Lo, ReceiverObjects::VFO->OscOut() / 10);
    // Rules out the start frequency, so the match above cannot come from a plug-in that was never
    // retuned.
    EXPECT_NE(Lo, 7050000);
    const uint32_t W = fenwah::TuningWord(Lo);
    // Splits the tuning word into two 14-bit halves, one per chip word. For example, 0xC08312
    // gives low 0x0312 and high 0x0302, the halves seen in the start sequence.
    const auto Low = static_cast<uint16_t>(W & 0x3FFF), High = static_cast<uint16_t>(W >> 14);
    const uint8_t Code = static_cast<uint8_t>(fenwah::MainEdition.FilterForFrequency(Lo));
    // The first eight words still carry the start's filter code 4, and only the last four carry
    // the code for the new frequency. The comparison is exact, so an extra or reordered write
    // fails.
    const std::vector<ChipWord> Retune = {
        {uint16_t(0x4000 | Low), 4},    {uint16_t(0x4000 | High), 4},    {uint16_t(0x8000 | Low), 4},    {uint16_t(0x8000 | High), 4},
        {uint16_t(0x4000 | Low), 4},    {uint16_t(0x4000 | High), 4},    {uint16_t(0x8000 | Low), 4},    {uint16_t(0x8000 | High), 4},
        {uint16_t(0x4000 | Low), Code}, {uint16_t(0x4000 | High), Code}, {uint16_t(0x8000 | Low), Code}, {uint16_t(0x8000 | High), Code}};
    EXPECT_EQ(ChipWords(), Retune);

    // Corvel: FenwaH's window, adapter and library go.
    ForgetRecords();
    ASSERT_TRUE(modSetupRX::InitialiseRX(ModelNamed("Corvel V1(EXTIO)")));
    EXPECT_EQ(FtdiCalls(), (std::vector<std::string>{"Close -> 0"}));
    EXPECT_FALSE(IsMapped(FenwaH));
    EXPECT_EQ(Panels(), 0U);
    EXPECT_EQ(WidgetCount(), WidgetsAtStart);
    // Checked without waiting, so the old plug-in's threads must have ended by the time
    // InitialiseRX returns.
    EXPECT_EQ(ThreadCount(), ThreadsAtStart);
    EXPECT_EQ(Osc->LibraryName().Value(), "EXTIO_Corvel.dll");
    ASSERT_TRUE(IsMapped(Corvel));
    ReceiverObjects::VFO->LetTunedFrequency(70000000);
    const int32_t CorvelLo = Loaded<int32_t (*)()>(Corvel, "GetHWLO")();
    EXPECT_EQ(CorvelLo, ReceiverObjects::VFO->OscOut() / 10);
    // The line changes are read only once no extra thread is left, so that a frame still being
    // sent is not read half finished.
    ASSERT_TRUE(WaitForThreads(ThreadsAtStart));
    const auto Frames = corveltest::Frames(LineChanges("/dev/ttyS1"));
    ASSERT_FALSE(Frames.empty());
    // Dividing the byte offset by the record length gives the record number, which is also the
    // record's content. The expected text can therefore be rebuilt here without reading the data
    // file.
    const int64_t Record = corvel::RecordOffset(CorvelLo) / 35;
    char Text[40];
    std::snprintf(Text, sizeof Text, "%033llX\r\n", static_cast<long long>(Record));
    const corvel::TunerData Data = corvel::DecodeRecord(Text);
    // Only the last frame counts, as earlier ones may belong to tunings before this one.
    EXPECT_EQ(Frames.back(), corveltest::BitsOf({Data.Bytes.begin(), Data.Bytes.end()}, Data.Nibble));

    // The forwarding plug-in, handed to the host oscillator by name, with the stand-in.
    ForgetRecords();
    Osc->LetLibraryName("EXTIO_Orvik.dll");
    EXPECT_FALSE(IsMapped(Corvel));
    ASSERT_TRUE(IsMapped(Orvik));
    EXPECT_EQ(ThreadCount(), ThreadsAtStart + 1);  // its worker
    const fs::path StandIn = Home / "extio_pmsdr.so";
    ReceiverObjects::VFO->LetTunedFrequency(35000000);
    const int32_t OrvikLo = ReceiverObjects::VFO->OscOut() / 10;
    const auto Record1 = Loaded<int (*)(char*, int)>(StandIn, "StandInRecord");
    ASSERT_NE(Record1, nullptr);
    auto StandInCalls = [&] {
        // The first call only asks for the length, which leaves out the terminating zero, hence
        // the extra byte. Lines the worker adds between the two calls are cut off by the buffer
        // size.
        std::string Buffer(static_cast<size_t>(Record1(nullptr, 0)) + 1, '\0');
        Record1(Buffer.data(), static_cast<int>(Buffer.size()));
        std::vector<std::string> Texts;
        for (const std::string& Line : testsupport::SplitLines(Buffer.c_str())) Texts.push_back(Line.substr(Line.find(' ') + 1));
        return Texts;
    };
    // Five opening calls, two lines for one SetHWLO (entry and return) and one TuneChanged make 8.
    // Running out of time is not a failure in itself; the checks below decide.
    for (int I = 0; I < 2000 && StandInCalls().size() < 8; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::string> Calls = StandInCalls();
    const std::string Tuned = "TuneChanged " + std::to_string(OrvikLo - IFCentre);
    const std::vector<std::string> Opening = {"InitHW", "OpenHW", "StartHW 0", "ShowGUI", "ShowGUI"};
    ASSERT_GE(Calls.size(), 5U);
    EXPECT_EQ(std::vector<std::string>(Calls.begin(), Calls.begin() + 5), Opening);
    // Searched for anywhere in the list, because SetHWLO arrives from the worker thread and its
    // place among the host's own calls is not fixed.
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "SetHWLO " + std::to_string(OrvikLo)), Calls.end());
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), Tuned), Calls.end());

    // FenwaH again: a fresh load repeats its first InitHW; the forwarding worker has ended.
    ForgetRecords();
    ASSERT_TRUE(modSetupRX::InitialiseRX(ModelNamed("FenwaH(EXTIO)")));
    EXPECT_FALSE(IsMapped(Orvik));
    EXPECT_FALSE(IsMapped(StandIn));
    ExpectFenwaHStarted();
    EXPECT_EQ(ThreadCount(), ThreadsAtStart);

    // A last model change leaves nothing of any plug-in.
    Osc->Terminate();
    EXPECT_FALSE(IsMapped(FenwaH));
    EXPECT_EQ(Panels(), 0U);
    // Lets queued window events run before the widgets are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(WidgetCount(), WidgetsAtStart);
    EXPECT_EQ(ThreadCount(), ThreadsAtStart);
}

}  // namespace
