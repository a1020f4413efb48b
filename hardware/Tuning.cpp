#include "hardware/Tuning.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/core/Format.h"

int32_t Saturate(int64_t Value) {
    return static_cast<int32_t>(std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t RoundSaturate(double Value) {
    if (std::isnan(Value)) return 0;
    const double R = std::nearbyint(Value);
    if (R >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (R <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(R);
}

int32_t Tuning::BFOForReadout(double Readout) const { return RoundSaturate(ReadoutNegated() ? -Readout : Readout); }

int32_t Tuning::IFCentreFor(int64_t ShiftHz) const {
    // The lower half of the I/Q band holds the stations below the LO: a shift up moves the
    // IF centre down there.
    return Saturate(IQInput && !IQUpper ? IFOffset - ShiftHz : IFOffset + ShiftHz);
}

int32_t Tuning::RITLine() const {
    const int64_t Line = int64_t{BFO} + LOCorrectionOnRIT() + IFOffset;
    // The complex view shows the upper half to the right of the lower one.
    return Saturate(IQView && IQUpper ? Line + SampleRate / 2 : Line);
}

int32_t Tuning::ReadoutForRITLine(int64_t Rit, bool CarriesCorrection) const {
    int64_t Bfo = Rit - (CarriesCorrection ? LOCorrectionOnRIT() : 0) - IFOffset;
    if (IQView && Rit >= SampleRate / 2) Bfo -= SampleRate / 2;
    return Saturate(ReadoutNegated() ? -Bfo : Bfo);
}

int32_t Tuning::StoredRIT() const {
    const int64_t Line = int64_t{IFOffset} + UserRIT();
    return Saturate(VFOControl && IQView && IQUpper ? Line + SampleRate / 2 : Line);
}

std::optional<int64_t> Tuning::ScaleOffset(int At, double SpanHz, bool IQChain) const {
    if (At == AFOut) return std::nullopt;
    const double Tuned = static_cast<double>(TunedDeci) / 10.0;
    const double Half = SpanHz / 2.0;
    double Left = 0;
    if (!IQChain) {
        // Plain audio: the LO the hardware made is the whole story.
        Left = Tuned + LOErrorOnScale() - Half;
    } else if (At == PostDemod) {
        // Mixed by the IF centre, the band keeps only the LO error the chain could not make up.
        Left = Tuned + LOErrorOnScale() + LOCorrectionOnRIT() - (VFOControl ? 0.0 : static_cast<double>(BFO)) - Half;
    } else if (VFOControl) {
        // Before the mixer the band is where the hardware's LO put it.
        Left = Tuned + LOErrorOnScale() - Half;
    } else if (FixedLO) {
        // A fixed LO's band stays where the crystal puts it, whatever is tuned inside it: the
        // half below the LO, or with the LO on the low side the half above it.
        Left = HiSideLo ? *FixedLO - IF - Half : *FixedLO + IF - Half;
    } else {
        Left = Tuned - BFO - Half;
    }
    if (!std::isfinite(Left)) return std::nullopt;
    return static_cast<int64_t>(std::nearbyint(Left));
}

bool Tuning::FixedLOSideFor(int64_t TunedDeci, std::optional<double> LOHz, int64_t PreviousDeci) {
    if (!LOHz) return true;
    const int64_t Hz = TunedDeci / 10;
    const double LO = std::nearbyint(*LOHz);
    if (static_cast<double>(Hz) < LO) return true;
    if (static_cast<double>(Hz) > LO) return false;
    return TunedDeci < PreviousDeci;
}

bool Tuning::SoundcardViewReversed(bool IQChain) const {
    // One channel's band holds each station at its distance from the LO: the stations above a
    // low-side LO read from the far end.
    return IQChain ? IQUpper || !HiSideLo : HiSideLo;
}

int32_t Tuning::OscForDeci(int64_t Tuned, bool HiSide) const {
    // Summed in 64 bits: a tuned frequency near the top of its range plus the IF would
    // otherwise wrap around and tune the oscillator to a nonsense frequency.
    const int64_t Sum = HiSide ? Tuned + CalibDeci + IFDeci : Tuned + CalibDeci - IFDeci;
    return RoundSaturate(std::fabs(static_cast<double>(Scale) * static_cast<double>(Sum)));
}

std::optional<int32_t> Tuning::TunedForOscDeci(double Osc, bool HiSide) const {
    if (Scale == 0.0f) return std::nullopt;
    const double Back = Osc / static_cast<double>(Scale) - static_cast<double>(CalibDeci);
    return RoundSaturate(HiSide ? Back - IFDeci : Back + IFDeci);
}

std::pair<int32_t, int32_t> Tuning::TunableRangeDeci() const {
    const auto Side = [&](bool HiSide) {
        int32_t Low = ModelMinDeci, High = ModelMaxDeci;
        if (Scale > 0.0f) {
            // The oscillator's edges as the tuning core sends them (rounded), turned round.
            if (OscMaxDeci)
                if (auto T = TunedForOscDeci(RoundSaturate(*OscMaxDeci), HiSide)) High = std::min(High, *T);
            if (OscMinDeci)
                if (auto T = TunedForOscDeci(RoundSaturate(*OscMinDeci), HiSide)) Low = std::max(Low, *T);
        }
        return std::pair{Low, High};
    };
    if (VFOControl) return Side(CoreHiSide);
    // The chain moves a fixed LO's side to whichever half holds the tuned frequency.
    const auto [HiLow, HiHigh] = Side(true);
    const auto [LoLow, LoHigh] = Side(false);
    if (HiLow > HiHigh) return {LoLow, LoHigh};
    if (LoLow > LoHigh) return {HiLow, HiHigh};
    return {std::min(HiLow, LoLow), std::max(HiHigh, LoHigh)};
}

namespace {

std::string HzText(double Deci) { return Format(Deci / 10.0, "#,##0.0") + " Hz"; }

}  // namespace

std::string OutcomeText(const TuneOutcome& O) {
    switch (O.Result) {
    case TuneOutcome::Tuned: return {};
    case TuneOutcome::Refused:
        return HzText(O.AskedDeci) + " is outside what this receiver can tune now: " + HzText(static_cast<double>(O.LowDeci)) + " to " +
               HzText(static_cast<double>(O.HighDeci)) + ".\nThe receiver stays at " + HzText(static_cast<double>(O.AtDeci)) + ".";
    case TuneOutcome::Held:
        return "The receiver cannot tune to " + HzText(O.AskedDeci) + ": " + O.Why + "\nIt is held at " +
               HzText(static_cast<double>(O.AtDeci)) + " until a frequency within its reach is chosen.";
    }
    return {};
}
