/*
 * Builds the panel's widgets at fixed places and ties them to TGuiControlPanel in both directions.
 * A user action goes from a widget's signal to one of the panel's User methods; the panel updates
 * its state and calls Changed, which runs Refresh to copy the whole state back into the widgets.
 * Refresh blocks their signals, so the copy does not come back as new user input. The panel must
 * outlive the window, whose destructor still writes to it.
 */
#include "plugins/fenwa_h/ControlPanelWindow.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QThread>
#include <QToolButton>

namespace fenwah {

namespace {

// Returns the widget so that creating, placing and storing it fit in one expression.
template <class W>
W* Place(W* Widget, int X, int Y, int Width, int Height) {
    Widget->setGeometry(X, Y, Width, Height);
    return Widget;
}

// A label that ends where the form puts its end, grown to the left when the font needs it.
QLabel* LabelEndingAt(QLabel* Label) {
    // QRect::right() is x + width - 1, hence the + 1 below. A label at 301, 24 wide, that needs 30
    // moves to 295 and still ends at 325.
    const QRect Given = Label->geometry();
    const int Width = std::max(Given.width(), Label->sizeHint().width());
    Label->setGeometry(Given.right() + 1 - Width, Given.y(), Width, Given.height());
    return Label;
}

// A check box as wide as its caption needs, moved left when it would pass the window's edge.
QCheckBox* FitCaption(QCheckBox* Box, int WindowWidth) {
    const QRect Given = Box->geometry();
    // Capping the width at the window's keeps the new x from going negative. In a window 486 wide,
    // a box at 331 that needs 170 moves to 316.
    const int Width = std::min(std::max(Given.width(), Box->sizeHint().width()), WindowWidth);
    Box->setGeometry(std::min(Given.x(), WindowWidth - Width), Given.y(), Width, Given.height());
    return Box;
}

QSlider* TrackBar(QWidget* Parent, int Minimum, int Maximum, int Page, int Tick) {
    auto* Bar = new QSlider(Qt::Horizontal, Parent);
    Bar->setRange(Minimum, Maximum);
    Bar->setSingleStep(1);
    Bar->setPageStep(Page);
    Bar->setTickPosition(QSlider::TicksBelow);
    Bar->setTickInterval(Tick);
    return Bar;
}

}  // namespace

// Every child gets this window as its parent, so Qt deletes them with it and the destructor need
// not.
ControlPanelWindow::ControlPanelWindow(TGuiControlPanel& Panel) : Panel_(Panel) {
    setObjectName("GuiControlPanel");
    setWindowTitle("FenwaH Control Panel");
    // CustomizeWindowHint drops the default title bar buttons, leaving the title and the close
    // box, which closeEvent refuses.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(486, 149);
    QFont Tahoma("Tahoma");
    Tahoma.setPixelSize(11);
    setFont(Tahoma);

    StayOnTopCheckBox_ = Place(new QCheckBox("Stay on top", this), 8, 8, 89, 17);
    auto* FrequencyEditLabel = Place(new QLabel("Fre&quency", this), 8, 45, 51, 13);
    FilterComboBox_ = Place(new QComboBox(this), 331, 42, 145, 21);
    // Items go in by filter code, so the list's index can be passed to and from the panel
    // unchanged.
    for (const char* Item : Panel.Edition().FilterItems) FilterComboBox_->addItem(Item);
    auto* FilterComboLabel = Place(new QLabel("&Filter", this), 301, 45, 24, 13);
    FilterComboLabel->setBuddy(FilterComboBox_);
    FrequencyTrackBar_ = Place(TrackBar(this, 0, Panel.TrackMaximum(), 10000, 1000000), 0, 88, 484, 45);
    Place(new QLabel("Hz", this), 207, 44, 16, 17);
    // The same 32 to 255 that UserMovesAlphaBar clamps to; keep the two ranges equal, or the
    // slider jumps back.
    AlphaTrackBar_ = Place(TrackBar(this, 32, 255, 16, 16), 328, 8, 150, 17);
    Place(new QLabel("Opacity", this), 285, 8, 37, 13);
    FrequencyEdit_ = Place(new QLineEdit(this), 65, 38, 121, 26);
    FrequencyEditLabel->setBuddy(FrequencyEdit_);
    FrequencyEdit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont Verdana("Verdana");
    Verdana.setPixelSize(16);
    Verdana.setBold(true);
    FrequencyEdit_->setFont(Verdana);
    AutoFilterCheckBox_ = Place(new QCheckBox("Automatic filter selection", this), 331, 65, 147, 17);
    DacCheckBox_ = Place(new QCheckBox("DAC", this), 237, 44, 44, 17);
    UpArrow_ = Place(new QToolButton(this), 184, 38, 17, 12);
    UpArrow_->setArrowType(Qt::UpArrow);
    DownArrow_ = Place(new QToolButton(this), 184, 51, 17, 12);
    DownArrow_->setArrowType(Qt::DownArrow);
    // The form's places are for its own font; a wider one keeps every caption whole.
    for (QLabel* Label : findChildren<QLabel*>()) LabelEndingAt(Label);
    // Runs after setFont, since the size hints depend on the font in use.
    for (QCheckBox* Box : {StayOnTopCheckBox_, AutoFilterCheckBox_, DacCheckBox_}) FitCaption(Box, 486);

    // Only the user's actions reach the panel: Refresh blocks the widgets' signals.
    connect(FrequencyEdit_, &QLineEdit::textEdited, this, [this](const QString& Text) { Panel_.UserEditsText(Text.toStdString()); });
    // Unlike textEdited, activated and clicked, valueChanged also fires when code sets the value,
    // so the sliders depend on the blocking in Refresh.
    connect(FrequencyTrackBar_, &QSlider::valueChanged, this, [this](int Value) { Panel_.UserMovesFrequencyBar(Value); });
    connect(AlphaTrackBar_, &QSlider::valueChanged, this, [this](int Value) { Panel_.UserMovesAlphaBar(Value); });
    connect(FilterComboBox_, &QComboBox::activated, this, [this](int Index) { Panel_.UserPicksFilter(Index); });
    connect(AutoFilterCheckBox_, &QCheckBox::clicked, this, [this](bool On) { Panel_.UserSetsAutoFilter(On); });
    connect(DacCheckBox_, &QCheckBox::clicked, this, [this](bool On) { Panel_.UserSetsDac(On); });
    connect(StayOnTopCheckBox_, &QCheckBox::clicked, this, [this](bool On) { Panel_.UserSetsStayOnTop(On); });
    connect(UpArrow_, &QToolButton::clicked, this, [this] { Panel_.UserClicksArrow(true); });
    connect(DownArrow_, &QToolButton::clicked, this, [this] { Panel_.UserClicksArrow(false); });

    // Changed holds a single function, so a second window on the same panel would take the updates
    // from the first. The Refresh after it shows state set before the window existed.
    Panel_.Changed = [this] { Refresh(); };
    Refresh();
}

// The stored function captures this window; left in place, the panel's next change would call into
// a destroyed object.
ControlPanelWindow::~ControlPanelWindow() { Panel_.Changed = nullptr; }

void ControlPanelWindow::Show() {
    show();
    raise();
    activateWindow();
}

// An ignored close event leaves the window open; hiding it through Hide still works.
void ControlPanelWindow::closeEvent(QCloseEvent* Event) { Event->ignore(); }

void ControlPanelWindow::Refresh() {
    const QSignalBlocker B1(FrequencyEdit_), B2(FrequencyTrackBar_), B3(AlphaTrackBar_), B4(FilterComboBox_),
        B5(AutoFilterCheckBox_), B6(DacCheckBox_), B7(StayOnTopCheckBox_);
    const QString Text = QString::fromStdString(Panel_.EditText());
    // Setting the text moves the cursor to the end, so equal text is left alone; otherwise typing
    // in the middle of a number would throw the cursor out at each key.
    if (FrequencyEdit_->text() != Text) FrequencyEdit_->setText(Text);
    FrequencyTrackBar_->setValue(Panel_.TrackPosition());
    AlphaTrackBar_->setValue(Panel_.Alpha());
    FilterComboBox_->setCurrentIndex(Panel_.FilterItem());
    FilterComboBox_->setEnabled(Panel_.FilterListEnabled());
    AutoFilterCheckBox_->setChecked(Panel_.AutoFilter());
    DacCheckBox_->setChecked(Panel_.Dac());
    StayOnTopCheckBox_->setChecked(Panel_.StayOnTop());
    // Alpha 255 gives 1.0 and the lowest, 32, about 0.13, so the window stays visible.
    setWindowOpacity(Panel_.Alpha() / 255.0);
    if (StaysOnTop_ != Panel_.StayOnTop()) {
        StaysOnTop_ = Panel_.StayOnTop();
        // Must be read before the flag changes, so that a hidden panel is not brought up by a
        // change of state.
        const bool Visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, StaysOnTop_);
        if (Visible) show();  // changing the flag hides the window
    }
}

std::unique_ptr<PanelView> MakeControlPanelWindow(TGuiControlPanel& Panel) {
    // Widgets need a QApplication, not just a QCoreApplication, and must be created on its thread.
    // The null test comes first because the second condition dereferences the instance.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return nullptr;
    return std::make_unique<ControlPanelWindow>(Panel);
}

}  // namespace fenwah
