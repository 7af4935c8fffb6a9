/*
 * Tests the worksheet export of the statistics report: how cell texts are classified, the order of
 * records in the written bytes and, through the report page of the settings dialog, that a saved
 * file reads back in an independent reader. It also checks that cancelling, declining an overwrite
 * or failing to write leaves the existing file alone. The byte-level check walks the file's own
 * length fields. The read-back runs a Python script using xlrd and parses its one-line-per-cell
 * output into a map. The dialog tests use a fixture that loads the sheet, then builds, fills and
 * chooses the report page before each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/files.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/ui/report/worksheet.hpp"
#include "plugin/ui/settings/report_page.hpp"
#include "tests/ui/pages_fixture.hpp"

namespace sparrel::test {
namespace {

// The table pins the edges of each kind. Unsigned digit strings up to 32767 are Integer, while
// 32768 and beyond, any minus sign or one decimal point make a Number. Empty text and a single
// space are skipped, while two spaces, a lone sign or point, inner dashes and a second point stay
// labels.
TEST(Worksheet, CellTextsAreClassifiedSoThatEveryReaderGetsTheValueBack) {
  struct Case {
    const char* text;
    WorksheetCell kind;
  } cases[] = {
      {"", WorksheetCell::Skip},        {" ", WorksheetCell::Skip},       {"0", WorksheetCell::Integer},
      {"32767", WorksheetCell::Integer}, {"32768", WorksheetCell::Number}, {"40000", WorksheetCell::Number},
      {"-1", WorksheetCell::Number},     {"-32768", WorksheetCell::Number}, {"12.5", WorksheetCell::Number},
      {"-0.5", WorksheetCell::Number},   {"007", WorksheetCell::Integer},  {"-", WorksheetCell::Label},
      {".", WorksheetCell::Label},       {"1-2", WorksheetCell::Label},    {"1.2.3", WorksheetCell::Label},
      {"--1", WorksheetCell::Label},     {"2026/12/15", WorksheetCell::Label}, {"  ", WorksheetCell::Label},
  };
  // The quoted text is streamed on failure so that blank and whitespace cases can be told apart in
  // the output.
  for (const auto& c : cases) EXPECT_EQ(ClassifyWorksheetCell(c.text), c.kind) << '"' << c.text << '"';
}

// The record ids in order, walking the file's length fields: a record whose
// length is wrong derails the walk.
std::vector<int> RecordIds(const std::string& bytes) {
  std::vector<int> ids;
  std::size_t at = 0;
  // Each record is a four-byte header, a little-endian 16-bit id and a 16-bit body length,
  // followed by the body; the loop stops once fewer than four bytes remain.
  while (at + 4 <= bytes.size()) {
    const auto u16 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8; };
    ids.push_back(u16(at));
    // Skip header and body: a length field of 6 moves the cursor on by 10 bytes.
    at += 4 + static_cast<std::size_t>(u16(at + 2));
  }
  // A walk that ends past the end, or up to three bytes short of it, means some length field was
  // wrong.
  EXPECT_EQ(at, bytes.size());
  return ids;
}

TEST(Worksheet, RecordsComeInTheFormatsOrder) {
  const auto ids = RecordIds(WorksheetBytes({{"No", "1", "12.5"}, {"Date", "", "x"}}));
  // Compared as a whole, so a missing, extra or reordered record fails the test.
  const std::vector<int> expected = {0x09, 0x00, 0x31, 0x31, 0x31, 0x31, 0x04, 0x02, 0x03, 0x04, 0x04, 0x0A};
  EXPECT_EQ(ids, expected);
}

// The sheet as the reader reported it: its dimensions, plus each written cell's type name and
// value text keyed by zero-based row and column.
struct ReadBack {
  int rows = 0, cols = 0;
  std::map<std::pair<int, int>, std::pair<std::string, std::string>> cells;  // (row, col) -> (type, value)
};

// The file as xlrd (Debian's python3-xlrd) reads it.
ReadBack ReadWithXlrd(const std::string& path) {
  // The reader script sits in the ui folder beside the fixtures folder.
  const auto script = std::filesystem::path(SPARREL_TEST_FIXTURES).parent_path() / "ui" / "read_xls.py";
  // Standard error is merged into the captured output, so a failing script's message is printed by
  // the exit-status check below.
  const std::string cmd = "/usr/bin/python3 " + script.string() + " " + path + " 2>&1";
  std::string out;
  // If the process cannot be started, out stays empty and the result has zero rows, zero columns
  // and no cells.
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << out;
  }
  ReadBack read;
  std::istringstream lines(out);
  std::string line;
  // The first line carries the row and column counts; every later line is row, column, type and
  // then the value.
  std::getline(lines, line);
  std::istringstream(line) >> read.rows >> read.cols;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int r = 0, c = 0;
    std::string type, value;
    fields >> r >> c >> type;
    // Drop the one separator after the type so the value keeps its own leading blanks and inner
    // spaces.
    fields.get();
    std::getline(fields, value);
    read.cells[{r, c}] = {type, value};
  }
  return read;
}

// Each test starts with the sheet loaded and the report page already chosen; the ASSERT in SetUp
// stops the test if choosing the page fails.
class ReportSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadReportSheetAtStart();
    dialog.Build(page);
    dialog.Fill(page, Settings{});
    ASSERT_EQ(dialog.form().ChoosePage(kPageReport), "");
  }
  PluginEnvironment env;  // 15 December 2026
  DialogStandIn dialog;
  ReportPage page;
};

TEST_F(ReportSaves, TheWorksheetReadsBackInAnIndependentReaderWithEveryDay) {
  auto& grid = dialog.At("XlsStringGrid1").grid;
  // The values straddle the classifier's edges: a decimal, a number above 32767, a lone dash, a
  // negative, 32767 itself, a label longer than the reader keeps and a single blank.
  grid.rows[kRowSpam][1] = "12.5";
  grid.rows[kRowSpam][2] = "40000";
  grid.rows[kRowSpam][3] = "-";
  grid.rows[kRowSpam][4] = "-7";
  grid.rows[kRowSpam][5] = "32767";
  grid.rows[kRowSpam][6] = std::string(300, 'x');
  grid.rows[kRowSpam][7] = " ";
  // Column 365 is the last day, which lands in the second block.
  grid.rows[kRowSpam][365] = "365";
  const std::string target = env.Root() + "stats.xls";
  // The scripted host answers the one save dialog with this path.
  dialog.formHost.saveFiles = {target};
  ASSERT_EQ(dialog.form().Click("ReportSaveXls"), "");
  ASSERT_EQ(dialog.formHost.saveRequests.size(), 1u);
  EXPECT_EQ(dialog.formHost.saveRequests[0].defaultExt, ".xls");
  // The filter is held in CP932 and compared after conversion to UTF-8.
  EXPECT_EQ(platform::Cp932ToUtf8(dialog.formHost.saveRequests[0].filter), "Excelﾌｧｲﾙ(*.xls)|*.xls");
  EXPECT_TRUE(platform::FileExists(target));
#ifdef _WIN32
  // The bytes come from the same portable writer on both systems; only the
  // reading back needs the Linux machine.
  GTEST_SKIP() << "the independent reader is Debian's python3-xlrd, a program of the Linux machine";
#endif

  const ReadBack read = ReadWithXlrd(target);
  // 365 days do not fit 256 columns: days 256..365 follow in a second block
  // below a blank row, the row names repeated.
  EXPECT_EQ(read.rows, 2 * kReportRows + 1);
  // The first block uses all 256 columns: names in column 0 and days 1 to 255.
  EXPECT_EQ(read.cols, 256);
  using Cell = std::pair<std::string, std::string>;
  // The reader reports every number as a float, so 40000 comes back as 40000.0 and -7 as -7.0,
  // while the lone dash stays text.
  const std::pair<std::pair<int, int>, Cell> expected[] = {
      {{kRowSpam, 0}, {"text", "SpamMail"}},  {{kRowSpam, 1}, {"number", "12.5"}},
      {{kRowSpam, 2}, {"number", "40000.0"}}, {{kRowSpam, 3}, {"text", "-"}},
      {{kRowSpam, 4}, {"number", "-7.0"}},    {{kRowSpam, 5}, {"number", "32767.0"}},
      {{kRowSpam, 6}, {"text", std::string(255, 'x')}},
      {{kRowDate, 255}, {"text", "2026/09/12"}},
      {{kReportRows + 1 + kRowDate, 0}, {"text", "Date"}},
      {{kReportRows + 1 + kRowDate, 1}, {"text", "2026/09/13"}},
      {{kReportRows + 1 + kRowSpam, 110}, {"number", "365.0"}},
  };
  for (const auto& [at, cell] : expected) EXPECT_EQ(read.cells.at(at), cell) << at.first << "," << at.second;
  EXPECT_FALSE(read.cells.contains({kRowSpam, 7}));          // a single blank is not written
  EXPECT_FALSE(read.cells.contains({kReportRows, 0}));        // the blank row between the blocks
  EXPECT_FALSE(read.cells.contains({kReportRows + 1, 111}));  // nothing past the last day
  // A successful save shows no message box.
  EXPECT_TRUE(env.ui.boxes.empty());
}

TEST_F(ReportSaves, CancelNoAndAFailedWriteKeepWhatWasThere) {
  const std::string target = env.Root() + "kept.xls";
  ASSERT_TRUE(platform::WriteFileAtomic(target, "old"));
  // Two save dialogs are answered in turn: the first is cancelled and the second returns the
  // existing file.
  dialog.formHost.saveFiles = {std::nullopt, target};
  ASSERT_EQ(dialog.form().Click("ReportSaveXls"), "");  // cancelled
  env.ui.answers = {platform::Answer::No};
  // The existing file triggers the overwrite question, which the queued No answers.
  ASSERT_EQ(dialog.form().Click("ReportSaveBmp"), "");  // No to the overwrite question
  EXPECT_EQ(platform::ReadFile(target), "old");
  // Only the overwrite question appears; the cancelled save shows nothing.
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(platform::Cp932ToUtf8(env.ui.boxes[0].caption), "ファイルの上書き確認");
  EXPECT_EQ(platform::Cp932ToUtf8(env.ui.boxes[0].text), "「" + target + "」は既に存在します。\r\n\r\n上書きしますか？");
  EXPECT_EQ(env.ui.boxes[0].icon, platform::Icon::Question);

  env.ui.boxes.clear();
  // A path inside a folder that does not exist makes the write fail.
  const std::string unwritable = env.Root() + "no-such-folder/stats.xls";
  dialog.formHost.saveFiles = {unwritable};
  ASSERT_EQ(dialog.form().Click("ReportSaveXls"), "");
  EXPECT_EQ(BoxTexts(env.ui), std::vector<std::string>{"「" + unwritable + "」に保存できませんでした。"});
  EXPECT_FALSE(platform::FileExists(unwritable));
  EXPECT_TRUE(platform::ListFiles(env.Root()).size() == 1u);  // no temporary file left beside the target
}

}  // namespace
}  // namespace sparrel::test
