// The layout of a chart, the same on every system; the drawing libraries
// behind ChartCanvas only draw what it says.
#include "platform/forms/chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/forms/chart_canvas.hpp"

namespace platform::forms {
namespace {

constexpr int kFontPixels = kChartFontPixels;
constexpr int kTitleHeight = 22, kLegendHeight = 18, kMargin = 10, kYLabels = 44, kXLabels = 24, kXLabelsTurned = 84;
constexpr double kMark = 3;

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

void DrawChart(const Chart& chart, ChartCanvas& canvas) {
  const ChartFrame f = LayOutChart(chart);
  canvas.Paint(0xFFFFFF);

  canvas.Text((chart.width - canvas.TextWidth(chart.title)) / 2.0, 4, chart.title, 0x000000);
  // The legend: a line and a mark in each series' colour, then its name.
  double lx = kMargin + kYLabels;
  for (const auto& s : chart.series) {
    const double ly = kTitleHeight + kLegendHeight / 2.0;
    canvas.Stroke({{lx, ly}, {lx + 20, ly}}, s.rgb, 2);
    canvas.Text(lx + 24, ly - kFontPixels / 2.0 - 2, s.name, 0x000000);
    lx += 24 + canvas.TextWidth(s.name) + 16;
  }

  // Grid lines and Y labels at whole steps.
  const double step = NiceStep(f.yMax / kSteps);
  for (int i = 0; i * step <= f.yMax * (1 + 1e-9); ++i) {
    const double v = i * step;
    const double y = std::round(f.Y(v)) + 0.5;
    canvas.Stroke({{f.left, y}, {f.right, y}}, i == 0 ? 0x000000 : 0xD8D8D8, 1);
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(v * 100) / 100);
    canvas.Text(f.left - 4 - canvas.TextWidth(text), y - kFontPixels / 2.0 - 2, text, 0x000000);
  }
  canvas.Stroke({{std::round(f.left) + 0.5, f.top}, {std::round(f.left) + 0.5, f.bottom}}, 0x000000, 1);
  canvas.Text(4, (f.top + f.bottom) / 2 + canvas.TextWidth(chart.yTitle) / 2.0, chart.yTitle, 0x000000, -90);

  for (const auto& label : chart.xLabels) {
    const double x = f.X(label.x);
    canvas.Stroke({{std::round(x) + 0.5, f.bottom}, {std::round(x) + 0.5, f.bottom + 4}}, 0x000000, 1);
    if (chart.labelsTurned)
      canvas.Text(x - kFontPixels / 2.0 - 2, f.bottom + 6 + canvas.TextWidth(label.text), label.text, 0x000000, -90);
    else
      canvas.Text(x - canvas.TextWidth(label.text) / 2.0, f.bottom + 6, label.text, 0x000000);
  }

  for (const auto& s : chart.series) {
    std::vector<std::pair<double, double>> line;
    for (const auto& p : s.points) line.emplace_back(f.X(p.x), f.Y(p.y));
    canvas.Stroke(line, s.rgb, 2);
    for (const auto& [x, y] : line) canvas.Fill(x - kMark, y - kMark, 2 * kMark, 2 * kMark, s.rgb);
  }
}

}  // namespace platform::forms
