#pragma once
// Reading of the game tables' text: lines end at "\n" (one "\r" before it is dropped, so CR-LF
// files read like LF files), cells are separated by "," with no quoting or escapes, and each
// cell converts into one of the kinds the tables use.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace configcsv {

// How a table's lines become rows.
struct Format {
  int skipLines = 0;             // lines at the top that never become rows
  size_t minCells = 1;           // fewest cells with which a line becomes a row
  bool keyCellRequired = false;  // a line whose cell 0 is empty is no row
};

// What one load came across, for its summary log line.
struct LoadReport {
  int rows = 0;
  int shortLines = 0;     // non-empty lines with too few cells
  int repeatedKeys = 0;   // rows left out because an earlier row holds their key
  int badNumbers = 0;     // numeric cells holding something that is not a number
  bool clean() const { return shortLines == 0 && repeatedKeys == 0 && badNumbers == 0; }
};

// Splits at every delimiter: k delimiters give k + 1 pieces, empty pieces included.
void split(std::string_view text, char delimiter, std::vector<std::string_view>* pieces);

// Cell conversions. Where given, *clean tells whether the cell was empty or a well-formed value
// of its kind (blanks around the number allowed); a malformed cell still converts as described.
//
// The leading decimal integer (blanks skipped, optional sign); 0 when there is none.
int toInt(std::string_view cell, bool* clean = nullptr);
// The same, as an unsigned 32-bit number ("-1" gives 4294967295).
unsigned toUint(std::string_view cell, bool* clean = nullptr);
// The leading decimal number as the C library reads it, in single precision; always finite.
float toFloat(std::string_view cell, bool* clean = nullptr);
// True exactly when the cell is "TRUE".
bool flagTrue(std::string_view cell);
// True when "TRUE" occurs anywhere in the cell.
bool flagContainsTrue(std::string_view cell);
// True unless the cell is exactly "0" (an empty cell is true).
bool flagNotZero(std::string_view cell);
// True exactly when the cell's integer value is 1.
bool flagOne(std::string_view cell, bool* clean = nullptr);
// Ratios: empty gives 0; a cell holding "%" drops its last character and is divided by 100;
// any other cell is an amount. They differ in how each part is read:
//   decimal percent: "12.5%" -> 0.125, "150" -> 150, "0.5" -> 0 (the amount is an integer)
//   integer percent: "12.5%" -> 0.12 (the percentage is an integer too)
//   decimal both:    "0.5" -> 0.5
float ratioDecimalPercent(std::string_view cell, bool* clean = nullptr);
float ratioIntegerPercent(std::string_view cell, bool* clean = nullptr);
float ratioDecimalBoth(std::string_view cell, bool* clean = nullptr);
// An integer amount that may be written as a percentage: "3" -> 3, "300%" -> 3, "50%" -> 0.
int percentAmount(std::string_view cell, bool* clean = nullptr);
// One character: the integer-percent ratio as an unsigned number, its low byte.
std::string byteChar(std::string_view cell, bool* clean = nullptr);
// A sound cell as a file name: ".mp3" appended unless the cell is empty.
std::string soundFile(std::string_view cell);

// The cells of one line, converted into fields; numeric conversions count malformed cells.
class Cells {
public:
  size_t size() const { return m_vecCells.size(); }
  std::string_view view(size_t i) const { return i < m_vecCells.size() ? m_vecCells[i] : ""; }
  std::string text(size_t i) const { return std::string(view(i)); }
  int toInt(size_t i);
  unsigned toUint(size_t i);
  float toFloat(size_t i);
  bool flagTrue(size_t i) const { return configcsv::flagTrue(view(i)); }
  bool flagContainsTrue(size_t i) const { return configcsv::flagContainsTrue(view(i)); }
  bool flagNotZero(size_t i) const { return configcsv::flagNotZero(view(i)); }
  bool flagOne(size_t i);
  float ratioDecimalPercent(size_t i);
  float ratioIntegerPercent(size_t i);
  float ratioDecimalBoth(size_t i);
  int percentAmount(size_t i);
  std::string byteChar(size_t i);
  std::string soundFile(size_t i) const { return configcsv::soundFile(view(i)); }

private:
  friend class RowReader;
  int count(bool clean);

  std::vector<std::string_view> m_vecCells;
  LoadReport* m_pReport = nullptr;
};

// Walks the lines of a table's text that become rows. The text must outlive the reader.
class RowReader {
public:
  RowReader(std::string_view text, const Format& format, LoadReport* report);
  // Moves to the next line that becomes a row (an empty line never does); false at the end.
  bool next();
  Cells& cells() { return m_cells; }

private:
  bool nextLine(std::string_view* line);

  std::string_view m_text;
  size_t m_pos = 0;
  bool m_bDone = false;
  int m_iLine = 0;
  Format m_format;
  LoadReport* m_pReport;
  Cells m_cells;
};

}  // namespace configcsv
