/*
 * Feeds the receiver a made-up carrier, works the window through real X input, and reads back what
 * was played, what the digits show and what the spectrum label says. The free functions in tuningx
 * write the capture files and decode the results: display text, the played WAV and the logged
 * serial lines. The TuningOnX methods drive the window and pass its output to them. Receiver
 * objects must exist before a window opens, so SetUp creates them and Restart tears them down and
 * builds them again. Measuring a tone needs a running receiver, as it waits for the played file to
 * grow.
 */
#include "mainwindow/xtests/TuningOnX.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "cy27ee16/clsCY27EE16.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/Signal.h"
#include "tests/support/WavFile.h"

namespace fs = std::filesystem;

namespace tuningx {

void WriteIQCarrier(const fs::path& File, double BasebandHz, int32_t Rate) {
    std::vector<int16_t> Iq(2 * 76800);
    for (size_t K = 0; K < Iq.size() / 2; ++K) {
        const double Phase = 2.0 * M_PI * BasebandHz * static_cast<double>(K) / Rate;
        Iq[2 * K] = static_cast<int16_t>(std::lround(8000.0 * std::sin(Phase)));
        Iq[2 * K + 1] = static_cast<int16_t>(std::lround(8000.0 * std::cos(Phase)));
    }
    testsupport::WriteWav16(File, Iq, 2, Rate);
}

void WriteAudioTone(const fs::path& File, double ToneHz, int32_t Rate) {
    std::vector<int16_t> Lr(2 * 76800);
    for (size_t K = 0; K < Lr.size() / 2; ++K) {
        const double Phase = 2.0 * M_PI * ToneHz * static_cast<double>(K) / Rate;
        Lr[2 * K] = Lr[2 * K + 1] = static_cast<int16_t>(std::lround(8000.0 * std::cos(Phase)));
    }
    testsupport::WriteWav16(File, Lr, 2, Rate);
}

// Keeps only the digits, so "7.050.000" gives 7050000. A minus counts only before the first digit.
// Text without digits gives -1, which callers cannot tell from a shown "-1".
int64_t DigitsOf(const std::string& Text) {
    std::string Digits;
    bool Negative = false;
    for (char C : Text) {
        if (C == '-' && Digits.empty()) Negative = true;
        if (C >= '0' && C <= '9') Digits += C;
    }
    if (Digits.empty()) return -1;
    const int64_t V = std::stoll(Digits);
    return Negative ? -V : V;
}

// Counts 16-bit stereo frames of 4 bytes after a 44-byte header: 192044 bytes are 48000 frames. A
// missing or shorter file counts as 0, and a half-written last frame is left out.
size_t PlayedFrames(const fs::path& File) {
    std::error_code Ec;
    const uintmax_t Size = fs::file_size(File, Ec);
    if (Ec || Size < 44) return 0;
    return static_cast<size_t>((Size - 44) / 4);
}

// Reads to the end of the file as it is now, so a file still being written can give more samples
// than the caller counted.
std::vector<float> PlayedLeft(const fs::path& File, size_t FromFrame) {
    std::vector<float> Out;
    std::ifstream In(File, std::ios::binary);
    if (!In) return Out;
    In.seekg(static_cast<std::streamoff>(44 + 4 * FromFrame));
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    for (size_t At = 0; At + 4 <= Bytes.size(); At += 4) {
        int16_t S = 0;
        std::memcpy(&S, Bytes.data() + At, 2);
        Out.push_back(S);
    }
    return Out;
}

// Replays the logged line switches as I2C, with RTS as clock and DTR as data, and computes the
// output from the last values written. With a 10 MHz reference, 0x40 = 0, 0x41 = 16, 0x42 = 8 and
// 0x0C = 4 give P = 2 * (16 + 4) = 40, Q = 10 and D = 4, so 10 MHz.
std::optional<double> ClockGeneratorOutputHz(const fs::path& LineLog, double ReferenceHz) {
    std::ifstream In(LineLog);
    std::string Word, Device, Line;
    int Level = 0;
    bool Scl = true, Sda = true;
    std::vector<uint8_t> Frame;
    int Bits = 0, Byte = 0;
    std::optional<uint8_t> R40, R41, R42, R0C, R45;
    auto EndFrame = [&] {
        // Frame[0] is the device address and Frame[1] the first register; the data bytes follow.
        // The three PLL registers are taken only from one write that starts at 0x40.
        if (Frame.size() >= 3 && Frame[1] == 0x40 && Frame.size() >= 5) R40 = Frame[2], R41 = Frame[3], R42 = Frame[4];
        if (Frame.size() >= 3 && Frame[1] == 0x0C) R0C = Frame[2];
        // Frame[3] is the second data byte of a write starting at 0x45; a write with one data byte
        // leaves the value as it was.
        if (Frame.size() >= 4 && Frame[1] == 0x45) R45 = Frame[3];
        Frame.clear();
    };
    // The log holds the other simulated devices' lines too, in their own shapes: each line
    // is read by itself, and only the serial port's line switches count.
    std::string Text;
    while (std::getline(In, Text)) {
        std::istringstream Fields(Text);
        if (!(Fields >> Word >> Device >> Line >> Level) || Word != "serial") continue;
        const bool High = Level != 0;
        if (Line == "RTS") {
            if (High && !Scl) {  // a clock's rising edge: one bit of data, or the acknowledge
                Byte = (Byte << 1) | (Sda ? 1 : 0);
                if (++Bits == 9) {
                    // The ninth bit is the acknowledge, and the shift drops it.
                    Frame.push_back(static_cast<uint8_t>(Byte >> 1));
                    Bits = Byte = 0;
                }
            }
            Scl = High;
        } else if (Line == "DTR") {
            // Data may change freely while the clock is low; a change while it is high is a start
            // or a stop. A start throws away any bytes not yet closed by a stop.
            if (Scl && Sda && !High) Frame.clear(), Bits = Byte = 0;  // start
            if (Scl && !Sda && High) EndFrame();                       // stop
            Sda = High;
        }
    }
    if (!R40 || !R41 || !R42) return std::nullopt;
    const int Pb = ((*R40 & 0x03) << 8) | *R41;
    const int Po = (*R42 >> 7) & 1;
    const int Q = (*R42 & 0x7F) + 2;
    const int P = 2 * (Pb + 4) + Po;
    int D = R0C.value_or(1);
    // These two values override the divider from 0x0C; an empty R45 matches neither.
    if (R45 == 0x87) D = 2;
    if (R45 == 0xC7) D = 3;
    if (Q <= 0 || D <= 0) return std::nullopt;
    return ReferenceHz * P / (static_cast<double>(Q) * D);
}

}  // namespace tuningx

TuningOnX::TuningOnX() = default;
TuningOnX::~TuningOnX() = default;

void TuningOnX::CreateReceiverObjects() {
    // The receiver objects hold a bare pointer to the generator owned here, so they go before it
    // does.
    ReceiverObjects::Release();
    ClockGenerator.reset();
    ReceiverObjects::Create([this] {
        ClockGenerator = std::make_unique<clsCY27EE16>();
        return ClockGenerator.get();
    });
}

void TuningOnX::SetUp() {
    MainWindowOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CreateReceiverObjects();
    std::error_code Ec;
    fs::copy_file(testsupport::BuildProgramDir() / "ExtIO_TZ4.so", Home.Path() / "ExtIO_TZ4.so", Ec);
}

void TuningOnX::TearDown() {
    MainWindowOnX::TearDown();
    // Freed last, as receiver objects may point to it until the base teardown is done.
    ClockGenerator.reset();
}

// The ten digits run from 100 MHz down to 0.1 Hz, so the joined number is in tenths: "0070500000"
// is 7050000.0 Hz.
double TuningOnX::ShownHz() {
    Pump(100);  // the tuning timer has put the last retune on the digits
    std::string Text = K().lbl7Seg100MHz.Caption();
    for (int I = 0; I < 9; ++I) Text += K().lbl7Seg.Item(I).Caption();
    return static_cast<double>(tuningx::DigitsOf(Text)) / 10.0;
}

// The label follows the mouse, so this moves the real pointer and leaves it on the scope; later
// keys or wheel turns need their own move.
int64_t TuningOnX::LabelAt(int Column) {
    ui::PictureBox& Scope = K().picScope.Item(0);
    MoveTo(Scope, QPoint(Column, Scope.Widget()->height() / 2));
    return tuningx::DigitsOf(K().lblSpectrumFreq.Item(0).Caption());
}

std::optional<double> TuningOnX::PlayedToneHz() {
    constexpr size_t Rate = 48000;
    // The newest half second once the file has grown by Frames from now; nothing on silence.
    auto Measure = [&](size_t Frames) -> std::optional<double> {
        const size_t Start = tuningx::PlayedFrames(PlayedWav);
        if (!PumpUntil([&] { return tuningx::PlayedFrames(PlayedWav) >= Start + Frames; }, std::chrono::seconds(4)))
            return std::nullopt;
        const size_t End = tuningx::PlayedFrames(PlayedWav);
        // The first call waits for 28800 new frames, more than the 24000 measured, so its window
        // holds only sound written after the call began.
        std::vector<float> Last = tuningx::PlayedLeft(PlayedWav, End - Rate / 2);
        Last.resize(std::min(Last.size(), Rate / 2));
        double Energy = 0;
        for (float S : Last) Energy += static_cast<double>(S) * S;
        // Samples are in 16-bit counts, so a mean square below 1 is silence.
        if (Last.empty() || Energy / static_cast<double>(Last.size()) < 1.0) return std::nullopt;
        return testsupport::ToneFrequencyHz(Last, Rate);
    };
    // The sound path holds some audio made before the action: the tone counts once two
    // measurements a quarter second apart agree.
    std::optional<double> Last = Measure(Rate * 6 / 10);
    for (int Round = 0; Round < 8; ++Round) {
        const std::optional<double> Next = Measure(Rate / 4);
        // Two silent measurements agree as well and end the wait with no tone. If eight rounds
        // never agree, the last measurement is returned.
        if (Next.has_value() == Last.has_value() && (!Next || std::abs(*Next - *Last) < 1.0)) return Next;
        Last = Next;
    }
    return Last;
}

void TuningOnX::Wheel(const ui::Control& C, int Notches) {
    MoveTo(C);
    // X reports a wheel notch as a press and release of button 4 (up) or 5 (down).
    const int XButton = Notches > 0 ? 4 : 5;
    for (int I = 0; I < std::abs(Notches); ++I) {
        XInput::Button(XButton, true);
        XInput::Button(XButton, false);
        Pump(40);
    }
    Pump(100);
}

void TuningOnX::KeypadEntry(const std::string& Digits, char Unit) {
    Key('k');
    Pump(100);
    // For these characters the X keysym equals the ASCII code, so no table is needed.
    for (char C : Digits) Key(static_cast<unsigned long>(C == '.' ? 0x2e : C));
    Key(static_cast<unsigned long>(Unit));
    Pump(200);
}

// Gives null until the dialog is the active modal window and visible, so it can be asked
// repeatedly while waiting.
QWidget* TuningOnX::TZ4SelectDeviceOK() {
    auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!Dialog || Dialog->objectName() != "TZ4SelectDevice" || !Dialog->isVisible()) return nullptr;
    return Dialog->findChild<QPushButton*>("cmdOK");
}

// Imitates a new process inside this one. Globals outlive the window, so each is reset by hand,
// and settings are reloaded before anything is rebuilt from them. Model is used only when Show is
// empty.
void TuningOnX::Restart(int Model, const std::function<void()>& Show) {
    if (ReceiverRunning) {
        Click(K().optPwr.Item(1));
        PumpUntil([] { return !ReceiverRunning; });
    }
    Click(K().optPwr.Item(2));  // "&Close"
    PumpUntil([&] { return !Main.IsLoaded(); });
    if (Main.IsLoaded()) Main.Unload();
    // The process ends here in a real restart, and a plug-in library with it: unloaded, the
    // next start loads it afresh.
    if (ReceiverObjects::EXTIODDS) ReceiverObjects::EXTIODDS->Terminate();
    // Objects given to deleteLater would otherwise linger until an event loop runs, and outlive
    // what they refer to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // What is left of the program goes; the next start builds it again from the stored state.
    ProcessingObjects::ReleaseProcessingObjects();
    modBandPlan::BandPlans.clear();
    plat::ReloadSettings();
    PublicConstants::InitConstants();
    CurrentIFOffset = PublicConstants::IFOffset;
    PublicVars::SetDefaultColours();
    BuildTuningStepArray();
    RXDefinitions::Initialise();
    modRigList::InitRigList();
    modSetupRX::CurrentModelNo = 0;
    SDRModelNo = 0;
    CreateReceiverObjects();
    ProcessingObjects::CreateProcessingObjects();
    ReceiverRunning = false;
    RITOffset = 0;
    if (Show) Show();
    else ShowMain(Model);
}

void TuningOnX::OpenWithPlans(int Model) {
    std::vector<std::string> Plans;
    for (const fs::directory_entry& E : fs::directory_iterator(Home.Path()))
        if (E.path().extension() == ".bpl") Plans.push_back(E.path().filename().string());
    // Directory order is unspecified; sorting registers the plans in the same order on every
    // machine.
    std::sort(Plans.begin(), Plans.end());
    for (const std::string& Name : Plans) modBandPlan::RegisterBandPlan((Home.Path() / Name).string(), Name);
    Open(Model);
}

// The responder keeps this object's address, so it must not be called after the fixture is gone.
// Also runs before the prompt is recorded.
void TuningOnX::OnBox(std::function<void(const std::string&)> Also) {
    ui::SetMsgBoxResponder([this, Also](const ui::MsgBoxRequest& R) {
        if (Also) Also(R.Prompt);
        Boxes.push_back(R.Prompt);
        return static_cast<int>(R.Buttons == ui::vbOKCancel ? ui::vbOK : ui::vbOK);
    });
}

// Changes a key that is already there and fails the test otherwise; it must run before the plan is
// loaded.
void TuningOnX::SetPlanValue(const std::string& Section, const std::string& Key, const std::string& Value) {
    const fs::path Plan = Home.Path() / "HF_Bands.bpl";
    std::string Text = testsupport::ReadFile(Plan);
    const std::string Header = "[" + Section + "]";
    const size_t At = Text.find(Header);
    ASSERT_NE(At, std::string::npos) << Section;
    const size_t End = Text.find("\n[", At + 1);
    // The leading newline keeps a longer key with the same ending from matching, and the check
    // against End keeps the search inside the section. For the last section End is npos, which
    // still passes.
    const size_t K = Text.find("\n" + Key + "=", At);
    ASSERT_TRUE(K != std::string::npos && K < End) << Section << "." << Key;
    const size_t LineEnd = Text.find_first_of("\r\n", K + 1);
    Text.replace(K + 1, LineEnd - K - 1, Key + "=" + Value);
    std::ofstream(Plan, std::ios::binary | std::ios::trunc) << Text;
}
