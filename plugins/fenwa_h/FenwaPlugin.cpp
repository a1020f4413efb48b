/*
 * Connects the host's calls to one chip object and an optional panel with a window. The first
 * InitHW builds the panel, then its window, then opens the device; later calls just fill in the
 * texts. A host retune goes to both frequency registers before the panel follows. Calls that need
 * the panel or window skip it when it is missing, as before the first InitHW and after CloseHW.
 */
#include "plugins/fenwa_h/FenwaPlugin.h"

#include <cstdio>

namespace fenwah {

FenwaPlugin::FenwaPlugin(const FenwaEdition& Edition, Ui Windows)
    : Edition_(Edition), Windows_(std::move(Windows)), Chip_(Edition) {}

FenwaPlugin::~FenwaPlugin() { CloseHW(); }

bool FenwaPlugin::InitHW(char* Name, char* Model, int32_t* Type) {
    bool Result = true;
    if (FirstInit_) {
        // Cleared before the work, so a later InitHW never retries a failed start and returns
        // true.
        FirstInit_ = false;
        Panel_ = std::make_unique<TGuiControlPanel>(Chip_, Edition_);
        Panel_->InvalidInteger = [this](const std::string& Message) {
            if (Windows_.ErrorBox) Windows_.ErrorBox(Message, "Error");
        };
        if (Windows_.MakeView) View_ = Windows_.MakeView(*Panel_);
        // Chooses the filter for the start frequency before the device is there to take it.
        Panel_->ShowFrequency(static_cast<int32_t>(Chip_.DssGetFrequency(0)));
        if (!Chip_.DssOpen()) {
            if (Windows_.ErrorBox) Windows_.ErrorBox(NotFoundText, "Error");
            Result = false;
        } else {
            if (View_) View_->Show();
            Result = Chip_.DssReset();
            const double Start = Chip_.DssGetFrequency(0);
            // The call stands left of && so that an earlier failure does not skip this write.
            Result = Chip_.DssSetFrequency(0, Start) && Result;
            Result = Chip_.DssSetFrequency(1, Start) && Result;
        }
    }
    if (Name) std::snprintf(Name, EXTIO_TEXT_BUFFER_SIZE, "%s", "FenwaH");
    if (Model) std::snprintf(Model, EXTIO_TEXT_BUFFER_SIZE, "%s", "FWH");
    if (Type) *Type = EXTIO_HWTYPE_SOUNDCARD;
    return Result;
}

void FenwaPlugin::CloseHW() {
    // The window was made from a reference to the panel, so it goes first.
    View_.reset();
    Panel_.reset();
    Chip_.DssClose();
}

int32_t FenwaPlugin::SetHWLO(int32_t LoHz) {
    if (!InRange(LoHz)) return 1;
    Chip_.DssSetFrequency(0, LoHz);
    Chip_.DssSetFrequency(1, LoHz);
    if (Panel_) Panel_->ShowFrequency(LoHz);
    return 0;
}

void FenwaPlugin::SetCallback(ExtIOCallback Callback) {
    if (Panel_) Panel_->SetHostCallback(Callback);
}

void FenwaPlugin::ShowGUI() {
    if (View_) View_->Show();
}

void FenwaPlugin::HideGUI() {
    if (View_) View_->Hide();
}

}  // namespace fenwah
