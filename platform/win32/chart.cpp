// Charts drawn with GDI+ (its flat functions), PNG and BMP through its
// encoders.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "platform/forms/chart.hpp"
#include "platform/forms/chart_canvas.hpp"
#include "platform/win32/gdiplus.hpp"
#include "platform/win32/wide.hpp"

namespace platform::forms {
namespace {

using Gdiplus::Ok;
using win32::Argb;
namespace gp = Gdiplus::DllExports;

// Draws a chart's strokes, fills and text onto a GDI+ graphics it does not own; it owns the string
// format, font family and font, made in the constructor and deleted in the destructor.
class GdiplusCanvas final : public ChartCanvas {
 public:
  explicit GdiplusCanvas(Gdiplus::GpGraphics* g) : g_(g) {
    win32::PrepareGraphics(g_);
    format_ = win32::NewTextFormat(true);
    family_ = win32::NewJapaneseFontFamily();
    // The font is made only when the family is; without it TextWidth gives 0 and Text draws
    // nothing.
    if (family_) gp::GdipCreateFont(family_, kChartFontPixels, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel, &font_);
  }
  ~GdiplusCanvas() override {
    if (font_) gp::GdipDeleteFont(font_);
    if (family_) gp::GdipDeleteFontFamily(family_);
    if (format_) gp::GdipDeleteStringFormat(format_);
  }
  GdiplusCanvas(const GdiplusCanvas&) = delete;
  GdiplusCanvas& operator=(const GdiplusCanvas&) = delete;

  void Paint(unsigned rgb) override {
    gp::GdipResetWorldTransform(g_);  // Wine's clearing takes the shift too, leaving an edge
    gp::GdipGraphicsClear(g_, Argb(rgb));
    win32::ShiftHalfPixel(g_);
  }
  void Stroke(const std::vector<std::pair<double, double>>& points, unsigned rgb, double width) override {
    // A line needs two points; one or none draws nothing.
    if (points.size() < 2) return;
    Gdiplus::GpPen* pen = nullptr;
    // When no pen can be made the stroke is skipped without a report, as are fills and texts whose
    // brush fails.
    if (gp::GdipCreatePen1(Argb(rgb), static_cast<Gdiplus::REAL>(width), Gdiplus::UnitPixel, &pen) != Ok) return;
    std::vector<Gdiplus::PointF> at;
    for (const auto& [x, y] : points) at.emplace_back(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y));
    gp::GdipDrawLines(g_, pen, at.data(), static_cast<INT>(at.size()));
    gp::GdipDeletePen(pen);
  }
  void Fill(double x, double y, double width, double height, unsigned rgb) override {
    Gdiplus::GpSolidFill* brush = nullptr;
    if (gp::GdipCreateSolidFill(Argb(rgb), &brush) != Ok) return;
    gp::GdipFillRectangle(g_, brush, static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                          static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height));
    gp::GdipDeleteBrush(brush);
  }
  int TextWidth(const std::string& utf8) override {
    const std::wstring text = win32::Widen(utf8, CP_UTF8);
    if (text.empty() || !font_) return 0;
    // A wide layout box keeps the text on one line while it is measured.
    const Gdiplus::RectF room(0, 0, 100000, 1000);
    Gdiplus::RectF box;
    if (gp::GdipMeasureString(g_, text.c_str(), static_cast<INT>(text.size()), font_, &room, format_, &box, nullptr,
                              nullptr) != Ok)
      return 0;
    // Rounded up so that the space kept is never narrower than the text: 12.3 pixels gives 13.
    return static_cast<int>(std::ceil(box.Width));
  }
  void Text(double x, double y, const std::string& utf8, unsigned rgb, double degrees) override {
    const std::wstring text = win32::Widen(utf8, CP_UTF8);
    if (text.empty() || !font_) return;
    Gdiplus::GpSolidFill* brush = nullptr;
    if (gp::GdipCreateSolidFill(Argb(rgb), &brush) != Ok) return;
    // Translate and rotate are both prepended, so the text turns about its own origin at (x, y):
    // -90 degrees runs it upward from that point.
    gp::GdipTranslateWorldTransform(g_, static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                                    Gdiplus::MatrixOrderPrepend);
    gp::GdipRotateWorldTransform(g_, static_cast<Gdiplus::REAL>(degrees), Gdiplus::MatrixOrderPrepend);
    const Gdiplus::RectF at(0, 0, 100000, 1000);  // room enough: an empty box draws nothing under Wine
    gp::GdipDrawString(g_, text.c_str(), static_cast<INT>(text.size()), font_, &at, format_, brush);
    win32::ShiftHalfPixel(g_);
    gp::GdipDeleteBrush(brush);
  }

 private:
  // Owned by Draw, which deletes it after the canvas is gone.
  Gdiplus::GpGraphics* g_;
  Gdiplus::GpStringFormat* format_ = nullptr;
  Gdiplus::GpFontFamily* family_ = nullptr;
  Gdiplus::GpFont* font_ = nullptr;
};

// Gives "" on success, else a message naming the path. A chart of zero width or height still gets
// a 1×1 bitmap.
std::string Draw(const Chart& chart, const std::string& path, const wchar_t* mimeType) {
  const win32::GdiplusSession session;
  if (!session.ok()) return "cannot draw " + path;
  const auto bitmap = win32::NewBitmap(std::max(1, chart.width), std::max(1, chart.height));
  Gdiplus::GpGraphics* g = nullptr;
  if (!bitmap || gp::GdipGetImageGraphicsContext(bitmap.get(), &g) != Ok) return "cannot draw " + path;
  {
    // The canvas lives in its own block so that its font, family and format are deleted before the
    // graphics they were used with.
    GdiplusCanvas canvas(g);
    DrawChart(chart, canvas);
  }
  gp::GdipDeleteGraphics(g);
  // Encoding waits until the graphics is deleted; mimeType chooses GDI+'s encoder.
  const auto bytes = win32::Encode(bitmap.get(), mimeType);
  if (!bytes) return "cannot draw " + path;
  // WriteFileAtomic writes the file; its failure is reported apart from failures to draw.
  return WriteFileAtomic(path, *bytes) ? "" : "cannot write " + path;
}

}  // namespace

std::string DrawChartPng(const Chart& chart, const std::string& path) { return Draw(chart, path, L"image/png"); }

std::string DrawChartBmp(const Chart& chart, const std::string& path) { return Draw(chart, path, L"image/bmp"); }

}  // namespace platform::forms
