/*
 * Finds captions that are cut off, by walking a container's controls and comparing each caption's
 * measured size with the room its Qt widget gives it. Visit goes down through nested containers,
 * Measure works out the caption's rectangle and its room for the kind of widget, and Check
 * compares the two and adds a line to Cut for each way the text fails to fit. Rectangles are in
 * the widget's own coordinates until Check moves them into the parent's.
 */
#include "tests/support/CaptionFit.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <cstdio>

#include "platform/ui/Controls.h"
#include "platform/ui/TabStrip.h"

namespace testsupport {

namespace {

constexpr double Slack = 0.01;  // rounding of the measures, not a pixel

// A control without an index has a negative one and shows by name alone; an indexed one shows as
// Name(2).
std::string Where(const ui::Control& C) {
    std::string Name = C.Name();
    if (C.Index() >= 0) Name += "(" + std::to_string(C.Index()) + ")";
    return Name;
}

// The parent may be another control or the form itself; when the cast fails, the form's name is
// used.
std::string HolderName(const ui::Control& C) {
    if (const auto* Holder = dynamic_cast<const ui::Control*>(&C.Parent())) return Where(*Holder);
    return C.ParentForm().Name();
}

std::string Px(double Value) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.1f", Value);
    return Text;
}

// Collects the findings of one walk. A single caption can add up to three lines: too wide, too
// high, and running out of its container.
class Judge {
public:
    std::vector<std::string> Cut;

    // Text drawn at Drawn inside W must fit Room and lie within W's container.
    void Check(const ui::Control& C, const QWidget* W, const QString& Text, const QRectF& Drawn, const QRectF& Room) {
        const std::string What = Where(C) + " \"" + Text.toStdString() + "\" ";
        if (Drawn.width() > Room.width() + Slack)
            Cut.push_back(What + "needs " + Px(Drawn.width()) + " px across, has " + Px(Room.width()));
        if (Drawn.height() > Room.height() + Slack)
            Cut.push_back(What + "needs " + Px(Drawn.height()) + " px down, has " + Px(Room.height()));
        // The window's own edge is the display size's business: the smaller sizes leave the
        // lower bands out of sight on purpose.
        const QWidget* Holder = W->parentWidget();
        // Blank text has no ink that a container could clip, so it stops here along with controls
        // placed directly on the window.
        if (!Holder || Holder->isWindow() || Text.trimmed().isEmpty()) return;
        // The ink of the part of the text its control shows, in the container, which clips it.
        const QFontMetricsF Fm(W->font(), const_cast<QWidget*>(W));
        const QRectF Ink = Fm.tightBoundingRect(Text);
        // tightBoundingRect measures from the baseline, so its top is usually negative; adding the
        // ascent turns it into a distance from the top of the line. With Drawn at 2, an ascent of
        // 12 and an ink top of -9, the ink starts at 5.
        const QRectF Line(Drawn.left() + Ink.left(), Drawn.top() + Fm.ascent() + Ink.top(), Ink.width(), Ink.height());
        // For text higher than one line the single-line ink says nothing, so the whole drawn block
        // is taken. The cut with Room comes first because the control itself clips there; what
        // remains is then moved by the widget's position into the container's coordinates.
        const QRectF Shown = (Drawn.height() > Fm.height() + Slack ? Drawn : Line).intersected(Room).translated(W->pos());
        const QRectF Inside = QRectF(Holder->rect());
        if (!Inside.adjusted(-Slack, -Slack, Slack, Slack).contains(Shown))
            Cut.push_back(What + "runs out of " + HolderName(C) +
                          " (" + Px(Shown.left()) + ".." + Px(Shown.right()) + " x " + Px(Shown.top()) + ".." +
                          Px(Shown.bottom()) + " in " + Px(Inside.width()) + " x " + Px(Inside.height()) + ")");
    }

    void Visit(const ui::Container& In) {
        for (ui::Control* C : In.Controls()) {
            // Goes inside before the visibility test below, so the contents of a hidden frame are
            // still measured while the frame's own caption is skipped.
            if (const auto* Inner = dynamic_cast<const ui::Container*>(C)) Visit(*Inner);
            const QWidget* W = C->Widget();
            if (!W || !C->Visible()) continue;
            Measure(*C, W);
        }
    }

private:
    // The first matching widget type decides; a widget of any other type is passed over without a
    // finding.
    void Measure(const ui::Control& C, const QWidget* W) {
        const QFontMetricsF Fm(W->font(), const_cast<QWidget*>(W));
        const QStyle* S = W->style();
        if (const auto* L = qobject_cast<const QLabel*>(W)) {
            const QString Text = L->text();
            if (Text.isEmpty()) return;
            const QRectF Room = L->contentsRect();
            const int Flags = static_cast<int>(L->alignment()) | (L->wordWrap() ? Qt::TextWordWrap : 0);
            // As high as needed, so that the text's own height shows.
            const QRectF Drawn = Fm.boundingRect(QRectF(Room.left(), Room.top(), Room.width(), 1e6), Flags, Text);
            // The top is taken from Room and not from the measurement: in a rectangle a million
            // pixels high, vertically centred text would lie about half a million pixels down.
            Check(C, W, Text, QRectF(Drawn.left(), Room.top(), Drawn.width(), Drawn.height()), Room);
            return;
        }
        if (const auto* B = qobject_cast<const QAbstractButton*>(W)) {
            QString Text = B->text();
            Text.remove(QLatin1Char('&'));  // "&&" measures as one "&" near enough
            if (Text.isEmpty()) return;
            // The style works out the contents rectangle from this option, so it needs the
            // button's real size, state and font.
            QStyleOptionButton O;
            O.initFrom(B);
            O.text = B->text();
            QRectF Room;
            const auto* Option = dynamic_cast<const ui::OptionButton*>(&C);
            const auto* Square = dynamic_cast<const ui::CheckBox*>(&C);
            const bool PushLook = (Option && Option->Graphical()) || (Square && Square->Graphical());
            if (PushLook) {
                Room = QRectF(B->rect());  // drawn over the whole face, bevel and all
            } else if (qobject_cast<const QRadioButton*>(W)) {
                Room = S->subElementRect(QStyle::SE_RadioButtonContents, &O, B);
            } else if (qobject_cast<const QCheckBox*>(W)) {
                Room = S->subElementRect(QStyle::SE_CheckBoxContents, &O, B);
            } else {
                O.icon = B->icon();
                O.iconSize = B->iconSize();
                Room = S->subElementRect(QStyle::SE_PushButtonContents, &O, B);
                // The icon and a gap of 4 pixels take room from the caption: with an icon 16
                // pixels wide, 20 are lost on the left.
                if (!B->icon().isNull()) Room.setLeft(Room.left() + B->iconSize().width() + 4);
            }
            const QSizeF Need(Fm.horizontalAdvance(Text), Fm.height());
            QRectF Drawn(QPointF(), Need);
            Drawn.moveCenter(Room.center());
            // Ordinary check boxes and radio buttons start their caption at the left of the room;
            // the others stay centred, so a caption that is too wide sticks out equally on both
            // sides.
            if (!PushLook && (qobject_cast<const QCheckBox*>(W) || qobject_cast<const QRadioButton*>(W)))
                Drawn.moveLeft(Room.left());
            Check(C, W, Text, Drawn, Room);
            return;
        }
        if (const auto* G = qobject_cast<const QGroupBox*>(W)) {
            if (G->title().isEmpty()) return;
            QStyleOptionGroupBox O;
            O.initFrom(G);
            O.text = G->title();
            O.lineWidth = 1;
            O.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            O.textAlignment = G->alignment();
            const QRectF Label = S->subControlRect(QStyle::CC_GroupBox, &O, QStyle::SC_GroupBoxLabel, G);
            QString Text = G->title();
            Text.remove(QLatin1Char('&'));
            // Only the corner comes from the style; the size is measured here, without the
            // ampersands that mark access keys.
            QRectF Drawn(Label.topLeft(), QSizeF(Fm.horizontalAdvance(Text), Fm.height()));
            // The title's room: the frame's width less its border on the right.
            Check(C, W, Text, Drawn, QRectF(0, 0, G->width() - 1, G->height()));
            return;
        }
        if (const auto* T = qobject_cast<const QTabBar*>(W)) {
            // The space the style adds around a tab's text counts as part of what the caption
            // needs.
            const int Pad = S->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, T);
            for (int I = 0; I < T->count(); ++I) {
                QString Text = T->tabText(I);
                Text.remove(QLatin1Char('&'));
                const QRectF Tab = T->tabRect(I);
                QRectF Drawn(0, 0, Fm.horizontalAdvance(Text) + Pad, Fm.height());
                Drawn.moveCenter(Tab.center());
                // A tab partly outside the bar has only its visible part as room.
                Check(C, W, Text, Drawn, Tab.intersected(QRectF(T->rect())));
            }
        }
    }
};

}  // namespace

std::vector<std::string> CutCaptions(const ui::Container& In) {
    // Findings inside a nested container come before that container's own caption.
    Judge J;
    J.Visit(In);
    return J.Cut;
}

}  // namespace testsupport
