// The CSV reading of the game tables over in-memory texts: splitting, line handling and every
// cell kind with its odd inputs.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "ConfigCsv.h"

namespace {

using namespace configcsv;

// A text with n separators gives n + 1 pieces, so "a,b," ends in an empty third piece and the
// empty text still gives one empty piece, not none.
TEST(CsvSplit, KeepsEveryPiece) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,b,", {"a", "b", ""}},
      {"", {""}},
      {",", {"", ""}},
      {"\"a,b\"", {"\"a", "b\""}},  // no quoting: a quote is an ordinary character
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> pieces;
    split(c.text, ',', &pieces);
    // This has to be a fatal check, because the loop below uses one index for both vectors and
    // would run past the end of the shorter one.
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.text;
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i], c.pieces[i]) << c.text;
  }
}

struct IntCase {
  const char* cell;
  int value;
  bool clean;
};

// The value comes from the longest leading part that reads as a whole number, and the flag tells
// whether something other than blanks was left over: "3.7" gives 3 but is not clean. A blank cell
// is a clean 0, and a number out of range is clamped to the nearest int limit and still counts as
// clean.
TEST(CsvCells, Integers) {
  const IntCase cases[] = {
      {"", 0, true},          {"12", 12, true},       {" 12", 12, true},      {"12 ", 12, true},
      {"-7", -7, true},       {"+3", 3, true},        {"12\r", 12, true},     {"   ", 0, true},
      {"12abc", 12, false},   {"abc", 0, false},      {"3.7", 3, false},      {"1e3", 1, false},
      {"- 5", 0, false},      {"0x10", 0, false},     {"99999999999", INT_MAX, true},
      {"-99999999999", INT_MIN, true},                {"999999999999999999999999", INT_MAX, true},
  };
  for (const auto& c : cases) {
    // The flag starts as the opposite of what is expected, so a conversion that forgets to write
    // it fails the check below.
    bool clean = !c.clean;
    EXPECT_EQ(toInt(c.cell, &clean), c.value) << "'" << c.cell << "'";
    EXPECT_EQ(clean, c.clean) << "'" << c.cell << "'";
  }
}

TEST(CsvCells, UnsignedKeys) {
  EXPECT_EQ(toUint("7"), 7u);
  // A negative key wraps round modulo 2^32, so -1 becomes 4294967295. The oversized key below ends
  // at the same value by another way, by clamping.
  EXPECT_EQ(toUint("-1"), 4294967295u);
  EXPECT_EQ(toUint("4000000000"), 4000000000u);
  EXPECT_EQ(toUint("99999999999"), UINT_MAX);
  EXPECT_EQ(toUint("id"), 0u);
}

// Exponents are read here, unlike in integer cells: "1e3" is 1000 and not 1. The word "nan" is
// refused as malformed, while "1e999" is clamped to FLT_MAX and stays clean.
TEST(CsvCells, Decimals) {
  struct Case {
    const char* cell;
    float value;
    bool clean;
  } cases[] = {
      {"", 0.0f, true},     {"1.5", 1.5f, true},  {" -0.25", -0.25f, true}, {"2", 2.0f, true},
      {"1e3", 1000.0f, true}, {"x", 0.0f, false}, {"1.5s", 1.5f, false},    {"nan", 0.0f, false},
      {"1e999", FLT_MAX, true},                   {"0.08\r", 0.08f, true},
  };
  for (const auto& c : cases) {
    bool clean = !c.clean;
    EXPECT_FLOAT_EQ(toFloat(c.cell, &clean), c.value) << "'" << c.cell << "'";
    EXPECT_EQ(clean, c.clean) << "'" << c.cell << "'";
  }
  // A cell longer than any number still reads.
  EXPECT_FLOAT_EQ(toFloat("3." + std::string(200, '0') + "1"), 3.0f);
}

// The four readings differ on purpose. flagTrue wants exactly "TRUE", so a trailing carriage
// return spoils it. flagNotZero compares text, so "", " 0" and "00" are all true. flagOne goes by
// the integer value, so "01" and "1.9" both count as 1.
TEST(CsvCells, Flags) {
  struct Case {
    const char* cell;
    bool isTrue, containsTrue, notZero, one;
  } cases[] = {
      {"TRUE", true, true, true, false},    {"TRUE\r", false, true, true, false},
      {"xTRUEx", false, true, true, false}, {"true", false, false, true, false},
      {"", false, false, true, false},      {"0", false, false, false, false},
      {" 0", false, false, true, false},    {"00", false, false, true, false},
      {"1", false, false, true, true},      {" 1", false, false, true, true},
      {"01", false, false, true, true},     {"1.9", false, false, true, true},
      {"2", false, false, true, false},     {"FALSE", false, false, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flagTrue(c.cell), c.isTrue) << "'" << c.cell << "'";
    EXPECT_EQ(flagContainsTrue(c.cell), c.containsTrue) << "'" << c.cell << "'";
    EXPECT_EQ(flagNotZero(c.cell), c.notZero) << "'" << c.cell << "'";
    EXPECT_EQ(flagOne(c.cell), c.one) << "'" << c.cell << "'";
  }
}

TEST(CsvCells, Ratios) {
  struct Case {
    const char* cell;
    float decimalPercent, integerPercent, decimalBoth;
  } cases[] = {
      {"", 0.0f, 0.0f, 0.0f},
      {"15%", 0.15f, 0.15f, 0.15f},
      {"15", 15.0f, 15.0f, 15.0f},
      {"0.5", 0.0f, 0.0f, 0.5f},
      {"150", 150.0f, 150.0f, 150.0f},
      {"7%", 0.07f, 0.07f, 0.07f},
      {"7.5%", 0.075f, 0.07f, 0.075f},
      {"12.5%", 0.125f, 0.12f, 0.125f},
      {"-20%", -0.2f, -0.2f, -0.2f},
      {"%", 0.0f, 0.0f, 0.0f},
      {"x%", 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(ratioDecimalPercent(c.cell), c.decimalPercent) << "'" << c.cell << "'";
    EXPECT_FLOAT_EQ(ratioIntegerPercent(c.cell), c.integerPercent) << "'" << c.cell << "'";
    EXPECT_FLOAT_EQ(ratioDecimalBoth(c.cell), c.decimalBoth) << "'" << c.cell << "'";
  }
}

// "0.5" is malformed for this variant because a cell without a percent sign is read as an integer,
// which stops at the point.
TEST(CsvCells, RatiosTellMalformedCells) {
  const struct {
    const char* cell;
    bool clean;
  } cases[] = {{"15%", true}, {"", true}, {"15", true}, {"0.5", false}, {"x%", false}, {"5%x", false}};
  for (const auto& c : cases) {
    bool clean = !c.clean;
    ratioDecimalPercent(c.cell, &clean);
    EXPECT_EQ(clean, c.clean) << "'" << c.cell << "'";
  }
}

// A percentage becomes a whole amount by dividing by 100 and cutting towards zero: "-250%" gives
// -2 and "99%" gives 0. Text after the percent sign makes the whole cell 0, not just unclean.
TEST(CsvCells, PercentAmounts) {
  const IntCase cases[] = {{"50%", 0, true},    {"300%", 3, true},  {"3", 3, true},  {"", 0, true},
                           {"-250%", -2, true}, {"99%", 0, true},   {"x", 0, false}, {"5%x", 0, false}};
  for (const auto& c : cases) {
    bool clean = !c.clean;
    EXPECT_EQ(percentAmount(c.cell, &clean), c.value) << "'" << c.cell << "'";
    EXPECT_EQ(clean, c.clean) << "'" << c.cell << "'";
  }
}

TEST(CsvCells, ByteCharacters) {
  EXPECT_EQ(byteChar("65"), "A");
  EXPECT_EQ(byteChar("6500%"), "A");
  // 321 is 256 + 65, so its low byte is the code of "A".
  EXPECT_EQ(byteChar("321"), "A");  // only the low byte counts
  EXPECT_EQ(byteChar(""), std::string(1, '\0'));
  // A negative code gives the zero byte; its low byte is not used, which for -5 would be 251.
  EXPECT_EQ(byteChar("-5"), std::string(1, '\0'));
  EXPECT_EQ(byteChar("1e30"), "\x01");  // without a percent sign the cell is an integer: 1
  // The integer is first clamped to INT_MAX, 0x7fffffff, whose low byte is 0xff.
  EXPECT_EQ(byteChar("99999999999"), std::string(1, '\xff'));
}

TEST(CsvCells, SoundFiles) {
  EXPECT_EQ(soundFile("fire"), "fire.mp3");
  // An empty name gets no extension, so the result can still be tested with empty().
  EXPECT_EQ(soundFile(""), "");
}

// ---- rows ----

std::vector<std::vector<std::string>> rowsOf(const std::string& text, const Format& format,
                                             LoadReport* report = nullptr) {
  // Callers that don't care about the counts pass no report, and the reader then writes to this
  // one.
  LoadReport local;
  RowReader reader(text, format, report != nullptr ? report : &local);
  std::vector<std::vector<std::string>> rows;
  while (reader.next()) {
    std::vector<std::string> row;
    // Each cell is copied into a string of its own, so the rows stay valid after the reader is
    // gone.
    for (size_t i = 0; i < reader.cells().size(); ++i) row.push_back(reader.cells().text(i));
    rows.push_back(row);
  }
  return rows;
}

TEST(CsvRows, SkipsHeaderLinesAndShortLines) {
  LoadReport report;
  // The format asks for two header lines, at least three cells and no key. A line with more cells
  // than asked, such as the last one, is kept whole.
  const auto rows = rowsOf("h1,h2,h3\nh4,h5,h6\n1,2,3\n4,5\n\n6,7,8,9\n", {2, 3, false}, &report);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"6", "7", "8", "9"}));
  EXPECT_EQ(report.shortLines, 1);  // "4,5"; the empty lines are not counted
}

// The text starts with an empty line. It uses up one header line, so with a count of 1 both data
// lines remain, and with a count of 2 the line "1,2" is taken as a header too.
TEST(CsvRows, HeaderLinesCountEvenWhenEmpty) {
  EXPECT_EQ(rowsOf("\n1,2\n3,4", {1, 2, false}).size(), 2u);
  EXPECT_EQ(rowsOf("\n1,2\n3,4", {2, 2, false}).size(), 1u);
}

TEST(CsvRows, CrLfLinesReadLikeLfLines) {
  const auto lf = rowsOf("a,1,TRUE\nb,2,x\n", {0, 3, false});
  const auto crlf = rowsOf("a,1,TRUE\r\nb,2,x\r\n", {0, 3, false});
  EXPECT_EQ(lf, crlf);
  ASSERT_EQ(crlf.size(), 2u);
  EXPECT_EQ(crlf[0][2], "TRUE");
}

// One carriage return belongs to the line end; a second one is cell content and stays.
TEST(CsvRows, OnlyOneCarriageReturnIsDropped) {
  const auto rows = rowsOf("a,b\r\r\n", {0, 2, false});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "b\r");
}

TEST(CsvRows, LastLineWithoutNewline) {
  const auto rows = rowsOf("a,1\nb,2", {0, 2, false});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "b");
}

// One cell is enough for these formats, and an empty text splits into one empty piece, so empty
// lines have to be dropped before the cells are counted. A line holding just a carriage return is
// empty as well.
TEST(CsvRows, EmptyTexts) {
  EXPECT_TRUE(rowsOf("", {0, 1, false}).empty());
  EXPECT_TRUE(rowsOf("\n", {0, 1, false}).empty());
  EXPECT_TRUE(rowsOf("\r\n\r\n", {0, 1, false}).empty());
}

// With the key flag set, a line whose first cell is empty is left out without a complaint, even
// though it has enough cells.
TEST(CsvRows, KeyCellRequired) {
  LoadReport report;
  const auto rows = rowsOf(",x,y\n1,x,y\n", {0, 3, true}, &report);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "1");
  EXPECT_TRUE(report.clean());
}

// The row has one cell, yet index 5 may be read. It acts as an empty cell, which converts to a
// clean 0, so the report stays untouched.
TEST(CsvRows, CellsBeyondTheLastReadAsEmpty) {
  LoadReport report;
  RowReader reader("7", {0, 1, false}, &report);
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.cells().view(5), "");
  EXPECT_EQ(reader.cells().toInt(5), 0);
  EXPECT_TRUE(report.clean());
}

// Each malformed conversion adds one to the count, here "x" and "1.5" read as integers. The second
// still yields its leading 1. Text cells are not judged.
TEST(CsvRows, ConversionsCountMalformedNumbers) {
  LoadReport report;
  RowReader reader("x,1.5,7%,abc\n", {0, 4, false}, &report);
  ASSERT_TRUE(reader.next());
  Cells& cells = reader.cells();
  EXPECT_EQ(cells.toInt(0), 0);
  EXPECT_EQ(cells.toInt(1), 1);
  EXPECT_FLOAT_EQ(cells.ratioIntegerPercent(2), 0.07f);
  EXPECT_EQ(cells.text(3), "abc");
  EXPECT_EQ(report.badNumbers, 2);
}

}  // namespace
