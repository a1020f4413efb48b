/*
 * Computes the starting values of the AGC and notch settings and converts tuning steps to selector
 * texts and indexes. The Init functions write shared variables, while the tuning-step functions
 * only read TuningStepArray. The AGC overload without parameters reads CtlArray, so the attack and
 * decay readouts must have their maxima by then.
 */
#include "mainwindow/ReceiveTables.h"

#include <cmath>

#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "spectrum/ReadoutTable.h"

namespace ReceiveTables {
namespace {

// A value that CLng cannot convert becomes 0.
int32_t Round(double Value) { return CLng(Value).value_or(0); }

// Spaces in front of the trimmed text up to Width characters.
std::string RightAligned(std::string Text, size_t Width) {
    const auto First = Text.find_first_not_of(' ');
    const auto Last = Text.find_last_not_of(' ');
    // Text of spaces alone becomes empty and is then padded; text longer than Width is not cut.
    Text = First == std::string::npos ? std::string() : Text.substr(First, Last - First + 1);
    if (Text.size() < Width) Text.insert(0, Width - Text.size(), ' ');
    return Text;
}

}  // namespace

void InitAGCPresets(float AttackReadoutMax, float DecayReadoutMax) {
    AGCPresets = {};
    // Entry 0 only fills the place of the unused row, so no division by zero occurs. A maximum of
    // 1000 gives 250, 500 and 1000 in rows 1 to 3.
    const double Divisors[] = {0.0, 4.0, 2.0, 1.0};
    for (int Row = 1; Row <= 3; ++Row) {
        frmLog::AddLog(":Initialising Variable AGC Default Values (" + std::to_string(Row) + ")");
        const int32_t Attack = Round(AttackReadoutMax / Divisors[Row]);
        const int32_t Decay = Round(DecayReadoutMax / Divisors[Row]);
        AGCPresets[static_cast<size_t>(Row)] = AGCSetting{Attack, Attack, Attack, Decay, Decay, Decay};
    }
}

void InitAGCPresets() { InitAGCPresets(CtlArray[lblAGCAttackIndex].Max, CtlArray[lblAGCDecayIndex].Max); }

void InitNotchCentreRanges() {
    const auto If = static_cast<float>(PublicConstants::IFOffset);
    NotchCentreRanges[0] = NotchCentreRange{6000.0f, 0.0f, 1000.0f};
    // An IFOffset of 12000 gives limits of 36000 and -12000.
    NotchCentreRanges[1] = NotchCentreRange{3.0f * If, -If, 1000.0f};
}

void InitNotchValues() {
    frmLog::AddLog(":Initialising NotchFilter Default Values");
    NotchWidth = 200;
    LastNotchWidth = NotchWidth;
    NotchCentre = 1000;
    LastNotchCentre = NotchCentre;
}

std::string TuningStepText(double Step) {
    // A step of 25000 is divided by 10000 and shown as 2.5 KHz; one of 50 becomes 5 Hz. Negative
    // steps and those above 100000 reach the plain text at the end.
    if (Step >= 10000 && Step <= 100000) return RightAligned(Str(Step / 10000) + " KHz", 7);
    if (Step >= 10 && Step < 10000) return RightAligned(Str(Step / 10) + " Hz", 6);
    if (Step >= 0 && Step < 10) return RightAligned(Str(Step) + " dHz", 7);
    return Str(Step);
}

std::vector<std::string> TuningStepItems() {
    std::vector<std::string> Items;
    Items.reserve(TuningStepArray.size());
    for (int32_t Step : TuningStepArray) Items.push_back(TuningStepText(Step));
    return Items;
}

int TuningStepIndex(double Step) {
    // The comparison can be exact because a double holds every int32_t value without loss.
    for (size_t I = 0; I < TuningStepArray.size(); ++I)
        if (static_cast<double>(TuningStepArray[I]) == Step) return static_cast<int>(I);
    return -1;
}

}  // namespace ReceiveTables
