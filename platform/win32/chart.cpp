// Charts drawn with GDI+ (its flat functions), PNG and BMP through its
// encoders. The layout's coordinates put a pixel's centre at +0.5 (cairo's
// way); GDI+ puts it at the whole number, so every drawing is shifted by
// half a pixel and the lines fall on the same pixels as the layout says.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "platform/forms/chart.hpp"
#include "platform/forms/chart_canvas.hpp"
#include "platform/win32/wide.hpp"

namespace platform::forms {
namespace {

namespace gp = Gdiplus::DllExports;
using Gdiplus::Ok;

// Japanese fonts, as the charts' texts may be Japanese: Windows' own, then
// those the other systems' charts use (where Wine finds the system's fonts).
constexpr const wchar_t* kFonts[] = {L"MS UI Gothic", L"MS PGothic", L"Meiryo", L"Yu Gothic UI",
                                     L"IPAPGothic", L"IPAGothic", L"Noto Sans CJK JP"};

Gdiplus::ARGB Argb(unsigned rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

// GDI+ for the time of one picture.
class Session {
 public:
  Session() {
    Gdiplus::GdiplusStartupInput input;
    ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Ok;
  }
  ~Session() {
    if (ok_) Gdiplus::GdiplusShutdown(token_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  bool ok() const { return ok_; }

 private:
  ULONG_PTR token_ = 0;
  bool ok_ = false;
};

class GdiplusCanvas final : public ChartCanvas {
 public:
  explicit GdiplusCanvas(Gdiplus::GpGraphics* g) : g_(g) {
    gp::GdipSetSmoothingMode(g_, Gdiplus::SmoothingModeAntiAlias);
    Shift();
    gp::GdipSetTextRenderingHint(g_, Gdiplus::TextRenderingHintAntiAliasGridFit);
    gp::GdipStringFormatGetGenericTypographic(&typographic_);
    if (typographic_) gp::GdipCloneStringFormat(typographic_, &format_);
    if (format_) gp::GdipSetStringFormatFlags(format_, Gdiplus::StringFormatFlagsNoWrap |
                                                           Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    for (const wchar_t* name : kFonts)
      if (gp::GdipCreateFontFamilyFromName(name, nullptr, &family_) == Ok) break;
    if (!family_) gp::GdipGetGenericFontFamilySansSerif(&family_);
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
    Shift();
  }
  void Stroke(const std::vector<std::pair<double, double>>& points, unsigned rgb, double width) override {
    if (points.size() < 2) return;
    Gdiplus::GpPen* pen = nullptr;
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
    const Gdiplus::RectF room(0, 0, 100000, 1000);
    Gdiplus::RectF box;
    if (gp::GdipMeasureString(g_, text.c_str(), static_cast<INT>(text.size()), font_, &room, format_, &box, nullptr,
                              nullptr) != Ok)
      return 0;
    return static_cast<int>(std::ceil(box.Width));
  }
  void Text(double x, double y, const std::string& utf8, unsigned rgb, double degrees) override {
    const std::wstring text = win32::Widen(utf8, CP_UTF8);
    if (text.empty() || !font_) return;
    Gdiplus::GpSolidFill* brush = nullptr;
    if (gp::GdipCreateSolidFill(Argb(rgb), &brush) != Ok) return;
    gp::GdipTranslateWorldTransform(g_, static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                                    Gdiplus::MatrixOrderPrepend);
    gp::GdipRotateWorldTransform(g_, static_cast<Gdiplus::REAL>(degrees), Gdiplus::MatrixOrderPrepend);
    const Gdiplus::RectF at(0, 0, 100000, 1000);  // room enough: an empty box draws nothing under Wine
    gp::GdipDrawString(g_, text.c_str(), static_cast<INT>(text.size()), font_, &at, format_, brush);
    Shift();
    gp::GdipDeleteBrush(brush);
  }

 private:
  void Shift() {
    gp::GdipResetWorldTransform(g_);
    gp::GdipTranslateWorldTransform(g_, -0.5f, -0.5f, Gdiplus::MatrixOrderPrepend);
  }

  Gdiplus::GpGraphics* g_;
  Gdiplus::GpStringFormat* typographic_ = nullptr;  // GDI+'s own, not freed
  Gdiplus::GpStringFormat* format_ = nullptr;
  Gdiplus::GpFontFamily* family_ = nullptr;
  Gdiplus::GpFont* font_ = nullptr;
};

struct BitmapDeleter {
  void operator()(Gdiplus::GpBitmap* b) const { gp::GdipDisposeImage(b); }
};
using Bitmap = std::unique_ptr<Gdiplus::GpBitmap, BitmapDeleter>;

Bitmap Render(const Chart& chart) {
  Gdiplus::GpBitmap* raw = nullptr;
  if (gp::GdipCreateBitmapFromScan0(std::max(1, chart.width), std::max(1, chart.height), 0, PixelFormat24bppRGB,
                                    nullptr, &raw) != Ok)
    return nullptr;
  Bitmap bitmap(raw);
  Gdiplus::GpGraphics* g = nullptr;
  if (gp::GdipGetImageGraphicsContext(bitmap.get(), &g) != Ok) return nullptr;
  {
    GdiplusCanvas canvas(g);
    DrawChart(chart, canvas);
  }
  gp::GdipDeleteGraphics(g);
  return bitmap;
}

bool EncoderFor(const wchar_t* mimeType, CLSID& out) {
  UINT count = 0, size = 0;
  if (gp::GdipGetImageEncodersSize(&count, &size) != Ok || size == 0) return false;
  std::vector<BYTE> room(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(room.data());
  if (gp::GdipGetImageEncoders(count, size, codecs) != Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType && std::wstring_view(codecs[i].MimeType) == mimeType) {
      out = codecs[i].Clsid;
      return true;
    }
  return false;
}

// The picture in the encoder's format, or nothing.
std::optional<std::string> Encode(Gdiplus::GpBitmap* bitmap, const wchar_t* mimeType) {
  CLSID encoder;
  if (!EncoderFor(mimeType, encoder)) return std::nullopt;
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) return std::nullopt;
  std::optional<std::string> bytes;
  ULARGE_INTEGER end{};
  HGLOBAL memory = nullptr;
  if (gp::GdipSaveImageToStream(bitmap, stream, &encoder, nullptr) == Ok &&
      stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end) == S_OK && GetHGlobalFromStream(stream, &memory) == S_OK) {
    if (const void* data = GlobalLock(memory)) {
      bytes.emplace(static_cast<const char*>(data), static_cast<std::size_t>(end.QuadPart));
      GlobalUnlock(memory);
    }
  }
  stream->Release();
  return bytes;
}

std::string Draw(const Chart& chart, const std::string& path, const wchar_t* mimeType) {
  const Session session;
  if (!session.ok()) return "cannot draw " + path;
  const Bitmap bitmap = Render(chart);
  const auto bytes = bitmap ? Encode(bitmap.get(), mimeType) : std::nullopt;
  if (!bytes) return "cannot draw " + path;
  return WriteFileAtomic(path, *bytes) ? "" : "cannot write " + path;
}

}  // namespace

std::string DrawChartPng(const Chart& chart, const std::string& path) { return Draw(chart, path, L"image/png"); }

std::string DrawChartBmp(const Chart& chart, const std::string& path) { return Draw(chart, path, L"image/bmp"); }

}  // namespace platform::forms
