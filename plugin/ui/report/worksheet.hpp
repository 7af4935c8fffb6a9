// The statistics grid as an Excel 2.x (BIFF2) worksheet: the oldest binary
// sheet format, which every spreadsheet program still opens.
#pragma once
#include <string>
#include <vector>

namespace sparrel {

// The kind of record a grid cell's text is written as.
enum class WorksheetCell { Skip, Integer, Number, Label };

// Empty and single-blank cells are skipped; whole numbers 0..32767 are
// INTEGER (the format's INTEGER cell is unsigned, so a negative one would
// read back as 65535 and up); other numbers (an optional leading "-",
// digits with at most one ".") are NUMBER; anything else is a LABEL.
WorksheetCell ClassifyWorksheetCell(const std::string& text);

// The file's bytes: BOF, DIMENSIONS, four FONT records, one cell record per
// cell that is not skipped, EOF. Labels are cut to 255 bytes, never inside a
// double-byte character. `cells` is [row][column], texts CP932.
std::string WorksheetBytes(const std::vector<std::vector<std::string>>& cells);

}  // namespace sparrel
