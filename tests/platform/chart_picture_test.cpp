// Charts saved as pictures, read back by their pixels (BMP) and their header (PNG).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/files.hpp"
#include "platform/forms/chart.hpp"
#include "tests/support/bitmap_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace platform::forms {
namespace {

using sparrel::test::TempDir;

constexpr unsigned kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000, kGrid = 0xD8D8D8;

Chart Sample() {
  Chart chart;
  chart.title = "Spam";
  chart.yTitle = "Mails";
  chart.width = 320;
  chart.height = 200;
  chart.xMin = 0;
  chart.xMax = 10;
  chart.xLabels = {{0, "01/01"}, {10, "01/11"}};
  chart.series = {{"spam", kRed, {{0, 0}, {5, 8}, {10, 4}}}, {"clean", kBlue, {{0, 2}, {10, 2}}}};
  return chart;
}

// The pixel holding a point (the sample puts the axes and grid lines on whole
// coordinates, so their pixels too).
int At(double v) { return static_cast<int>(std::floor(v)); }

TEST(ChartPicture, TheBitmapShowsTheMarksLinesAxisGridAndBackgroundWhereTheLayoutSays) {
  TempDir dir;
  const Chart chart = Sample();
  ASSERT_EQ(DrawChartBmp(chart, dir / "chart.bmp"), "");
  const auto bmp = sparrel::test::ReadBitmap(dir / "chart.bmp");
  ASSERT_EQ(bmp.width, 320);
  ASSERT_EQ(bmp.height, 200);
  EXPECT_EQ(bmp.bitsPerPixel, 24);

  const ChartFrame f = LayOutChart(chart);
  EXPECT_EQ(f.yMax, 8);  // 8 rounded up to a step of 2
  struct Case {
    const char* what;
    double x, y;  // picture coordinates
    unsigned rgb;
  };
  for (const Case& c : {Case{"the peak's mark", f.X(5), f.Y(8), kRed}, Case{"the last mark", f.X(10), f.Y(4), kRed},
                        Case{"the second series' mark", f.X(0), f.Y(2), kBlue},
                        Case{"the second series' line", f.X(7), f.Y(2), kBlue},
                        Case{"the Y axis", f.left, (f.top + f.bottom) / 2, kBlack},
                        Case{"the X axis", f.X(7.5), f.Y(0), kBlack},
                        Case{"a grid line", f.X(1), f.Y(6), kGrid},
                        Case{"the plot between lines", f.X(8.5), f.Y(7), kWhite},
                        Case{"the picture's corner", 1, 1, kWhite}})
    EXPECT_EQ(bmp.Pixel(At(c.x), At(c.y)), c.rgb) << c.what;

  // The title is drawn in its band above the legend.
  bool inked = false;
  for (int y = 4; y < 20 && !inked; ++y)
    for (int x = 140; x < 180 && !inked; ++x) inked = bmp.Pixel(x, y) != kWhite;
  EXPECT_TRUE(inked);
}

TEST(ChartPicture, ThePngHasTheChartsSizeAndAFailedSaveSaysWhy) {
  TempDir dir;
  ASSERT_EQ(DrawChartPng(Sample(), dir / "chart.png"), "");
  EXPECT_EQ(sparrel::test::ReadPngSize(dir / "chart.png"), (sparrel::test::PictureSize{320, 200}));

  const std::string nowhere = dir / "missing" + platform::kSeparator + "chart.bmp";
  EXPECT_NE(DrawChartBmp(Sample(), nowhere), "");
  EXPECT_FALSE(platform::FileExists(nowhere));
}

}  // namespace
}  // namespace platform::forms
