#pragma once
// The receiver heard, seen and tuned as a person meets it on the private X server: a capture
// file carrying a carrier, the played audio kept in a file, the digits read off the display,
// the spectrum's pointer label read at the trace's peak, and real keys, clicks and wheel turns.
// What a test measures here is what the program puts on the screen and out of the speaker;
// the hardware side (the LO really made) is read by each test from the oscillator's own state.
#include <QPoint>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/xtests/MainWindowOnX.h"
#include "tests/support/TestSupport.h"

namespace tuningx {

// An I/Q recording of a steady carrier BasebandHz from the LO (Q left = sin, I right = cos),
// 1.6 s long; a whole number of cycles of any offset that is a multiple of 0.625 Hz, so the
// looped file has no seam.
void WriteIQCarrier(const std::filesystem::path& File, double BasebandHz, int32_t Rate = 48000);
// A mono-looking stereo recording of one audio tone (both channels), for a receiver without I/Q.
void WriteAudioTone(const std::filesystem::path& File, double ToneHz, int32_t Rate = 48000);
// The number in a caption, its digits only ("1 008 000" is 1008000); -1 without digits; a
// leading minus sign is kept.
int64_t DigitsOf(const std::string& Text);
// The frames of a 16-bit stereo WAV file being written (44-byte header), left channel.
std::vector<float> PlayedLeft(const std::filesystem::path& File, size_t FromFrame = 0);
// Frames in the file so far.
size_t PlayedFrames(const std::filesystem::path& File);

// The frequency the clock generator on the serial port's I2C lines (SCL on RTS, SDA on DTR) was
// last programmed to make, decoded from the simulated port's line log: the PLL registers
// (0x40..0x42: P = 2 (PB + 4) + PO, Q) and the output divider (0x0C with 0x45), for the given
// reference. Nothing before a whole setting was sent.
std::optional<double> ClockGeneratorOutputHz(const std::filesystem::path& LineLog, double ReferenceHz);

}  // namespace tuningx

class clsCY27EE16;

class TuningOnX : public MainWindowOnX {
protected:
    // The "OK" of the TZ-4's "Select Device" window while it shows, for a ModalClick.
    static QWidget* TZ4SelectDeviceOK();
    TuningOnX();
    ~TuningOnX() override;
    void SetUp() override;
    void TearDown() override;
    // The receiver objects as the program's start-up makes them, the clock generator included.
    void CreateReceiverObjects();

    // The frequency the display's digits show, in hertz (the tenth kept).
    double ShownHz();
    // What the spectrum's pointer label reads with the pointer at Column (mid height), hertz;
    // -1 when it reads no number.
    int64_t LabelAt(int Column);
    // The played tone: waits until the playback file has grown by at least 0.6 s from now,
    // then measures its newest 0.5 s. Nothing when the file did not grow within the deadline.
    std::optional<double> PlayedToneHz();
    // Turns of the mouse wheel over W (positive: away from the user), one notch each.
    void Wheel(const ui::Control& C, int Notches);
    // The keypad: "k", the digits typed, then the unit key ('h', 'k' or 'm'), all as key
    // strokes to the active window.
    void KeypadEntry(const std::string& Digits, char Unit);
    // Registers the plans and loads the main window with Model, without waiting for it to be
    // active (a plug-in's own window may take the focus first).
    void OpenWithPlans(int Model);
    // Closes the main window as "Off" then "&Close" do and starts the program's objects and the
    // window again, as the next start of the program would; Show loads the window (default:
    // ShowMain with Model).
    void Restart(int Model, const std::function<void()>& Show = {});
    // A message box answer hook that records the prompt (Boxes) and calls Also first.
    void OnBox(std::function<void(const std::string&)> Also);

    // The sandbox's copy of the shipped band plan: Key of section Section set to Value.
    void SetPlanValue(const std::string& Section, const std::string& Key, const std::string& Value);

    std::unique_ptr<clsCY27EE16> ClockGenerator;
    std::filesystem::path CaptureWav = Config.Path() / "carrier.wav";
    std::filesystem::path PlayedWav = Config.Path() / "played.wav";
    std::filesystem::path LineLog = Config.Path() / "lines.log";
    testsupport::ScopedEnv LineLogEnv{"ORVIKSDR_SIMULATE_LOG", LineLog.string()};
    testsupport::ScopedEnv Devices{"ORVIKSDR_SIMULATE", "serial,parport,ftdi,tinyscr,sound,usbxpress"};
    testsupport::ScopedEnv Radio{"ORVIKSDR_USBXPRESS_SCRIPT", "serials=TZ4A0001"};
    testsupport::ScopedEnv Capture{"ORVIKSDR_CAPTURE_FILE", CaptureWav.string()};
    testsupport::ScopedEnv Playback{"ORVIKSDR_PLAYBACK_FILE", PlayedWav.string()};
};
