#pragma once
// A row of tabs above the frames they stand for. Tabs are counted from 1; each has a caption
// ("&" before the access key) and a tooltip. OnClick runs when the selected tab changes, by
// the user or by the program (only on a real change); the strip itself shows no page, its
// handler brings the right frame to the front.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Controls.h"

namespace ui {

class TabStrip : public Control {
public:
    TabStrip(Container& Parent, std::string Name);

    // Adds a tab at the end; returns its index (from 1).
    int AddTab(std::string_view Caption, std::string_view ToolTip = {});
    void Clear();
    int TabCount() const { return static_cast<int>(Tabs.size()); }
    // "" for an index out of range.
    std::string TabCaption(int Index) const;
    std::string TabToolTip(int Index) const;

    // The selected tab, 0 when there is none. Setting an index out of range does nothing.
    int SelectedItem() const { return Current; }
    void SetSelectedItem(int Index);

    std::function<void()> OnClick;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;

private:
    struct Tab {
        std::string Caption, ToolTip;
    };
    void ShowTabs();
    std::vector<Tab> Tabs;
    int Current = 0;
};

}  // namespace ui
