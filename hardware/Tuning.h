#pragma once
// What decides the frequency, in one plain value: the tuned frequency, the LO the hardware
// makes and how far it lies from the one the tuning core reckons with, the LO side, the I/Q
// half, the BFO and IF shift and the sample rate. Every view of it - the digits, the "RIT",
// "IF Shift" and "LO" readouts, the receive chain's IF centre and RIT line, the spectrum's
// scale at each source point, the stored RIT - is one function here, so that no caller works
// out a sign rule of its own. No Qt, no globals: TuningNow() (spectrum/TuningNow.h) fills it
// from the running program. Hz unless a name says Deci (0.1 Hz).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct Tuning {
    // ---- what decides ----
    int64_t TunedDeci = 0;        // the tuning core's tuned frequency
    bool VFOControl = true;       // the program tunes the hardware LO; false: a fixed LO, tuned inside the chain
    bool IQInput = true;          // I/Q at the sound card; false: plain audio
    bool HiSideLo = true;         // the LO-side box: the LO above the station
    bool IQUpper = false;         // the chain takes the upper half of the I/Q band
    bool IQView = false;          // the analyser shows both halves of the I/Q band
    int32_t SampleRate = 48000;
    int32_t IFOffset = 12000;     // the chain's IF centre with no BFO
    // The chain's BFO as it applies it (BFOOffset). With VFO control it is the user's RIT; with a
    // fixed LO the software oscillator puts the tuned frequency's distance from the LO there.
    int32_t BFO = 0;
    int32_t IFShift = 0;          // the "IF Shift" readout: the user's shift of what is heard
    int32_t LOCorrection = 0;     // the part of LOError the chain makes up
    int32_t LOError = 0;          // the hardware LO minus the LO the tuning core asked for
    int32_t ReportedLO = 0;       // the LO the radio says it made; 0 when it makes what it is asked
    bool RadioAbsent = false;     // a plug-in model whose radio was not found: there is no LO
    int32_t OscOutDeci = 0;       // the tuning core's oscillator frequency
    int32_t IF = 0;               // the tuning core's IF frequency
    std::optional<double> FixedLO;  // a fixed-LO model's crystal LO

    // ---- the tuning core's oscillator (0.1 Hz) ----
    bool CoreHiSide = true;       // the tuning core's LO side (a fixed LO's follows the tuned frequency)
    float Scale = 1.0f;           // oscillator over LO: the oscillator and PLL multipliers, in single precision
    int32_t CalibDeci = 0;        // the calibration offset
    int32_t IFDeci = 0;           // the IF the LO lies from the station
    int32_t ModelMinDeci = 0, ModelMaxDeci = 0;  // the model's limits
    std::optional<double> OscMinDeci, OscMaxDeci;  // what the oscillator makes

    // ---- the LO error on the chain's two scales ----
    // Hz the correction moves the RIT line by: the station's place on the chain's scale moves
    // against the LO error. The side needs no sign of its own here: an LO higher lifts the
    // whole band on either side, and the chain's half already follows the side.
    int32_t LOCorrectionOnRIT() const { return -LOCorrection; }
    // Hz the spectrum's RF scale moves by for the whole LO error, on either side.
    int32_t LOErrorOnScale() const { return LOError; }

    // ---- the I/Q half ----
    // An LO below the station puts the station in the upper half of the I/Q band: the chain
    // takes the half on the station's side of the LO. A fixed LO is tuned inside the band on
    // both sides of it, its side following the tuned frequency.
    bool FixedLOIQ() const { return !VFOControl && IQInput; }
    // The half for a RIT line: a fixed LO's side; with a tuned LO the line's place in the band
    // (the complex view puts it in either half), and outside the complex view the low side.
    // Plain audio is not split into halves: the line alone.
    bool UpperHalfFor(int64_t Line) const {
        if (!IQInput) return Line >= SampleRate / 2;
        if (!VFOControl) return !HiSideLo;
        return Line >= SampleRate / 2 || (!IQView && !HiSideLo);
    }
    // The BFO readout holds the BFO with the LO side's sign where the low side turns the band
    // round (plain audio); on I/Q the half the chain takes already does.
    bool ReadoutNegated() const { return !HiSideLo && !IQInput; }

    // ---- readouts ----
    // The user's RIT: the BFO with VFO control; a fixed LO offers none (its readout is off).
    int32_t UserRIT() const { return VFOControl ? BFO : 0; }
    // The "RIT" readout's value for a BFO (the readout holds it with the LO side's sign).
    int32_t RITReadout() const { return ReadoutNegated() ? -UserRIT() : UserRIT(); }
    // The chain's BFO for the BFO readout's value (which a fixed LO's software oscillator
    // sets to its in-band offset; the user moves it only with VFO control).
    int32_t BFOForReadout(double Readout) const;
    // The part of the BFO that a fixed LO's software oscillator put there.
    int32_t InBand() const { return VFOControl ? 0 : BFO; }
    // What the digits show: the frequency heard, that is the tuned frequency moved by what the
    // user set. On I/Q the chain mixes by the IF centre, which the IF shift moves as the RIT
    // does (and the RIT sets it too); plain audio is mixed by the RIT line alone.
    int64_t ShownDeci() const { return TunedDeci + int64_t{IQInput ? IFShift : UserRIT()} * 10; }
    // The "LO" readout: the LO the radio reports, else the tuning core's oscillator; none
    // without a radio.
    std::optional<double> LOReadoutHz() const {
        if (RadioAbsent) return std::nullopt;
        return ReportedLO != 0 ? ReportedLO : OscOutDeci / 10.0;
    }

    // ---- the receive chain ----
    // The chain's IF centre for a shift of what is heard (BFO, IF shift and correction).
    int32_t IFCentreFor(int64_t ShiftHz) const;
    // The chain's IF centre as the BFO sets it.
    int32_t IFCentre() const { return IFCentreFor(int64_t{BFO} + LOCorrectionOnRIT()); }
    // The chain's IF centre as the "IF Shift" readout sets it: the fixed LO's in-band part
    // stays, the user's shift takes the place of the RIT.
    int32_t IFCentreForShift() const { return IFCentreFor(int64_t{InBand()} + IFShift + LOCorrectionOnRIT()); }
    // The RIT line (RITOffset): where the station heard sits on the chain's scale.
    int32_t RITLine() const;
    // The "RIT" readout value that puts the RIT line at Rit. A line from the settings carries
    // no LO correction; one from the strip or the marker does.
    int32_t ReadoutForRITLine(int64_t Rit, bool CarriesCorrection) const;
    // The RIT stored with the settings and presets ("RITSetting"): the line without the
    // correction, and without a fixed LO's in-band part, which the tuned frequency brings back.
    int32_t StoredRIT() const;

    // ---- the spectrum ----
    // Source points of the analyser, as the spectrum's source option numbers them.
    enum Source { Soundcard = 0, PreDemod = 1, PostDemod = 2, AFOut = 3, CorrectedIF = 4 };
    // The RF frequency of the left edge of an analyser showing SpanHz at source point At (its FOffset);
    // nothing for the audio view, whose scale is not RF. IQChain: the block came through the
    // I/Q chain (plain audio input goes through the audio chain).
    std::optional<int64_t> ScaleOffset(int At, double SpanHz, bool IQChain) const;
    // The sound-card view reads from its far end.
    bool SoundcardViewReversed(bool IQChain) const;

    // ---- the oscillator and reach (0.1 Hz) ----
    // A fixed LO's side for a tuned frequency: the LO above a station below it and below one
    // above it; on the LO itself, the side the tuning came from (from above: the high side).
    // Without a known LO, the high side.
    static bool FixedLOSideFor(int64_t TunedDeci, std::optional<double> LOHz, int64_t PreviousDeci);
    // The oscillator frequency for a tuned frequency, the LO on the given side.
    int32_t OscForDeci(int64_t Tuned, bool HiSide) const;
    // The tuned frequency an oscillator frequency stands for; nothing without a scale.
    std::optional<int32_t> TunedForOscDeci(double Osc, bool HiSide) const;
    // The lowest and highest tuned frequency reachable now: the model's limits, narrowed to
    // what the oscillator makes. A fixed LO is tuned on both sides of it, so both count.
    std::pair<int32_t, int32_t> TunableRangeDeci() const;
};

// 32-bit arithmetic of the tuning core: a value held within 32 bits, and a double rounded to
// the nearest (halves to even) and held so.
int32_t Saturate(int64_t Value);
int32_t RoundSaturate(double Value);

// What one tuning action came to, told by the window once.
struct TuneOutcome {
    enum Kind { Tuned, Held, Refused };
    Kind Result = Tuned;
    double AskedDeci = 0;   // what the action asked for (a typed entry may lie past any frequency)
    int64_t AtDeci = 0;     // where the receiver is now
    int64_t LowDeci = 0, HighDeci = 0;  // Refused: what can be tuned now
    std::string Why;        // Held: what holds it
};

// The words the window shows for an outcome; empty for Tuned.
std::string OutcomeText(const TuneOutcome& Outcome);
