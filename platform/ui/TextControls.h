#pragma once
// The drop-down list, the text box and the drawn line of a window.
//  - ComboBox::OnClick: ListIndex changes, by the user or by the program (only on a real
//    change, like a list box). Each item carries a 32-bit ItemData (0 when added). A Sorted
//    box puts each new item in its place in alphabetical order (letter case ignored);
//    NewIndex tells where the last one went. Style DropDownList (the default) only chooses;
//    DropDownCombo also lets the user type text, which selects nothing.
//  - TextBox: one line of text; Locked keeps the user from editing it.
//  - Line: a straight line between (X1, Y1) and (X2, Y2), twips in its container; the window
//    uses hidden ones as layout markers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Controls.h"

namespace ui {

enum class ComboStyle : int { DropDownCombo = 0, DropDownList = 2 };

class ComboBox : public Control {
public:
    ComboBox(Container& Parent, std::string Name);
    // Index -1 (or past the end) appends; a sorted box ignores Index.
    void AddItem(std::string_view Item, int Index = -1);
    // Where the last AddItem put its item; -1 before any.
    int NewIndex() const { return LastAdded; }
    // 0 for an index out of range; setting one out of range does nothing.
    int32_t ItemData(int Index) const;
    void SetItemData(int Index, int32_t Value);
    bool Sorted() const { return IsSorted; }
    // Set while the box is empty (the order of items already there is kept).
    void SetSorted(bool Value) { IsSorted = Value; }
    ComboStyle Style() const { return BoxStyle; }
    void SetStyle(ComboStyle Value);
    // Out-of-range indexes do nothing; the selection of a removed item goes (no Click).
    void RemoveItem(int Index);
    void Clear();
    int ListCount() const { return Rows.Count(); }
    // "" for an index out of range.
    std::string List(int Index) const { return Rows.At(Index); }
    // -1: nothing selected. Values out of range are ignored.
    int ListIndex() const { return Rows.Current; }
    void SetListIndex(int Index);
    // The selected item's text ("" with nothing selected).
    std::string Text() const { return List(Rows.Current); }

    std::function<void()> OnClick;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;

private:
    void ShowCurrent();
    ItemList Rows;
    std::vector<int32_t> Data;  // ItemData, one per item
    int LastAdded = -1;
    bool IsSorted = false;
    ComboStyle BoxStyle = ComboStyle::DropDownList;
};

class TextBox : public Control {
public:
    TextBox(Container& Parent, std::string Name);
    const std::string& Text() const { return Content; }
    void SetText(std::string_view Text);
    bool Locked() const { return IsLocked; }
    void SetLocked(bool Value);

    // The user changed the text.
    std::function<void()> OnChange;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;

private:
    std::string Content;
    bool IsLocked = false;
};

class Line : public Control {
public:
    Line(Container& Parent, std::string Name);
    int X1() const { return Ends[0]; }
    int Y1() const { return Ends[1]; }
    int X2() const { return Ends[2]; }
    int Y2() const { return Ends[3]; }
    void SetX1(int Twips) { SetEnds(Twips, Ends[1], Ends[2], Ends[3]); }
    void SetY1(int Twips) { SetEnds(Ends[0], Twips, Ends[2], Ends[3]); }
    void SetX2(int Twips) { SetEnds(Ends[0], Ends[1], Twips, Ends[3]); }
    void SetY2(int Twips) { SetEnds(Ends[0], Ends[1], Ends[2], Twips); }
    void SetEnds(int X1Twips, int Y1Twips, int X2Twips, int Y2Twips);

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    bool OpaqueBackground() const override { return false; }

private:
    bool FallsToTheRight() const {
        return static_cast<long long>(Ends[2] - Ends[0]) * (Ends[3] - Ends[1]) >= 0;
    }
    int Ends[4] = {0, 0, 0, 0};
};

}  // namespace ui
