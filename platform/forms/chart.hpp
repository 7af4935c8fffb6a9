// Line charts drawn to pictures (cairo, with pango for the texts): a title,
// a legend at the top, a Y axis from 0, an X axis of dates with labels, and
// line series with a mark at each point, on a white background.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform::forms {

struct ChartPoint {
  double x = 0;  // a day number
  double y = 0;
};

struct ChartSeries {
  std::string name;  // UTF-8
  unsigned rgb = 0;  // 0xRRGGBB
  std::vector<ChartPoint> points;
};

struct ChartLabel {
  double x = 0;
  std::string text;
};

struct Chart {
  std::string title, yTitle;  // UTF-8
  double xMin = 0, xMax = 1;
  std::vector<ChartLabel> xLabels;
  bool labelsTurned = false;       // labels turned 90 degrees
  std::optional<double> yMax;      // none (or 0): the largest point, rounded up to a step
  std::vector<ChartSeries> series;
  int width = 640, height = 360;
};

// Where the plot area lies in the picture and how values map into it.
struct ChartFrame {
  double left = 0, top = 0, right = 0, bottom = 0;
  double xMin = 0, xMax = 1, yMax = 1;
  double X(double x) const { return left + (x - xMin) / (xMax - xMin) * (right - left); }
  double Y(double y) const { return bottom - y / yMax * (bottom - top); }
};
ChartFrame LayOutChart(const Chart& chart);

// Each answers "" when the file is written (crash-safe), else why not.
std::string DrawChartPng(const Chart& chart, const std::string& path);
std::string DrawChartBmp(const Chart& chart, const std::string& path);

}  // namespace platform::forms
