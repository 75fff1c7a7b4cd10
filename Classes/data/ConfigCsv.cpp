/*
 * Reads table text in place: RowReader finds each line, splits it into views of the original text,
 * and Cells converts those views when a field asks for them. Whole numbers go through
 * leadingInteger and decimals through decimalOf; the ratio, flag and character kinds build on
 * these. Malformed content doesn't stop a load: it still converts to some value, and Cells adds it
 * to the shared LoadReport. One Cells object serves all rows, so its contents belong to the
 * current row only until next() is called again.
 */
#include "ConfigCsv.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CStatMath.h"

namespace configcsv {
namespace {

// The same six characters as isspace in the C locale, but independent of the locale and valid for
// negative char values.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// True for an empty view too, which is what makes an empty cell count as clean.
bool onlyBlanks(std::string_view s) {
  for (char c : s) {
    if (!isBlank(c)) return false;
  }
  return true;
}

void setClean(bool* clean, bool value) {
  if (clean != nullptr) *clean = value;
}

// The leading integer of a cell, saturated at the range of long long; 'rest' is what follows it.
long long leadingInteger(std::string_view cell, std::string_view* rest, bool* found) {
  size_t i = 0;
  while (i < cell.size() && isBlank(cell[i])) ++i;
  bool negative = false;
  // Takes one sign at most, so "--5" has no digit where one is expected and yields 0 with found
  // false.
  if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) negative = cell[i++] == '-';
  const size_t firstDigit = i;
  unsigned long long magnitude = 0;
  // The negative side reaches one further than the positive, so each sign has its own limit.
  const unsigned long long limit = negative ? 1ULL + LLONG_MAX : static_cast<unsigned long long>(LLONG_MAX);
  for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(cell[i] - '0');
    // Tests before multiplying, so the product can't wrap. After 922337203685477580, a digit 7
    // still fits the positive limit exactly, while an 8 saturates. Once at the limit, further
    // digits leave it there but are still consumed.
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  *found = i > firstDigit;
  if (!*found) {
    *rest = cell;
    return 0;
  }
  *rest = cell.substr(i);
  if (!negative) return static_cast<long long>(magnitude);
  // The magnitude of LLONG_MIN doesn't fit a positive long long, so it can't be cast and negated
  // like the others.
  return magnitude == 1ULL + LLONG_MAX ? LLONG_MIN : -static_cast<long long>(magnitude);
}

long long integerOf(std::string_view cell, bool* clean) {
  std::string_view rest;
  bool found = false;
  const long long value = leadingInteger(cell, &rest, &found);
  // "12abc" gives 12 but is not clean; a blank cell gives 0 and is.
  setClean(clean, found ? onlyBlanks(rest) : onlyBlanks(cell));
  return value;
}

// The leading decimal number of a cell as strtod reads it, in double precision.
double decimalOf(std::string_view cell, bool* clean) {
  if (onlyBlanks(cell)) {
    setClean(clean, true);
    return 0.0;
  }
  // Most cells are short whole numbers: read those without strtod (the same value, exactly).
  if (cell.size() <= 15) {
    // Fifteen characters hold at most 999999999999999, which is below 2 to the power 53, so a
    // double represents it exactly.
    std::string_view rest;
    bool found = false;
    const long long whole = leadingInteger(cell, &rest, &found);
    // Anything left over, such as ".5" in "12.5" or "e3" in "1e3", needs strtod after all.
    if (found && rest.empty()) {
      setClean(clean, true);
      return static_cast<double>(whole);
    }
  }
  char buffer[64];
  std::string longCell;
  const char* text = buffer;
  // strtod needs a terminated string, and a view into the table has no terminator of its own. Up
  // to 63 characters fit the buffer with the zero; longer cells go to the heap.
  if (cell.size() < sizeof(buffer)) {
    memcpy(buffer, cell.data(), cell.size());
    buffer[cell.size()] = '\0';
  } else {
    longCell.assign(cell);
    text = longCell.c_str();
  }
  char* end = nullptr;
  double value = strtod(text, &end);
  bool wellFormed = end != text && onlyBlanks(std::string_view(end));
  // strtod accepts "nan", which would spread through later arithmetic, so it becomes a malformed
  // 0. Infinity passes here and is limited by toSingle.
  if (std::isnan(value)) {
    value = 0.0;
    wellFormed = false;
  }
  setClean(clean, wellFormed);
  return value;
}

// Converting a double beyond the range of float is undefined, so it is clamped first; this also
// makes infinities finite.
float toSingle(double value) {
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

// The three ratio kinds: how the percentage and the amount are read.
enum class Part { Integer, Decimal };

float ratio(std::string_view cell, Part percentPart, Part amountPart, bool* clean) {
  if (cell.empty()) {
    setClean(clean, true);
    return 0.0f;
  }
  if (cell.find('%') != std::string_view::npos) {
    const std::string_view number = cell.substr(0, cell.size() - 1);
    bool wellFormed = true;
    // The decimal reading decides whether the cell is well formed, even when the percentage is
    // then cut to an integer. That way "12.5%" gives 0.12 without being counted as a bad number.
    const double decimal = decimalOf(number, &wellFormed);
    setClean(clean, wellFormed && cell.back() == '%');
    if (percentPart == Part::Decimal) return toSingle(decimal / 100.0);
    return toSingle(static_cast<double>(integerOf(number, nullptr)) / 100.0);
  }
  if (amountPart == Part::Decimal) return toSingle(decimalOf(cell, clean));
  return toSingle(static_cast<double>(integerOf(cell, clean)));
}

}  // namespace

void split(std::string_view text, char delimiter, std::vector<std::string_view>* pieces) {
  // Cells are short: a plain scan beats a library search per cell.
  pieces->clear();
  const char* const begin = text.data();
  const size_t size = text.size();
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    if (begin[i] == delimiter) {
      pieces->emplace_back(begin + start, i - start);
      start = i + 1;
    }
  }
  // The piece after the last delimiter has no delimiter to trigger it. Empty text therefore gives
  // one empty piece, not none.
  pieces->emplace_back(begin + start, size - start);
}

int toInt(std::string_view cell, bool* clean) { return statmath::clampToInt(integerOf(cell, clean)); }

unsigned toUint(std::string_view cell, bool* clean) {
  long long value = integerOf(cell, clean);
  // Clamps to INT_MIN through UINT_MAX, then lets the cast wrap negatives: "5000000000" gives
  // 4294967295 and "-3000000000" gives 2147483648.
  if (value > static_cast<long long>(UINT_MAX)) value = UINT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<unsigned>(value);
}

float toFloat(std::string_view cell, bool* clean) { return toSingle(decimalOf(cell, clean)); }

bool flagTrue(std::string_view cell) { return cell == "TRUE"; }

bool flagContainsTrue(std::string_view cell) { return cell.find("TRUE") != std::string_view::npos; }

bool flagNotZero(std::string_view cell) { return cell != "0"; }

bool flagOne(std::string_view cell, bool* clean) { return integerOf(cell, clean) == 1; }

float ratioDecimalPercent(std::string_view cell, bool* clean) {
  return ratio(cell, Part::Decimal, Part::Integer, clean);
}

float ratioIntegerPercent(std::string_view cell, bool* clean) {
  return ratio(cell, Part::Integer, Part::Integer, clean);
}

float ratioDecimalBoth(std::string_view cell, bool* clean) {
  return ratio(cell, Part::Decimal, Part::Decimal, clean);
}

int percentAmount(std::string_view cell, bool* clean) {
  if (cell.find('%') == std::string_view::npos) return toInt(cell, clean);
  const std::string_view number = cell.substr(0, cell.size() - 1);
  const int whole = toInt(number, clean);
  // Can only lower the flag, so a malformed number found by toInt stays reported. Unlike the
  // ratios, "12.5%" is malformed here.
  if (cell.back() != '%') setClean(clean, false);
  // Integer division drops the remainder toward zero: "250%" gives 2 and "-50%" gives 0.
  return whole / 100;
}

std::string byteChar(std::string_view cell, bool* clean) {
  const float value = ratioIntegerPercent(cell, clean);
  unsigned code = 0;
  // As a float this constant rounds to 2 to the power 32, the first value that no longer fits
  // unsigned. Anything below 1, negatives included, leaves the code 0. "321" keeps its low byte,
  // 65, and gives "A".
  if (value >= 4294967295.0f) {
    code = UINT_MAX;
  } else if (value >= 1.0f) {
    code = static_cast<unsigned>(value);
  }
  return std::string(1, static_cast<char>(code & 0xFFu));
}

std::string soundFile(std::string_view cell) {
  if (cell.empty()) return std::string();
  std::string file(cell);
  file += ".mp3";
  return file;
}

// A cell missing from the line reads as empty, which is clean, so it isn't counted. Without a
// report nothing is.
int Cells::count(bool clean) {
  if (!clean && m_pReport != nullptr) ++m_pReport->badNumbers;
  return 0;
}

// The counting members all work this way: convert with the free function of the same name, then
// pass its verdict to count().
int Cells::toInt(size_t i) {
  bool clean = true;
  const int value = configcsv::toInt(view(i), &clean);
  count(clean);
  return value;
}

unsigned Cells::toUint(size_t i) {
  bool clean = true;
  const unsigned value = configcsv::toUint(view(i), &clean);
  count(clean);
  return value;
}

float Cells::toFloat(size_t i) {
  bool clean = true;
  const float value = configcsv::toFloat(view(i), &clean);
  count(clean);
  return value;
}

bool Cells::flagOne(size_t i) {
  bool clean = true;
  const bool value = configcsv::flagOne(view(i), &clean);
  count(clean);
  return value;
}

float Cells::ratioDecimalPercent(size_t i) {
  bool clean = true;
  const float value = configcsv::ratioDecimalPercent(view(i), &clean);
  count(clean);
  return value;
}

float Cells::ratioIntegerPercent(size_t i) {
  bool clean = true;
  const float value = configcsv::ratioIntegerPercent(view(i), &clean);
  count(clean);
  return value;
}

float Cells::ratioDecimalBoth(size_t i) {
  bool clean = true;
  const float value = configcsv::ratioDecimalBoth(view(i), &clean);
  count(clean);
  return value;
}

int Cells::percentAmount(size_t i) {
  bool clean = true;
  const int value = configcsv::percentAmount(view(i), &clean);
  count(clean);
  return value;
}

std::string Cells::byteChar(size_t i) {
  bool clean = true;
  std::string value = configcsv::byteChar(view(i), &clean);
  count(clean);
  return value;
}

RowReader::RowReader(std::string_view text, const Format& format, LoadReport* report)
    : m_text(text), m_format(format), m_pReport(report) {
  // Gives the cells the same report, so bad numbers and short lines end up in one summary.
  m_cells.m_pReport = report;
}

bool RowReader::nextLine(std::string_view* line) {
  if (m_bDone) return false;
  const void* hit = memchr(m_text.data() + m_pos, '\n', m_text.size() - m_pos);
  size_t end = m_text.size();
  if (hit == nullptr) {
    m_bDone = true;
  } else {
    end = static_cast<size_t>(static_cast<const char*>(hit) - m_text.data());
  }
  *line = m_text.substr(m_pos, end - m_pos);
  // Done before next() tests for emptiness, so a blank line in a CR-LF file is skipped as well.
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  // May point past the end of the text, but only once m_bDone is set, and then it isn't used
  // again.
  m_pos = end + 1;
  ++m_iLine;
  return true;
}

bool RowReader::next() {
  std::string_view line;
  while (nextLine(&line)) {
    // Skipping goes by lines of the text counted from 1, empty ones included: with skipLines 2, an
    // empty second line still uses up its place.
    if (m_iLine <= m_format.skipLines || line.empty()) continue;
    split(line, ',', &m_cells.m_vecCells);
    if (m_cells.size() < m_format.minCells) {
      if (m_pReport != nullptr) ++m_pReport->shortLines;
      continue;
    }
    // Comes after the length test, so a short line without a key is counted as short, while a
    // full-length one is left out uncounted.
    if (m_format.keyCellRequired && m_cells.view(0).empty()) continue;
    return true;
  }
  return false;
}

}  // namespace configcsv
