#pragma once
// The CY27EE16 programmable clock generator as a receiver's local oscillator, driven over an
// I2C bus that its transport bit-bangs (serial-port lines or an FT232R adapter). The chip is
// set in whole kHz of a quarter of the oscillator frequency, so one kHz of tuning on the
// quadrature receivers that divide it by four, and its PLL makes each setting only as near as
// P / Q allows. What the chip makes is reckoned from the settings written: the shared LO error
// (LOError, LOCorrection, ReportedLO; hardware/Tuning.h) tells the receive chain and the
// spectrum how far that lies from the LO the tuning core asked for, so the chain makes up the
// remainder below the tuning resolution and the scale shows the band the chip really puts
// there, while the user's RIT and the digits stay the user's. PLL values come from a formula
// up to 2000 kHz and from the built-in table above. Frequencies in 0.1 Hz unless marked Hz.
// Links no Qt.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cy27ee16/CY27EE16Hooks.h"
#include "hardware/clsOscillator.h"

class clsCY27EE16 : public clsOscillator {
public:
    // Sends nothing and loads no table.
    clsCY27EE16() = default;
    // Saves the settings when the object was initialised.
    ~clsCY27EE16() override;

    Reply<std::string> RxName() const override { return Member::Done(RxName_); }
    Reply<> LetRxName(const std::string& Value) override;
    // True from the first complete Initialise on.
    Reply<bool> Initialised() const override { return Member::Done(Initialised_); }
    Reply<clsVFO*> Parent() const override { return Member::Done(Parent_); }
    Reply<> LetParent(clsVFO* Value) override;
    // Stored only: the range follows at the next ClkIn or BaseFrequency.
    Reply<float> FreqScaling() const override { return Member::Done(FreqScaling_); }
    Reply<> LetFreqScaling(float Value) override;
    Reply<bool> AutoRefresh() const override { return Member::Done(AutoRefresh_); }
    Reply<> LetAutoRefresh(bool Value) override;
    Reply<int32_t> CurrentTuningWord() const override { return Member::Done(CurrentTuningWord_); }
    Reply<> LetCurrentTuningWord(int32_t Value) override;
    // SetFrequency with the last frequency it accepted (0 before any).
    Reply<> Refresh() override;
    Reply<int32_t> OscOut() const override { return Member::Done(OscOut_); }
    Reply<> LetOscOut(int32_t Value) override;
    Reply<std::string> Name() const override { return Member::Done(Name_); }
    Reply<> LetName(const std::string& Value) override;
    Reply<clsDDSInterface*> IFHandler() const override { return Member::Done(IFHandler_); }
    Reply<> LetIFHandler(clsDDSInterface* Value) override;
    // Hz, read back to the nearest hertz (a half up). Setting it makes MaxFreq half the clock
    // and leaves MinFreq; Failed, changing nothing, when that is no single-precision number.
    Reply<double> ClkIn() const override;
    Reply<> LetClkIn(double Hz) override;
    // Crystal, Hz. Setting it centres the range on it: half the clock times FreqScaling
    // either way.
    Reply<int32_t> BaseFrequency() const override { return Member::Done(BaseFrequency_); }
    Reply<> LetBaseFrequency(int32_t Hz) override;
    // The range the tuning core keeps the oscillator frequency in, held in single precision.
    Reply<double> MaxFreq() const override { return Member::Done(static_cast<double>(MaxFreq_)); }
    Reply<> LetMaxFreq(double Value) override;
    Reply<double> MinFreq() const override { return Member::Done(static_cast<double>(MinFreq_)); }
    Reply<> LetMinFreq(double Value) override;
    // Restores the settings, loads the PLL table, releases the bus and writes the crystal
    // load capacitance; programs no frequency. Failed, leaving Initialised as it was, when
    // there is no transport or it has no I2C bus. A nested call returns at once.
    Reply<> Initialise() override;
    // Splits the request into whole kHz of a quarter of the oscillator frequency for the
    // chip and a remainder below it, reports the LO error of the setting (the remainder and
    // what the PLL misses), then writes the chip in one group. A resolution of 10 kHz whose
    // remainder the chain cannot make up gives way to 1 kHz. Does nothing before Initialise
    // or while another transfer of this object runs. Callers get no frequency back.
    Reply<std::optional<int32_t>> SetFrequency(int32_t FrequencyToSet) override;
    // "CLKIn", "BaseFrequency", "AutoRefresh", "XtalCap" in section RxName; nothing when
    // RxName is empty. A stored text that is not readable gives way to the key's default.
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;
    Reply<bool> CMDOutActive() const override { return Member::Done(CMDOutActive_); }
    Reply<> LetCMDOutActive(bool Value) override;
    // While True, SetFrequency also enables the calibration clock output.
    Reply<bool> CalibMode() const override { return Member::Done(CalibMode_); }
    Reply<> LetCalibMode(bool Value) override;
    // Crystal load-capacitance code; setting it writes the chip once initialised.
    Reply<int32_t> XtalCap() const override { return Member::Done(XtalCap_); }
    Reply<> LetXtalCap(int32_t Value) override;
    // Writes the low 8 bits of Value to the load-capacitance register; leaves XtalCap.
    Reply<> SetXtalCap(int32_t Value) override;
    // Tunes FineTuneFreq Hz (of the quarter frequency) above the chip's last coarse step
    // without writing the chip: the LO error the chain makes up follows. The user's RIT and
    // the BFO readout are left alone.
    Reply<> TuneHz(int32_t FineTuneFreq) override;
    // The chip's DDS-style alternative: the tuning word for FrequencyToSet, most significant
    // byte first through Out8LSB, then an IOUPD pulse. Neither I2C transport has those
    // members, and nothing in the program calls it.
    Reply<std::optional<int32_t>> SetFrequency_OLD(int32_t FrequencyToSet) override;

    // The last request SetFrequency accepted.
    int32_t LastFrequencyToSet() const { return LastFrequencyToSet_; }
    // A word of the PLL table; 0 before the first Initialise and outside 0 .. 30000.
    int32_t PLLTable(int32_t Index) const;
    // The table's header values, set by Initialise; 0 before it.
    int32_t TableRefHz() const { return TableRefHz_; }
    int32_t TableStartHz() const { return TableStartHz_; }
    int32_t TableEndHz() const { return TableEndHz_; }
    int32_t TableEntries() const { return TableEntries_; }
    int32_t TableStepHz() const { return TableStepHz_; }
    int32_t TableOffsetHz() const { return TableOffsetHz_; }
    // The oscillator frequency the chip makes with the PLL settings last written, Hz (from
    // the table's reference); nothing before the first setting.
    std::optional<double> MadeHz() const { return MadeHz_; }

private:
    void LoadBuiltInTable();
    // Runs the writes of one group; a crystal write that met the busy object follows it.
    void EndTransfer();
    void WriteRegisters(std::initializer_list<uint8_t> Bytes);
    void UpdateDevice();
    static void Trace(std::string_view Text);
    // Sets the shared LO error for the oscillator frequency AskedHz (Hz) against what the
    // chip makes; none known: forgets it.
    void ReportLO(double AskedHz);

    std::string Name_ = "clsCY27EE16";
    std::string RxName_;
    bool Initialised_ = false;
    clsVFO* Parent_ = nullptr;             // not owned
    clsDDSInterface* IFHandler_ = nullptr; // not owned
    float FreqScaling_ = 1.0f;
    bool AutoRefresh_ = false;
    int32_t CurrentTuningWord_ = 0;
    bool CalibMode_ = false;
    int32_t OscOut_ = 0;
    int32_t XtalCap_ = 0;
    double RefClock_ = 1000000000.0;  // 0.1 Hz
    int32_t BaseFrequency_ = 0;       // Hz
    float MaxFreq_ = 500000000.0f;
    float MinFreq_ = 0.0f;
    int32_t LastFrequencyToSet_ = 0;
    bool CMDOutActive_ = false;

    bool TableLoaded = false;
    int32_t TableRefHz_ = 0, TableStartHz_ = 0, TableEndHz_ = 0;
    int32_t TableEntries_ = 0, TableStepHz_ = 0, TableOffsetHz_ = 0;

    bool InInitialise = false;
    // One guard for every group of bus writes: the serial transport's waits run the message
    // pump, and a transfer started from a handler would interleave its bits with ours.
    bool InTransfer = false;
    std::optional<int32_t> PendingXtalCap;  // a crystal write that met a running group
    std::optional<double> MadeHz_;  // what the settings written make, Hz
    double GridHz_ = 0;             // the coarse step last asked for, oscillator Hz
};

// The one instance, created by start-up between the AD9951 and software oscillators.
inline std::unique_ptr<clsCY27EE16> CY27EE16;
