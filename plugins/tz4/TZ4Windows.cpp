// The TZ-4 plug-in's Qt windows: the control window over CMyClassDlg, the device selection and
// the About box. Made only on the GUI thread (extio::GuiThread).
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

#include "plugins/tz4/TZ4Plugin.h"

namespace {

// Dialog units of the window's font: a quarter of the average character width across, an
// eighth of the character height down, so the layout follows the font like the original
// templates.
class DialogUnits {
public:
    explicit DialogUnits(const QWidget& W) {
        const QFontMetrics Fm(W.font());
        X = Fm.averageCharWidth() / 4.0;
        Y = Fm.height() / 8.0;
    }
    // Adding 0.5 before the cast rounds a non-negative size to the nearest pixel: with X at 1.5, 7
    // units give 10.5, then 11.
    int Across(int Du) const { return static_cast<int>(Du * X + 0.5); }
    int Down(int Du) const { return static_cast<int>(Du * Y + 0.5); }
    // Offset is in pixels and is added after the conversion, so a menu bar's height shifts a
    // control without being scaled. With Y at 1.625, a Top of 7 and an Offset of 22 give 11 + 22 =
    // 33.
    QRect Rect(int Left, int Top, int Width, int Height, int Offset = 0) const {
        return {Across(Left), Down(Top) + Offset, Across(Width), Down(Height)};
    }

private:
    double X = 1.5, Y = 1.625;
};

// A slider that reports every mouse release, also after a click in its groove (which moves
// the value without sliderPressed or sliderReleased). Keyboard moves report nothing.
class ReleaseSlider final : public QSlider {
public:
    explicit ReleaseSlider(QWidget* Parent) : QSlider(Qt::Horizontal, Parent) {
        setTickPosition(QSlider::TicksBothSides);
        setTickInterval(1);
        // A click in the groove moves by the page step, so this makes it one position, the same as
        // an arrow key.
        setPageStep(1);
        setFocusPolicy(Qt::StrongFocus);
    }
    std::function<void()> OnRelease;

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override {
        // The base class goes first: it settles the slider's value, and any valueChanged reaches
        // the plain object before OnRelease acts on the position.
        QSlider::mouseReleaseEvent(Event);
        if (OnRelease) OnRelease();
    }
};

// A label keeps the edge next to its control; a wider font grows it away from there.
QLabel* Label(QWidget* Parent, const QString& Text, QRect At, Qt::Alignment Edge = Qt::AlignLeft) {
    auto* L = new QLabel(Text, Parent);
    L->setAlignment(Edge | Qt::AlignVCenter);
    const int Wide = std::max(At.width(), L->sizeHint().width());
    const int Tall = std::max(At.height(), L->sizeHint().height());
    // The centre is read before the top moves, and the height is then counted from the new top. A
    // box at y 20, 10 high, has its centre at 24; text 16 high puts it at 16 to 31.
    At.setTop(At.center().y() - Tall / 2);
    At.setHeight(Tall);
    // QRect::right() is left + width - 1, hence the + 1. A box from 10 to 29 that needs 30 pixels
    // gets its left edge at 0, and the right edge stays at 29.
    if (Edge & Qt::AlignRight) At.setLeft(At.right() - Wide + 1);
    else At.setWidth(Wide);
    L->setGeometry(At);
    return L;
}

struct MenuItem {
    int Id;
    const char* Caption;
};

constexpr MenuItem StepItems[] = {{tz4::IdStep73, "73 kHz"}, {tz4::IdStep37, "37 kHz"},
                                  {tz4::IdStep18, "18 kHz"}, {tz4::IdStep9, "9 kHz"}};
constexpr MenuItem PhaseItems[] = {{tz4::IdPhase90, "90 deg."}, {tz4::IdPhase0, "0 deg."},
                                   {tz4::IdPhaseMinus90, "-90 deg."}};
// The order here is the order in the menu, rising by frequency; the ids do not follow it, so
// nothing may derive an id from a position.
constexpr MenuItem BandItems[] = {{tz4::IdBandAuto, "Auto"},
                                  {tz4::IdBand0To300k, "0 - 300 kHz"},
                                  {tz4::IdBand200To600k, "200 - 600 kHz"},
                                  {tz4::IdBand500kTo1500k, "0.5 - 1.5 MHz"},
                                  {tz4::IdBand1To3, "1 - 3 MHz"},
                                  {tz4::IdBand2To6, "2 - 6 MHz"},
                                  {tz4::IdBand5To12, "5 - 12 MHz"},
                                  {tz4::IdBand10To21, "10 - 21 MHz"},
                                  {tz4::IdBand20To30, "20 - 30 MHz"}};

// The Qt face holds no radio state of its own: user actions go through Handle into Dlg, and
// Refresh copies Dlg's fields back into the widgets. Dlg is held by reference and must outlive
// every use made of it here.
class ControlWindow final : public QDialog, public tz4::ControlView {
public:
    explicit ControlWindow(CMyClassDlg& D) : QDialog(nullptr), Dlg(D) {
        setObjectName("TZ4ControlWindow");
        setWindowTitle("Quillon TZ-4");
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        // Modal only when standalone; hosted, the window must leave the host's own windows usable.
        setModal(Dlg.Standalone);

        Menu = new QMenuBar(this);
        QMenu* File = Menu->addMenu("File");
        AddItem(*File, tz4::IdUpdateFirmware, "Update Firmware");
        ExitAction = AddItem(*File, tz4::IdExit, "Exit");
        AddGroup(*Menu->addMenu("LO Step"), StepItems);
        AddGroup(*Menu->addMenu("LO Phase"), PhaseItems);
        AddGroup(*Menu->addMenu("Band Selection"), BandItems);
        AddItem(*Menu->addMenu("Help"), tz4::IdAbout, "About");

        const DialogUnits Du(*this);
        // The controls are placed without a layout, so the menu bar's height has to be added to
        // each one's position and to the window's height.
        const int Top = Menu->sizeHint().height();
        Menu->setGeometry(0, 0, Du.Across(457), Top);
        Coarse = MakeSlider("sldCoarse", Du.Rect(44, 7, 307, 24, Top), [this] { Dlg.OnCoarseReleased(); },
                            [this](int V) { Dlg.Coarse.Position = V; });
        Fine = MakeSlider("sldFine", Du.Rect(43, 36, 308, 23, Top), [this] { Dlg.OnFineReleased(); },
                          [this](int V) { Dlg.Fine.Position = V; });
        LoBox = new QLineEdit(this);
        LoBox->setObjectName("txtLoFreq");
        LoBox->setGeometry(Du.Rect(387, 14, 40, 14, Top));
        Label(this, "Coarse", Du.Rect(15, 16, 24, 8, Top), Qt::AlignRight);
        Label(this, "Fine", Du.Rect(25, 45, 14, 8, Top), Qt::AlignRight);
        Label(this, "LO Freq.", Du.Rect(358, 15, 29, 8, Top), Qt::AlignRight);
        Label(this, "MHz", Du.Rect(429, 16, 14, 8, Top), Qt::AlignLeft);
        Mute = new QPushButton("Mute", this);
        Mute->setObjectName("cmdMute");
        Mute->setAutoDefault(false);  // Enter closes the window, as the dialog's OK
        Mute->setGeometry(Du.Rect(399, 36, 24, 14, Top));
        connect(Mute, &QPushButton::clicked, this, [this] { Handle([this] { Dlg.OnMute(); }); });
        // The timer stays idle until StartTimer. Each tick goes through Handle, so the widgets are
        // also refreshed every 100 ms while it runs.
        Timer = new QTimer(this);
        Timer->setInterval(100);
        connect(Timer, &QTimer::timeout, this, [this] { Handle([this] { Dlg.OnTimer(); }); });
        setFixedSize(Du.Across(457), Du.Down(72) + Top);
    }

    void Refresh() override {
        Apply(*Coarse, Dlg.Coarse);
        Apply(*Fine, Dlg.Fine);
        const QString Text = QString::fromStdString(Dlg.LoText);
        // Setting the text moves the cursor and drops the selection, so an unchanged text is left
        // alone; otherwise each timer tick would disturb the box.
        if (LoBox->text() != Text) LoBox->setText(Text);
        for (QAction* Item : Items) {
            const int Id = Item->data().toInt();
            // A mark of 0 matches no item, since the menu ids start at 32771. setChecked does not
            // emit triggered, so restoring the marks never runs OnCommand.
            if (Item->isCheckable())
                Item->setChecked(Id == Dlg.StepMark || Id == Dlg.PhaseMark || Id == Dlg.BandMark);
        }
        ExitAction->setEnabled(Dlg.ExitEnabled);
    }
    void StartTimer() override { Timer->start(); }
    void StopTimer() override { Timer->stop(); }
    void ShowWindow() override {
        show();
        raise();
    }
    void HideWindow() override { hide(); }
    bool Visible() const override { return isVisible(); }
    void RunModal() override { exec(); }
    // The qualified call bypasses the override of done below. Through the override this would
    // enter Dlg.OnClose again instead of ending exec.
    void EndModal() override { QDialog::done(QDialog::Rejected); }
    void Dispose() override {
        // With a Handle frame on the stack, an immediate delete would pull the window from under
        // it, so deletion waits for the event loop. The object deletes itself either way: an
        // owning unique_ptr must have released it first.
        if (InHandler > 0) deleteLater();
        else delete this;
    }

    // Every close (title bar, Enter, Escape) goes through the window's own Cancel handling.
    void done(int) override {
        // The result code is ignored: Dlg.OnClose decides whether the window hides or the modal
        // run ends. QDialog's accept and reject both arrive here, being built on done.
        Handle([this] { Dlg.OnClose(); });
    }

protected:
    void keyPressEvent(QKeyEvent* Event) override {
        if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter || Event->key() == Qt::Key_Escape) {
            done(QDialog::Rejected);
            return;
        }
        QDialog::keyPressEvent(Event);
    }

private:
    // Runs a handler of the plain object; an orphan left behind by CloseHW goes once its last
    // handler returns, this window later (it is still on the stack).
    template <typename Work>
    void Handle(Work&& Run) {
        // Counted before the handler runs, so that a Dispose called from inside it sees a value
        // above zero and defers the deletion.
        ++InHandler;
        std::forward<Work>(Run)();
        if (Dlg.IsOrphan()) {
            // On true, Dlg is gone and may not be touched again, not even for Refresh. The count
            // stays raised for the window's remaining life. On false an outer handler is still
            // running, and its own Handle call tries again.
            if (CMyClassDlg::ReleaseIfDone(&Dlg)) return;  // this window: deleteLater
        } else {
            Refresh();
        }
        --InHandler;
    }

    QAction* AddItem(QMenu& Menu_, int Id, const char* Caption) {
        QAction* Item = Menu_.addAction(Caption);
        // The id is stored in the action as well as in the lambda, because Refresh needs it to
        // compare the action with the marks.
        Item->setData(Id);
        connect(Item, &QAction::triggered, this, [this, Id] { Handle([this, Id] { Dlg.OnCommand(Id); }); });
        Items.push_back(Item);
        return Item;
    }

    // N is deduced from the array itself, so an item added to a list appears in its menu without a
    // count to update.
    template <size_t N>
    void AddGroup(QMenu& Menu_, const MenuItem (&List)[N]) {
        auto* Group = new QActionGroup(this);
        // ExclusiveOptional allows a group with nothing checked, as when its mark is 0. A click on
        // the checked item clears it, and the Refresh after the command restores the state from
        // the marks.
        Group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (const MenuItem& Entry : List) {
            QAction* Item = AddItem(Menu_, Entry.Id, Entry.Caption);
            Item->setCheckable(true);
            Group->addAction(Item);
        }
    }

    ReleaseSlider* MakeSlider(const char* Name, const QRect& At, std::function<void()> Released,
                              std::function<void(int)> Moved) {
        auto* S = new ReleaseSlider(this);
        S->setObjectName(Name);
        S->setGeometry(At);
        // A release runs as a full handler, with Refresh and the orphan check after it. Movement,
        // connected below, only stores the position, so dragging neither retunes nor refreshes.
        S->OnRelease = [this, Released] { Handle(Released); };
        connect(S, &QSlider::valueChanged, this, [Moved](int V) { Moved(V); });
        return S;
    }

    static void Apply(QSlider& Widget, const CMyClassDlg::Slider& State) {
        // State is the very object that valueChanged writes to. Unblocked, a widget at 10 given
        // the range 0 to 5 and position 3 would clamp to 5, store 5 in State.Position, and then
        // set 5 instead of 3.
        const QSignalBlocker Quiet(Widget);
        // The range goes before the value: setting 15 while the old range still ends at 10 would
        // clamp it to 10.
        Widget.setRange(State.Min, State.Max);
        Widget.setValue(State.Position);
    }

    CMyClassDlg& Dlg;
    QMenuBar* Menu = nullptr;
    QAction* ExitAction = nullptr;
    // Every menu action, checkable or not, for Refresh to walk; the menus own them.
    std::vector<QAction*> Items;
    ReleaseSlider* Coarse = nullptr;
    ReleaseSlider* Fine = nullptr;
    QLineEdit* LoBox = nullptr;
    QPushButton* Mute = nullptr;
    QTimer* Timer = nullptr;
    // The number of Handle calls on the stack; they nest when a handler runs an event loop.
    int InHandler = 0;
};

// The About box's picture: a dial and waves, drawn here rather than shipped.
QPixmap AboutPicture() {
    QPixmap Picture(217, 203);
    // A new pixmap's contents are undefined, and the rounded rectangle leaves the corners
    // unpainted.
    Picture.fill(Qt::transparent);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    QLinearGradient Sky(0, 0, 0, 203);
    Sky.setColorAt(0, QColor(24, 48, 96));
    Sky.setColorAt(1, QColor(8, 16, 40));
    P.setBrush(Sky);
    P.setPen(Qt::NoPen);
    P.drawRoundedRect(QRectF(0, 0, 217, 203), 14, 14);
    P.setPen(QPen(QColor(120, 200, 255), 3));
    P.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so each arc runs from 30 to 150 degrees,
    // over the top of the point (108, 70). The radii are 30, 50, 70 and 90.
    for (int R = 30; R <= 90; R += 20) P.drawArc(QRectF(108 - R, 70 - R, 2 * R, 2 * R), 30 * 16, 120 * 16);
    P.setPen(QPen(QColor(230, 190, 80), 4));
    P.drawLine(QPointF(108, 70), QPointF(108, 150));
    P.drawLine(QPointF(108, 150), QPointF(80, 185));
    P.drawLine(QPointF(108, 150), QPointF(136, 185));
    P.setPen(QColor(240, 240, 240));
    QFont Big = P.font();
    // A size in pixels, not points, keeps the text in proportion to the fixed-size picture on any
    // screen.
    Big.setPixelSize(30);
    Big.setBold(true);
    P.setFont(Big);
    P.drawText(QRectF(0, 150, 217, 40), Qt::AlignRight | Qt::AlignVCenter, "TZ-4 ");
    return Picture;
}

}  // namespace

namespace tz4 {

// The window is created hidden and stays so until ShowWindow or RunModal.
std::unique_ptr<ControlView> MakeControlWindow(CMyClassDlg& Dlg) { return std::make_unique<ControlWindow>(Dlg); }

std::optional<int> RunSelectionWindow(const CSelectDialog& Dlg, std::function<void()>& Cancel) {
    QDialog Window;
    Window.setObjectName("TZ4SelectDevice");
    Window.setWindowTitle("Select Device");
    Window.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const DialogUnits Du(Window);
    auto* Box = new QComboBox(&Window);
    Box->setObjectName("cboDevice");
    Box->setGeometry(Du.Rect(43, 14, 137, 13));
    // Entries are added in the order of Shown, so the box's index can be returned as an index into
    // Shown. A Preselected of -1 leaves nothing selected.
    for (const std::string& Serial : Dlg.Shown) Box->addItem(QString::fromStdString(Serial));
    Box->setCurrentIndex(Dlg.Preselected);
    Label(&Window, "Device:", Du.Rect(14, 17, 25, 8), Qt::AlignRight);
    auto* Ok = new QPushButton("OK", &Window);
    Ok->setObjectName("cmdOK");
    Ok->setGeometry(Du.Rect(41, 34, 50, 14));
    Ok->setDefault(true);
    auto* CancelButton = new QPushButton("Cancel", &Window);
    CancelButton->setObjectName("cmdCancel");
    CancelButton->setGeometry(Du.Rect(101, 33, 50, 14));
    QObject::connect(Ok, &QPushButton::clicked, &Window, &QDialog::accept);
    QObject::connect(CancelButton, &QPushButton::clicked, &Window, &QDialog::reject);
    Window.setFixedSize(Du.Across(193), Du.Down(64));
    Box->setFocus();

    // The function refers to the local Window, so it is valid only while exec runs. Code called
    // from that event loop can use it to close the dialog, which then counts as Cancel.
    Cancel = [&Window] { Window.reject(); };
    const int Result = Window.exec();
    // Cleared before Window is destroyed, or the caller would keep a function with a dangling
    // reference.
    Cancel = nullptr;
    if (Result != QDialog::Accepted) return std::nullopt;
    // This is -1 when nothing is selected, which CSelectDialog::Ok takes as its no-selection
    // value.
    return Box->currentIndex();
}

void RunAboutBox() {
    QDialog Box;
    Box.setObjectName("TZ4About");
    Box.setWindowTitle("Quillon Radio Works");
    // CustomizeWindowHint turns off the default title bar buttons, so there is no close button; OK
    // or Escape ends the box.
    Box.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    const DialogUnits Du(Box);
    auto* Picture = new QLabel(&Box);
    Picture->setPixmap(AboutPicture());
    // The pixmap keeps its pixel size while the label scales with the font, so centring shares out
    // the difference.
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setGeometry(Du.Rect(7, 7, 145, 125));
    const QLabel* Texts[] = {Label(&Box, "Quillon TZ-4B SDR Control\nQuillon Radio Works", Du.Rect(167, 23, 101, 20)),
                             Label(&Box, "www.quillon.example", Du.Rect(166, 44, 104, 11)),
                             Label(&Box, "Rev. 1.3\n11/24/2010", Du.Rect(185, 57, 46, 19), Qt::AlignHCenter)};
    int Right = Du.Across(277);
    // A label widened by its font pushes the window's edge out, keeping a margin of 7 units. With
    // X at 1.5 the minimum is 416 pixels; a label from 249 that grows to 200 wide ends at 448 and
    // gives 448 + 11 = 459.
    for (const QLabel* Text : Texts) Right = std::max(Right, Text->geometry().right() + Du.Across(7));
    auto* Ok = new QPushButton("OK", &Box);
    Ok->setObjectName("cmdOK");
    Ok->setDefault(true);
    Ok->setGeometry(Du.Rect(191, 99, 50, 14));
    QObject::connect(Ok, &QPushButton::clicked, &Box, &QDialog::accept);
    Box.setFixedSize(Right, Du.Down(140));
    Box.exec();
}

}  // namespace tz4
