/*
 * Keeps the tabs and the selected index in the control and mirrors them into a QTabBar when there
 * is one, so tabs can be added and selected before the widget exists. The program's changes go to
 * the stored state first and then to the bar with its signals blocked; the user's arrive through
 * currentChanged, and both run the same handler.
 */
#include "platform/ui/TabStrip.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace ui {

namespace {
QString Qs(const std::string& Text) { return QString::fromStdString(Text); }
}  // namespace

TabStrip::TabStrip(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

QWidget* TabStrip::CreateWidget(QWidget* Parent) {
    auto* B = new QTabBar(Parent);
    B->setExpanding(false);
    B->setDrawBase(true);
    // Qt counts rows from 0 and Current from 1, so row 2 is stored as 3. An emptied bar reports
    // -1, which is dropped.
    QObject::connect(B, &QTabBar::currentChanged, B, [S = Self(), B](int Row) {
        auto* C = static_cast<TabStrip*>(Live(S, B));
        if (!C || Row < 0 || Row + 1 == C->Current || Row >= C->TabCount()) return;
        C->Current = Row + 1;
        const std::function<void()> Handler = C->OnClick;  // it may unload the form
        if (Handler) Handler();
    });
    return B;
}

void TabStrip::Realised() { ShowTabs(); }

void TabStrip::ShowTabs() {
    auto* B = As<QTabBar>();
    if (!B) return;
    // Unblocked, the rebuild's own changes of current tab would overwrite Current and run OnClick.
    const QSignalBlocker Block(B);
    while (B->count() > 0) B->removeTab(0);
    for (const Tab& T : Tabs) {
        const int I = B->addTab(Qs(T.Caption));
        B->setTabToolTip(I, Qs(T.ToolTip));
    }
    B->setCurrentIndex(Current - 1);
}

int TabStrip::AddTab(std::string_view Caption, std::string_view ToolTip) {
    Tabs.push_back({std::string(Caption), std::string(ToolTip)});
    ShowTabs();
    return TabCount();
}

void TabStrip::Clear() {
    Tabs.clear();
    Current = 0;
    ShowTabs();
}

std::string TabStrip::TabCaption(int Index) const {
    return Index >= 1 && Index <= TabCount() ? Tabs[static_cast<size_t>(Index - 1)].Caption : std::string();
}

std::string TabStrip::TabToolTip(int Index) const {
    return Index >= 1 && Index <= TabCount() ? Tabs[static_cast<size_t>(Index - 1)].ToolTip : std::string();
}

void TabStrip::SetSelectedItem(int Index) {
    // A handler that selects the tab already current stops here instead of calling itself again.
    if (Index < 1 || Index > TabCount() || Index == Current) return;
    Current = Index;
    if (auto* B = As<QTabBar>()) {
        const QSignalBlocker Block(B);
        B->setCurrentIndex(Index - 1);
    }
    const std::function<void()> Handler = OnClick;
    if (Handler) Handler();
}

}  // namespace ui
