#include "platform/forms/chart.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/files.hpp"
#include "platform/forms/text_layout.hpp"

namespace platform::forms {
namespace {

constexpr const char* kFont = "IPAPGothic, IPAGothic, Noto Sans CJK JP, sans-serif";
constexpr int kFontPixels = 11;
constexpr int kTitleHeight = 22, kLegendHeight = 18, kMargin = 10, kYLabels = 44, kXLabels = 24, kXLabelsTurned = 84;
constexpr double kMark = 3;

void Color(cairo_t* cr, unsigned rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

// The smallest of 1, 2 or 5 times a power of ten that is at least `value`;
// at least 1, as the charts count whole things.
double NiceStep(double value) {
  if (value <= 1) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (const double step : {1.0, 2.0, 5.0, 10.0})
    if (step * power >= value) return step * power;
  return 10 * power;
}
constexpr int kSteps = 5;  // grid lines over the Y axis, about

class Texts {
 public:
  explicit Texts(cairo_t* cr) : cr_(cr), text_(cr, kFont, kFontPixels), layout_(text_.get()) {}
  Texts(const Texts&) = delete;
  Texts& operator=(const Texts&) = delete;

  int Width(const std::string& utf8) {
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout_, &w, &h);
    return w;
  }
  // Drawn with its top left corner at (x, y), turned by `degrees` around it.
  void Draw(double x, double y, const std::string& utf8, unsigned rgb, double degrees = 0) {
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
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, chart.width), std::max(1, chart.height)));
  cairo_t* cr = cairo_create(surface.get());
  {
    Texts texts(cr);
    const ChartFrame f = LayOutChart(chart);
    Color(cr, 0xFFFFFF);
    cairo_paint(cr);

    texts.Draw((chart.width - texts.Width(chart.title)) / 2.0, 4, chart.title, 0x000000);
    // The legend: a line and a mark in each series' colour, then its name.
    double lx = kMargin + kYLabels;
    for (const auto& s : chart.series) {
      const double ly = kTitleHeight + kLegendHeight / 2.0;
      Color(cr, s.rgb);
      cairo_set_line_width(cr, 2);
      cairo_move_to(cr, lx, ly);
      cairo_line_to(cr, lx + 20, ly);
      cairo_stroke(cr);
      texts.Draw(lx + 24, ly - kFontPixels / 2.0 - 2, s.name, 0x000000);
      lx += 24 + texts.Width(s.name) + 16;
    }

    // Grid lines and Y labels at whole steps.
    cairo_set_line_width(cr, 1);
    const double step = NiceStep(f.yMax / kSteps);
    for (int i = 0; i * step <= f.yMax * (1 + 1e-9); ++i) {
      const double v = i * step;
      const double y = std::round(f.Y(v)) + 0.5;
      Color(cr, i == 0 ? 0x000000 : 0xD8D8D8);
      cairo_move_to(cr, f.left, y);
      cairo_line_to(cr, f.right, y);
      cairo_stroke(cr);
      char text[32];
      std::snprintf(text, sizeof text, "%g", std::round(v * 100) / 100);
      texts.Draw(f.left - 4 - texts.Width(text), y - kFontPixels / 2.0 - 2, text, 0x000000);
    }
    Color(cr, 0x000000);
    cairo_move_to(cr, std::round(f.left) + 0.5, f.top);
    cairo_line_to(cr, std::round(f.left) + 0.5, f.bottom);
    cairo_stroke(cr);
    texts.Draw(4, (f.top + f.bottom) / 2 + texts.Width(chart.yTitle) / 2.0, chart.yTitle, 0x000000, -90);

    for (const auto& label : chart.xLabels) {
      const double x = f.X(label.x);
      Color(cr, 0x000000);
      cairo_move_to(cr, std::round(x) + 0.5, f.bottom);
      cairo_line_to(cr, std::round(x) + 0.5, f.bottom + 4);
      cairo_stroke(cr);
      if (chart.labelsTurned)
        texts.Draw(x - kFontPixels / 2.0 - 2, f.bottom + 6 + texts.Width(label.text), label.text, 0x000000, -90);
      else
        texts.Draw(x - texts.Width(label.text) / 2.0, f.bottom + 6, label.text, 0x000000);
    }

    for (const auto& s : chart.series) {
      Color(cr, s.rgb);
      cairo_set_line_width(cr, 2);
      for (std::size_t i = 0; i < s.points.size(); ++i) {
        const double x = f.X(s.points[i].x), y = f.Y(s.points[i].y);
        if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
      }
      cairo_stroke(cr);
      for (const auto& p : s.points) {
        cairo_rectangle(cr, f.X(p.x) - kMark, f.Y(p.y) - kMark, 2 * kMark, 2 * kMark);
        cairo_fill(cr);
      }
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return surface;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string Written(const std::string& bytes, const std::string& path) {
  return WriteFileAtomic(path, bytes) ? "" : "cannot write " + path;
}

}  // namespace

ChartFrame LayOutChart(const Chart& chart) {
  ChartFrame f;
  f.left = kMargin + kYLabels;
  f.top = kTitleHeight + kLegendHeight + kMargin;
  f.right = std::max(f.left + 1, static_cast<double>(chart.width - kMargin - 30));
  f.bottom = std::max(f.top + 1, static_cast<double>(chart.height - kMargin - (chart.labelsTurned ? kXLabelsTurned : kXLabels)));
  f.xMin = chart.xMin;
  f.xMax = chart.xMax > chart.xMin ? chart.xMax : chart.xMin + 1;
  double largest = 0;
  for (const auto& s : chart.series)
    for (const auto& p : s.points) largest = std::max(largest, p.y);
  if (chart.yMax && *chart.yMax > 0) {
    f.yMax = *chart.yMax;
  } else {
    const double step = NiceStep(largest / kSteps);
    f.yMax = std::max(1.0, std::ceil(largest / step) * step);
  }
  return f;
}

std::string DrawChartPng(const Chart& chart, const std::string& path) {
  const Surface surface = Render(chart);
  std::string bytes;
  if (cairo_surface_write_to_png_stream(surface.get(), Append, &bytes) != CAIRO_STATUS_SUCCESS) return "cannot draw " + path;
  return Written(bytes, path);
}

std::string DrawChartBmp(const Chart& chart, const std::string& path) {
  const Surface surface = Render(chart);
  const int w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      unsigned char* out = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      out[0] = static_cast<unsigned char>(row[x] >> 16);
      out[1] = static_cast<unsigned char>(row[x] >> 8);
      out[2] = static_cast<unsigned char>(row[x]);
    }
  }
  std::string bytes;
  const auto sink = [](void* context, void* part, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(part), static_cast<std::size_t>(size));
  };
  if (!stbi_write_bmp_to_func(sink, &bytes, w, h, 3, rgb.data())) return "cannot draw " + path;
  return Written(bytes, path);
}

}  // namespace platform::forms
