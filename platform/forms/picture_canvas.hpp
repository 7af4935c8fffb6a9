// What a form's picture is drawn on: the strokes, fills and texts of the
// portable layout (forms/picture.cpp), drawn by each system's library.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::forms {

struct Rgb {
  double r, g, b;
};
constexpr Rgb Hex(unsigned v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

struct Size {
  int w, h;
};

// The pictures' font size in pixels; the canvases take a font with Japanese
// glyphs first.
inline constexpr int kPictureFontPixels = 12;

class PictureCanvas {
 public:
  virtual ~PictureCanvas() = default;
  // `width` < 0: one line; else wrapped to that many pixels.
  virtual Size Measure(const std::string& utf8, int width = -1, bool bold = false) = 0;
  // Drawn with its top left corner at (x, y); answers its size.
  virtual Size Text(int x, int y, const std::string& utf8, Rgb ink, int width = -1, bool bold = false,
                    bool underline = false) = 0;
  // Coordinates as cairo's: a pixel's centre at +0.5.
  virtual void Fill(double x, double y, double w, double h, Rgb color) = 0;
  // A one-pixel outline just inside the rectangle.
  virtual void Outline(double x, double y, double w, double h, Rgb color) = 0;
  virtual void Line(double x1, double y1, double x2, double y2, Rgb color, double width = 1) = 0;
  virtual void Circle(double cx, double cy, double radius, Rgb fill, const Rgb* edge) = 0;
  virtual void Polygon(const std::vector<std::pair<double, double>>& points, Rgb fill) = 0;
  // Until Unclip, drawing stays inside the rectangle.
  virtual void Clip(int x, int y, int w, int h) = 0;
  virtual void Unclip() = 0;
};

// A picture of one size in the system's library.
class PictureSurface {
 public:
  virtual ~PictureSurface() = default;
  virtual PictureCanvas& Canvas() = 0;
  // The picture as PNG, or why not.
  virtual std::optional<std::string> Png(std::string& error) = 0;
};

// Null with `error` set when the picture cannot be made.
std::unique_ptr<PictureSurface> NewPictureSurface(int width, int height, std::string& error);

}  // namespace platform::forms
