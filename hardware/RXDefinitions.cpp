/*
 * Builds the table of receiver models and hands out its rows, with or without the user's stored
 * changes. Initialise joins two constant arrays row by row, fills in the values that depend on the
 * sample rate and the IF offset, and must run before Model returns anything but null. Model finds
 * a row by its number. Effective then copies such a row and lays the stored settings of that model
 * over it, leaving the table itself as it was built.
 */
#include "hardware/RXDefinitions.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/settings/Settings.h"

namespace RXDefinitions {

namespace {

constexpr const char* ModuleName = "RxDefinitions.Initialise";

// Identity and oscillator columns. Crystal-controlled rows (DDSChip 0) take the sample rate
// as their clock and rows with I/Q input the receive chain's IF offset; both are filled in
// when the table is built.
struct RowPart1 {
    const char* Name;
    const char* PluginFile;
    int32_t DDSChip;
    const char* DDSChipName;
    // The rows below are filled by position, so these fields must stay in the order of the
    // columns; swapping two of the same type would still compile. XtalFrequency is -1 in the rows
    // that are not crystal-controlled.
    int32_t DDSClock, OscMultiplier, PLLMultiplier, XtalFrequency, IFCount, LOOffset;
};

// Tuning, transport and option columns. Crystal-controlled rows compute TunedFrequency.
struct RowPart2 {
    int32_t TunedFrequency, TuneStep, RXMinFreq, RXMaxFreq, TuneResolution, DDSInterfaceType;
    bool IQMode, VFOControl, LowSideLOOption, CanDoHWReset;
    // The order here is IOUPD, SCLCK, SDATA, the reverse of the LinePortTransport constructor's
    // arguments. A row ending in 2, 1, 0 before the last flag therefore puts the data line on bit
    // 0 and the strobe on bit 2.
    uint8_t IOUPDBitNo, SCLCKBitNo, SDATABitNo;
    bool Inverting;
};

constexpr int32_t IQ = 12000;  // placeholder for the IF offset in the rows below
constexpr int32_t FS = 48000;  // placeholder for the sample rate

// A row's position becomes its Index and is the number Model looks up, so a new row belongs at the
// end: one put in the middle would shift the number of every model after it.
constexpr RowPart1 Part1[] = {
    {"Sat Schneider DRT1", "", 9951, "AD9951", 360096000, 1, 1, -1, 2, 45000000},
    {"Elektor DRM - Halden", "", 9835, "AD9835", 50000000, 1, 1, -1, 2, 455000},
    {"IQ,AD9850 DDS", "", 9850, "AD9850", 100000000, 4, 1, -1, 1, IQ},
    {"IQ,AD9851 DDS", "", 9851, "AD9851", 180000000, 4, 1, -1, 1, IQ},
    {"IQ,Crystal Controlled", "", 0, "SoftDDS", FS, 4, 1, 12340000, 1, IQ},
    {"IQ,AD9835 DDS", "", 9835, "AD9835", 50000000, 1, 2, -1, 1, IQ},
    {"FunkAmateur IQ-SDR4080-7076", "", 0, "SoftDDS", FS, 4, 1, 28304000, 1, IQ},
    {"FunkAmateur IQ-SDR4080-3750", "", 0, "SoftDDS", FS, 4, 1, 15000000, 1, IQ},
    {"FunkAmateur IQ-SDR4080-3500", "", 0, "SoftDDS", FS, 4, 1, 14000000, 1, IQ},
    {"FunkAmateur IQ-SDR4080-3579", "", 0, "SoftDDS", FS, 4, 1, 14318000, 1, IQ},
    {"FunkAmateur IQ-SDR4080-3686", "", 0, "SoftDDS", FS, 4, 1, 14747000, 1, IQ},
    {"Soft Rock 160-1.845MHz", "", 0, "SoftDDS", FS, 4, 1, 7380000, 1, IQ},
    {"Soft Rock 80-3.527MHz", "", 0, "SoftDDS", FS, 4, 1, 14108000, 1, IQ},
    {"Soft Rock 40-7.055MHz", "", 0, "SoftDDS", FS, 4, 1, 28220000, 1, IQ},
    {"Soft Rock 30-10.125MHz", "", 0, "SoftDDS", FS, 4, 1, 40500000, 1, IQ},
    {"NTI DRB 30", "", 9951, "AD9951", 360080000, 1, 1, -1, 2, 44998000},
    {"IQ,AD9951 DDS", "", 9951, "AD9951", 300000000, 4, 1, -1, 1, IQ},
    {"IQ,CY27EE16 Clock Gen", "", 273316, "CY27EE16", 300000000, 4, 1, -1, 1, IQ},
    {"Hamlib", "", 1, "HamLib", 360096000, 1, 1, -1, 2, 0},
    {"Elektor 2007-05 IQ SDR", "", 273316, "CY27EE16", 300000000, 4, 1, -1, 1, IQ},
    {"NTI DRB 32", "", 9951, "AD9951", 360096000, 1, 1, -1, 2, 45000000},
    {"AD9835 Single-Ended", "", 9835, "AD9835", 50000000, 1, 1, -1, 2, 455000},
    {"AD9850 Single-Ended", "", 9850, "AD9850", 100000000, 1, 1, -1, 3, 45000000},
    {"AD9851 Single-Ended", "", 9851, "AD9851", 180000000, 1, 1, -1, 3, 45000000},
    {"Corvel V1(EXTIO)", "EXTIO_Corvel.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, IQ},
    {"PMSDR V2.1(EXTIO)", "EXTIO_PMSDR.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, IQ},
    {"Fenwa-M", "", 9834, "AD9834", 75000000, 4, 4, -1, 1, IQ},
    {"Fenwa-L(Untested)", "", 9834, "AD9834", 75000000, 4, 4, -1, 1, IQ},
    {"Fenwa-H(Untested)", "", 9834, "AD9834", 75000000, 4, 8, -1, 1, IQ},
    {"Corvel V2(EXTIO)", "ExtIO_corvel2.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, IQ},
    {"FenwaD(EXTIO)", "EXTIO_FenwaD.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, IQ},
    {"FenwaH(EXTIO)", "EXTIO_FenwaH.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, IQ},
    {"Quillon TZ4(EXTIO)", "EXTIO_TZ4.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, IQ},
    {"EXTIO_Generic.dll", "EXTIO_Generic.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, IQ},
    {"EXTIO_SI570.dll", "EXTIO_SI570.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, IQ},
};

constexpr bool T = true, F = false;
// For example, a crystal of 28304000 Hz divided by 4 is 7076000 Hz; with an IF offset of 12000 Hz,
// Initialise sets TunedFrequency to 7064000.
constexpr int32_t XT = 0;  // computed from the crystal

// Each row belongs to the row at the same position in Part1: the sixth, tuned to 7083000, goes
// with "IQ,AD9835 DDS".
constexpr RowPart2 Part2[] = {
    {10000000, 100, 10000, 30000000, 0, 0, F, T, F, F, 2, 1, 0, T},
    {10000000, 100, 0, 30000000, 0, 0, F, T, T, F, 2, 1, 0, T},
    {10000000, 100, 10000, 30000000, 0, 1, T, T, F, F, 2, 1, 0, F},
    {10000000, 100, 10000, 30000000, 0, 1, T, T, F, F, 2, 1, 0, F},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {7083000, 100, 10000, 30000000, 0, 0, T, T, F, F, 2, 1, 0, T},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {XT, 100, 10000, 30000000, 0, 3, T, F, F, F, 2, 1, 0, F},
    {10000000, 100, 10000, 30000000, 0, 1, F, T, F, F, 1, 2, 3, F},
    {10000000, 100, 10000, 30000000, 0, 0, T, T, F, F, 2, 1, 0, F},
    {3995000, 1000, 100000, 30000000, 0, 0, T, T, F, F, 2, 1, 0, F},
    {10000000, 100, 10000, 30000000, 0, 3, F, T, F, F, 2, 1, 0, T},
    {3995000, 1000, 20000, 30000000, 1000, 6, T, T, F, F, 2, 1, 0, F},
    {10000000, 100, 10000, 60000000, 0, 1, F, T, F, T, 1, 2, 3, F},
    {10000000, 100, 10000, 30000000, 0, 0, F, T, T, F, 2, 1, 0, T},
    {10000000, 100, 10000, 60000000, 0, 1, F, T, F, F, 1, 2, 3, F},
    {10000000, 100, 10000, 30000000, 0, 1, F, T, F, F, 1, 2, 3, F},
    {10000000, 1000, 10000, 120000000, 1000, 3, T, T, F, F, 4, 2, 0, F},
    {10000000, 1000, 10000, 120000000, 1, 3, T, T, F, F, 4, 2, 0, F},
    {3995000, 1000, 20000, 30000000, 1, 7, T, T, F, F, 2, 1, 0, F},
    {3995000, 1000, 20000, 30000000, 1, 7, T, T, F, F, 2, 1, 0, F},
    {3995000, 1000, 20000, 90000000, 1, 7, T, T, F, F, 2, 1, 0, F},
    {10000000, 1000, 10000, 120000000, 1, 3, T, T, F, F, 4, 2, 0, F},
    {10000000, 1000, 10000, 120000000, 1, 3, T, T, F, F, 4, 2, 0, F},
    {10000000, 1000, 10000, 120000000, 1, 3, T, T, F, F, 4, 2, 0, F},
    {10000000, 1000, 10000, 120000000, 1, 3, T, T, F, F, 4, 2, 0, F},
    {10000000, 1000, 10000, 120000000, 1, 3, T, T, F, F, 4, 2, 0, F},
    {10000000, 1000, 10000, 120000000, 1, 3, T, T, F, F, 4, 2, 0, F},
};

// Stops the build when a row is added to one array only. It compares the lengths, so two arrays
// whose rows are in a different order still pass.
static_assert(std::size(Part1) == std::size(Part2));

// The overload is chosen by the exact type of the field, since a non-const reference does not
// convert; a field of another type needs an overload of its own. The present value serves as the
// default, and text that does not parse as a number leaves the field unchanged.
void Read(std::string_view Section, std::string_view Key, int32_t& Field) {
    const std::string Text = plat::GetSetting("OrvikSDR", Section, Key, Str(Field));
    if (const auto Value = ToLong(Text)) Field = *Value;
}

void Read(std::string_view Section, std::string_view Key, bool& Field) {
    const std::string Text = plat::GetSetting("OrvikSDR", Section, Key, BoolText(Field));
    if (const auto Value = ToBool(Text)) Field = *Value;
}

void Read(std::string_view Section, std::string_view Key, uint8_t& Field) {
    const std::string Text = plat::GetSetting("OrvikSDR", Section, Key, Str(Field));
    // The range is checked before the cast, because a stored 300 would otherwise wrap round to 44.
    // Outside 0..255 the field keeps its value.
    if (const auto Value = ToLong(Text); Value && *Value >= 0 && *Value <= 255)
        Field = static_cast<uint8_t>(*Value);
}

void Read(std::string_view Section, std::string_view Key, std::string& Field) {
    // Text needs no parsing, so whatever GetSetting returns replaces the field.
    Field = plat::GetSetting("OrvikSDR", Section, Key, Field);
}

}  // namespace

void Initialise() {
    frmLog::AddLog(std::string(ModuleName) + ":Start");
    // Emptying the table first lets a second call rebuild it instead of adding the rows again.
    // Pointers that Model gave out before do not survive this.
    Table.clear();
    Table.reserve(std::size(Part1));
    for (size_t I = 0; I < std::size(Part1); ++I) {
        const RowPart1& A = Part1[I];
        const RowPart2& B = Part2[I];
        RxDefinition Row;
        Row.Index = static_cast<int32_t>(I);
        Row.Name = A.Name;
        Row.PluginFile = A.PluginFile;
        Row.DDSChip = A.DDSChip;
        Row.DDSChipName = A.DDSChipName;
        Row.IFCount = A.IFCount;
        // Chip number 0 marks a crystal-controlled row, whose clock and tuned frequency are worked
        // out below instead of being copied.
        const bool Crystal = A.DDSChip == 0;
        // Must come before TunedFrequency, which subtracts it. The IF offset is read at this
        // moment, so the rows keep the old one after a later change until Initialise runs again.
        Row.LOOffset = B.IQMode ? CurrentIFOffset : A.LOOffset;
        // The FS placeholder stands only in crystal rows, so it is replaced here and does not
        // reach the table.
        Row.DDSClock = Crystal ? PublicConstants::SampleRate : A.DDSClock;
        Row.OscMultiplier = A.OscMultiplier;
        Row.IQMode = B.IQMode;
        // The crystal's own frequency lands on the IF.
        Row.TunedFrequency = Crystal ? static_cast<int32_t>(std::nearbyint(A.XtalFrequency / 4.0 - Row.LOOffset))
                                     : B.TunedFrequency;
        Row.TuneStep = B.TuneStep;
        Row.DDSInterfaceType = B.DDSInterfaceType;
        Row.XtalFrequency = A.XtalFrequency;
        Row.PLLMultiplier = A.PLLMultiplier;
        Row.VFOControl = B.VFOControl;
        Row.LowSideLOOption = B.LowSideLOOption;
        Row.IOUPDBitNo = B.IOUPDBitNo;
        Row.SCLCKBitNo = B.SCLCKBitNo;
        Row.SDATABitNo = B.SDATABitNo;
        Row.Inverting = B.Inverting;
        Row.RXMinFreq = B.RXMinFreq;
        Row.RXMaxFreq = B.RXMaxFreq;
        Row.CanDoHWReset = B.CanDoHWReset;
        Row.TuneResolution = B.TuneResolution;
        Table.push_back(std::move(Row));
    }
    LastIndex = static_cast<int32_t>(Table.size()) - 1;
    // Set once all rows are in, since Model refuses to answer while it is false.
    IsInitialised = true;
    frmLog::AddLog(std::string(ModuleName) + ":End");
}

// Gives a pointer into the table, not a copy; it holds only until the table is rebuilt. Null means
// that the table is not ready or that the number is negative.
const RxDefinition* Model(int32_t ModelNo) {
    if (!IsInitialised || Table.empty() || ModelNo < 0) return nullptr;
    // A number past the end gives the last model instead of null: with the 35 rows built here, 99
    // becomes 34.
    if (ModelNo > LastIndex) ModelNo = LastIndex;
    return &Table[static_cast<size_t>(ModelNo)];
}

// The name is part of the key under which a model's settings are stored, so renaming a row in
// Part1 cuts it off from the settings saved under its old name.
std::string SectionName(const RxDefinition& Row) { return "RXModel." + Row.Name; }

// Index, Name and PluginFile are not read from the settings and stay as the table has them. Every
// other value is read on its own, with the table's value as the default, so a section may hold
// just the keys that differ.
RxDefinition Effective(const RxDefinition& Row) {
    RxDefinition E = Row;
    const std::string Section = SectionName(Row);
    Read(Section, "DDSChip", E.DDSChip);
    Read(Section, "DDSChipName", E.DDSChipName);
    Read(Section, "IFCount", E.IFCount);
    Read(Section, "LOOffset", E.LOOffset);
    Read(Section, "DDSClock", E.DDSClock);
    Read(Section, "OscMultiplier", E.OscMultiplier);
    Read(Section, "IQMode", E.IQMode);
    // The default is the frequency already worked out in the table. A stored XtalFrequency or
    // LOOffset does not change it; only a stored TunedFrequency does.
    Read(Section, "TunedFrequency", E.TunedFrequency);
    Read(Section, "TuneStep", E.TuneStep);
    Read(Section, "DDSInterfaceType", E.DDSInterfaceType);
    Read(Section, "XtalFrequency", E.XtalFrequency);
    Read(Section, "PLLMultiplier", E.PLLMultiplier);
    Read(Section, "VFOControl", E.VFOControl);
    Read(Section, "LowSideLOOption", E.LowSideLOOption);
    Read(Section, "IOUPDBitNo", E.IOUPDBitNo);
    Read(Section, "SCLCKBitNo", E.SCLCKBitNo);
    Read(Section, "SDATABitNo", E.SDATABitNo);
    Read(Section, "Inverting", E.Inverting);
    Read(Section, "RXMinFreq", E.RXMinFreq);
    Read(Section, "RXMaxFreq", E.RXMaxFreq);
    Read(Section, "CanDoHWReset", E.CanDoHWReset);
    Read(Section, "TuneResolution", E.TuneResolution);
    return E;
}

}  // namespace RXDefinitions
