/*
 * Implements three controls that hold their own state and copy it to a Qt widget when one exists,
 * so every setter also works before the widget is made. Program changes update the stored state
 * first, then the widget with signals blocked where it would otherwise report back. User changes
 * come in through a Qt signal, are stored, and only then reach the program's handler, which
 * therefore reads the new value.
 */
#include "platform/ui/TextControls.h"

#include <algorithm>
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QWidget>

#include "platform/ui/Units.h"

namespace ui {

namespace {

QString Qs(const std::string& Text) { return QString::fromStdString(Text); }

void Raise(const std::function<void()>& Event) {
    const std::function<void()> Handler = Event;  // the handler may destroy the control
    if (Handler) Handler();
}

// Paints one line from corner to corner of its box (the box is the line's bounding box).
class LineWidget final : public QWidget {
public:
    // The widget covers the line's whole bounding box and would otherwise take clicks meant for
    // what lies beneath it.
    explicit LineWidget(QWidget* Parent) : QWidget(Parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QColor Colour;
    bool FallsToTheRight = true;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        P.setPen(Colour);
        // The last pixel of a width of 10 is 9; the lower bound of 0 covers an empty widget.
        const int R = std::max(0, width() - 1), B = std::max(0, height() - 1);
        if (FallsToTheRight) P.drawLine(0, 0, R, B);
        else P.drawLine(0, B, R, 0);
    }
};

}  // namespace

// ---- ComboBox -----------------------------------------------------------------------------

ComboBox::ComboBox(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) {
    SetDefaultColours(vbWindowBackground, vbWindowText);
    Attach();
}

QWidget* ComboBox::CreateWidget(QWidget* Parent) {
    auto* B = new QComboBox(Parent);
    B->setEditable(BoxStyle == ComboStyle::DropDownCombo);
    // Otherwise Enter in an editable box would add the typed text to the widget alone, and its
    // rows would no longer match Rows and Data.
    B->setInsertPolicy(QComboBox::NoInsert);
    // Filled before the signal is connected, because QComboBox selects the first item by itself
    // and that must not count as a Click.
    for (const std::string& Item : Rows.Items) B->addItem(Qs(Item));
    QObject::connect(B, &QComboBox::currentIndexChanged, B, [S = Self(), B](int Row) {
        auto* C = static_cast<ComboBox*>(Live(S, B));
        if (!C || Row == C->Rows.Current || Row >= C->ListCount()) return;
        C->Rows.Current = Row;
        Raise(C->OnClick);
    });
    return B;
}

void ComboBox::Realised() { ShowCurrent(); }

// Puts the widget back on Rows.Current without a Click. Needed after rows come or go, since
// QComboBox then moves its current index on its own.
void ComboBox::ShowCurrent() {
    auto* B = As<QComboBox>();
    if (!B) return;
    const QSignalBlocker Block(B);
    B->setCurrentIndex(Rows.Current);
}

void ComboBox::AddItem(std::string_view Item, int Index) {
    if (IsSorted) {
        const QString New = QString::fromUtf8(Item.data(), static_cast<qsizetype>(Item.size()));
        Index = 0;
        // Equal captions are passed over too, so a new one goes after them: with "Alpha" and
        // "beta" present, "ALPHA" lands at index 1.
        while (Index < Rows.Count() && QString::compare(Qs(Rows.Items[static_cast<size_t>(Index)]), New, Qt::CaseInsensitive) <= 0)
            ++Index;
    }
    // The index that Insert returns, not the one asked for, places the 0 in Data; a request of -1
    // could not be used as a position there.
    Index = Rows.Insert(Item, Index);
    Data.insert(Data.begin() + Index, 0);
    LastAdded = Index;
    if (auto* B = As<QComboBox>()) {
        const QSignalBlocker Block(B);
        B->insertItem(Index, Qs(Rows.At(Index)));
    }
    ShowCurrent();
}

int32_t ComboBox::ItemData(int Index) const {
    return Index >= 0 && Index < static_cast<int>(Data.size()) ? Data[static_cast<size_t>(Index)] : 0;
}

void ComboBox::SetItemData(int Index, int32_t Value) {
    if (Index >= 0 && Index < static_cast<int>(Data.size())) Data[static_cast<size_t>(Index)] = Value;
}

void ComboBox::SetStyle(ComboStyle Value) {
    BoxStyle = Value;
    if (auto* B = As<QComboBox>()) {
        const QSignalBlocker Block(B);
        B->setEditable(Value == ComboStyle::DropDownCombo);
        B->setCurrentIndex(Rows.Current);
    }
}

void ComboBox::RemoveItem(int Index) {
    if (Index < 0 || Index >= ListCount()) return;
    Rows.Remove(Index);
    // Data has to lose the same position as Rows, or the later items would carry their neighbours'
    // values.
    Data.erase(Data.begin() + Index);
    if (auto* B = As<QComboBox>()) {
        const QSignalBlocker Block(B);
        B->removeItem(Index);
    }
    ShowCurrent();
}

void ComboBox::Clear() {
    Rows.Clear();
    Data.clear();
    LastAdded = -1;
    if (auto* B = As<QComboBox>()) {
        const QSignalBlocker Block(B);
        B->clear();
    }
}

// The order matters: ShowCurrent reads Rows.Current, and OnClick comes last because its handler
// may destroy the control.
void ComboBox::SetListIndex(int Index) {
    if (!Rows.IsNewSelection(Index)) return;
    Rows.Current = Index;
    ShowCurrent();
    Raise(OnClick);
}

// ---- TextBox ------------------------------------------------------------------------------

TextBox::TextBox(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) {
    SetDefaultColours(vbWindowBackground, vbWindowText);
    Attach();
}

QWidget* TextBox::CreateWidget(QWidget* Parent) {
    auto* E = new QLineEdit(Parent);
    // textEdited, unlike textChanged, stays silent on setText, so OnChange runs for the user's
    // edits and not for SetText.
    QObject::connect(E, &QLineEdit::textEdited, E, [S = Self(), E](const QString& Now) {
        auto* C = static_cast<TextBox*>(Live(S, E));
        if (!C) return;
        C->Content = Now.toStdString();
        Raise(C->OnChange);
    });
    return E;
}

// Carries over the text and the lock that were set before the widget existed.
void TextBox::Realised() {
    auto* E = As<QLineEdit>();
    if (!E) return;
    const QSignalBlocker Block(E);
    E->setText(Qs(Content));
    E->setReadOnly(IsLocked);
}

void TextBox::SetText(std::string_view Text) {
    Content = Text;
    if (auto* E = As<QLineEdit>()) {
        const QSignalBlocker Block(E);
        E->setText(Qs(Content));
    }
}

void TextBox::SetLocked(bool Value) {
    IsLocked = Value;
    if (auto* E = As<QLineEdit>()) E->setReadOnly(Value);
}

// ---- Line ---------------------------------------------------------------------------------

Line::Line(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) {
    SetDefaultColours(vbWindowBackground, vbWindowText);
    Attach();
}

QWidget* Line::CreateWidget(QWidget* Parent) {
    auto* W = new LineWidget(Parent);
    W->Colour = ToQColor(ForeColor());
    W->FallsToTheRight = FallsToTheRight();
    return W;
}

// Ends keep the direction of the line while Move gets only its box. From (300, 100) to (100, 400)
// the box is at (100, 100), 200 wide and 300 high; the differences -200 and 300 have a negative
// product, so the line is drawn from bottom left to top right.
void Line::SetEnds(int X1Twips, int Y1Twips, int X2Twips, int Y2Twips) {
    Ends[0] = X1Twips;
    Ends[1] = Y1Twips;
    Ends[2] = X2Twips;
    Ends[3] = Y2Twips;
    if (auto* W = As<LineWidget>()) {
        W->FallsToTheRight = FallsToTheRight();
        // Swapped ends can turn the slope and leave the box as it was, so a repaint is asked for
        // here and not left to Move.
        W->update();
    }
    // At least one pixel across, so a level or upright line still shows.
    const int OnePixel = PixelsToTwipsX(1);
    Move(std::min(X1Twips, X2Twips), std::min(Y1Twips, Y2Twips), std::max(std::abs(X2Twips - X1Twips), OnePixel),
         std::max(std::abs(Y2Twips - Y1Twips), OnePixel));
}

}  // namespace ui
