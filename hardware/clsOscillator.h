#pragma once
// The oscillator interface: the set of members through which the tuning core, the set-up and
// the main window drive whatever turns an oscillator frequency into hardware traffic (a DDS
// tuning word, a clock-generator setting, a rig command, a plug-in call, a software offset).
// Every member is virtual and answers NotOffered here; a class overrides exactly the members
// it offers. Property getters carry the member's name, setters "Let" and the name.
// Frequencies in 0.1 Hz unless marked Hz.
// Header only and free of Qt, so the clock-generator library can use it too.
#include <cstdint>
#include <optional>
#include <string>

#include "hardware/MemberReply.h"
#include "hardware/clsTransport.h"

class clsVFO;

class clsOscillator {
public:
    template <class T = void>
    using Reply = Member::Reply<T>;

    clsOscillator() = default;
    clsOscillator(const clsOscillator&) = delete;
    clsOscillator& operator=(const clsOscillator&) = delete;
    virtual ~clsOscillator() = default;

    // Settings section ("RXModel." and the model name); empty: nothing saved or restored.
    virtual Reply<std::string> RxName() const { return {}; }
    virtual Reply<> LetRxName(const std::string&) { return {}; }
    virtual Reply<bool> Initialised() const { return {}; }
    // The tuning core that owns the oscillator; not owned.
    virtual Reply<clsVFO*> Parent() const { return {}; }
    virtual Reply<> LetParent(clsVFO*) { return {}; }
    // OscMultiplier / PLLMultiplier of the tuning core.
    virtual Reply<float> FreqScaling() const { return {}; }
    virtual Reply<> LetFreqScaling(float) { return {}; }
    virtual Reply<bool> AutoRefresh() const { return {}; }
    virtual Reply<> LetAutoRefresh(bool) { return {}; }
    virtual Reply<int32_t> CurrentTuningWord() const { return {}; }
    virtual Reply<> LetCurrentTuningWord(int32_t) { return {}; }
    // Sends the last tuning word or frequency again.
    virtual Reply<> Refresh() { return {}; }
    virtual Reply<int32_t> OscOut() const { return {}; }
    virtual Reply<> LetOscOut(int32_t) { return {}; }
    virtual Reply<std::string> Name() const { return {}; }
    virtual Reply<> LetName(const std::string&) { return {}; }
    // The transport; not owned.
    virtual Reply<clsDDSInterface*> IFHandler() const { return {}; }
    virtual Reply<> LetIFHandler(clsDDSInterface*) { return {}; }
    // Reference clock, Hz.
    virtual Reply<double> ClkIn() const { return {}; }
    virtual Reply<> LetClkIn(double) { return {}; }
    // Highest reference clock the class can serve, Hz; not offered where there is none.
    virtual Reply<double> MaxClkIn() const { return {}; }
    // Lowest reference clock at which the class still makes the bottom of its tuning core's
    // range, Hz; not offered where there is none.
    virtual Reply<double> MinClkIn() const { return {}; }
    // Crystal of a crystal-controlled receiver, Hz.
    virtual Reply<int32_t> BaseFrequency() const { return {}; }
    virtual Reply<> LetBaseFrequency(int32_t) { return {}; }
    // Output range. Classes hold it as a 32-bit integer or a 32-bit float; both are exact in
    // a double. A setter converts to the class's own type.
    virtual Reply<double> MaxFreq() const { return {}; }
    virtual Reply<> LetMaxFreq(double) { return {}; }
    virtual Reply<double> MinFreq() const { return {}; }
    virtual Reply<> LetMinFreq(double) { return {}; }
    virtual Reply<> Initialise() { return {}; }
    // Returns the frequency applied; empty when nothing was written.
    virtual Reply<std::optional<int32_t>> SetFrequency(int32_t /*FrequencyToSet*/) { return {}; }
    virtual Reply<> SaveSettings() { return {}; }
    virtual Reply<> RestoreSettings() { return {}; }
    // True while the object is sending to the hardware.
    virtual Reply<bool> CMDOutActive() const { return {}; }
    virtual Reply<> LetCMDOutActive(bool) { return {}; }

    // AD9951 and CY27EE16.
    virtual Reply<bool> CalibMode() const { return {}; }
    virtual Reply<> LetCalibMode(bool) { return {}; }
    // AD9951.
    virtual Reply<> InitialiseChip() { return {}; }
    // CY27EE16.
    virtual Reply<int32_t> XtalCap() const { return {}; }
    virtual Reply<> LetXtalCap(int32_t) { return {}; }
    virtual Reply<> SetXtalCap(int32_t /*Value*/) { return {}; }
    virtual Reply<> TuneHz(int32_t /*FineTuneFreq*/) { return {}; }  // Hz
    virtual Reply<std::optional<int32_t>> SetFrequency_OLD(int32_t /*FrequencyToSet*/) {
        return {};
    }
    // Hamlib and plug-in oscillators.
    virtual Reply<int32_t> RigNo() const { return {}; }
    virtual Reply<> LetRigNo(int32_t) { return {}; }
    virtual Reply<std::string> RigDesc() const { return {}; }
    virtual Reply<> LetRigDesc(const std::string&) { return {}; }
    // Plug-in oscillator.
    virtual Reply<std::string> LibraryName() const { return {}; }
    virtual Reply<> LetLibraryName(const std::string&) { return {}; }
    virtual Reply<> Terminate() { return {}; }
    virtual Reply<> ShowGui() { return {}; }
    virtual Reply<> HideGUI() { return {}; }
    // AD9834: its own port bits.
    virtual Reply<int32_t> SDATABitNo() const { return {}; }
    virtual Reply<> LetSDATABitNo(int32_t) { return {}; }
    virtual Reply<int32_t> FSyncBitNo() const { return {}; }
    virtual Reply<> LetFSyncBitNo(int32_t) { return {}; }
    virtual Reply<int32_t> SCLKBitNo() const { return {}; }
    virtual Reply<> LetSCLKBitNo(int32_t) { return {}; }
    virtual Reply<uint8_t> PortState() const { return {}; }
    virtual Reply<> LetPortState(uint8_t) { return {}; }
    virtual Reply<> FSYNC(int32_t /*State*/) { return {}; }
    virtual Reply<> SCLK(int32_t /*State*/) { return {}; }
    virtual Reply<> sData(int32_t /*State*/) { return {}; }
    virtual Reply<> UpdatePortState() { return {}; }
};
