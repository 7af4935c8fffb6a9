// The form pictures drawn with cairo, the texts laid out by pango.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

#include "platform/forms/picture_canvas.hpp"
#include "platform/forms/text_layout.hpp"

namespace platform::forms {
namespace {

// A font with Japanese glyphs first; fontconfig falls back for the rest.
constexpr const char* kFont = "IPAPGothic, IPAGothic, Noto Sans CJK JP, sans-serif";

// Implements PictureCanvas on one cairo context. Every text goes through a single pango layout
// that Set fully resets before each measure or draw, so the text, wrap width and attributes of one
// call never carry into the next.
class CairoCanvas final : public PictureCanvas {
 public:
  // Members are built in declaration order (cr_, text_, layout_), so text_ exists before layout_
  // borrows its layout. That layout stays owned by text_ and is released with it.
  explicit CairoCanvas(cairo_t* cr) : cr_(cr), text_(cr, kFont, kPictureFontPixels), layout_(text_.get()) {}
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  Size Measure(const std::string& utf8, int width, bool bold) override {
    Set(utf8, width, bold, false);
    Size size{};
    pango_layout_get_pixel_size(layout_, &size.w, &size.h);
    return size;
  }
  // Sets up and measures the same layout it then shows, so the size answered matches Measure for
  // the same text, width and bold. pango_cairo_show_layout puts the layout's top left at the
  // current point set by cairo_move_to.
  Size Text(int x, int y, const std::string& utf8, Rgb ink, int width, bool bold, bool underline) override {
    Set(utf8, width, bold, underline);
    Size size{};
    pango_layout_get_pixel_size(layout_, &size.w, &size.h);
    Color(ink);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout_);
    return size;
  }
  void Fill(double x, double y, double w, double h, Rgb color) override {
    Color(color);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }
  // The 0.5 offset and the width and height shrunk by 1 centre the one-pixel stroke on pixel
  // centres just inside the rectangle. For example, x 10 and w 20 stroke from 10.5 to 29.5, which
  // covers columns 10 through 29.
  void Outline(double x, double y, double w, double h, Rgb color) override {
    Color(color);
    cairo_set_line_width(cr_, 1);
    cairo_rectangle(cr_, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr_);
  }
  void Line(double x1, double y1, double x2, double y2, Rgb color, double width) override {
    Color(color);
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_stroke(cr_);
  }
  // fill_preserve keeps the arc as the current path, so the edge strokes the very circle just
  // filled. A null edge gives a fill only.
  void Circle(double cx, double cy, double radius, Rgb fill, const Rgb* edge) override {
    Color(fill);
    cairo_arc(cr_, cx, cy, radius, 0, 2 * G_PI);
    if (!edge) {
      cairo_fill(cr_);
      return;
    }
    cairo_fill_preserve(cr_);
    Color(*edge);
    cairo_set_line_width(cr_, 1);
    cairo_stroke(cr_);
  }
  void Polygon(const std::vector<std::pair<double, double>>& points, Rgb fill) override {
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i == 0) cairo_move_to(cr_, points[i].first, points[i].second);
      else cairo_line_to(cr_, points[i].first, points[i].second);
    }
    cairo_close_path(cr_);
    Color(fill);
    cairo_fill(cr_);
  }
  // The save here is undone by the restore in Unclip, so each Clip needs exactly one Unclip. The
  // restore also reverts any source colour and line width set while clipped.
  void Clip(int x, int y, int w, int h) override {
    cairo_save(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
  }
  void Unclip() override { cairo_restore(cr_); }

 private:
  void Color(Rgb c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
  // A negative width becomes -1, pango's "no width", so the text stays on one line. Otherwise the
  // pixel width is converted to pango units, and words wrap, breaking inside a word only when it
  // is too long. The attribute list is replaced on every call, so bold and underline do not
  // persist. The layout keeps its own reference, so the list is released here.
  void Set(const std::string& utf8, int width, bool bold, bool underline) {
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_set_width(layout_, width < 0 ? -1 : width * PANGO_SCALE);
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    PangoAttrList* attrs = pango_attr_list_new();
    if (bold) pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    if (underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);
  }

  cairo_t* cr_;
  TextLayout text_;
  PangoLayout* layout_;
};

// Cairo's PNG stream writer calls this for each chunk, with the closure being the std::string in
// Png. It appends the chunk and always reports success.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

class CairoSurface final : public PictureSurface {
 public:
  explicit CairoSurface(cairo_surface_t* surface)
      : surface_(surface), cr_(cairo_create(surface)), canvas_(std::make_unique<CairoCanvas>(cr_)) {}
  // Teardown runs in the reverse order of creation: the canvas and its text layout first, then the
  // context, then the surface.
  ~CairoSurface() override {
    canvas_.reset();
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoSurface(const CairoSurface&) = delete;
  CairoSurface& operator=(const CairoSurface&) = delete;

  PictureCanvas& Canvas() override { return *canvas_; }
  // Flushing first makes all drawing done so far reach the surface before it is encoded. On
  // failure, `error` gets cairo's text for the status.
  std::optional<std::string> Png(std::string& error) override {
    cairo_surface_flush(surface_);
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface_, AppendPng, &png);
    if (status == CAIRO_STATUS_SUCCESS) return png;
    error = cairo_status_to_string(status);
    return std::nullopt;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::unique_ptr<CairoCanvas> canvas_;
};

}  // namespace

// RGB24 has no alpha channel, so the picture is opaque. cairo hands back an error surface rather
// than null, for example for a negative size, so its status is checked, its message is copied, and
// the surface is destroyed.
std::unique_ptr<PictureSurface> NewPictureSurface(int width, int height, std::string& error) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return std::make_unique<CairoSurface>(surface);
}

}  // namespace platform::forms
