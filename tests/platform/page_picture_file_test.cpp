// A form's page saved as a PNG file on every system: its size, and texts a
// drawing library may trip over (a masked password, bytes that are no CP932).
#include <gtest/gtest.h>

#include <string>

#include "platform/forms/form.hpp"
#include "platform/forms/picture.hpp"
#include "platform/text_codec.hpp"
#include "tests/support/bitmap_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace platform::forms {
namespace {

using sparrel::test::PictureSize;
using sparrel::test::ReadPngSize;
using sparrel::test::TempDir;

TEST(PagePictureFile, HasTheFormsWidthAndGrowsWhereTheControlsNeedMoreRoom) {
  TempDir dir;
  Form roomy("Form1", Utf8ToCp932("設定"), 300, 200);
  Control& pages = roomy.root().Add(Kind::PageControl, "Pages");
  Control& page = pages.Add(Kind::Page, "Page1", Utf8ToCp932("一般"));
  Control& password = page.Add(Kind::Edit, "Pass", "Password");
  password.masked = true;
  password.text = Utf8ToCp932("秘密pw");
  page.Add(Kind::Label, "Broken", std::string("\x81", 1) + "lead byte alone \xFF");
  roomy.root().Add(Kind::Button, "Ok", "OK");
  ASSERT_EQ(DrawPagePicture(roomy, page, dir / "roomy.png"), "");
  EXPECT_EQ(ReadPngSize(dir / "roomy.png"), (PictureSize{300, 200 + kPictureCaptionHeight}));

  Form cramped("Form2", "Cramped", 200, 60);
  for (int i = 0; i < 12; ++i) cramped.root().Add(Kind::CheckBox, "Check" + std::to_string(i), "choice");
  ASSERT_EQ(DrawPagePicture(cramped, cramped.root(), dir / "cramped.png"), "");
  const PictureSize size = ReadPngSize(dir / "cramped.png");
  EXPECT_EQ(size.width, 200u);
  EXPECT_GT(size.height, 60u + kPictureCaptionHeight);
}

}  // namespace
}  // namespace platform::forms
