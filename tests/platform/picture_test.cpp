// The picture front end, checked by the pixels of the PNG files it writes,
// read back with cairo here and with a reader of our own on Windows, where
// cairo is not built.
#ifndef _WIN32
#include <cairo.h>
#endif
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/fake/scripted_browser.hpp"
#include "platform/forms/picture.hpp"
#include "platform/text_codec.hpp"
#include "tests/support/png_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace platform::forms {
namespace {

std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }

using sparrel::test::TempDir;

// A PNG read back: its size and pixels as 0xRRGGBB.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  bool operator==(const Image&) const = default;
};

// Our own reader's picture; empty when it cannot read the file.
Image ReadOwn(const std::string& path) {
  try {
    sparrel::test::PngImage png = sparrel::test::ReadPng(path);
    return {png.width, png.height, std::move(png.pixels)};
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    return {};
  }
}

#ifdef _WIN32
Image Read(const std::string& path) { return ReadOwn(path); }
#else
Image Read(const std::string& path) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
      cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
  Image image;
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return image;
  cairo_surface_flush(s.get());
  image.width = cairo_image_surface_get_width(s.get());
  image.height = cairo_image_surface_get_height(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  const unsigned char* data = cairo_image_surface_get_data(s.get());
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < image.width; ++x) image.pixels.push_back(row[x] & 0xFFFFFF);
  }
  return image;
}
#endif

int Red(std::uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
int Green(std::uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
int Blue(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// The smallest box around every pixel where two pictures of one size differ.
Box Difference(const Image& a, const Image& b) {
  Box box;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Counts pixels below the caption bar that `test` accepts.
int Count(const Image& image, const std::function<bool(std::uint32_t)>& test) {
  int n = 0;
  for (int y = kPictureCaptionHeight; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) n += test(image.At(x, y)) ? 1 : 0;
  }
  return n;
}
bool Dark(std::uint32_t p) { return Red(p) < 60 && Green(p) < 60 && Blue(p) < 60; }
bool Grey(std::uint32_t p) {
  return Red(p) > 120 && Red(p) < 200 && std::abs(Red(p) - Green(p)) < 8 && std::abs(Red(p) - Blue(p)) < 8;
}

// The settings dialog's shape: tabs, a page with controls of every kind, the form's own buttons.
struct Dialog {
  Form form{"Form1", Sjis("Sparrel Plug-inの設定"), 403, 441};
  Control& pages = form.root().Add(Kind::PageControl, "Pages");
  Control& first = pages.Add(Kind::Page, "PageSettings", Sjis("設定"));
  Control& second = pages.Add(Kind::Page, "PageAdvanced", Sjis("高度な設定"));
  Control& inner = second.Add(Kind::PageControl, "Inner");
  Control& innerA = inner.Add(Kind::Page, "InnerA", Sjis("その他の設定"));
  Control& innerB = inner.Add(Kind::Page, "InnerB", Sjis("プロキシ　サーバーの設定"));
  Control& group = first.Add(Kind::Group, "Group", Sjis("SpamFilterの設定"));
  Control& box = group.Add(Kind::CheckBox, "UnCon", Sjis("件名に「未承諾広告」がある場合Spamとみなす。"));
  Control& radio = group.Add(Kind::RadioGroup, "MailOpe", Sjis("Spam該当メールの処置"));
  Control& list = group.Add(Kind::ComboList, "GettingTime", Sjis("更新する間隔"));
  Control& edit = first.Add(Kind::Edit, "Port", Sjis("ポート:"));
  Control& label = first.Add(Kind::Label, "Note", "Note text");
  Control& grid = first.Add(Kind::StringGrid, "Grid");
  Control& bar = first.Add(Kind::ProgressBar, "Bar");
  Control& proxy = innerB.Add(Kind::CheckBox, "Use", Sjis("Proxyを使う"));
  Control& ok = form.root().Add(Kind::Button, "Ok", "OK");
  Control& cancel = form.root().Add(Kind::Button, "Cancel", Sjis("キャンセル"));
  Dialog() {
    pages.itemIndex = 0;
    inner.itemIndex = 0;
    radio.items = {Sjis("ごみ箱行き"), Sjis("フォルダを選択")};
    radio.itemIndex = 0;
    list.items = {"2", "3", "5", "10"};
    list.itemIndex = 0;
    grid.grid.rows = {{"", "A"}, {"1", "a@example.com"}, {"2", "b@example.com"}};
    grid.grid.fixedRows = grid.grid.fixedCols = 1;
  }
};

class Picture : public ::testing::Test {
 protected:
  Image Draw(const Form& form, const Control& page) {
    const std::string path = dir / ("p" + std::to_string(++count) + ".png");
    const std::string error = DrawPagePicture(form, page, path);
    EXPECT_EQ(error, "");
    return Read(path);
  }
  TempDir dir;
  int count = 0;
};

#ifndef _WIN32
// The reader the Windows run relies on sees every pixel as cairo does.
TEST_F(Picture, OurOwnReaderSeesWhatCairoSees) {
  Dialog d;
  d.box.checked = true;
  d.edit.text = "8080";
  const std::string path = dir / "both.png";
  ASSERT_EQ(DrawPagePicture(d.form, d.first, path), "");
  const Image cairo = Read(path);
  ASSERT_GT(cairo.width, 0);
  EXPECT_TRUE(ReadOwn(path) == cairo);
}
#endif

TEST_F(Picture, HasTheFormsSizeUnderItsCaptionBarWithTheFormsButtonsAtTheBottom) {
  Dialog d;
  const Image image = Draw(d.form, d.first);
  ASSERT_EQ(image.width, 403);
  ASSERT_EQ(image.height, 441 + kPictureCaptionHeight);
  const auto title = image.At(1, 1);
  EXPECT_GT(Blue(title), Red(title) + 50);  // the caption bar
  // The page reaches down to the form's buttons.
  EXPECT_NE(image.At(380, image.height - 40), image.At(2, image.height - 40));

  // The form's buttons sit in a row under the page control, right aligned.
  Dialog oneButton;
  oneButton.cancel.visible = false;
  const Box buttons = Difference(image, Draw(oneButton.form, oneButton.first));
  ASSERT_FALSE(buttons.Empty());
  EXPECT_GT(buttons.top, image.height - 45);
  EXPECT_GT(buttons.left, 403 / 2);
}

TEST_F(Picture, AStateChangeShowsOnlyWhereItsControlIs) {
  struct Case {
    const char* what;
    std::function<void(Dialog&)> change;
    int maxWidth, maxHeight;
  };
  const Case cases[] = {
      {"box ticked", [](Dialog& d) { d.box.checked = true; }, 13, 13},
      {"radio item chosen", [](Dialog& d) { d.radio.itemIndex = 1; }, 13, 40},
      {"list item chosen", [](Dialog& d) { d.list.itemIndex = 3; }, 60, 20},
      {"edit typed", [](Dialog& d) { d.edit.text = "8080"; }, 240, 20},
      {"progress moved", [](Dialog& d) { d.bar.position = 50; }, 300, 16},
      {"grid cell selected", [](Dialog& d) { d.grid.grid.row = d.grid.grid.col = 1; }, 200, 18},
      {"grid cell changed", [](Dialog& d) { d.grid.grid.rows[2][1] = "c@example.com"; }, 200, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog before, after;
    c.change(after);
    const Box diff = Difference(Draw(before.form, before.first), Draw(after.form, after.first));
    ASSERT_FALSE(diff.Empty());
    EXPECT_LE(diff.Width(), c.maxWidth);
    EXPECT_LE(diff.Height(), c.maxHeight);
  }
}

TEST_F(Picture, DisabledControlsAreGrey) {
  // Alone on the page, so that the only ink is the control's.
  for (const Kind kind : {Kind::Label, Kind::CheckBox, Kind::Button}) {
    SCOPED_TRACE(KindName(kind));
    const auto draw = [&](bool enabled, bool pageEnabled) {
      Form form("F", "", 200, 80);
      Control& c = form.root().Add(kind, "C", "Caption");
      c.enabled = enabled;
      form.root().enabled = pageEnabled;
      return Draw(form, form.root());
    };
    const Image on = draw(true, true);
    EXPECT_GT(Count(on, Dark), 10);
    for (const Image& off : {draw(false, true), draw(true, false)}) {
      EXPECT_EQ(Count(off, Dark), 0);
      EXPECT_GT(Count(off, Grey), 10);
    }
  }
}

TEST_F(Picture, HiddenControlsAndPagesAreAbsent) {
  Dialog plain, hidden;
  Control& extra = hidden.first.Add(Kind::CheckBox, "Extra", "hidden box");
  extra.visible = false;
  Control& page = hidden.pages.Add(Kind::Page, "Hidden", "hidden tab");
  page.visible = false;
  EXPECT_EQ(Draw(plain.form, plain.first), Draw(hidden.form, hidden.first));
}

TEST_F(Picture, MaskedTextIsNotShown) {
  Dialog a, b;
  a.edit.text = "abc";
  b.edit.text = "xyz";
  EXPECT_NE(Draw(a.form, a.first), Draw(b.form, b.first));
  a.edit.masked = b.edit.masked = true;
  const Image masked = Draw(a.form, a.first);
  EXPECT_EQ(masked, Draw(b.form, b.first));
  a.edit.text.clear();
  EXPECT_NE(masked, Draw(a.form, a.first));  // the marks show how much was typed
}

TEST_F(Picture, DrawsTheChosenPageWithItsTabsActiveAndLeavesTheModelAlone) {
  Form form("F", "tabs", 300, 200);
  Control& pages = form.root().Add(Kind::PageControl, "Pages");
  Control& a = pages.Add(Kind::Page, "A", "first page");
  Control& b = pages.Add(Kind::Page, "B", "second page");
  Control& inner = b.Add(Kind::PageControl, "Inner");
  inner.Add(Kind::Page, "B1", "one");
  Control& b2 = inner.Add(Kind::Page, "B2", "two");
  pages.itemIndex = 0;
  inner.itemIndex = 0;
  int changes = 0;
  pages.onChange = inner.onChange = [&] { ++changes; };

  const Image pictureA = Draw(form, a);
  const Image pictureB = Draw(form, b);
  const Image pictureB2 = Draw(form, b2);
  EXPECT_EQ(pages.itemIndex, 0);
  EXPECT_EQ(inner.itemIndex, 0);
  EXPECT_EQ(changes, 0);

  // Page A is empty, page B holds a page control: the tab row and the page differ.
  const Box ab = Difference(pictureA, pictureB);
  ASSERT_FALSE(ab.Empty());
  EXPECT_LT(ab.top, kPictureCaptionHeight + 12);
  // The active tab is lighter than when it is not active.
  const auto lightness = [](const Image& image) {
    long sum = 0;
    for (int y = kPictureCaptionHeight + 10; y < kPictureCaptionHeight + 26; ++y) {
      for (int x = 10; x < 30; ++x) sum += Red(image.At(x, y)) + Green(image.At(x, y)) + Blue(image.At(x, y));
    }
    return sum;
  };
  EXPECT_GT(lightness(pictureA), lightness(pictureB));
  // Inside B, the inner tabs change and nothing above them.
  const Box inner12 = Difference(pictureB, pictureB2);
  ASSERT_FALSE(inner12.Empty());
  EXPECT_GT(inner12.top, ab.top + 15);
}

TEST_F(Picture, ControlsThatNeedMoreRoomMakeThePictureTaller) {
  Form form("F", "", 200, 100);
  for (int i = 0; i < 30; ++i) form.root().Add(Kind::CheckBox, "C" + std::to_string(i), "box").checked = true;
  const Image image = Draw(form, form.root());
  EXPECT_EQ(image.width, 200);
  ASSERT_GT(image.height, 100 + kPictureCaptionHeight + 300);
  // The last box is drawn, near the bottom.
  int ticks = 0;
  for (int y = image.height - 40; y < image.height; ++y) {
    for (int x = 0; x < 30; ++x) ticks += Green(image.At(x, y)) > Red(image.At(x, y)) + 60 ? 1 : 0;
  }
  EXPECT_GT(ticks, 0);
}

TEST_F(Picture, ALongRunOfCheckBoxesFillsTwoColumns) {
  const auto draw = [&](int ticked) {
    Form form("F", "", 400, 100);
    for (int i = 0; i < 20; ++i) form.root().Add(Kind::CheckBox, "C" + std::to_string(i), "choice").checked = i == ticked;
    return Draw(form, form.root());
  };
  const Image none = draw(-1), first = draw(0), last = draw(19);
  EXPECT_LT(none.height, kPictureCaptionHeight + 10 * 20 + 40);  // ten rows, not twenty
  const Box left = Difference(none, first), right = Difference(none, last);
  ASSERT_FALSE(left.Empty() || right.Empty());
  EXPECT_LT(left.right, 200);
  EXPECT_GT(right.left, 200);
  EXPECT_LE(right.Width(), 13);
}

TEST_F(Picture, AWebWindowShowsItsStatusPanelsAndThePagesTextOnWhite) {
  ScriptedBrowser browser;
  Form form{"Form3", Sjis("調査"), 694, 475};
  Control& status = form.root().Add(Kind::StatusBar, "StatusBar1");
  Control& view = form.root().Add(Kind::Browser, "UWebBrowser1");
  form.root().Add(Kind::Button, "Button1", Sjis("OK(閉じる)"));
  status.items = {"", ""};
  view.browser = &browser;
  const Image blank = Draw(form, form.root());
  // The page's area is white, apart from its frame.
  EXPECT_EQ(blank.At(694 / 2, 200), 0xFFFFFFu);

  status.items[1] = Sjis("ダウンロードが終了しました。");
  const Box panel = Difference(blank, Draw(form, form.root()));
  ASSERT_FALSE(panel.Empty());
  EXPECT_GE(panel.left, 200);  // in the second panel
  EXPECT_LE(panel.Height(), 20);

  // A page of many lines is cut at the area's edge: the buttons stay where they were.
  std::string page;
  for (int i = 0; i < 200; ++i) page += "line " + std::to_string(i) + "\r\n";
  browser.Load(page);
  const Image loaded = Draw(form, form.root());
  EXPECT_EQ(loaded.height, blank.height);
  const Box text = Difference(blank, loaded);
  ASSERT_FALSE(text.Empty());
  EXPECT_GT(Count(loaded, Dark), Count(blank, Dark));
  EXPECT_LT(text.bottom, loaded.height - 40);
}

TEST_F(Picture, RefusalsAreReportedAndWriteNothing) {
  Dialog d, other;
  const std::string path = dir / "x.png";
  EXPECT_NE(DrawPagePicture(d.form, other.first, path), "");  // another form's page
  EXPECT_NE(DrawPagePicture(d.form, d.box, path), "");        // not a page
  EXPECT_FALSE(std::filesystem::exists(path));
  const std::string unwritable = dir / "missing/folder/x.png";
  EXPECT_NE(DrawPagePicture(d.form, d.first, unwritable), "");
  EXPECT_FALSE(std::filesystem::exists(unwritable));
  // Bytes that are no CP932 text are drawn as something, never a crash.
  d.label.caption = "\x81\xff\x80 broken";
  d.form.root().caption = "\xfd\xfe";
  EXPECT_EQ(DrawPagePicture(d.form, d.first, path), "");
}

}  // namespace
}  // namespace platform::forms
