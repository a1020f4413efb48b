#pragma once
// The drawing surface: a picture box over one QImage the size of the control (no border),
// shown by its widget's paint event, and a shape control (a rectangle marker) placed in its
// container's units.
//
// User scale: a point (X, Y) lies at pixel ((X - ScaleLeft) * w / ScaleWidth,
// (Y - ScaleTop) * h / ScaleHeight) of the w x h image, rounded to the nearest pixel (ties to
// even); a negative ScaleHeight makes y grow upwards. Until a scale property is set the
// scale is the image's pixels (ScaleMode vbPixels) and follows the control's size; setting
// one switches to vbUser with the others kept. A scale width or height of 0 is refused.
//
// Drawing (Line, LineTo, Box, Print, Cls) always goes into the image, which keeps it for the
// life of the control (across Unload and resizes; growing fills the new part with BackColor).
// AutoRedraw only says when the screen catches up: off, every drawing call schedules a
// repaint; on, the image is shown when AutoRedraw is switched off, on Refresh(), or when the
// window system repaints the control. So a whole frame can be drawn on and shown at once.
//
// Lines follow the device rules: 1-pixel lines leave out their last pixel in every direction
// (so a polyline in not-xor mode does not cancel its joints, and a line to its own start
// draws nothing), wider ones have round ends. A line or box with an end point that is not
// finite or too far out for int pixels is skipped, and the current position stays at the
// last point drawn. Boxes cover both corner pixels. Text is drawn in ForeColor
// with a transparent background, in copy mode whatever DrawMode says.
//
// TextWidth/TextHeight convert the font's pixel size with the scale's sign: with a negative
// ScaleHeight the text height is negative, so CurrentY - TextHeight / 2 centres text on a
// line in either direction. The font is the control's (FontName, FontSize, FontBold).
//
// Colours are 0x00BBGGRR (or desktop colours); BackColor is used from the next Cls on.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QLine>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include "platform/ui/Controls.h"

class QFont;
class QFontMetricsF;
class QPainter;

namespace ui {

namespace detail {
class PictureWidget;
}

// DrawMode values the program uses.
inline constexpr int vbNotXorPen = 10, vbMergeNotPen = 12, vbCopyPen = 13;
// ScaleMode values.
inline constexpr int vbUser = 0, vbPixels = 3;
// ZOrder positions.
inline constexpr int vbBringToFront = 0, vbSendToBack = 1;

class PictureBox : public Control, public Container {
public:
    PictureBox(Container& Parent, std::string Name);
    ~PictureBox() override;

    double ScaleLeft() const;
    double ScaleTop() const;
    double ScaleWidth() const;
    double ScaleHeight() const;
    void SetScaleLeft(double Value);
    void SetScaleTop(double Value);
    // False (nothing changed) for 0 or a value that is not finite.
    bool SetScaleWidth(double Value);
    bool SetScaleHeight(double Value);
    int ScaleMode() const { return UserScale ? vbUser : vbPixels; }
    // vbPixels returns to the pixel scale; vbUser keeps the present values; others are ignored.
    void SetScaleMode(int Mode);

    // User units <-> pixels of the image, not rounded.
    double XToPixel(double X) const;
    double YToPixel(double Y) const;
    double XFromPixel(double Px) const;
    double YFromPixel(double Py) const;

    int DrawMode() const { return Mode; }
    // vbCopyPen, vbMergeNotPen or vbNotXorPen; false (ignored) otherwise.
    bool SetDrawMode(int Value);
    int DrawWidth() const { return PenWidth; }
    // Pixels, at least 1; smaller values are ignored.
    void SetDrawWidth(int Pixels);

    double CurrentX() const { return CurX; }
    double CurrentY() const { return CurY; }
    void SetCurrentX(double X) { CurX = X; }
    void SetCurrentY(double Y) { CurY = Y; }

    bool AutoRedraw() const { return Persistent; }
    void SetAutoRedraw(bool Value);

    // Clears the image to BackColor; CurrentX/Y go to ScaleLeft/ScaleTop.
    void Cls();
    // A line in ForeColor (or Colour) and DrawMode; the current position becomes its end.
    void Line(double X1, double Y1, double X2, double Y2, std::optional<uint32_t> Colour = {});
    // From the current position.
    void LineTo(double X2, double Y2, std::optional<uint32_t> Colour = {});
    // LineTo through each point in turn (user units), the same pixels as those calls make one
    // by one, drawn with one pen in a few painter calls.
    void PolylineTo(std::span<const QPointF> Points, std::optional<uint32_t> Colour = {});
    // A box with corners (X1, Y1) and (X2, Y2), filled in the same colour or only outlined.
    void Box(double X1, double Y1, double X2, double Y2, bool Filled = true, std::optional<uint32_t> Colour = {});
    // Text with its top-left at the current position. EndLine moves to the start of the next
    // text line (CurrentX = ScaleLeft, CurrentY += TextHeight); otherwise CurrentX moves past
    // the text.
    void Print(std::string_view Text, bool EndLine = true);
    double TextWidth(std::string_view Text) const;
    // One text line of the font, whatever Text holds.
    double TextHeight(std::string_view Text) const;

    // Shows the image now (schedules the repaint).
    void Refresh();
    // vbBringToFront (0) or vbSendToBack (1) among the container's controls. Nothing happens
    // when the control is already there.
    void ZOrder(int Position = vbBringToFront);

    // A copy of the present drawing kept aside, for a background that changes rarely: drawn
    // once, then put back for each frame instead of drawn again.
    void KeepImage();
    // Puts the kept copy back; false (nothing changed) when there is none or the control's
    // size has changed since.
    bool RestoreKeptImage();
    // The same with the copy another picture box keeps (of the same size in pixels).
    bool RestoreKeptImageOf(const PictureBox& Keeper);
    void DropKeptImage();

    // The drawing, sized to the control.
    const QImage& Image();

    // Double buffering: two picture boxes at one place, one drawn into while the other is
    // shown, swapped by their Visible. Paired, they keep one widget on the screen, First's:
    // it stays up while either is Visible and shows the image of the Visible one (its own
    // when both are), so a swap never hides the widget that has the keyboard focus. The mouse
    // and the keys there reach First's handlers, only First's own controls show, and SetFocus
    // on either focuses that widget. Visible() reports what was set.
    static void PairForDoubleBuffering(PictureBox& First, PictureBox& Second);

    QWidget* ClientWidget() const override { return Widget(); }
    Form& ParentForm() override { return Control::ParentForm(); }

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;
    bool OpaqueBackground() const override { return false; }
    void Realise(QWidget* ParentWidget) override;
    void Unrealise() override;
    void FromPixels(double PixelX, double PixelY, double& X, double& Y) const override;
    void ApplyVisible() override;
    QWidget* FocusWidget() const override;

private:
    friend class detail::PictureWidget;
    // The box whose widget shows this one: the first of its pair, or itself.
    PictureBox& ScreenBox() const;
    // What the widget shows: its own image, or that of its pair's Visible second box.
    const QImage& ShownImage();
    // The screen shows this box's image now.
    bool OnScreen() const;
    int PixelWidth() const;
    int PixelHeight() const;
    // Resizes the image to the control, keeping its drawing; true when it is usable.
    bool EnsureImage();
    void Drawn();
    void SizeChanged();
    void PlaceShapes();
    QFont DrawingFont() const;
    // The drawing font's metrics at the image's resolution; kept until the font changes.
    const QFontMetricsF& Metrics() const;
    bool ToDevice(double X, double Y, QPoint& Out) const;
    // One painter stays open on the image from one drawing call to the next, so a polyline of
    // a thousand segments does not set a painter up for each; it is closed before anything
    // reads, fills or replaces the image.
    QPainter& Painter();
    void EndPainting();
    // One line between device points as Line draws it, the painter already in DrawMode.
    void DeviceLine(QPainter& P, QPoint A, QPoint B, const QColor& C);

    QImage Img;
    QImage Kept;
    std::vector<QLine> FlatRun, SquareRun;  // PolylineTo's segments for Qt, kept for their capacity
    bool UserScale = false;
    double SLeft = 0, STop = 0, SWidth = 1, SHeight = 1;
    int Mode = vbCopyPen;
    int PenWidth = 1;
    double CurX = 0, CurY = 0;
    bool Persistent = false;
    int PendingZ = -1;
    PictureBox* Partner = nullptr;  // the other box of a double buffer
    bool FirstOfPair = false;
    std::unique_ptr<QPainter> Held;
    mutable std::unique_ptr<QFont> MetricsFont;
    mutable std::unique_ptr<QFontMetricsF> MetricsCache;
};

// A rectangle marker. Left/Top/Width/Height are in the container's units: a picture box's
// user scale, or twips in a form or frame. The rectangle spans the two mapped edges in
// whichever order they fall, at least one pixel each way. It takes no mouse input (events
// reach the container).
class Shape : public Control {
public:
    static constexpr int FillSolid = 0, FillTransparent = 1;
    Shape(Container& Parent, std::string Name);
    ~Shape() override;

    double Left() const { return X; }
    double Top() const { return Y; }
    double Width() const { return W; }
    double Height() const { return H; }
    void SetLeft(double Value) { Move(Value, Y, W, H); }
    void SetTop(double Value) { Move(X, Value, W, H); }
    void SetWidth(double Value) { Move(X, Y, Value, H); }
    void SetHeight(double Value) { Move(X, Y, W, Value); }
    // Values that are not finite are ignored.
    void Move(double LeftValue, double TopValue, double WidthValue, double HeightValue);

    uint32_t BorderColor() const { return Border; }
    void SetBorderColor(uint32_t Colour);
    uint32_t FillColor() const { return Fill; }
    void SetFillColor(uint32_t Colour);
    int FillStyle() const { return Style; }
    void SetFillStyle(int Value);

    void ZOrder(int Position = vbBringToFront);

    // The rectangle in the container's pixels (also while not loaded).
    QRect PixelRect() const;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;
    bool OpaqueBackground() const override { return false; }

private:
    friend class PictureBox;
    void Place();
    double X = 0, Y = 0, W = 1215, H = 495;
    uint32_t Border = 0;  // black
    uint32_t Fill = 0;
    int Style = FillTransparent;
    int PendingZ = -1;
};

// Pictures an image control can show, drawn to fit its rectangle.
enum class StockImage { None, Padlock };

// An image control: a picture in a rectangle (twips), with a transparent background and no
// drawing surface, so a colour scheme or a Cls has nothing of it to clear. It takes the mouse
// (OnMouseMove, OnDblClick, ...) like any control.
class Image : public Control {
public:
    Image(Container& Parent, std::string Name);
    ~Image() override;
    StockImage Picture() const { return Pic; }
    void SetPicture(StockImage Value);

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    bool OpaqueBackground() const override { return false; }

private:
    StockImage Pic = StockImage::None;
};

}  // namespace ui
