// The form pictures drawn with GDI+ (its flat functions), PNG through its
// encoder.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/picture_canvas.hpp"
#include "platform/win32/gdiplus.hpp"
#include "platform/win32/wide.hpp"

namespace platform::forms {
namespace {

using Gdiplus::Ok;
using Gdiplus::REAL;
namespace gp = Gdiplus::DllExports;

// Layout extent used for the height always and for the width when the width is negative.
constexpr REAL kUnbounded = 100000;

Gdiplus::ARGB Argb(Rgb c) {
  // Each channel is clamped to 0..1 and scaled to 0..255 with rounding: 0.5 gives lround(127.5) =
  // 128, and -0.2 gives 0.
  const auto channel = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return win32::Argb(channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b));
}

REAL F(double v) { return static_cast<REAL>(v); }

// Draws the form pictures on a graphics it does not delete. Fonts are made on first use per style
// and kept until destruction. Clip pushes a saved state that Unclip pops, so the two must pair.
class GdiplusCanvas final : public PictureCanvas {
 public:
  explicit GdiplusCanvas(Gdiplus::GpGraphics* g) : g_(g) {
    win32::PrepareGraphics(g_);
    oneLine_ = win32::NewTextFormat(true);
    wrapped_ = win32::NewTextFormat(false);
    family_ = win32::NewJapaneseFontFamily();
  }
  ~GdiplusCanvas() override {
    for (auto* font : fonts_)
      if (font) gp::GdipDeleteFont(font);
    if (family_) gp::GdipDeleteFontFamily(family_);
    for (auto* format : {oneLine_, wrapped_})
      if (format) gp::GdipDeleteStringFormat(format);
  }
  GdiplusCanvas(const GdiplusCanvas&) = delete;
  GdiplusCanvas& operator=(const GdiplusCanvas&) = delete;

  Size Measure(const std::string& utf8, int width, bool bold) override {
    const std::wstring text = win32::Widen(utf8, CP_UTF8);
    Gdiplus::GpFont* font = Font(bold, false);
    // Empty text measures as zero wide and one line high, so blank lines still take space; a
    // missing font gives zero both ways.
    if (text.empty() || !font) return {0, text.empty() ? LineHeight(font) : 0};
    // A negative width means one line in the unwrapped format; otherwise text wraps within width.
    const Gdiplus::RectF room(0, 0, width < 0 ? kUnbounded : F(width), kUnbounded);
    Gdiplus::RectF box;
    if (gp::GdipMeasureString(g_, text.c_str(), static_cast<INT>(text.size()), font, &room,
                              width < 0 ? oneLine_ : wrapped_, &box, nullptr, nullptr) != Ok)
      return {0, 0};
    // Rounded up, so a box of 10.2 by 14.6 becomes 11 by 15.
    return {static_cast<int>(std::ceil(box.Width)), static_cast<int>(std::ceil(box.Height))};
  }
  Size Text(int x, int y, const std::string& utf8, Rgb ink, int width, bool bold, bool underline) override {
    // Measured first, so the size is returned even when drawing is skipped for empty text, no font
    // or no brush.
    const Size size = Measure(utf8, width, bold);
    const std::wstring text = win32::Widen(utf8, CP_UTF8);
    Gdiplus::GpFont* font = Font(bold, underline);
    Gdiplus::GpSolidFill* brush = nullptr;
    if (text.empty() || !font || gp::GdipCreateSolidFill(Argb(ink), &brush) != Ok) return size;
    const Gdiplus::RectF at(F(x), F(y), width < 0 ? kUnbounded : F(width), kUnbounded);
    gp::GdipDrawString(g_, text.c_str(), static_cast<INT>(text.size()), font, &at, width < 0 ? oneLine_ : wrapped_,
                       brush);
    gp::GdipDeleteBrush(brush);
    return size;
  }
  void Fill(double x, double y, double w, double h, Rgb color) override {
    Gdiplus::GpSolidFill* brush = nullptr;
    if (gp::GdipCreateSolidFill(Argb(color), &brush) != Ok) return;
    gp::GdipFillRectangle(g_, brush, F(x), F(y), F(w), F(h));
    gp::GdipDeleteBrush(brush);
  }
  void Outline(double x, double y, double w, double h, Rgb color) override {
    if (auto* pen = Pen(color, 1)) {
      // The stroke's centre runs half a pixel inside and spans w-1 by h-1, so a 1-pixel pen covers
      // the outer pixels of the w by h box: x = 0, w = 10 draws from 0.5 to 9.5.
      gp::GdipDrawRectangle(g_, pen, F(x + 0.5), F(y + 0.5), F(w - 1), F(h - 1));
      gp::GdipDeletePen(pen);
    }
  }
  void Line(double x1, double y1, double x2, double y2, Rgb color, double width) override {
    if (auto* pen = Pen(color, width)) {
      gp::GdipDrawLine(g_, pen, F(x1), F(y1), F(x2), F(y2));
      gp::GdipDeletePen(pen);
    }
  }
  void Circle(double cx, double cy, double radius, Rgb fill, const Rgb* edge) override {
    Gdiplus::GpSolidFill* brush = nullptr;
    if (gp::GdipCreateSolidFill(Argb(fill), &brush) == Ok) {
      // The bounding box is the square of side 2 x radius centred on cx, cy.
      gp::GdipFillEllipse(g_, brush, F(cx - radius), F(cy - radius), F(2 * radius), F(2 * radius));
      gp::GdipDeleteBrush(brush);
    }
    if (edge)
      if (auto* pen = Pen(*edge, 1)) {
        gp::GdipDrawEllipse(g_, pen, F(cx - radius), F(cy - radius), F(2 * radius), F(2 * radius));
        gp::GdipDeletePen(pen);
      }
  }
  void Polygon(const std::vector<std::pair<double, double>>& points, Rgb fill) override {
    std::vector<Gdiplus::PointF> at;
    for (const auto& [x, y] : points) at.emplace_back(F(x), F(y));
    Gdiplus::GpSolidFill* brush = nullptr;
    // Fewer than three points fill nothing; with alternate fill, areas covered an even number of
    // times stay empty.
    if (at.size() < 3 || gp::GdipCreateSolidFill(Argb(fill), &brush) != Ok) return;
    gp::GdipFillPolygon(g_, brush, at.data(), static_cast<INT>(at.size()), Gdiplus::FillModeAlternate);
    gp::GdipDeleteBrush(brush);
  }
  void Clip(int x, int y, int w, int h) override {
    Gdiplus::GraphicsState state = 0;
    gp::GdipSaveGraphics(g_, &state);
    states_.push_back(state);
    // In whole pixels, without the drawings' half-pixel shift.
    gp::GdipResetWorldTransform(g_);
    // Intersected with any clip already set, so nested Clips only narrow it; negative sizes become
    // zero and clip everything.
    gp::GdipSetClipRectI(g_, x, y, std::max(0, w), std::max(0, h), Gdiplus::CombineModeIntersect);
    win32::ShiftHalfPixel(g_);
  }
  void Unclip() override {
    if (states_.empty()) return;
    // Restoring the state saved by the latest Clip brings back its transform and earlier clip too.
    gp::GdipRestoreGraphics(g_, states_.back());
    states_.pop_back();
  }

 private:
  Gdiplus::GpFont* Font(bool bold, bool underline) {
    const int style = (bold ? Gdiplus::FontStyleBold : 0) | (underline ? Gdiplus::FontStyleUnderline : 0);
    // Slots by style are none 0, bold 1, underline 2 and both 3: bold with underline is neither 0
    // nor Bold, and bold is true, so it takes slot 3.
    Gdiplus::GpFont*& font = fonts_[style == 0 ? 0 : style == Gdiplus::FontStyleBold ? 1 : bold ? 3 : 2];
    // Made once per slot; if creation fails the slot stays null and is tried again on the next
    // call.
    if (!font && family_) gp::GdipCreateFont(family_, kPictureFontPixels, style, Gdiplus::UnitPixel, &font);
    return font;
  }
  int LineHeight(Gdiplus::GpFont* font) {
    REAL height = 0;
    if (font) gp::GdipGetFontHeight(font, g_, &height);
    return static_cast<int>(std::ceil(height));
  }
  Gdiplus::GpPen* Pen(Rgb color, double width) {
    Gdiplus::GpPen* pen = nullptr;
    return gp::GdipCreatePen1(Argb(color), F(width), Gdiplus::UnitPixel, &pen) == Ok ? pen : nullptr;
  }

  Gdiplus::GpGraphics* g_;
  Gdiplus::GpStringFormat* oneLine_ = nullptr;
  Gdiplus::GpStringFormat* wrapped_ = nullptr;
  Gdiplus::GpFontFamily* family_ = nullptr;
  Gdiplus::GpFont* fonts_[4] = {};  // regular, bold, underlined, both
  std::vector<Gdiplus::GraphicsState> states_;
};

class GdiplusSurface final : public PictureSurface {
 public:
  GdiplusSurface(win32::GdiplusBitmap bitmap, Gdiplus::GpGraphics* g)
      : bitmap_(std::move(bitmap)), g_(g), canvas_(std::make_unique<GdiplusCanvas>(g)) {}
  // Canvas fonts and formats go first, then the graphics, then its bitmap, all before session_,
  // which is declared first and so destroyed last.
  ~GdiplusSurface() override {
    canvas_.reset();
    gp::GdipDeleteGraphics(g_);
    bitmap_.reset();
  }
  GdiplusSurface(const GdiplusSurface&) = delete;
  GdiplusSurface& operator=(const GdiplusSurface&) = delete;

  PictureCanvas& Canvas() override { return *canvas_; }
  std::optional<std::string> Png(std::string& error) override {
    // A synchronous flush puts every pending drawing into the bitmap before it is encoded.
    gp::GdipFlush(g_, Gdiplus::FlushIntentionSync);
    auto png = win32::Encode(bitmap_.get(), L"image/png");
    if (!png) error = "the PNG encoder failed";
    return png;
  }

 private:
  win32::GdiplusSession session_;  // first made, last gone
  win32::GdiplusBitmap bitmap_;
  Gdiplus::GpGraphics* g_;
  std::unique_ptr<GdiplusCanvas> canvas_;
};

}  // namespace

std::unique_ptr<PictureSurface> NewPictureSurface(int width, int height, std::string& error) {
  // Keeps GDI+ running while the bitmap and graphics are made, before the surface exists with its
  // own session.
  const win32::GdiplusSession session;  // the surface keeps one of its own
  if (!session.ok()) {
    error = "GDI+ could not be started";
    return nullptr;
  }
  auto bitmap = win32::NewBitmap(width, height);
  Gdiplus::GpGraphics* g = nullptr;
  // A failed bitmap or graphics context is reported with the size that was asked for.
  if (!bitmap || gp::GdipGetImageGraphicsContext(bitmap.get(), &g) != Ok) {
    error = "no bitmap of " + std::to_string(width) + " x " + std::to_string(height);
    return nullptr;
  }
  return std::make_unique<GdiplusSurface>(std::move(bitmap), g);
}

}  // namespace platform::forms
