// What a chart is drawn on: the few strokes, fills and texts of DrawChart,
// which lays a chart out the same way on every system's drawing library.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/chart.hpp"

namespace platform::forms {

class ChartCanvas {
 public:
  virtual ~ChartCanvas() = default;
  virtual void Paint(unsigned rgb) = 0;  // the whole picture
  // A line through the points, `width` pixels wide; coordinates as cairo's
  // (a pixel's centre at +0.5).
  virtual void Stroke(const std::vector<std::pair<double, double>>& points, unsigned rgb, double width) = 0;
  virtual void Fill(double x, double y, double width, double height, unsigned rgb) = 0;
  virtual int TextWidth(const std::string& utf8) = 0;
  // Drawn with its top left corner at (x, y), turned by `degrees` around it.
  virtual void Text(double x, double y, const std::string& utf8, unsigned rgb, double degrees = 0) = 0;
};

// The chart's font size in pixels, for the canvases' fonts.
inline constexpr int kChartFontPixels = 11;

void DrawChart(const Chart& chart, ChartCanvas& canvas);

}  // namespace platform::forms
