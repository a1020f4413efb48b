/*
 * Turns typed calls into calls of a plug-in library's exports, all through one shared call object.
 * A member first selects the export by name and then calls it with the signature declared for it,
 * so the two steps must stay together: the call goes to whichever name was selected last. Text and
 * number results pass through local buffers before they reach the caller. Listing the plug-ins
 * uses the same call object, so it displaces the plug-in held and does not load it again.
 */
#include "hardware/clsExtio.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/process/AppPaths.h"
#include "platform/ui/Pump.h"

namespace fs = std::filesystem;

namespace {

using TextBuffer = std::array<char, EXTIO_TEXT_BUFFER_SIZE>;

// Up to the first zero byte; a plug-in that leaves none still cannot make us read past the end.
std::string BufferText(const TextBuffer& Buffer) {
    return std::string(Buffer.data(), ::strnlen(Buffer.data(), Buffer.size()));
}

// Plug-ins open their data files by relative names.
void EnterProgramDir() {
    std::error_code Ec;
    // The error code overload keeps a failed change from throwing; the call that follows then runs
    // in the old directory.
    fs::current_path(plat::ProgramDir(), Ec);
}

std::string Lowered(std::string Text) {
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

// "EXTIO_*.so", in any letter case: what the plug-ins of the program folder are called.
bool IsPluginFileName(const std::string& Name) {
    const std::string Lower = Lowered(Name);
    // Nine is the length of "extio_" plus ".so", so "ExtIO_.so" with nothing between them still
    // passes, while "extio_a.dll" does not.
    return Lower.size() >= 9 && Lower.starts_with("extio_") && Lower.ends_with(".so");
}

}  // namespace

clsExtio::clsExtio() { Dll.LetOnScreenErrors(false); }

bool clsExtio::InitHW(std::string& Name, std::string& Model, int32_t& Type) {
    // Zero-filled, so a plug-in that writes no text yields empty strings.
    TextBuffer NameBuffer{}, ModelBuffer{};
    Dll.LetFunctionName("InitHW");
    const bool Present = Dll.CallFunction<decltype(::InitHW)>(NameBuffer.data(), ModelBuffer.data(), &Type);
    if (Present) {
        Name = BufferText(NameBuffer);
        Model = BufferText(ModelBuffer);
    } else {
        Name.clear();
        Model.clear();
        // The plug-in writes straight into Type, so a value left there before it returned false is
        // wiped here.
        Type = 0;
    }
    return Present;
}

bool clsExtio::OpenHW() {
    Dll.LetFunctionName("OpenHW");
    return Dll.CallFunction<decltype(::OpenHW)>();
}

int32_t clsExtio::StartHW(int32_t Freq) {
    Dll.LetFunctionName("StartHW");
    return Dll.CallFunction<decltype(::StartHW)>(Freq);
}

void clsExtio::StopHW() {
    Dll.LetFunctionName("StopHW");
    Dll.CallFunction<decltype(::StopHW)>();
}

void clsExtio::CloseHW() {
    Dll.LetFunctionName("CloseHW");
    Dll.CallFunction<decltype(::CloseHW)>();
}

int32_t clsExtio::SetHWLO(int32_t Freq) {
    // The 0 returned here looks the same as the result of a missing export, so it does not show
    // that the LO was set.
    if (SetHWLOBusy) return 0;
    SetHWLOBusy = true;
    Dll.LetFunctionName("SetHWLO");
    EnterProgramDir();
    const int32_t Result = Dll.CallFunction<decltype(::SetHWLO)>(Freq);
    SetHWLOBusy = false;
    return Result;
}

int32_t clsExtio::GetHWLO() {
    Dll.LetFunctionName("GetHWLO");
    return Dll.CallFunction<decltype(::GetHWLO)>();
}

int32_t clsExtio::GetHWSR() {
    Dll.LetFunctionName("GetHWSR");
    return Dll.CallFunction<decltype(::GetHWSR)>();
}

int32_t clsExtio::GetTune() {
    Dll.LetFunctionName("GetTune");
    return Dll.CallFunction<decltype(::GetTune)>();
}

void clsExtio::GetFilters(int32_t& LoCut, int32_t& HiCut, int32_t& Pitch) {
    // A value the plug-in does not write comes out as 0, not as what the caller held before.
    int32_t Cells[3] = {0, 0, 0};
    Dll.LetFunctionName("GetFilters");
    Dll.CallFunction<decltype(::GetFilters)>(&Cells[0], &Cells[1], &Cells[2]);
    LoCut = Cells[0];
    HiCut = Cells[1];
    Pitch = Cells[2];
}

std::string clsExtio::GetMode() {
    Dll.LetFunctionName("GetMode");
    // Always one character long: a result of 0 gives a text holding a zero byte, not an empty
    // text.
    return std::string(1, Dll.CallFunction<decltype(::GetMode)>());
}

void clsExtio::ModeChanged(std::string_view Mode) {
    if (Mode.empty()) return;
    Dll.LetFunctionName("ModeChanged");
    Dll.CallFunction<decltype(::ModeChanged)>(Mode.front());
}

int32_t clsExtio::GetStatus() {
    Dll.LetFunctionName("GetStatus");
    return Dll.CallFunction<decltype(::GetStatus)>();
}

void clsExtio::ShowGui() {
    Dll.LetFunctionName("ShowGUI");
    Dll.CallFunction<decltype(::ShowGUI)>();
}

void clsExtio::HideGUI() {
    Dll.LetFunctionName("HideGUI");
    Dll.CallFunction<decltype(::HideGUI)>();
}

void clsExtio::IFLimitsChanged(int32_t Low, int32_t High) {
    Dll.LetFunctionName("IFLimitsChanged");
    Dll.CallFunction<decltype(::IFLimitsChanged)>(Low, High);
}

void clsExtio::TuneChanged(int32_t Freq) {
    Dll.LetFunctionName("TuneChanged");
    // Selecting the name has already looked the export up, so its absence shows before the call.
    if (Dll.LastErrorCode() != 0) return;
    Dll.CallFunction<decltype(::TuneChanged)>(Freq);
}

void clsExtio::SetCallback(ExtIOCallback Callback) {
    Dll.LetFunctionName("SetCallback");
    Dll.CallFunction<decltype(::SetCallback)>(Callback);
}

void clsExtio::RawDataReady(int32_t SampleRate, std::span<int32_t> Left, std::span<int32_t> Right,
                            int32_t NumSamples) {
    Dll.LetFunctionName("RawDataReady");
    // The lengths of the spans are not passed on, so both must hold as many values as the plug-in
    // reads for NumSamples.
    Dll.CallFunction<decltype(::RawDataReady)>(SampleRate, Left.data(), Right.data(), NumSamples);
}

int32_t clsExtio::EnumeratePlugins(std::vector<PluginEntry>& List) {
    Dll.LetOnScreenErrors(false);
    // Every plug-in ends its threads in CloseHW; unloading one without it would leave them
    // running in unmapped code.
    if (!Dll.LibraryName().empty()) {
        StopHW();
        CloseHW();
    }
    Found.clear();
    std::error_code Ec;
    // A folder that cannot be read ends the loop without throwing, leaving the entries found so
    // far.
    for (fs::directory_iterator It(plat::ProgramDir(), Ec), End; !Ec && It != End; It.increment(Ec)) {
        const std::string FileName = It->path().filename().string();
        // An error code of its own, so one unreadable entry is skipped without ending the loop.
        std::error_code FileEc;
        if (!IsPluginFileName(FileName) || !It->is_regular_file(FileEc)) continue;
        PluginEntry Entry;
        Entry.FileName = FileName;
        Dll.LetLibraryName(FileName);
        EnterProgramDir();
        // The result is not checked: a plug-in that reports no hardware is still listed, with
        // empty texts and type 0.
        InitHW(Entry.Name, Entry.Model, Entry.Type);
        ui::DoEvents();
        StopHW();
        CloseHW();
        Dll.LetLibraryName("");
        ui::DoEvents();
        Found.push_back(std::move(Entry));
    }
    // When no file matched, the loop unloaded nothing, and the plug-in held before is let go here.
    Dll.LetLibraryName("");
    List = Found;
    return static_cast<int32_t>(Found.size());
}
