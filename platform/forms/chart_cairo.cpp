// Charts drawn with cairo and pango; the BMP through libstb's image writer.
#include "platform/forms/chart.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/files.hpp"
#include "platform/forms/chart_canvas.hpp"
#include "platform/forms/text_layout.hpp"

namespace platform::forms {
namespace {

// Families of one font description, handed to TextLayout together with kChartFontPixels.
constexpr const char* kFont = "IPAPGothic, IPAGothic, Noto Sans CJK JP, sans-serif";

// Splits 0xRRGGBB into cairo's 0 to 1 channels: 0x3366CC gives 0.2, 0.4 and 0.8.
void Color(cairo_t* cr, unsigned rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

// One cairo context under DrawChart's strokes, fills and texts. A single PangoLayout serves both
// measuring and drawing, so each call sets its text first.
class CairoCanvas final : public ChartCanvas {
 public:
  // Members are built in declaration order: cr_, then text_ from it, then layout_ from text_.
  // Moving layout_ above text_ would read an unbuilt TextLayout.
  explicit CairoCanvas(cairo_t* cr) : cr_(cr), text_(cr, kFont, kChartFontPixels), layout_(text_.get()) {}
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  void Paint(unsigned rgb) override {
    Color(cr_, rgb);
    cairo_paint(cr_);
  }
  // The first point starts the path and each later one extends it; cairo_stroke draws the path and
  // clears it.
  void Stroke(const std::vector<std::pair<double, double>>& points, unsigned rgb, double width) override {
    Color(cr_, rgb);
    cairo_set_line_width(cr_, width);
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i == 0) cairo_move_to(cr_, points[i].first, points[i].second);
      else cairo_line_to(cr_, points[i].first, points[i].second);
    }
    cairo_stroke(cr_);
  }
  void Fill(double x, double y, double width, double height, unsigned rgb) override {
    Color(cr_, rgb);
    cairo_rectangle(cr_, x, y, width, height);
    cairo_fill(cr_);
  }
  // Answers the pixel width of the laid-out text; the layout keeps this text until the next call.
  int TextWidth(const std::string& utf8) override {
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout_, &w, &h);
    return w;
  }
  // Translating before rotating turns the text around (x, y); 90 degrees becomes pi / 2 radians.
  // The layout is updated after the transform changes so it matches the context. cairo_save and
  // cairo_restore keep the colour and the transform from reaching later drawing.
  void Text(double x, double y, const std::string& utf8, unsigned rgb, double degrees) override {
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
    cairo_save(cr_);
    Color(cr_, rgb);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, degrees * M_PI / 180);
    pango_cairo_update_layout(cr_, layout_);
    cairo_move_to(cr_, 0, 0);
    pango_cairo_show_layout(cr_, layout_);
    cairo_restore(cr_);
  }

 private:
  cairo_t* cr_;
  TextLayout text_;
  PangoLayout* layout_;
};

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

Surface Render(const Chart& chart) {
  // The image is never smaller than 1x1, even for a width or height of 0 or less.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, chart.width), std::max(1, chart.height)));
  cairo_t* cr = cairo_create(surface.get());
  {
    // The canvas and its TextLayout end with this scope, before cairo_destroy releases the context
    // they use.
    CairoCanvas canvas(cr);
    DrawChart(chart, canvas);
  }
  cairo_destroy(cr);
  // The surface is flushed so the pixel data read afterwards holds every drawing.
  cairo_surface_flush(surface.get());
  return surface;
}

// cairo's write callback: each chunk is appended to the std::string passed as `closure`, and every
// chunk reports success.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string Written(const std::string& bytes, const std::string& path) {
  return WriteFileAtomic(path, bytes) ? "" : "cannot write " + path;
}

}  // namespace

std::string DrawChartPng(const Chart& chart, const std::string& path) {
  const Surface surface = Render(chart);
  std::string bytes;
  // The PNG is built in memory, so the file is only written as a whole.
  if (cairo_surface_write_to_png_stream(surface.get(), Append, &bytes) != CAIRO_STATUS_SUCCESS) return "cannot draw " + path;
  return Written(bytes, path);
}

std::string DrawChartBmp(const Chart& chart, const std::string& path) {
  const Surface surface = Render(chart);
  // In a cairo RGB24 surface each pixel is a 32-bit word 0x00RRGGBB, and rows lie `stride` bytes
  // apart, which may be more than w * 4.
  const int w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Packed at 3 bytes per pixel with no row padding, as stbi's writer takes them with 3
  // components.
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      unsigned char* out = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      // Shifting the 32-bit word gives R, G and B whatever the byte order: 0x00336699 becomes
      // 0x33, 0x66, 0x99.
      out[0] = static_cast<unsigned char>(row[x] >> 16);
      out[1] = static_cast<unsigned char>(row[x] >> 8);
      out[2] = static_cast<unsigned char>(row[x]);
    }
  }
  std::string bytes;
  // A lambda without captures converts to the plain function pointer that stbi's writer takes.
  const auto sink = [](void* context, void* part, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(part), static_cast<std::size_t>(size));
  };
  // stbi's writer answers 0 when it fails.
  if (!stbi_write_bmp_to_func(sink, &bytes, w, h, 3, rgb.data())) return "cannot draw " + path;
  return Written(bytes, path);
}

}  // namespace platform::forms
