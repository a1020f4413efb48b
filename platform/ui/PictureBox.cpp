#include "platform/ui/PictureBox.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/ui/Units.h"

namespace ui {

namespace detail {

class PictureWidget : public QWidget {
public:
    PictureWidget(PictureBox* O, QWidget* Parent) : QWidget(Parent), Owner(O) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    PictureBox* Owner;

protected:
    void paintEvent(QPaintEvent* Event) override {
        if (!Owner) return;
        QPainter P(this);
        const QImage& Img = Owner->ShownImage();
        // In bands of rows: drawn whole, the image's rows are shared out to Qt's thread pool,
        // which costs more than the copy.
        const QRect Area = Event->rect() & Img.rect();
        constexpr int BandRows = 48;
        for (int Top = Area.top(); Top <= Area.bottom(); Top += BandRows) {
            const QRect Band(Area.left(), Top, Area.width(), std::min(BandRows, Area.bottom() + 1 - Top));
            P.drawImage(Band.topLeft(), Img, Band);
        }
    }
    void resizeEvent(QResizeEvent*) override {
        if (Owner) Owner->SizeChanged();
    }
};

class ShapeWidget : public QWidget {
public:
    ShapeWidget(Shape* O, QWidget* Parent) : QWidget(Parent), Owner(O) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    Shape* Owner;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!Owner) return;
        QPainter P(this);
        if (Owner->FillStyle() == Shape::FillSolid) P.fillRect(rect(), ToQColor(Owner->FillColor()));
        P.setPen(QPen(ToQColor(Owner->BorderColor()), 0));
        P.setBrush(Qt::NoBrush);
        P.drawRect(0, 0, width() - 1, height() - 1);
    }
};

class ImageWidget : public QWidget {
public:
    ImageWidget(Image* O, QWidget* Parent) : QWidget(Parent), Owner(O) {}
    Image* Owner;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!Owner || Owner->Picture() == StockImage::None) return;
        QPainter P(this);
        P.setRenderHint(QPainter::Antialiasing);
        const double W = width(), H = height();
        if (Owner->Picture() == StockImage::Padlock) {
            // A body and its shackle, in the display's amber.
            const QColor Amber = ToQColor(0x00C0C0);
            P.fillRect(QRectF(W * 0.15, H * 0.45, W * 0.7, H * 0.5), Amber);
            P.setPen(QPen(Amber, std::max(1.5, W / 10.0)));
            P.setBrush(Qt::NoBrush);
            P.drawArc(QRectF(W * 0.3, H * 0.1, W * 0.4, H * 0.6), 0, 180 * 16);
            P.drawLine(QPointF(W * 0.3, H * 0.4), QPointF(W * 0.3, H * 0.47));
            P.drawLine(QPointF(W * 0.7, H * 0.4), QPointF(W * 0.7, H * 0.47));
        }
    }
};

}  // namespace detail

namespace {

// Raising a widget that is already on top still repaints it: skipped then.
void ApplyZOrder(QWidget* W, int Position) {
    if (!W) return;
    QWidget* Parent = W->parentWidget();
    if (Parent) {
        const QObjectList& Siblings = Parent->children();
        for (auto It = Siblings.rbegin(); It != Siblings.rend(); ++It) {
            if (!(*It)->isWidgetType()) continue;
            if (Position != vbSendToBack && *It == W) return;
            break;
        }
        if (Position == vbSendToBack) {
            for (QObject* O : Siblings) {
                if (!O->isWidgetType()) continue;
                if (O == W) return;
                break;
            }
        }
    }
    if (Position == vbSendToBack) W->lower();
    else W->raise();
}

// Within the int range, with room for the pen.
bool Drawable(double Px) { return std::isfinite(Px) && std::fabs(Px) < static_cast<double>(INT_MAX / 2); }

// The image's resolution: point sizes turn into the same pixels as on the screen.
void SetLogicalDpi(QImage& Image) {
    Image.setDotsPerMeterX(static_cast<int>(std::lround(1440.0 / TwipsPerPixelX() / 0.0254)));
    Image.setDotsPerMeterY(static_cast<int>(std::lround(1440.0 / TwipsPerPixelY() / 0.0254)));
}

QFontMetricsF MetricsOf(const QFont& Font) {
    QImage Probe(1, 1, QImage::Format_RGB32);
    SetLogicalDpi(Probe);
    return QFontMetricsF(Font, &Probe);
}

QString Qs(std::string_view Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

}  // namespace

// ---- PictureBox ---------------------------------------------------------------------------

PictureBox::PictureBox(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

PictureBox::~PictureBox() {
    EndPainting();
    if (auto* W = As<detail::PictureWidget>()) W->Owner = nullptr;
    if (PictureBox* Other = std::exchange(Partner, nullptr)) {
        Other->Partner = nullptr;
        Other->FirstOfPair = false;
        Other->ApplyVisible();
    }
}

void PictureBox::PairForDoubleBuffering(PictureBox& First, PictureBox& Second) {
    if (&First == &Second || (First.Partner == &Second && First.FirstOfPair)) return;
    for (PictureBox* Box : {&First, &Second})
        if (PictureBox* Old = std::exchange(Box->Partner, nullptr)) {
            Old->Partner = nullptr;
            Old->FirstOfPair = false;
            Old->ApplyVisible();
        }
    First.Partner = &Second;
    Second.Partner = &First;
    First.FirstOfPair = true;
    Second.FirstOfPair = false;
    First.ApplyVisible();
}

PictureBox& PictureBox::ScreenBox() const {
    return Partner && !FirstOfPair ? *Partner : const_cast<PictureBox&>(*this);
}

bool PictureBox::OnScreen() const {
    if (!Partner) return true;
    const PictureBox& First = ScreenBox();
    return FirstOfPair ? First.Visible() || !Partner->Visible() : !First.Visible() && Visible();
}

const QImage& PictureBox::ShownImage() {
    if (Partner && FirstOfPair && !Visible() && Partner->Visible()) return Partner->Image();
    return Image();
}

void PictureBox::ApplyVisible() {
    if (!Partner) {
        Control::ApplyVisible();
        return;
    }
    PictureBox& First = ScreenBox();
    PictureBox& Second = *First.Partner;
    if (QWidget* W = Second.Widget()) W->setVisible(false);
    QWidget* W = First.Widget();
    if (!W) return;
    if (First.Visible() || Second.Visible()) {
        W->setVisible(true);
        W->update();
        return;
    }
    // A swap may hide one box before it shows the other: the screen goes only when both are
    // still hidden once the present event is handled.
    QTimer::singleShot(0, W, [S = First.Self(), W] {
        auto* Box = static_cast<PictureBox*>(Live(S, W));
        if (Box && !Box->Visible() && !(Box->Partner && Box->Partner->Visible())) W->setVisible(false);
    });
}

QWidget* PictureBox::FocusWidget() const { return ScreenBox().Widget(); }

QWidget* PictureBox::CreateWidget(QWidget* Parent) { return new detail::PictureWidget(this, Parent); }

void PictureBox::Realised() {
    if (Partner) ApplyVisible();
    // Once the controls made after this one have their windows too, so that they do not cover it.
    if (PendingZ >= 0)
        QTimer::singleShot(0, Widget(), [S = Self(), W = Widget()] {
            if (auto* C = Live(S, W)) ApplyZOrder(W, static_cast<PictureBox*>(C)->PendingZ);
        });
}

void PictureBox::Realise(QWidget* ParentWidget) {
    Control::Realise(ParentWidget);
    RealiseChildren();
}

void PictureBox::Unrealise() {
    UnrealiseChildren();
    if (auto* W = As<detail::PictureWidget>()) W->Owner = nullptr;
    Control::Unrealise();
}

int PictureBox::PixelWidth() const { return std::max(0, TwipsToPixelsX(Control::Width())); }
int PictureBox::PixelHeight() const { return std::max(0, TwipsToPixelsY(Control::Height())); }

bool PictureBox::EnsureImage() {
    const int Wd = PixelWidth(), Ht = PixelHeight();
    if (Img.width() != Wd || Img.height() != Ht) {
        EndPainting();
        QImage Next(Wd, Ht, QImage::Format_RGB32);
        if (!Next.isNull()) {
            SetLogicalDpi(Next);
            Next.fill(ToQColor(BackColor()));
            if (!Img.isNull()) {
                QPainter P(&Next);
                P.drawImage(0, 0, Img);
            }
        }
        Img = Next;
    }
    return !Img.isNull();
}

const QImage& PictureBox::Image() {
    EndPainting();
    EnsureImage();
    return Img;
}

QPainter& PictureBox::Painter() {
    if (!Held) Held = std::make_unique<QPainter>(&Img);
    return *Held;
}

void PictureBox::EndPainting() { Held.reset(); }

void PictureBox::KeepImage() {
    if (!EnsureImage()) return;
    EndPainting();
    if (Kept.size() != Img.size() || Kept.format() != Img.format()) Kept = QImage(Img.size(), Img.format());
    if (Kept.isNull()) return;
    // Row by row: the two images may pad their rows differently.
    const size_t RowBytes = static_cast<size_t>(Img.width()) * 4;
    for (int Y = 0; Y < Img.height(); ++Y) std::memcpy(Kept.scanLine(Y), Img.constScanLine(Y), RowBytes);
}

bool PictureBox::RestoreKeptImage() { return RestoreKeptImageOf(*this); }

bool PictureBox::RestoreKeptImageOf(const PictureBox& Keeper) {
    const QImage& From = Keeper.Kept;
    if (From.isNull() || !EnsureImage() || From.size() != Img.size() || From.format() != Img.format()) return false;
    EndPainting();
    const size_t RowBytes = static_cast<size_t>(Img.width()) * 4;
    for (int Y = 0; Y < Img.height(); ++Y) std::memcpy(Img.scanLine(Y), From.constScanLine(Y), RowBytes);
    Drawn();
    return true;
}

void PictureBox::DropKeptImage() { Kept = QImage(); }

void PictureBox::SizeChanged() {
    EnsureImage();
    PlaceShapes();
}

void PictureBox::PlaceShapes() {
    for (Control* C : Controls())
        if (auto* S = dynamic_cast<Shape*>(C)) S->Place();
}

void PictureBox::Drawn() {
    if (!Persistent) Refresh();
}

void PictureBox::Refresh() {
    if (!OnScreen()) return;
    if (QWidget* W = ScreenBox().Widget()) W->update();
}

void PictureBox::SetAutoRedraw(bool Value) {
    const bool Was = Persistent;
    Persistent = Value;
    if (Was && !Value) Refresh();
}

void PictureBox::ZOrder(int Position) {
    PendingZ = Position == vbSendToBack ? vbSendToBack : vbBringToFront;
    ApplyZOrder(Widget(), PendingZ);
}

// ---- scale --------------------------------------------------------------------------------

// Mouse positions in the picture's scale: its user scale, or pixels.
void PictureBox::FromPixels(double PixelX, double PixelY, double& X, double& Y) const {
    const double W = std::max(1, PixelWidth()), H = std::max(1, PixelHeight());
    X = ScaleLeft() + PixelX * ScaleWidth() / W;
    Y = ScaleTop() + PixelY * ScaleHeight() / H;
}

double PictureBox::ScaleLeft() const { return UserScale ? SLeft : 0.0; }
double PictureBox::ScaleTop() const { return UserScale ? STop : 0.0; }
double PictureBox::ScaleWidth() const { return UserScale ? SWidth : PixelWidth(); }
double PictureBox::ScaleHeight() const { return UserScale ? SHeight : PixelHeight(); }

void PictureBox::SetScaleMode(int Value) {
    if (Value == vbPixels) UserScale = false;
    else if (Value == vbUser) SetScaleLeft(ScaleLeft());
    else return;
    PlaceShapes();
}

void PictureBox::SetScaleLeft(double Value) {
    if (!std::isfinite(Value)) return;
    SWidth = ScaleWidth(), SHeight = ScaleHeight(), STop = ScaleTop();
    SLeft = Value;
    UserScale = true;
    PlaceShapes();
}

void PictureBox::SetScaleTop(double Value) {
    if (!std::isfinite(Value)) return;
    SWidth = ScaleWidth(), SHeight = ScaleHeight(), SLeft = ScaleLeft();
    STop = Value;
    UserScale = true;
    PlaceShapes();
}

bool PictureBox::SetScaleWidth(double Value) {
    if (!std::isfinite(Value) || Value == 0) return false;
    SHeight = ScaleHeight(), SLeft = ScaleLeft(), STop = ScaleTop();
    SWidth = Value;
    UserScale = true;
    PlaceShapes();
    return true;
}

bool PictureBox::SetScaleHeight(double Value) {
    if (!std::isfinite(Value) || Value == 0) return false;
    SWidth = ScaleWidth(), SLeft = ScaleLeft(), STop = ScaleTop();
    SHeight = Value;
    UserScale = true;
    PlaceShapes();
    return true;
}

// A zero-sized control has a pixel scale of 0: the mapping gives no finite point then.
double PictureBox::XToPixel(double X) const { return (X - ScaleLeft()) * PixelWidth() / ScaleWidth(); }
double PictureBox::YToPixel(double Y) const { return (Y - ScaleTop()) * PixelHeight() / ScaleHeight(); }
double PictureBox::XFromPixel(double Px) const { return ScaleLeft() + Px * ScaleWidth() / PixelWidth(); }
double PictureBox::YFromPixel(double Py) const { return ScaleTop() + Py * ScaleHeight() / PixelHeight(); }

bool PictureBox::ToDevice(double X, double Y, QPoint& Out) const {
    const double Px = XToPixel(X), Py = YToPixel(Y);
    if (!Drawable(Px) || !Drawable(Py)) return false;
    Out = QPoint(static_cast<int>(std::nearbyint(Px)), static_cast<int>(std::nearbyint(Py)));
    return true;
}

// ---- drawing ------------------------------------------------------------------------------

bool PictureBox::SetDrawMode(int Value) {
    if (Value != vbCopyPen && Value != vbMergeNotPen && Value != vbNotXorPen) return false;
    Mode = Value;
    return true;
}

void PictureBox::SetDrawWidth(int Pixels) {
    if (Pixels >= 1) PenWidth = Pixels;
}

namespace {

void SetRasterOp(QPainter& P, int Mode) {
    // merge-not-pen: dest | ~pen; not-xor pen: ~(dest ^ pen).
    if (Mode == vbMergeNotPen) P.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
    else if (Mode == vbNotXorPen) P.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    else P.setCompositionMode(QPainter::CompositionMode_Source);
}

}  // namespace

void PictureBox::Cls() {
    EndPainting();
    if (EnsureImage()) Img.fill(ToQColor(BackColor()));
    CurX = ScaleLeft();
    CurY = ScaleTop();
    Drawn();
}

namespace {

// Raster operations other than copy go through Qt's general span path, which shares a fill of
// many rows out to the global thread pool and waits for it. Drawn in bands of fewer rows, the
// same pixels are set on this thread alone. Used for fills and for lines along an axis, whose
// pixels a clip cannot move.
template <class Draw>
void InRowBands(QPainter& P, int Mode, const QRect& Area, Draw&& D) {
    constexpr int BandRows = 48;
    if (Mode == vbCopyPen || Area.height() <= BandRows) {
        D();
        return;
    }
    for (int Top = Area.top(); Top <= Area.bottom(); Top += BandRows) {
        P.setClipRect(QRect(Area.left(), Top, Area.width(), BandRows));
        D();
    }
    P.setClipping(false);
}

}  // namespace

void PictureBox::DeviceLine(QPainter& P, QPoint A, QPoint B, const QColor& C) {
    QPen Pen(C, PenWidth);
    Pen.setCapStyle(PenWidth == 1 ? Qt::FlatCap : Qt::RoundCap);
    Pen.setJoinStyle(Qt::RoundJoin);
    // One-pixel lines stop short of their end point, as the device draws them. A flat cap
    // leaves out the pixel at the greater coordinate of the main direction; for the other
    // directions both ends are drawn and the end pixel is put back as it was.
    std::optional<QRgb> EndPixel;
    if (PenWidth == 1) {
        const int Dx = B.x() - A.x(), Dy = B.y() - A.y();
        const bool EndIsGreater = std::abs(Dx) > std::abs(Dy) ? Dx > 0 : std::abs(Dy) > std::abs(Dx) && Dy > 0;
        if (!EndIsGreater) {
            Pen.setCapStyle(Qt::SquareCap);
            if (Img.rect().contains(B)) EndPixel = Img.pixel(B);
        }
    }
    P.setPen(Pen);
    if (A.x() == B.x() || A.y() == B.y()) {
        const QRect Area = QRect(A, B).normalized().adjusted(-PenWidth - 1, -PenWidth - 1, PenWidth + 1, PenWidth + 1);
        InRowBands(P, Mode, Area, [&] { P.drawLine(A, B); });
    } else {
        P.drawLine(A, B);
    }
    if (EndPixel) {
        P.setCompositionMode(QPainter::CompositionMode_Source);
        P.fillRect(QRect(B, QSize(1, 1)), QColor::fromRgb(*EndPixel));
    }
}

void PictureBox::Line(double X1, double Y1, double X2, double Y2, std::optional<uint32_t> Colour) {
    QPoint A, B;
    if (!ToDevice(X1, Y1, A) || !ToDevice(X2, Y2, B)) return;
    CurX = X2;
    CurY = Y2;
    // A one-pixel line to its own start point has no pixels.
    if (!EnsureImage() || (PenWidth == 1 && A == B)) return;
    QPainter& P = Painter();
    SetRasterOp(P, Mode);
    DeviceLine(P, A, B, ToQColor(Colour.value_or(ForeColor())));
    Drawn();
}

namespace {

// The pixels Qt sets for a one-pixel copy-mode line from (0, 0) to (Dx, Dy) with a flat or a
// square cap, learnt once per shape by drawing it: the rasteriser works in whole pixels here,
// so the same shape sets the same pixels wherever it lies. Trace segments come in few shapes
// (one column across, a few dozen rows up or down), and setting known pixels costs far less
// than Qt's span machinery per pixel.
struct LineShapePixels {
    std::vector<QPoint> Pixels;  // offsets from the start point
    QRect Bounds;                // of the offsets
};

const LineShapePixels& LineShape(int Dx, int Dy, bool Square) {
    static std::unordered_map<uint64_t, LineShapePixels> Shapes;
    // Callers keep |Dx| and |Dy| below 2^15.
    const uint64_t Key = (static_cast<uint64_t>(Dx + 32768) << 17) | (static_cast<uint64_t>(Dy + 32768) << 1) |
                         (Square ? 1u : 0u);
    if (auto It = Shapes.find(Key); It != Shapes.end()) return It->second;
    if (Shapes.size() > 8192) Shapes.clear();  // bounds the memory whatever the traces do
    const int Margin = 4;
    const QPoint O(std::abs(Dx) + Margin, std::abs(Dy) + Margin);
    QImage Scratch(2 * O.x() + 1, 2 * O.y() + 1, QImage::Format_RGB32);
    Scratch.fill(0);
    {
        QPainter P(&Scratch);
        P.setCompositionMode(QPainter::CompositionMode_Source);
        QPen Pen(Qt::white, 1);
        Pen.setCapStyle(Square ? Qt::SquareCap : Qt::FlatCap);
        Pen.setJoinStyle(Qt::RoundJoin);
        P.setPen(Pen);
        P.drawLine(O, O + QPoint(Dx, Dy));
    }
    LineShapePixels Shape;
    for (int Y = 0; Y < Scratch.height(); ++Y) {
        const auto* Row = reinterpret_cast<const QRgb*>(Scratch.constScanLine(Y));
        for (int X = 0; X < Scratch.width(); ++X)
            if ((Row[X] & 0xFFFFFF) != 0) {
                Shape.Pixels.emplace_back(X - O.x(), Y - O.y());
                Shape.Bounds |= QRect(X - O.x(), Y - O.y(), 1, 1);
            }
    }
    return Shapes.emplace(Key, std::move(Shape)).first->second;
}

}  // namespace

void PictureBox::PolylineTo(std::span<const QPointF> Points, std::optional<uint32_t> Colour) {
    if (Points.empty()) return;
    // Wide pens and raster operations that combine with what is there (a not-xor joint drawn
    // twice cancels) keep to one line at a time.
    if (PenWidth != 1 || Mode != vbCopyPen || !EnsureImage()) {
        for (const QPointF& Pt : Points) LineTo(Pt.x(), Pt.y(), Colour);
        return;
    }
    // The mapping of ToDevice, its factors taken once.
    const double SL = ScaleLeft(), ST = ScaleTop(), SW = ScaleWidth(), SH = ScaleHeight();
    const int PW = PixelWidth(), PH = PixelHeight();
    auto Map = [&](QPointF U, QPoint& Out) {
        const double Px = (U.x() - SL) * PW / SW, Py = (U.y() - ST) * PH / SH;
        if (!Drawable(Px) || !Drawable(Py)) return false;
        Out = QPoint(static_cast<int>(std::nearbyint(Px)), static_cast<int>(std::nearbyint(Py)));
        return true;
    };
    // From a current position off the device no line can start, and it never moves.
    QPoint A;
    if (!Map(QPointF(CurX, CurY), A)) return;
    // The last segment that will be drawn, found first.
    size_t Last = Points.size();
    {
        QPoint From = A, B;
        for (size_t k = 0; k < Points.size(); ++k) {
            if (!Map(Points[k], B)) continue;
            if (From != B) Last = k;
            From = B;
        }
    }
    // In copy mode each segment's end pixel is the next one's first (every segment sets its
    // first pixel when that lies in the image), so Line's care for the end pixel matters only
    // for the last segment, which goes through Line's own drawing. The others set the pixels of
    // their shape, with the cap Line would give them (the cap moves the pixels of a slanted
    // line); those that leave the image are drawn by Qt, which clips them, a batch per cap. A
    // segment wholly beyond one edge sets no pixel.
    const QColor C = ToQColor(Colour.value_or(ForeColor()));
    const QRgb Value = C.rgb();
    const int W = Img.width(), H = Img.height();
    auto Beyond = [W, H](QPoint U, QPoint V) {
        return (U.x() < -2 && V.x() < -2) || (U.y() < -2 && V.y() < -2) || (U.x() > W + 1 && V.x() > W + 1) ||
               (U.y() > H + 1 && V.y() > H + 1);
    };
    EndPainting();  // shapes are set directly in the image
    uchar* const Bits = Img.bits();
    const qsizetype Stride = Img.bytesPerLine();
    FlatRun.clear();
    SquareRun.clear();
    std::optional<QLine> LastLine;
    for (size_t k = 0; k < Points.size(); ++k) {
        QPoint B;
        if (!Map(Points[k], B)) continue;
        CurX = Points[k].x();
        CurY = Points[k].y();
        if (A != B && !Beyond(A, B)) {
            if (k == Last) {
                LastLine = QLine(A, B);
            } else {
                const int Dx = B.x() - A.x(), Dy = B.y() - A.y();
                const bool Square = !(std::abs(Dx) > std::abs(Dy) ? Dx > 0 : std::abs(Dy) > std::abs(Dx) && Dy > 0);
                const LineShapePixels* Shape = nullptr;
                if (A.x() >= 0 && A.x() < W && A.y() >= 0 && A.y() < H && B.x() >= 0 && B.x() < W && B.y() >= 0 &&
                    B.y() < H) {
                    Shape = &LineShape(Dx, Dy, Square);
                    // A cap reaching over the edge: Qt clips it.
                    if (!QRect(0, 0, W, H).contains(Shape->Bounds.translated(A))) Shape = nullptr;
                }
                if (Shape) {
                    for (const QPoint& O : Shape->Pixels)
                        reinterpret_cast<QRgb*>(Bits + (A.y() + O.y()) * Stride)[A.x() + O.x()] = Value;
                } else {
                    (Square ? SquareRun : FlatRun).emplace_back(A, B);
                }
            }
        }
        A = B;
    }
    if (!FlatRun.empty() || !SquareRun.empty() || LastLine) {
        QPainter& P = Painter();
        P.setCompositionMode(QPainter::CompositionMode_Source);
        QPen Pen(C, 1);
        Pen.setJoinStyle(Qt::RoundJoin);
        for (const bool Square : {false, true}) {
            std::vector<QLine>& Run = Square ? SquareRun : FlatRun;
            if (Run.empty()) continue;
            Pen.setCapStyle(Square ? Qt::SquareCap : Qt::FlatCap);
            P.setPen(Pen);
            P.drawLines(Run.data(), static_cast<int>(Run.size()));
        }
        if (LastLine) DeviceLine(P, LastLine->p1(), LastLine->p2(), C);
    }
    Drawn();
}

void PictureBox::LineTo(double X2, double Y2, std::optional<uint32_t> Colour) { Line(CurX, CurY, X2, Y2, Colour); }

void PictureBox::Box(double X1, double Y1, double X2, double Y2, bool Filled, std::optional<uint32_t> Colour) {
    QPoint A, B;
    if (!ToDevice(X1, Y1, A) || !ToDevice(X2, Y2, B)) return;
    CurX = X2;
    CurY = Y2;
    if (!EnsureImage()) return;
    // Clipped to one pixel beyond the image, so that the size cannot overflow.
    auto Clip = [](int V, int Max) { return std::clamp(V, -1, Max); };
    const int L = Clip(std::min(A.x(), B.x()), Img.width()), R = Clip(std::max(A.x(), B.x()), Img.width());
    const int T = Clip(std::min(A.y(), B.y()), Img.height()), Bo = Clip(std::max(A.y(), B.y()), Img.height());
    const QColor C = ToQColor(Colour.value_or(ForeColor()));
    QPainter& P = Painter();
    SetRasterOp(P, Mode);
    if (Filled) {
        const QRect Area(QPoint(L, T), QPoint(R, Bo));
        InRowBands(P, Mode, Area, [&] { P.fillRect(Area, C); });
    } else {
        QPen Pen(C, PenWidth);
        Pen.setJoinStyle(Qt::MiterJoin);
        P.setPen(Pen);
        P.setBrush(Qt::NoBrush);
        P.drawRect(QRect(L, T, R - L, Bo - T));
    }
    Drawn();
}

QFont PictureBox::DrawingFont() const {
    QFont F = QGuiApplication::font();
    if (!FontName().empty()) F.setFamily(QString::fromStdString(FontName()));
    if (FontSize() > 0) F.setPointSizeF(FontSize());
    F.setBold(FontBold());
    return F;
}

const QFontMetricsF& PictureBox::Metrics() const {
    const QFont Font = DrawingFont();
    if (!MetricsCache || !MetricsFont || *MetricsFont != Font) {
        MetricsFont = std::make_unique<QFont>(Font);
        MetricsCache = std::make_unique<QFontMetricsF>(MetricsOf(Font));
    }
    return *MetricsCache;
}

double PictureBox::TextWidth(std::string_view Text) const {
    const double Px = Metrics().horizontalAdvance(Qs(Text));
    return PixelWidth() > 0 ? Px * ScaleWidth() / PixelWidth() : 0.0;
}

double PictureBox::TextHeight(std::string_view /*Text*/) const {
    const double Px = Metrics().height();
    return PixelHeight() > 0 ? Px * ScaleHeight() / PixelHeight() : 0.0;
}

void PictureBox::Print(std::string_view Text, bool EndLine) {
    const double Wd = TextWidth(Text), Ht = TextHeight(Text);
    QPoint At;
    if (ToDevice(CurX, CurY, At) && EnsureImage()) {
        QPainter& P = Painter();
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        P.setFont(DrawingFont());
        P.setPen(ToQColor(ForeColor()));
        P.drawText(QPointF(At.x(), At.y() + Metrics().ascent()), Qs(Text));
    }
    if (EndLine) {
        CurX = ScaleLeft();
        CurY += Ht;
    } else {
        CurX += Wd;
    }
    Drawn();
}

// ---- Shape --------------------------------------------------------------------------------

Shape::Shape(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

Shape::~Shape() {
    if (auto* Wd = As<detail::ShapeWidget>()) Wd->Owner = nullptr;
}

QWidget* Shape::CreateWidget(QWidget* Parent) { return new detail::ShapeWidget(this, Parent); }

void Shape::Realised() {
    Place();
    if (PendingZ >= 0)
        QTimer::singleShot(0, Control::Widget(), [S = Self(), W = Control::Widget()] {
            if (auto* C = Live(S, W)) ApplyZOrder(W, static_cast<Shape*>(C)->PendingZ);
        });
}

void Shape::Move(double LeftValue, double TopValue, double WidthValue, double HeightValue) {
    if (!std::isfinite(LeftValue) || !std::isfinite(TopValue) || !std::isfinite(WidthValue) || !std::isfinite(HeightValue)) return;
    X = LeftValue, Y = TopValue, W = WidthValue, H = HeightValue;
    Place();
}

QRect Shape::PixelRect() const {
    double X0, X1, Y0, Y1;
    if (auto* Pic = dynamic_cast<PictureBox*>(ParentContainer())) {
        X0 = Pic->XToPixel(X), X1 = Pic->XToPixel(X + W);
        Y0 = Pic->YToPixel(Y), Y1 = Pic->YToPixel(Y + H);
    } else {
        X0 = X / TwipsPerPixelX(), X1 = (X + W) / TwipsPerPixelX();
        Y0 = Y / TwipsPerPixelY(), Y1 = (Y + H) / TwipsPerPixelY();
    }
    if (!Drawable(X0) || !Drawable(X1) || !Drawable(Y0) || !Drawable(Y1)) return {};
    const int L = static_cast<int>(std::nearbyint(std::min(X0, X1))), R = static_cast<int>(std::nearbyint(std::max(X0, X1)));
    const int T = static_cast<int>(std::nearbyint(std::min(Y0, Y1))), B = static_cast<int>(std::nearbyint(std::max(Y0, Y1)));
    return QRect(L, T, std::max(1, R - L), std::max(1, B - T));
}

void Shape::Place() {
    const QRect R = PixelRect();
    if (R.isNull()) return;  // nowhere to put it: stays where it was
    // The twips geometry follows, for code reading the control's outer position.
    Control::Move(PixelsToTwipsX(R.x()), PixelsToTwipsY(R.y()), PixelsToTwipsX(R.width()), PixelsToTwipsY(R.height()));
    if (QWidget* Wd = Control::Widget()) Wd->setGeometry(R);
}

void Shape::SetBorderColor(uint32_t Colour) {
    Border = Colour;
    if (QWidget* Wd = Control::Widget()) Wd->update();
}

void Shape::SetFillColor(uint32_t Colour) {
    Fill = Colour;
    if (QWidget* Wd = Control::Widget()) Wd->update();
}

void Shape::SetFillStyle(int Value) {
    if (Value != FillSolid && Value != FillTransparent) return;
    Style = Value;
    if (QWidget* Wd = Control::Widget()) Wd->update();
}

void Shape::ZOrder(int Position) {
    PendingZ = Position == vbSendToBack ? vbSendToBack : vbBringToFront;
    ApplyZOrder(Control::Widget(), PendingZ);
}

// ---- Image --------------------------------------------------------------------------------

Image::Image(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

Image::~Image() {
    if (auto* W = As<detail::ImageWidget>()) W->Owner = nullptr;
}

QWidget* Image::CreateWidget(QWidget* Parent) { return new detail::ImageWidget(this, Parent); }

void Image::SetPicture(StockImage Value) {
    Pic = Value;
    if (QWidget* W = Widget()) W->update();
}

}  // namespace ui
