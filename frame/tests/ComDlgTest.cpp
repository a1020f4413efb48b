/*
 * Exercises clsComDlg with no real dialog on the screen: responders answer in place of the file,
 * colour and folder dialogs, so a test can check both the request the class sends and what it
 * reads back from the answer. The ComDlgTest fixture holds the next file answer, keeps the file
 * requests and points the settings at a temporary folder. Many tests show several dialogs with one
 * object, because what carries over from one dialog to the next is part of what they check; the
 * order of their steps matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "frame/clsComDlg.h"
#include "platform/settings/Settings.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogScript.h"
#include "tests/support/TestSupport.h"

namespace {

// Answers every file dialog with the files queued in Next (cancel when empty) and keeps
// the requests it saw.
class ComDlgTest : public testing::Test {
protected:
    // The members are already built when this runs, so ConfigEnv is in force and the reload works
    // on the temporary folder, not on the settings of whoever runs the tests.
    void SetUp() override {
        plat::ReloadSettings();
        ui::ResetAnswerScript();
        ui::SetFileDialogResponder([this](const ui::FileDialogRequest& R) {
            Requests.push_back(R);
            ui::FileDialogResult Res;
            Res.Accepted = !Next.empty();
            Res.Files = Next;
            // Without an override the request's own filter and check box come back, as from a user
            // who touches neither.
            Res.SelectedFilter = NextFilter.value_or(R.SelectedFilter);
            Res.ReadOnlyChecked = NextReadOnly.value_or(R.ReadOnlyChecked);
            return Res;
        });
    }
    // Responders set by the tests capture local variables by reference, and those are gone by now,
    // so the responders must not outlive the test. The members are still alive here, so the last
    // reload also happens with the temporary folder in place.
    void TearDown() override {
        ui::SetFileDialogResponder({});
        ui::SetColourDialogResponder({});
        ui::SetFolderDialogResponder({});
        plat::ReloadSettings();
    }

    // Must stand before ConfigEnv, which takes its path. Destruction runs the other way, so the
    // folder outlives the variable that names it.
    testsupport::TempDir Config{"orvik-comdlg"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    // Both variables are unset for the test, so that values from the surrounding shell cannot
    // answer or log its dialogs.
    testsupport::ScopedEnv NoScript{"ORVIKSDR_MSGBOX_ANSWERS", std::nullopt};
    testsupport::ScopedEnv NoLog{"ORVIKSDR_MSGBOX_LOG", std::nullopt};
    std::vector<ui::FileDialogRequest> Requests;
    // Showing a dialog does not use this up: the same files answer each one until the test changes
    // them.
    std::vector<std::string> Next;
    // Counted from 0, as in the request, while clsComDlg counts its filters from 1.
    std::optional<int> NextFilter;
    std::optional<bool> NextReadOnly;
};

// One answer of the dialog and what each property must read afterwards. What also becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct ChoiceCase {
    const char* What;
    bool Multi;
    std::vector<std::string> Files;
    std::string FileName, FileTitle, Directory, Extension;
    std::vector<std::string> Titles, Names;
};

// Lets googletest show a case by its name; without it a failure would print the raw bytes of the
// struct.
void PrintTo(const ChoiceCase& C, std::ostream* Os) { *Os << C.What; }

class ComDlgChoice : public ComDlgTest, public testing::WithParamInterface<ChoiceCase> {};

// With several files the single-file properties must be empty while Directory still names the
// common folder: three files from /rec give FileName "" and Directory "/rec". One file from a
// multiple-selection dialog must read just like a single choice.
TEST_P(ComDlgChoice, ResultsReadBackFromTheRecord) {
    const ChoiceCase& C = GetParam();
    clsComDlg Dlg;
    Dlg.SetAllowMultiSelect(C.Multi);
    Next = C.Files;
    ASSERT_TRUE(Dlg.ShowOpen());
    EXPECT_EQ(Dlg.FileName(), C.FileName);
    EXPECT_EQ(Dlg.FileTitle(), C.FileTitle);
    EXPECT_EQ(Dlg.Directory(), C.Directory);
    EXPECT_EQ(Dlg.Extension(), C.Extension);
    EXPECT_EQ(Dlg.FileTitles(), C.Titles);
    EXPECT_EQ(Dlg.FileNames(), C.Names);
}

// The root cases pin down the slash: Directory is "/" and not empty, and the full name is "/a.wav"
// and not "//a.wav".
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ComDlgChoice,
    testing::Values(
        ChoiceCase{"OneFile", false, {"/rec/a.wav"}, "/rec/a.wav", "a.wav", "/rec", "wav", {"a.wav"}, {"/rec/a.wav"}},
        ChoiceCase{"OneFileInRoot", false, {"/a.wav"}, "/a.wav", "a.wav", "/", "wav", {"a.wav"}, {"/a.wav"}},
        ChoiceCase{"OneFileOfAMultipleSelection", true, {"/rec/a.wav"}, "/rec/a.wav", "a.wav", "/rec", "wav",
                   {"a.wav"}, {"/rec/a.wav"}},
        ChoiceCase{"ThreeFiles", true, {"/rec/a.wav", "/rec/b.wav", "/rec/c.wav"}, "", "", "/rec", "",
                   {"a.wav", "b.wav", "c.wav"}, {"/rec/a.wav", "/rec/b.wav", "/rec/c.wav"}},
        ChoiceCase{"ThreeFilesInRoot", true, {"/a.wav", "/b.wav", "/c"}, "", "", "/", "",
                   {"a.wav", "b.wav", "c"}, {"/a.wav", "/b.wav", "/c"}},
        ChoiceCase{"NoExtension", false, {"/rec/notes"}, "/rec/notes", "notes", "/rec", "", {"notes"}, {"/rec/notes"}}),
    [](const testing::TestParamInfo<ChoiceCase>& I) { return std::string(I.param.What); });

// The lists of names and titles grow from dialog to dialog: one from ShowOpen, one from ShowSave,
// none from the cancel and two from the multiple choice make four. FileName and the properties
// beside it show the later of the two single choices.
TEST_F(ComDlgTest, ChoicesAccumulateAndACancelChangesNothing) {
    clsComDlg Dlg;
    Next = {"/rec/a.wav"};
    ASSERT_TRUE(Dlg.ShowOpen());
    Next = {"/music/b.mp3"};
    ASSERT_TRUE(Dlg.ShowSave());
    Next.clear();
    EXPECT_FALSE(Dlg.ShowOpen());
    EXPECT_EQ(Dlg.FileName(), "/music/b.mp3");
    EXPECT_EQ(Dlg.FileTitle(), "b.mp3");
    EXPECT_EQ(Dlg.Directory(), "/music");
    EXPECT_EQ(Dlg.Extension(), "mp3");
    EXPECT_EQ(Dlg.FileNames(), (std::vector<std::string>{"/rec/a.wav", "/music/b.mp3"}));
    EXPECT_EQ(Dlg.FileTitles(), (std::vector<std::string>{"a.wav", "b.mp3"}));
    // A later multiple choice keeps the extension of the last single one.
    Dlg.SetAllowMultiSelect(true);
    Next = {"/x/c.wav", "/x/d.wav"};
    ASSERT_TRUE(Dlg.ShowOpen());
    EXPECT_EQ(Dlg.Extension(), "mp3");
    EXPECT_EQ(Dlg.FileNames().size(), 4u);
}

// The expected extension is the text in lower case without its star and dots, cut to three
// characters. The dots have to go before the cut: "a.b.c.d" becomes "abcd" and then "abc", while
// cutting first would leave "ab".
TEST_F(ComDlgTest, DefaultExtensionFromText) {
    struct Case {
        const char* Text;
        const char* DefExt;
    };
    for (const Case C : {Case{".WAV", "wav"}, Case{"*.wav", "wav"}, Case{"*.thm", "thm"}, Case{"wav", "wav"},
                         Case{".Text", "tex"}, Case{"a.b.c.d", "abc"}, Case{"", ""}}) {
        clsComDlg Dlg;
        Dlg.SetExtension(C.Text);
        EXPECT_EQ(Dlg.Record().lpstrDefExt, C.DefExt) << C.Text;
        Next = {"/rec/x.wav"};
        Dlg.ShowOpen();
        EXPECT_EQ(Requests.back().DefaultExtension, C.DefExt) << C.Text;
    }
}

TEST_F(ComDlgTest, FilterReadsBackTheSelectedEntry) {
    clsComDlg Dlg;
    Dlg.SetFilter("Sound Files (*.wav)|*.wav");
    // Each bar becomes a NUL and one more ends the text: 19 + 1 + 5 + 1 = 26 characters. The
    // length has to be given, since a string built from the bare literal would stop at the first
    // NUL.
    EXPECT_EQ(Dlg.Record().lpstrFilter, std::string("Sound Files (*.wav)\0*.wav\0", 26));
    Dlg.SetFilterIndex(1);
    EXPECT_EQ(Dlg.Filter(), "Sound Files (*.wav)|*.wav");
    // Entries count from 1, so 0 here and 3 with the two-entry filter below select nothing and
    // read back empty.
    Dlg.SetFilterIndex(0);
    EXPECT_EQ(Dlg.Filter(), "");

    Dlg.SetFilter("SDR Colour Themes (*.thm)|*.thm|All Files|*.*");
    Dlg.SetFilterIndex(2);
    EXPECT_EQ(Dlg.Filter(), "All Files|*.*");
    Dlg.SetFilterIndex(3);
    EXPECT_EQ(Dlg.Filter(), "");

    // The dialog gets the entries and writes back the one the user chose.
    Dlg.SetFilterIndex(1);
    Next = {"/t/a.thm"};
    NextFilter = 1;
    ASSERT_TRUE(Dlg.ShowOpen());
    ASSERT_EQ(Requests.back().Filters.size(), 2u);
    EXPECT_EQ(Requests.back().Filters[0].Description, "SDR Colour Themes (*.thm)");
    EXPECT_EQ(Requests.back().Filters[0].Pattern, "*.thm");
    // FilterIndex was 1 when the request was made, hence 0 here; the answer 1 then comes back as
    // FilterIndex 2.
    EXPECT_EQ(Requests.back().SelectedFilter, 0);
    EXPECT_EQ(Dlg.FilterIndex(), 2);
    EXPECT_EQ(Dlg.Filter(), "All Files|*.*");
    EXPECT_FALSE(Requests.back().Filters[0].ExecutablesOnly);

    // An entry described as "Executables" asks for runnable files only.
    Dlg.SetFilter("Executables|*|All Files|*");
    ASSERT_TRUE(Dlg.ShowOpen());
    ASSERT_EQ(Requests.back().Filters.size(), 2u);
    // Both entries have the same pattern, so only the description can make the difference.
    EXPECT_TRUE(Requests.back().Filters[0].ExecutablesOnly);
    EXPECT_FALSE(Requests.back().Filters[1].ExecutablesOnly);
}

// ShowSave adds its overwrite and path checks to the flags kept in the object, and ShowOpen does
// not take them out, so the later open request carries them as well.
TEST_F(ComDlgTest, FlagsSetBySaveStayForLaterDialogs) {
    clsComDlg Dlg;
    EXPECT_EQ(Dlg.Name(), "ComDlg");
    EXPECT_EQ(Dlg.Flags(), 2621444);
    Dlg.SetAllowMultiSelect(true);
    Next = {"/rec/a.wav"};
    ASSERT_TRUE(Dlg.ShowSave());
    EXPECT_EQ(Requests.back().Kind, ui::FileDialogKind::Save);
    // Multiple selection is on in the object, but the request for a save leaves it out.
    EXPECT_FALSE(Requests.back().AllowMultiSelect);
    EXPECT_TRUE(Requests.back().OverwritePrompt);
    EXPECT_TRUE(Requests.back().PathMustExist);

    Dlg.SetExistFlags(clsComDlg::OFN_FILEMUSTEXIST);
    ASSERT_TRUE(Dlg.ShowOpen());
    EXPECT_EQ(Requests.back().Kind, ui::FileDialogKind::Open);
    EXPECT_TRUE(Requests.back().PathMustExist);
    EXPECT_TRUE(Requests.back().OverwritePrompt);
    EXPECT_TRUE(Requests.back().FileMustExist);
    // The starting value has gained three bits: two left behind by ShowSave and the one named in
    // SetExistFlags.
    EXPECT_EQ(Dlg.Flags(), 2621444 | 2 | 2048 | 4096);
    Dlg.ClearExistFlags(clsComDlg::OFN_FILEMUSTEXIST);
    ASSERT_TRUE(Dlg.ShowSave());
    EXPECT_FALSE(Requests.back().FileMustExist);
    EXPECT_TRUE(Requests.back().PathMustExist) << "only the flag named is cleared";
    Dlg.SetExistFlags(clsComDlg::OFN_FILEMUSTEXIST);

    Dlg.SetRestoreCurDir(true);
    EXPECT_TRUE(Dlg.Flags() & clsComDlg::OFN_NOCHANGEDIR);
    Dlg.SetRestoreCurDir(false);
    EXPECT_FALSE(Dlg.Flags() & clsComDlg::OFN_NOCHANGEDIR);
}

TEST_F(ComDlgTest, ReadOnlyBoxShowsAndReportsItsState) {
    clsComDlg Dlg;
    Next = {"/rec/a.wav"};
    ASSERT_TRUE(Dlg.ShowOpen());
    EXPECT_FALSE(Requests.back().ShowReadOnly);

    Dlg.SetReadOnly(true);  // showing a checked box means showing the box
    // The user clears the box, so ReadOnly must report false afterwards, not the true set before
    // the dialog.
    NextReadOnly = false;
    ASSERT_TRUE(Dlg.ShowOpen());
    EXPECT_TRUE(Requests.back().ShowReadOnly);
    EXPECT_TRUE(Requests.back().ReadOnlyChecked);
    EXPECT_FALSE(Dlg.ReadOnly());

    Dlg.SetReadOnlyIsVisible(false);
    EXPECT_TRUE(Dlg.Flags() & clsComDlg::OFN_HIDEREADONLY);
}

TEST_F(ComDlgTest, InitialNameTitleAndFolder) {
    clsComDlg Dlg;
    Dlg.SetDialogTitle("Select Filename to Save Recording");
    Dlg.SetFileName("untitled.wav");
    Dlg.SetFileName(std::string(261, 'x'));  // too long: ignored
    Dlg.SetDirectory("/data/rec");
    Next = {"/data/rec/a.wav"};
    ASSERT_TRUE(Dlg.ShowSave());
    EXPECT_EQ(Requests.back().Title, "Select Filename to Save Recording");
    EXPECT_EQ(Requests.back().InitialName, "untitled.wav");
    EXPECT_EQ(Requests.back().InitialFolder, "/data/rec");

    Next = {"/other/b.wav"};
    ASSERT_TRUE(Dlg.ShowOpen());
    EXPECT_EQ(Requests.back().InitialFolder, "/data/rec");  // the folder of the last choice
    Dlg.SetDirectory("/programs");
    ASSERT_TRUE(Dlg.ShowOpen());
    EXPECT_EQ(Requests.back().InitialFolder, "/programs");
    // A folder that was set decides only where the dialog opens; Directory then follows the file
    // chosen, /other/b.wav.
    EXPECT_EQ(Dlg.Directory(), "/other");
}

// The long path has 1 + 255 + 9 = 265 characters. When it does not fit, ShowOpen returns false as
// for a cancel, and the earlier choice must stay readable.
TEST_F(ComDlgTest, ChoiceLongerThanTheBufferFails) {
    clsComDlg Dlg;
    Next = {"/rec/a.wav"};
    ASSERT_TRUE(Dlg.ShowOpen());
    Next = {"/" + std::string(255, 'd') + "/long.wav"};  // over 260 characters
    EXPECT_FALSE(Dlg.ShowOpen());
    EXPECT_EQ(Dlg.FileName(), "/rec/a.wav");
    Dlg.SetAllowMultiSelect(true);  // the multiple-selection buffer takes it
    EXPECT_TRUE(Dlg.ShowOpen());
    EXPECT_EQ(Dlg.FileName(), Next.front());
}

// The cancel value -1 lies outside the 24-bit colours, so a choice of 0 can still be told from a
// cancel.
TEST_F(ComDlgTest, SelectColourReturnsTheChoiceOrMinusOne) {
    clsComDlg Dlg;
    ui::ColourDialogRequest Seen;
    std::optional<uint32_t> Answer;
    ui::SetColourDialogResponder([&](const ui::ColourDialogRequest& R) {
        Seen = R;
        ui::ColourDialogResult Res;
        Res.Accepted = Answer.has_value();
        Res.Colour = Answer.value_or(0);
        return Res;
    });
    EXPECT_EQ(Dlg.SelectColour(nullptr, 0x8080FF, true), -1);
    EXPECT_EQ(Seen.Initial, 0x8080FFu);
    EXPECT_TRUE(Seen.FullOpen);
    EXPECT_EQ(Seen.CustomColours[0], 16777215u);
    Answer = 0x00FF00;
    EXPECT_EQ(Dlg.SelectColour(nullptr, 0, false), 0x00FF00);
    EXPECT_FALSE(Seen.FullOpen);
}

// A stored text that is no number must read like a missing entry: number 3 holds "not a colour",
// number 0 was not saved, and both give 16777215.
TEST_F(ComDlgTest, CustomColoursPersistThroughTheSettingsStore) {
    plat::SaveSetting("OrvikSDR", "ComDlg", "CustomColour(2)", "255");
    plat::SaveSetting("OrvikSDR", "ComDlg", "CustomColour(3)", "not a colour");
    {
        clsComDlg Dlg;
        EXPECT_EQ(Dlg.CustomColour(0), 16777215);
        EXPECT_EQ(Dlg.CustomColour(2), 255);
        EXPECT_EQ(Dlg.CustomColour(3), 16777215);
        ui::SetColourDialogResponder([](const ui::ColourDialogRequest& R) {
            ui::ColourDialogResult Res;  // cancelled, but the custom colours were edited
            Res.CustomColours = R.CustomColours;
            (*Res.CustomColours)[15] = 0x123456;
            return Res;
        });
        // The cancel drops the picked colour only; the edited entry 15 must still be taken over.
        EXPECT_EQ(Dlg.SelectColour(nullptr, 0, true), -1);
        EXPECT_EQ(Dlg.CustomColour(15), 0x123456);
        // Stored at once: the program ends without destroying the object.
        EXPECT_EQ(plat::GetSetting("OrvikSDR", "ComDlg", "CustomColour(15)", ""), std::to_string(0x123456));
        // Renamed last, so that anything written on destruction would land under "OtherDialogs",
        // where the check after the block would find it.
        Dlg.SetName("OtherDialogs");
    }
    // Destruction stores nothing: the shared object is destroyed, if at all, after the
    // settings layer at the process's end.
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "OtherDialogs", "CustomColour(2)", "none"), "none");
    // After the reload a second object has to get the colour from the store, as nothing of the
    // first one is left.
    plat::ReloadSettings();
    clsComDlg Again;
    EXPECT_EQ(Again.CustomColour(15), 0x123456);
}

TEST_F(ComDlgTest, ScriptedRunAnswersTheDialogsToo) {
    // The fixture's responder has to go first, or it would answer in place of the script.
    ui::SetFileDialogResponder({});
    testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", "file:take1,cancel");
    clsComDlg Dlg;
    Dlg.SetDirectory("/rec");
    Dlg.SetExtension("*.wav");
    ASSERT_TRUE(Dlg.ShowSave());
    // The scripted answer take1 has neither folder nor extension; both come from what was set on
    // the object. The second answer, cancel, is for the ShowOpen that follows.
    EXPECT_EQ(Dlg.FileName(), "/rec/take1.wav");
    EXPECT_FALSE(Dlg.ShowOpen());
}

// The folder chooser takes the title and the folder set for it; its choice reads back as
// Directory, and a cancel leaves the last choice and the file results alone.
TEST_F(ComDlgTest, FolderChooserSetsOnlyTheDirectory) {
    clsComDlg Dlg;
    // A file is chosen first, so that there is a file result for the folder chooser to leave
    // alone.
    Next = {"/rec/take1.wav"};
    ASSERT_TRUE(Dlg.ShowOpen());
    std::vector<ui::FolderDialogRequest> Seen;
    std::optional<std::string> Answer = "/data/night";
    ui::SetFolderDialogResponder([&](const ui::FolderDialogRequest& R) {
        Seen.push_back(R);
        ui::FolderDialogResult Res;
        Res.Accepted = Answer.has_value();
        Res.Folder = Answer.value_or("");
        return Res;
    });
    Dlg.SetDialogTitle("Select Path for Saving Recordings");
    Dlg.SetDirectory("/home/user/rec");
    ASSERT_TRUE(Dlg.ShowFolder());
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Title, "Select Path for Saving Recordings");
    EXPECT_EQ(Seen[0].InitialFolder, "/home/user/rec");
    EXPECT_EQ(Dlg.Directory(), "/data/night");
    EXPECT_EQ(Dlg.FileName(), "/rec/take1.wav") << "the last file choice stays";

    // An empty Answer makes the responder cancel. The folder set earlier served one dialog only,
    // so this one opens at /data/night and not at /home/user/rec.
    Answer.reset();
    EXPECT_FALSE(Dlg.ShowFolder());
    EXPECT_EQ(Seen.back().InitialFolder, "/data/night") << "without a folder set: the last choice";
    EXPECT_EQ(Dlg.Directory(), "/data/night") << "a cancel changes nothing";
}

}  // namespace
