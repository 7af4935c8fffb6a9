#include "plugin/filter/statistics.hpp"

#include <cmath>
#include <cstdio>

#include "platform/files.hpp"
#include "platform/services.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_object.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {
namespace {

constexpr const char* kRowNames[kReportRows] = {"No", "Date", "SpamMail", "ReciveMail", "Ratio(%)",
                                                 "Falsecharge", "Overlooking", "Abuse", "SpamCop"};

// A cell that holds a comma, a double quote or a line break is quoted, its
// inner quotes doubled, so that the reader below gets it back unchanged.
std::string CsvCell(const std::string& cell) {
  const std::string t = Trim(cell);
  if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
  return "\"" + ReplaceAll(t, "\"", "\"\"") + "\"";
}

// The file as one sequence of cells: split at commas and line ends, a quoted cell read as one.
std::vector<std::string> CsvCells(const std::string& text) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',' || c == '\r' || c == '\n') {
      if (c == ',' || any || !cell.empty()) cells.push_back(cell);
      cell.clear();
      any = false;
      if (c == ',') any = true;  // the next cell exists even when empty
    } else {
      cell += c;
      any = true;
    }
  }
  if (any || !cell.empty()) cells.push_back(cell);
  return cells;
}

long long SumRow(const ReportSheet& sheet, int row) {
  long long sum = 0;
  for (int c = 1; c <= sheet.Days(); ++c) sum += TryInteger(sheet.cells[row][c]).value_or(0);
  return sum;
}

ReportSheet& SheetInUse() { return ProcessObject<ReportSheet>::Current(); }

}  // namespace

ReportSheet MakeReportSheet(int year) {
  ReportSheet sheet;
  sheet.year = year;
  const int days = DaysInYear(year);
  sheet.cells.assign(kReportRows, std::vector<std::string>(static_cast<std::size_t>(days) + 1, "0"));
  const long long base = DayNumber(year, 1, 1) - 1;
  for (int r = 0; r < kReportRows; ++r) sheet.cells[r][0] = kRowNames[r];
  for (int c = 1; c <= days; ++c) {
    sheet.cells[kRowNo][c] = std::to_string(c);
    sheet.cells[kRowDate][c] = DateText(DateOfDayNumber(base + c));
  }
  return sheet;
}

std::string ReportSheetToCsv(const ReportSheet& sheet) {
  std::string out;
  for (const auto& row : sheet.cells) {
    for (std::size_t c = 0; c < row.size(); ++c) out += (c ? "," : "") + CsvCell(row[c]);
    out += "\r\n";
  }
  return out;
}

std::optional<ReportSheet> ParseReportSheet(const std::string& csv, int year) {
  const auto lines = SplitLines(csv);
  if (lines.size() < 2 || lines[1].find(std::to_string(year)) == std::string::npos) return std::nullopt;
  ReportSheet sheet = MakeReportSheet(year);
  const auto cells = CsvCells(csv);
  const std::size_t width = sheet.cells[0].size();
  const std::size_t rows = cells.size() / width;
  // Cells that do not fill whole rows (a line too long or short, a quote
  // never closed) would shift every count into another day: the sheet is
  // damaged, not readable.
  if (rows < 2 || cells.size() % width != 0) return std::nullopt;
  for (std::size_t r = 0; r < rows && r < kReportRows; ++r)
    for (std::size_t c = 0; c < width; ++c) sheet.cells[r][c] = cells[r * width + c];
  // Sheets written before the last four rows existed get them filled with "0"
  // (MakeReportSheet already did), so nothing more to do for rows <= 5.
  return sheet;
}

void ComputeTotals(ReportSheet& sheet) {
  sheet.totalSpam = SumRow(sheet, kRowSpam);
  sheet.totalReceived = SumRow(sheet, kRowReceived);
}

void AddRetrievalCounts(ReportSheet& sheet, int column, int received, int spam) {
  if (column < 1 || column > sheet.Days()) return;
  auto& rcv = sheet.cells[kRowReceived][column];
  auto& spm = sheet.cells[kRowSpam][column];
  const auto r = TryInteger(rcv), s = TryInteger(spm);
  if (!r || !s) return;
  rcv = std::to_string(*r + received + spam);
  spm = std::to_string(*s + spam);
  sheet.totalReceived += received + spam;
  if (rcv == "0") return;
  // The quotient goes through its decimal text (15 significant digits) before
  // the percentage is taken, so 1/3 gives 34 and 2/4 gives 50.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(*s + spam) / static_cast<double>(*r + received + spam));
  const double ratio = std::strtod(buf, nullptr);
  sheet.cells[kRowRatio][column] = std::to_string(static_cast<long long>(std::ceil(ratio * 100.0 - 1e-9)));
}

std::string ReportFilePath(int year) { return State().pluginFolder + "Sparrel" + std::to_string(year) + ".csv"; }

ReportSheet& Statistics() { return SheetInUse(); }

int TodayColumn() {
  const auto now = platform::clock().Now();
  const auto& base = State().reportBaseDate;
  // No sheet yet (a start-up stopped before it, the settings dialog shown on its own): no day column.
  if (base.month < 1 || base.month > 12) return 0;
  return static_cast<int>(DayNumber(now.year, now.month, now.day) - DayNumber(base.year, base.month, base.day));
}

bool NewReportSheet(const std::string& path) {
  const int year = platform::clock().Now().year;
  SheetInUse() = MakeReportSheet(year);
  State().reportBaseDate = DateOfDayNumber(DayNumber(year, 1, 1) - 1);
  State().startYear = year;
  return SaveReportSheet(path);
}

std::string DamagedSheetBackupPath(const std::string& path, const platform::DateTime& t) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, ".%04d%02d%02d-%02d%02d%02d.bak", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return path + stamp;
}

namespace {
// A damaged sheet goes aside before a new one replaces it: nothing of the
// year's counts is deleted without a copy.
void ReplaceDamagedSheet(const std::string& path) {
  Log(" [Start]csv Crash!");
  if (platform::MoveFileTo(path, DamagedSheetBackupPath(path, platform::clock().Now()))) {
    NewReportSheet(path);
    return;
  }
  Log(" [Start]csv Backup Error!");
  SheetInUse() = MakeReportSheet(platform::clock().Now().year);
  SheetInUse().damagedFileKept = true;
}
}  // namespace

void LoadReportSheetAtStart() {
  const int year = platform::clock().Now().year;
  State().startYear = year;
  State().reportBaseDate = DateOfDayNumber(DayNumber(year, 1, 1) - 1);
  const std::string path = ReportFilePath(year);
  Log(" [Start]csv FileName=" + path);
  if (platform::FileExists(path)) {
    const auto text = platform::ReadFile(path);
    auto sheet = text ? ParseReportSheet(*text, year) : std::nullopt;
    if (sheet) {
      SheetInUse() = std::move(*sheet);
    } else {
      ReplaceDamagedSheet(path);
    }
  } else {
    NewReportSheet(path);
  }
  ComputeTotals(SheetInUse());
}

bool SaveReportSheet(const std::string& path) {
  if (SheetInUse().damagedFileKept) return false;
  return platform::WriteFileAtomic(path, ReportSheetToCsv(SheetInUse()));
}

void AddReportCount(int row, int n) {
  auto& sheet = SheetInUse();
  const int column = TodayColumn();
  Log(" [ReportCountAdd]Row:" + std::to_string(row) + " Count:" + std::to_string(n));
  if (row < 0 || row >= static_cast<int>(sheet.cells.size()) || column < 1 || column > sheet.Days()) return;
  auto& cell = sheet.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  const auto value = TryInteger(cell);
  if (!value) return;
  cell = std::to_string(*value + n);
  Log(" [ReportCountAdd]" + cell);
}

}  // namespace sparrel
