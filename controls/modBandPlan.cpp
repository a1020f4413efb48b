/*
 * Loads band plans from INI-style files into in-memory records and writes changed values back
 * without disturbing the rest of the file. A load lays out default slots, then reads each item
 * with the field's present value as its default and notes in AsRead what the file gave. A preset's
 * full receiver state is read later, on demand, by a separate path. The save compares each field's
 * text with that note, so it edits only what differs. Loading works through the shared BandPlanIni
 * and CurrentBandPlanSection, so the section must be set before each group of reads.
 */
#include "controls/modBandPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "controls/AnsiText.h"
#include "controls/IniEdits.h"
#include "controls/clsINIFile.h"
#include "controls/modIniFiles.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/profile/AtomicFile.h"
#include "platform/profile/IniDocument.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"
#include "spectrum/ReadoutTable.h"

namespace modBandPlan {
namespace {

// Shared by the plan reads and by NoteRead, which asks it whether a key was there. Another plan's
// load replaces its content, so code that runs after a load must not count on it still holding a
// given plan.
clsINIFile BandPlanIni;

// Its button shows what fits of it (PresetsPanel::SubBandButtonCaption); a longer one only
// slows every redraw of the lists that show it whole.
constexpr size_t SubBandCaptionLength = 64;
// The cut text is also what AsRead notes, so a longer caption in the file survives a save until
// the caption is changed here.
constexpr size_t PresetCaptionLength = 7;
// The plan's caption titles the presets frame and names the plan in its list; a longer one
// shows no more and makes every redraw of them slow.
constexpr size_t PlanCaptionLength = 64;

// The plan being loaded: every item read is noted in its AsRead.
BandPlan* Reading = nullptr;

// A line break cannot occur inside a section or key name of a line-based file, so two different
// pairs never give the same map key.
std::string ItemKey(std::string_view Section, std::string_view Key) {
    return std::string(Section) + '\n' + std::string(Key);
}

// Only keys the file holds are noted: a missing one is written with the value it got.
template <class T>
void NoteRead(std::string_view Key, const T& Field) {
    // Reading is null outside LoadBandPlan, which makes this do nothing there. The lookup uses the
    // shared section, so it must still be the one the value was read from.
    if (Reading && BandPlanIni.Find(CurrentBandPlanSection, Key))
        Reading->AsRead[ItemKey(CurrentBandPlanSection, Key)] = ItemText(Field);
}

template <class Number>
std::string ShortestText(Number Value) {
    // Negative zero compares equal to 0 and would otherwise be written with its sign, which would
    // count as a change against a noted "0".
    if (Value == 0) return "0";  // no "-0"
    char Text[64];
    // Without a precision argument to_chars gives the fewest digits that read back to the same
    // value, whatever the locale. It writes no terminating null, so the string is built from the
    // end pointer.
    const auto Result = std::to_chars(Text, Text + sizeof Text, Value);
    return std::string(Text, Result.ptr);
}

// Accepts a decimal comma by turning it into a point before converting: "0,5" is read as 0.5.
// Empty when the text is no number.
std::optional<double> Number(std::string_view Text) {
    std::string Dotted(Text);
    std::replace(Dotted.begin(), Dotted.end(), ',', '.');
    return ToDouble(Dotted);
}

// Calls F(Key, Field) for the receiver-state block in the order the file stores it.
template <class Settings, class F>
void ForEachBlockField(Settings& R, F&& Visit) {
    // This list alone decides what the block holds: loading, noting, saving and comparing all walk
    // it. A field added here joins all four, and one left out, such as HiSideLo, is neither stored
    // nor compared. ReadBlock and SameReceiverState pair two walks by position, so the sequence
    // must not depend on the record's values.
    Visit("DemodMode", R.DemodMode);
    Visit("FreqCurrent", R.FreqCurrent);
    Visit("RITCurrent", R.RITCurrent);
    Visit("BFOCurrent", R.BFOCurrent);
    Visit("LowSideLO", R.LowSideLO);
    Visit("TuneStep", R.TuneStep);
    Visit("MusicModeActive", R.MusicModeActive);
    Visit("DynFilterActive", R.DynFilterActive);
    Visit("IFFilterActive", R.IFFilterActive);
    Visit("IFFilterMode", R.IFFilterMode);
    Visit("IFFilterHi", R.IFFilterHi);
    Visit("IFFilterLo", R.IFFilterLo);
    Visit("FilterMode", R.FilterMode);
    Visit("FilterHi", R.FilterHi);
    Visit("FilterLo", R.FilterLo);
    Visit("AGCOn", R.AGCOn);
    Visit("AGCMode", R.AGCMode);
    Visit("AGCAttack", R.AGCAttack);
    Visit("AGCDecay", R.AGCDecay);
    Visit("NotchActive", R.NotchActive);
    Visit("NotchMode", R.NotchMode);
    Visit("NotchType", R.NotchType);
    Visit("NotchFilterCenter", R.NotchFilterCenter);
    Visit("NotchFilterWidth", R.NotchFilterWidth);
    Visit("NotchMirror", R.NotchMirror);
    Visit("OutputAttenuation", R.OutputAttenuation);
    Visit("AFNRActive", R.AFNRActive);
    Visit("NBLevel", R.NBLevel);
    Visit("LMSNotchActive", R.LMSNotchActive);
    Visit("LMSNotchAlgorithm", R.LMSNotchAlgorithm);
    Visit("LMSNotchDelayLineLen", R.LMSNotchDelayLineLen);
    Visit("LMSNotchFilterTaps", R.LMSNotchFilterTaps);
    Visit("LMSNotchLeakageFactor", R.LMSNotchLeakageFactor);
    Visit("LMSNotchMu", R.LMSNotchMu);
    Visit("LMSNotchNormaliseGain", R.LMSNotchNormaliseGain);
    Visit("LMSNotchOpt", R.LMSNotchOpt);
    Visit("LMSNotchStrength", R.LMSNotchStrength);
    Visit("LMSNRActive", R.LMSNRActive);
    Visit("LMSNRAlgorithm", R.LMSNRAlgorithm);
    Visit("LMSNRDelayLineLen", R.LMSNRDelayLineLen);
    Visit("LMSNRFilterTaps", R.LMSNRFilterTaps);
    Visit("LMSNRLeakageFactor", R.LMSNRLeakageFactor);
    Visit("LMSNRMu", R.LMSNRMu);
    Visit("LMSNRNormaliseGain", R.LMSNRNormaliseGain);
    Visit("LMSNROpt", R.LMSNROpt);
    Visit("LMSNRStrength", R.LMSNRStrength);
    Visit("NoiseBlankerActive", R.NoiseBlankerActive);
    Visit("NoiseBlankerAlgorithm", R.NoiseBlankerAlgorithm);
    Visit("NoiseBlankerThreshold", R.NoiseBlankerThreshold);
    Visit("NoiseBlankingOpt", R.NoiseBlankingOpt);
    Visit("CapPF", R.CapPF);
}

// Notes the block's keys that Held says the file holds.
void NoteBlock(BandPlan& Plan, std::string_view Section, const RadioSettings& R,
               const std::function<bool(const char*)>& Held) {
    // Field holds the value after conversion and any correction, so this must run after ReadBlock.
    // Noting the raw file text instead would make the save rewrite lines that merely look
    // different.
    ForEachBlockField(R, [&](const char* Key, const auto& Field) {
        if (Held(Key)) Plan.AsRead[ItemKey(Section, Key)] = ItemText(Field);
    });
}

// The readers' defaults: a record holding them, so that a missing key leaves each field at it.
RadioSettings Defaults(const RadioSettings& Current, bool ForPreset) {
    // The copy matters for fields not set below, such as DemodMode, FreqCurrent, LowSideLO and
    // FilterMode: a missing key leaves them at what the record already had.
    RadioSettings D = Current;  // "current" fields keep their value
    // A quarter of the sample rate, so 48000 gives 12000; the same 12000 stands in while no rate
    // is known.
    D.RITCurrent = PublicConstants::SampleRate > 0 ? PublicConstants::SampleRate / 4 : 12000;
    D.BFOCurrent = ForPreset ? 1 : 0;
    D.TuneStep = 1000;
    D.MusicModeActive = D.DynFilterActive = D.IFFilterActive = false;
    D.IFFilterMode = 2;
    D.IFFilterHi = 4500;
    D.IFFilterLo = 50;
    D.FilterHi = D.FilterLo = -1;
    D.AGCOn = true;
    D.AGCMode = 2;
    D.AGCAttack = D.AGCDecay = -1.0f;  // none stored: the apply keeps the mode's own times
    D.NotchActive = false;
    D.NotchMode = 1;
    D.NotchType = 0;
    D.NotchFilterCenter = 1000;
    D.NotchFilterWidth = 100;
    D.NotchMirror = false;
    D.OutputAttenuation = 0.0f;
    D.AFNRActive = false;
    D.NBLevel = 0.0f;
    D.LMSNotchActive = D.LMSNRActive = D.NoiseBlankerActive = false;
    // The defaults follow the live filter's settings at the moment of the read. When the object
    // does not exist, these fields keep the values copied from Current.
    if (const clsLMSFilter_S* F = ProcessingObjects::LMSNotchFilter.get()) {
        D.LMSNotchAlgorithm = F->Algorithm;
        D.LMSNotchDelayLineLen = F->DelayLineLen();
        D.LMSNotchFilterTaps = F->FilterTaps();
        D.LMSNotchLeakageFactor = F->LeakageFactor;
        D.LMSNotchMu = F->Mu;
        D.LMSNotchNormaliseGain = F->NormaliseGain;
        D.LMSNotchOpt = F->Opt;
        D.LMSNotchStrength = F->Strength();
    }
    if (const clsLMSFilter_S* F = ProcessingObjects::LMSNoiseReducer.get()) {
        D.LMSNRAlgorithm = F->Algorithm;
        D.LMSNRDelayLineLen = F->DelayLineLen();
        D.LMSNRFilterTaps = F->FilterTaps();
        D.LMSNRLeakageFactor = F->LeakageFactor;
        D.LMSNRMu = F->Mu;
        D.LMSNRNormaliseGain = F->NormaliseGain;
        D.LMSNROpt = F->Opt;
        D.LMSNRStrength = F->Strength();
    }
    if (const clsNoiseBlanker* B = ProcessingObjects::NoiseBlanker.get()) {
        D.NoiseBlankerAlgorithm = B->BlankerAlgorithm;
        D.NoiseBlankerThreshold = B->Threshold();
        D.NoiseBlankingOpt = B->BlankingOpt;
    }
    // Sub-bands take the control's default, rounded to the nearest integer; presets have a fixed
    // value of their own.
    D.CapPF = ForPreset ? 127 : static_cast<int32_t>(std::lround(CtlArray[lblTinySCRCapPFIndex].Default));
    return D;
}

// Reads the block through Read(Key, DefaultText) into R.
template <class Reader>
void ReadBlock(RadioSettings& R, bool ForPreset, Reader&& Read) {
    // A record fresh from the file has nothing to save; ForEachBandPlanItem writes a block only
    // when Changed is set later.
    R.Changed = false;
    // Taken before the first field is read, since some defaults are R's own values.
    const RadioSettings D = Defaults(R, ForPreset);
    // Walk both records side by side: the defaults in the same order as the fields.
    std::vector<std::string> DefaultTexts;
    // Equals the number of Visit calls in ForEachBlockField. It only spares reallocations; a
    // different count would still work.
    DefaultTexts.reserve(51);
    ForEachBlockField(D, [&](const char*, const auto& Field) { DefaultTexts.push_back(ItemText(Field)); });
    size_t I = 0;
    ForEachBlockField(R, [&](const char* Key, auto& Field) { ReadValue(Read(Key, DefaultTexts[I++]), Field); });
    // A width of 12999 stays and 13000 becomes 100, the same as the default. The correction comes
    // before the block is noted, so it does not by itself change the file.
    if (R.NotchFilterWidth > 12999) R.NotchFilterWidth = 100;
    R.Loaded = true;
}

// The field's present text is the default for a missing key, and MaxChars 0 means no cut. Noting
// comes after the cut: "Morning news" cut to 7 is kept and noted as "Morning", so the save sees no
// change and leaves the full caption in the file.
void ReadText(std::string_view Key, std::string& Field, size_t MaxChars = 0) {
    std::string Value = ReadBandPlanItem(Key, Field);
    Field = MaxChars ? AnsiText::LeftChars(Value, MaxChars) : std::move(Value);
    NoteRead(Key, std::string_view(Field));
}

// The field serves as its own default: its text goes in and, for a missing key, comes back and
// converts to the same value. A text that does not convert leaves the field as it was.
template <class T>
void ReadField(std::string_view Key, T& Field) {
    ReadValue(ReadBandPlanItem(Key, ItemText(Field)), Field);
    NoteRead(Key, Field);
}

// The clamp also covers a value that was out of range before the read. With a range of 0 to 17, a
// stored 40 becomes 17 and is noted as "17", so the line with 40 stays until the value changes
// here.
void ReadInRange(std::string_view Key, int32_t& Field, int32_t Min, int32_t Max) {
    ReadValue(ReadBandPlanItem(Key, ItemText(Field)), Field);
    Field = std::clamp(Field, Min, Max);
    NoteRead(Key, Field);
}

// Section numbers count from 0 while the default captions count from 1: the sub-band captioned
// "S1" is stored under "SubBand.0".
std::string SubBandSection(int32_t N) { return "SubBand." + std::to_string(N); }
// The first number is the sub-band, the second the preset: "Preset.0.3" is the fourth preset of
// the first sub-band.
std::string PresetSection(int32_t N, int32_t M) { return "Preset." + std::to_string(N) + "." + std::to_string(M); }

// Clears a flag on every way out.
struct ClearOnExit {
    bool& Flag;
    // The value the flag gets at the end. A load passes false; a save passes the flag's earlier
    // value, so that it does not clear a flag some outer operation still needs.
    bool Keep;
    ~ClearOnExit() { Flag = Keep; }
};

// The one size rule for plan files, read or written.
std::string Megabytes(uintmax_t Bytes) { return std::to_string((Bytes + (1u << 20) - 1) >> 20) + " MB"; }
// Both figures are rounded up to whole megabytes, so a file of 1,048,577 bytes is shown as 2 MB.
std::string TooLargeReason(uintmax_t Bytes) {
    return "it is " + Megabytes(Bytes) + ", more than a band plan can be (" + Megabytes(clsINIFile::MaxFileBytes) + ")";
}

// The size of a regular file; nothing when it is not one or cannot be looked at.
std::optional<uintmax_t> RegularFileBytes(const std::filesystem::path& File) {
    struct stat St {};
    // stat follows symbolic links, so a link to a regular file counts as one, while a directory or
    // a pipe gives nothing.
    if (::stat(File.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return std::nullopt;
    return static_cast<uintmax_t>(St.st_size);
}

// A replacement of the file normally shows in device and inode, an edit in place in size or
// modification time. Any failure of stat, not only a missing file, gives an empty result.
std::optional<BandPlan::FileIdentity> IdentityOf(const std::string& File) {
    struct stat St {};
    if (::stat(File.c_str(), &St) != 0) return std::nullopt;
    return BandPlan::FileIdentity{static_cast<uint64_t>(St.st_dev), static_cast<uint64_t>(St.st_ino),
                                  static_cast<uint64_t>(St.st_size),
                                  static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec};
}

// What the file holds after a save that failed: what this run last saw in it, unless
// something else replaced, changed or removed it since.
std::string StateLeft(const BandPlan& Plan) {
    const auto Now = IdentityOf(Plan.FullPath);
    // Two empty identities compare equal, which is the case of no file at the load and none now.
    if (Now == Plan.AsSeen) {
        if (!Now) return "No file is written.";
        return Plan.SavedThisRun ? "The file keeps the state this run last saved in it."
                                 : "The file keeps the state it had before this run.";
    }
    // Reached only when the state differs, so an empty Now means there was a file earlier. The
    // last text also covers a file that has appeared where there was none.
    if (!Now) return "The file was removed during this run and is not written again.";
    return "The file was replaced or changed during this run and is left as it is: it holds what replaced it.";
}

// Its result is always false, so that SaveBandPlan can report and leave in one return statement.
bool ReportNotSaved(const BandPlan& Plan, const std::string& Reason) {
    frmLog::AddLog("modBandPlan.SaveBandPlan : " + Plan.FullPath + " not saved: " + Reason);
    // StateLeft looks at the file now, before the box opens, so the text describes the moment of
    // the failure.
    const std::string Text = "The band plan " + Plan.FullPath + " could not be saved: " + Reason + ".\n" + StateLeft(Plan);
    // The save runs at the exit, which a signal may have asked for: then nobody sees the box.
    std::fprintf(stderr, "OrvikSDR: %s\n", Text.c_str());
    // Comes after the log and stderr lines, so the reason is already recorded while the box is
    // waiting for an answer.
    ui::MsgBox(Text, ui::vbOKOnly | ui::vbExclamation);
    return false;
}

}  // namespace

// Index is the record's position in BandPlans and is used to find it again, so records must not be
// reordered or removed. Appending can move the vector's storage, which ends the life of references
// to earlier records.
void RegisterBandPlan(const std::string& FullPath, const std::string& FileName) {
    BandPlan Plan;
    Plan.FullPath = FullPath;
    // Drops the last four characters whatever they are: "40m.bpl" gives "40m", and a name shorter
    // than four characters gives an empty one.
    Plan.Name = FileName.size() >= 4 ? FileName.substr(0, FileName.size() - 4) : std::string();
    Plan.Index = static_cast<int32_t>(BandPlans.size());
    Plan.Caption = Plan.Name;
    Plan.Description = Plan.Name;
    BandPlans.push_back(std::move(Plan));
}

// ---- Value texts -----------------------------------------------------------------------------

std::string ItemText(bool Value) { return BoolText(Value); }
std::string ItemText(int32_t Value) { return std::to_string(Value); }
// Kept apart from the double overload because widening first would expose extra digits: 0.1f is
// stored as "0.1", not "0.10000000149011612".
std::string ItemText(float Value) { return ShortestText(Value); }
std::string ItemText(double Value) { return ShortestText(Value); }
// Pass text as a string_view or std::string. A bare character pointer would pick the bool
// overload, since the language prefers that built-in conversion.
std::string ItemText(std::string_view Value) {
    std::string Out(Value);
    // A line break would start a new key or section.
    std::replace(Out.begin(), Out.end(), '\r', ' ');
    // A CR LF pair becomes two spaces, as each character is replaced by itself.
    std::replace(Out.begin(), Out.end(), '\n', ' ');
    return Out;
}

// Words are tried first, then numbers, where everything but zero is true; "0,0" therefore reads as
// false.
bool ReadValue(std::string_view Text, bool& Field) {
    const auto Value = ToBool(Text);
    if (!Value) {
        const auto N = Number(Text);
        if (!N) return false;
        Field = *N != 0.0;
        return true;
    }
    Field = *Value;
    return true;
}

// Goes through double so that "2,5" is accepted; it rounds to 2, and "3.5" to 4. A value CLng
// cannot hold leaves the field alone.
bool ReadValue(std::string_view Text, int32_t& Field) {
    const auto N = Number(Text);
    if (!N) return false;
    const auto Rounded = CLng(*N);
    if (!Rounded) return false;
    Field = *Rounded;
    return true;
}

bool ReadValue(std::string_view Text, float& Field) {
    const auto N = Number(Text);
    // The range is tested before the cast because converting a double beyond the float range is
    // undefined; 1e39 is refused here.
    if (!N || !std::isfinite(*N) || std::abs(*N) > std::numeric_limits<float>::max()) return false;
    Field = static_cast<float>(*N);
    return true;
}

bool ReadValue(std::string_view Text, double& Field) {
    const auto N = Number(Text);
    // Infinity and NaN are refused, so a field keeps its earlier finite value.
    if (!N || !std::isfinite(*N)) return false;
    Field = *N;
    return true;
}

bool ReadValue(std::string_view Text, std::string& Field) {
    Field = std::string(Text);
    return true;
}

// ---- Skeleton --------------------------------------------------------------------------------

bool InitSubBands(BandPlan& Plan) {
    // The slots of a loaded plan hold its data, and laying them out again would overwrite it.
    if (Plan.Loaded) return true;
    // NumSubBands is the highest index in use, not a count: 18 slots give 17, and the loops over
    // it include that index.
    Plan.NumSubBands = Plan.SubBandCount - 1;
    // One slot more than SubBandCount, so with 18 the indexes run from 0 to 18; the load and the
    // save stay below the last.
    Plan.SubBands.resize(static_cast<size_t>(Plan.SubBandCount) + 1);
    const std::string Stamp = NowStamp();
    for (int32_t N = 0; N <= Plan.SubBandCount; ++N) {
        SubBand& S = Plan.SubBands[static_cast<size_t>(N)];
        const std::string Number = std::to_string(N);
        S.Name = Plan.Name + ".SubBand(" + Number + ")";
        S.Index = N;
        S.NumPresets = S.PresetCount = Plan.PresetCount;
        // These texts are more than placeholders: LoadBandPlan passes them as the defaults for
        // keys the file lacks.
        S.Caption = "S" + std::to_string(N + 1);
        S.Description = "SubBand #" + std::to_string(N + 1);
        S.ActivePreset = -1;
        // The -1 here and in the two limits marks the sub-band as having no frequency; Used is
        // worked out from the three after the read.
        S.Settings.FreqCurrent = -1;
        S.FreqMax = S.FreqMin = -1;
        S.Used = false;
        // Replaces whatever presets the slot held, again with one slot beyond the count.
        S.Presets.assign(static_cast<size_t>(Plan.PresetCount) + 1, Preset{});
        for (int32_t M = 0; M <= Plan.PresetCount; ++M) {
            Preset& P = S.Presets[static_cast<size_t>(M)];
            P.Name = S.Name + ".Preset(" + std::to_string(M) + ")";
            P.Caption = "P" + std::to_string(M + 1);
            P.Description = "Preset" + std::to_string(M + 1);
            P.Index = M;
            P.When = Stamp;
            P.Active = false;
            P.Settings.DemodMode = 0;
            P.Settings.FilterMode = 0;
            // Keeps the preset out of the save, which skips presets whose frequency is not above
            // 0.
            P.Settings.FreqCurrent = -1;
            P.Settings.HiSideLo = false;
        }
    }
    return true;
}

// ---- Reading ---------------------------------------------------------------------------------

std::string ReadBandPlanItem(std::string_view Key, std::string_view Default) {
    return BandPlanIni.LoadItem(CurrentBandPlanSection, Key, Default);
}

// Reads from whatever plan BandPlanIni holds and whatever section is set, so the caller has to
// arrange both first, as LoadBandPlan does.
void LoadRadioSettings(RadioSettings& R) {
    ReadBlock(R, false, [](const char* Key, const std::string& Default) { return ReadBandPlanItem(Key, Default); });
}

bool LoadBandPlan(BandPlan& Plan) {
    if (Plan.Loaded) return true;
    // The load pumps events, so a handler can ask for another plan before this one is done.
    // Turning it away keeps the shared INI object and section from being switched under the
    // running load; that plan stays unloaded and can be asked for again.
    if (BandPlanFileBusy) return false;
    BandPlanFileBusy = true;
    BandPlanLoading = true;
    const ClearOnExit BusyGuard{BandPlanFileBusy, false};
    const ClearOnExit LoadingGuard{BandPlanLoading, false};
    // Slots made earlier by InitSubBands are kept; the loops below index them without a further
    // check, so they must exist by now.
    if (Plan.SubBands.size() < static_cast<size_t>(Plan.SubBandCount) + 1) InitSubBands(Plan);

    CurrentBandPlanFile = Plan.FullPath;
    CurrentBandPlanSection = "MainBand";
    Plan.AsRead.clear();
    // Taken before the file is read, so a change made while reading shows up as a difference
    // later.
    Plan.AsSeen = IdentityOf(Plan.FullPath);
    // From here on the Read helpers note into this plan. The guard below resets the pointer on
    // every way out, so no later read lands in its notes.
    Reading = &Plan;
    struct StopNoting {
        ~StopNoting() { Reading = nullptr; }
    } StopNotingGuard;
    // A missing file is no error: the plan loads with its defaults and the save creates the file.
    if (!BandPlanIni.init(Plan.FullPath) && BandPlanIni.State() != clsINIFile::FileState::Missing) {
        // Writing the skeleton over a file we could not read would lose it.
        Plan.KeepFile = true;
        std::string Reason;
        switch (BandPlanIni.State()) {
            case clsINIFile::FileState::NotText: Reason = "it holds no text"; break;
            case clsINIFile::FileState::TooLarge:
                Reason = TooLargeReason(BandPlanIni.FileBytes());
                break;
            default: Reason = plat::FileErrorText(BandPlanIni.Error()); break;
        }
        frmLog::AddLog("modBandPlan.LoadBandPlan : " + Plan.FullPath + " cannot be read: " + Reason);
        ui::MsgBox("The band plan " + Plan.FullPath + " cannot be read: " + Reason +
                       ".\nIts sub-bands and presets start empty and the file is left as it is.",
                   ui::vbOKOnly | ui::vbExclamation);
    }

    // With 18 slots this is 17, the upper bound for both indexes read from the file, which keeps
    // them inside the vector.
    const int32_t LastSlot = Plan.SubBandCount - 1;
    ReadText("Caption", Plan.Caption, PlanCaptionLength);
    ReadText("Description", Plan.Description);
    ReadField("Active", Plan.Active);
    ReadInRange("ActiveSubBand", Plan.ActiveSubBand, 0, LastSlot);
    ReadInRange("NumSubBands", Plan.NumSubBands, 0, LastSlot);

    // Sub-bands above NumSubBands are not read and keep their default slots.
    for (int32_t N = 0; N <= Plan.NumSubBands; ++N) {
        SubBand& S = Plan.SubBands[static_cast<size_t>(N)];
        CurrentBandPlanSection = SubBandSection(N);
        ReadText("Caption", S.Caption, SubBandCaptionLength);
        ReadText("Description", S.Description);
        ReadInRange("ActivePreset", S.ActivePreset, -1, S.PresetCount - 1);
        ReadField("FreqMin", S.FreqMin);
        ReadField("FreqMax", S.FreqMax);
        ReadField("FreqCurrent", S.Settings.FreqCurrent);
        // One value of 0 or more is enough: a sub-band with only FreqMin set to 7000000 is used.
        // The presets of an unused one are not read.
        S.Used = !(S.FreqMax < 0 && S.FreqMin < 0 && S.Settings.FreqCurrent < 0);
        S.Settings.Loaded = false;
        LoadRadioSettings(S.Settings);
        // The block is read without NoteRead, so its keys are noted here, after conversion and the
        // width correction.
        NoteBlock(Plan, CurrentBandPlanSection, S.Settings,
                  [](const char* Key) { return BandPlanIni.Find(CurrentBandPlanSection, Key).has_value(); });
        // Keeps the window responsive during a long load. Handlers run here and may change the
        // shared section, so it is set anew before the next read.
        ui::DoEvents();
        if (S.Used) {
            for (size_t M = 0; M < S.Presets.size(); ++M) {
                Preset& P = S.Presets[M];
                CurrentBandPlanSection = PresetSection(N, static_cast<int32_t>(M));
                ReadText("Caption", P.Caption, PresetCaptionLength);
                ReadText("Description", P.Description);
                ReadField("Active", P.Active);
                ReadText("When", P.When);
                // Of the receiver state only the frequency is read now, which tells whether the
                // preset is stored. Loaded stays false so that LoadPresetRadioSettings reads the
                // rest on first use.
                ReadField("FreqCurrent", P.Settings.FreqCurrent);
                P.Settings.Loaded = false;
                ui::DoEvents();
            }
        }
    }
    if (Plan.Active) CurrentMainBandIndex = Plan.Index;
    // Set last, so a save triggered from an event during the load still sees the plan as not
    // loaded and leaves its file alone.
    Plan.Loaded = true;
    return true;
}

// An index outside its vector makes the call do nothing. That includes presets of a plan whose
// slots are not made yet, as its vector is empty.
void LoadPresetRadioSettings(int32_t PlanIndex, int32_t SubBandIndex, int32_t PresetIndex) {
    if (PlanIndex < 0 || static_cast<size_t>(PlanIndex) >= BandPlans.size()) return;
    BandPlan& Plan = BandPlans[static_cast<size_t>(PlanIndex)];
    if (SubBandIndex < 0 || static_cast<size_t>(SubBandIndex) >= Plan.SubBands.size()) return;
    SubBand& S = Plan.SubBands[static_cast<size_t>(SubBandIndex)];
    if (PresetIndex < 0 || static_cast<size_t>(PresetIndex) >= S.Presets.size()) return;
    RadioSettings& R = S.Presets[static_cast<size_t>(PresetIndex)].Settings;
    CurrentBandPlanSection = PresetSection(SubBandIndex, PresetIndex);
    if (R.Loaded) return;
    // A local copy, so the reads and notes below keep to this preset even if the shared section is
    // changed meanwhile.
    const std::string Section = CurrentBandPlanSection;
    const std::filesystem::path File = Plan.FullPath;
    // A file the plan's load refused is not read here either, nor one grown or replaced
    // past the size rule since: that is told once, and the file is then left alone.
    if (!Plan.KeepFile) {
        if (const auto Bytes = RegularFileBytes(File); Bytes && *Bytes > clsINIFile::MaxFileBytes) {
            // Applies to the plan as a whole: SaveBandPlan then skips it, including changes to its
            // other presets and sub-bands.
            Plan.KeepFile = true;
            const std::string Reason = TooLargeReason(*Bytes);
            frmLog::AddLog("modBandPlan.LoadPresetRadioSettings : " + Plan.FullPath + " cannot be read: " + Reason);
            ui::MsgBox("The band plan " + Plan.FullPath + " cannot be read: " + Reason +
                           ".\nThe preset starts from its defaults and the file is left as it is.",
                       ui::vbOKOnly | ui::vbExclamation);
        }
    }
    const bool ReadFile = !Plan.KeepFile;
    // Reads from the plan's own path rather than BandPlanIni, which may hold another plan by now.
    // The frequency read by the load serves as the default for its key.
    ReadBlock(R, true, [&](const char* Key, const std::string& Default) {
        return ReadFile ? modIniFiles::ProfileGetItem(Section, Key, Default, File) : Default;
    });
    if (!ReadFile) return;
    std::string Text;
    std::error_code Ec;
    // The block reader returns a default for a missing key without saying so; the file is
    // therefore read once more to learn which keys it really holds.
    plat::ReadWholeFile(File, Text, Ec, clsINIFile::MaxFileBytes);
    const plat::IniDocument Doc(AnsiText::IsUtf8(Text) ? Text : AnsiText::Cp1252ToUtf8(Text));
    NoteBlock(Plan, Section, R, [&](const char* Key) { return Doc.Find(Section, Key).has_value(); });
}

// ---- Writing ---------------------------------------------------------------------------------

void ForEachBandPlanItem(const BandPlan& Plan, const ItemSink& Sink) {
    // Write captures this variable by reference, so each change of Section redirects the calls
    // that follow it.
    std::string Section = "MainBand";
    const auto Write = [&](const char* Key, const auto& Value) {
        std::string Text = ItemText(Value);
        // A key the file holds with the value it was read as stays as the user wrote it (a
        // longer caption, a number in another form, a text that does not convert).
        const auto Read = Plan.AsRead.find(ItemKey(Section, Key));
        // A line "FreqMin=7000,0" is read and noted as "7000", so it stays as written; once the
        // field becomes 7100 the texts differ and the key is passed on.
        if (Read == Plan.AsRead.end() || Read->second != Text) Sink(Section, Key, Text);
    };
    const auto WriteBlock = [&](const RadioSettings& R) {
        // A block that was never read holds only defaults, and one not changed is already right in
        // the file; neither is written.
        if (R.Loaded && R.Changed) ForEachBlockField(R, Write);
    };
    Write("Index", Plan.Index);
    Write("Name", std::string_view(Plan.Name));
    Write("Caption", std::string_view(Plan.Caption));
    Write("Description", std::string_view(Plan.Description));
    Write("Active", Plan.Active);
    Write("ActiveSubBand", Plan.ActiveSubBand);
    Write("NumSubBands", Plan.NumSubBands);
    // The last term is -1 for a plan without slots, so the loop does not run and only the main
    // section is passed on.
    const int32_t LastSubBand = std::min({Plan.NumSubBands, Plan.SubBandCount - 1,
                                          static_cast<int32_t>(Plan.SubBands.size()) - 1});
    for (int32_t N = 0; N <= LastSubBand; ++N) {
        const SubBand& S = Plan.SubBands[static_cast<size_t>(N)];
        Section = SubBandSection(N);
        Write("Index", S.Index);
        Write("Name", std::string_view(S.Name));
        Write("Caption", std::string_view(S.Caption));
        Write("Description", std::string_view(S.Description));
        Write("NumPresets", S.NumPresets);
        Write("ActivePreset", S.ActivePreset);
        Write("FreqMin", S.FreqMin);
        Write("FreqMax", S.FreqMax);
        WriteBlock(S.Settings);
        const int32_t Presets = std::min(S.PresetCount, static_cast<int32_t>(S.Presets.size()));
        for (int32_t M = 0; M < Presets; ++M) {
            const Preset& P = S.Presets[static_cast<size_t>(M)];
            // Skipping only means that no key is set: lines such a preset already has in the file
            // stay there.
            if (P.Settings.FreqCurrent <= 0) continue;
            Section = PresetSection(N, M);
            Write("Index", P.Index);
            Write("Name", std::string_view(P.Name));
            Write("Caption", std::string_view(P.Caption));
            Write("Description", std::string_view(P.Description));
            Write("Active", P.Active);
            Write("When", std::string_view(P.When));
            WriteBlock(P.Settings);
        }
    }
}

// Compares the texts the save would write, so values that are stored alike count as equal, 0 and
// -0 among them.
bool SameReceiverState(const RadioSettings& A, const RadioSettings& B) {
    std::vector<std::string> Texts;
    ForEachBlockField(A, [&](const char*, const auto& Value) { Texts.push_back(ItemText(Value)); });
    size_t I = 0;
    bool Same = true;
    ForEachBlockField(B, [&](const char*, const auto& Value) { Same = Same && Texts[I++] == ItemText(Value); });
    return Same;
}

bool SaveBandPlan(BandPlan& Plan) {
    // True here means there was nothing to do, not that a file was written.
    if (!Plan.Loaded || Plan.KeepFile) return true;
    // A save never waits for a load: it works from the records and the file alone.
    const ClearOnExit BusyGuard{BandPlanFileBusy, BandPlanFileBusy};
    // Set only after the guard has taken the flag's earlier value. A save that runs from an event
    // inside a load thus leaves the flag set for that load.
    BandPlanFileBusy = true;

    const std::filesystem::path File = Plan.FullPath;
    std::string Old;
    std::error_code Ec;
    // The edits go into the file as it is now, not as it was loaded, so lines changed by others
    // since then are kept.
    if (!plat::ReadWholeFile(File, Old, Ec, clsINIFile::MaxFileBytes)) {
        if (Ec == std::errc::file_too_large)
            return ReportNotSaved(Plan, TooLargeReason(RegularFileBytes(File).value_or(clsINIFile::MaxFileBytes + 1)));
        // A missing file is the one failure that does not stop the save; it goes on from an empty
        // text and creates the file.
        if (Ec != std::errc::no_such_file_or_directory) return ReportNotSaved(Plan, plat::FileErrorText(Ec));
        Old.clear();
    } else if (::access(File.c_str(), W_OK) != 0) {
        // Renaming over it would work, but its owner made it read-only.
        return ReportNotSaved(Plan, plat::FileErrorText(std::error_code(errno, std::generic_category())));
    } else if (Old.find('\0') != std::string::npos) {
        return ReportNotSaved(Plan, "it holds no text");
    }

    const bool Ansi = !AnsiText::IsUtf8(Old);
    // Edited as UTF-8 in either case, since the value texts set below are UTF-8.
    IniEdits Doc(Ansi ? AnsiText::Cp1252ToUtf8(Old) : Old);
    ForEachBandPlanItem(Plan, [&Doc](const std::string& Section, const std::string& Key, const std::string& Value) {
        Doc.Set(Section, Key, Value);
    });
    std::string New = Doc.Text();
    if (Ansi) {
        // Kept in its old code page while every character fits; else it becomes UTF-8.
        if (auto Narrow = AnsiText::Utf8ToCp1252(New)) New = std::move(*Narrow);
    }
    // An unchanged file is not rewritten and keeps its modification time. The test for an empty
    // text lets a missing file go on to be created.
    if (!Old.empty() && New == Old) return true;
    // The load refuses a file above the limit: one written past it would not come back.
    if (New.size() > clsINIFile::MaxFileBytes)
        return ReportNotSaved(Plan, "it would grow to " + std::to_string(New.size()) +
                                        " bytes, more than a band plan can be (" +
                                        std::to_string(clsINIFile::MaxFileBytes) + " bytes)");
    if (!plat::WriteFileAtomically(File, New, true, &Ec)) return ReportNotSaved(Plan, plat::FileErrorText(Ec));
    // Replacing the file changes its identity; without this update a later failed save would blame
    // the run's own write on something else.
    Plan.AsSeen = IdentityOf(Plan.FullPath);
    Plan.SavedThisRun = true;
    return true;
}

// Uses local time, so stamps can repeat or step back when the clock changes. The text has 19
// characters and fits the buffer with its terminator.
std::string NowStamp() {
    const std::time_t T = std::time(nullptr);
    std::tm Local{};
    localtime_r(&T, &Local);
    char Text[32];
    std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M:%S", &Local);
    return Text;
}

}  // namespace modBandPlan
