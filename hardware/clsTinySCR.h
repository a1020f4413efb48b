#pragma once
// The TinySCR preselector: a tuned input filter with five band relays and a capacitor of 1 to
// 255 pF. It follows the tuned frequency: moving into another band switches the band relay
// (with 50 kHz of hysteresis), and with automatic tuning on the capacitance follows
// C = Ccal x (Fcal / f)^2 from one calibration point per band.
//
// Calibrations are kept in TinySCR.cal in the data folder: 300 lines, one per 100 kHz slot,
// each "band,capacitance[,calibration frequency in Hz]". A line with the frequency restores
// its band's calibration point at construction; a line without it gives the slot its
// capacitance only. The file is rewritten, atomically, at destruction.
//
// Device commands are two bytes: [1, relay code] selects a band, [2, pF] sets the capacitor.
// Nothing is sent before the first tuned frequency; from then on the device gets only what
// differs from what it took last. A command counts as sent only when the device took it;
// until then the next request (or tick) sends it again. UI thread only.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class clsTinySCR {
public:
    static constexpr int32_t SlotCount = 300;
    static constexpr int32_t BandCount = 5;
    static constexpr double SlotWidthHz = 100000;
    static constexpr double HysteresisHz = 50000;
    static constexpr uint8_t CmdSelectBand = 1;
    static constexpr uint8_t CmdSetCapacitance = 2;

    struct Band {
        int32_t Lower, Upper;  // Hz, both exclusive
        uint8_t RelayCode;
        double Fcalib;         // Hz
        uint8_t Ccalib;        // pF
    };
    struct Slot {
        int32_t BandNo = 0;
        uint8_t Capacitance = 0;
        std::optional<double> FrequencyHz;  // present for a slot that holds a band's calibration
    };

    // Reads the calibration file (a missing one leaves every slot at 127 pF); opens nothing.
    clsTinySCR();
    clsTinySCR(const clsTinySCR&) = delete;
    clsTinySCR& operator=(const clsTinySCR&) = delete;
    // Closes the device and writes the calibration file.
    ~clsTinySCR();

    std::string Name = "clsTinySCR";

    // Opens the device; the handle (greater than 0 when open).
    int32_t Initialise();

    // The current band's calibration capacitance. The setter keeps the value's low byte and
    // stores it with the band and its calibration frequency in that frequency's slot.
    uint8_t Ccalib() const;
    void LetCcalib(int32_t Value);
    // The setter makes Hz the current band's calibration frequency; the getter gives the
    // capacitance of that frequency's slot.
    double Fcalib() const;
    void LetFcalib(double Hz);

    bool AutoTuneCap() const { return AutoTune; }
    void LetAutoTuneCap(bool Value) { AutoTune = Value; }

    // The tuned frequency in Hz: band selection, then the automatic capacitance; a
    // capacitance the device has not taken yet goes out with it.
    void LetFrequency(double Hz);

    // The capacitor setting, 1 to 255 pF; sent at once when it differs from what the device
    // took last, once the first frequency has come.
    uint8_t CapPF() const { return CurrentCapPF; }
    void LetCapPF(int32_t Value);

    // Reopens the device and, when it is back, sends the band and capacitance last sent.
    bool IsConnected();

    // Reading from the device is not supported: always -1.
    int32_t Receive(int32_t ReadHandle, uint8_t* Buffer, int32_t Count);

    // Inspection (tests, diagnostics).
    int32_t CurrentBandNo() const { return CurrentBand; }
    const Band& BandRow(int32_t Index) const { return Bands.at(static_cast<size_t>(Index)); }
    const Slot& CalibrationSlot(int32_t Index) const { return Slots.at(static_cast<size_t>(Index)); }
    static std::filesystem::path CalibrationFile();

private:
    bool SendCommand(uint8_t Command, uint8_t Value);
    // The device's result; Written receives the bytes taken.
    int32_t WriteDevice(const uint8_t* Bytes, int32_t Count, int32_t& Written);
    void SendCapacitanceIfChanged();
    void Trace(const std::string& Text) const;
    void ReadCalibrationFile();
    void WriteCalibrationFile() const;
    int32_t SlotIndex(double Hz) const;

    std::array<Band, BandCount> Bands{};
    std::array<Slot, SlotCount> Slots{};
    int32_t hDevice = 0;
    uint8_t CurrentCapPF = 0;
    uint8_t LastCapPFSent = 0;
    bool CapPFSent = false;  // nothing has reached the device yet
    uint8_t CurrentBand = 0;
    uint8_t LastBandSent = 0;
    uint8_t CurrentRelayCode = 0;
    uint8_t LastRelayCodeSent = 0;
    bool BandSent = false;   // the relays' state is unknown until a band command went out
    int32_t LastBandChangeHz = 0;
    bool AutoTune = false;
    bool FrequencyKnown = false;  // the clock timer has passed a frequency
    bool OutOfBand = false;       // the last frequency looked up lay outside every band
    int32_t LastWriteResult = 0;
};

namespace ReceiverObjects {
// The program's preselector: made by the main window's load, released (which writes the
// calibration file) by its unload.
inline std::unique_ptr<clsTinySCR>& TinySCR = *new std::unique_ptr<clsTinySCR>;
}  // namespace ReceiverObjects
