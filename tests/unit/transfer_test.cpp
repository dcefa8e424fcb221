// Whole transfers: walking a layout over items, internal texts, reads that
// end the run, and free-form reading.
#include "textio/transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fatal_capture.h"
#include "listing/dates.h"

namespace prefscan {
namespace {

using testing::CapturedFailure;
using testing::FatalCapture;

// Collects the records of a formatted write to a unit.
class Records final : public RecordSink {
 public:
  void put_record(std::string_view record, bool no_advance, std::source_location) override {
    records.emplace_back(record);
    last_no_advance = no_advance;
  }
  std::string_view designation() const override { return "test"; }
  std::vector<std::string> records;
  bool last_no_advance = false;
};

constexpr Layout kZ2Z1Z2 = layout_text("(z2,z1,z2)");
constexpr Layout k3Z2 = layout_text("(3z2)");
constexpr Layout k5I1 = layout_text("(5i1)");

TEST(InternalWrite, HexFieldsOfSixteenBitItemsAndBlankFill) {
  char text[10];
  std::fill(std::begin(text), std::end(text), '#');
  const Item bytes[] = {Item::int16(0x02), Item::int16(0x71), Item::int16(0x23)};
  write_internal(text, kZ2Z1Z2, bytes);
  EXPECT_EQ(std::string(text, 10), " 2123     ");

  std::int32_t digits[5] = {-1, -1, -1, -1, -1};
  read_internal({text, 10}, k5I1, digits);
  EXPECT_EQ(std::vector<std::int32_t>(digits, digits + 5),
            (std::vector<std::int32_t>{0, 2, 1, 2, 3}));

  const Item three[] = {Item::int16(0x14), Item::int16(0x05), Item::int16(0x59)};
  write_internal(text, k3Z2, three);
  EXPECT_EQ(std::string(text, 10), "14 559    ");
}

TEST(InternalWrite, StopsAtTheFirstFieldWithNoItemLeft) {
  char text[25];
  const std::int32_t values[] = {7, 9, 0, 3, 0, 4, 5, 1, 2, 3, 4, 5, 6};
  std::vector<Item> items;
  for (std::int32_t v : values) items.push_back(Item::int32(v));
  write_internal(text, kDatstrLayout, items);
  EXPECT_EQ(std::string(text, 25), "     7  9 03045 123456   ");
  EXPECT_EQ(read_free_integer({text + 10, 2}), 3);
  EXPECT_EQ(read_free_integer({text + 12, 3}), 45);
}

// A text of three characters: blanks owed by X take its columns as soon as
// a character follows them, and only then.
TEST(InternalWrite, PastTheEndOfTheTextEndsTheRun) {
  struct Case {
    const char* what;
    Layout layout;
    const char* text;  // what the three characters hold; nullptr: 6600
  } cases[] = {
      {"a field wider than the text", layout_text("(i4)"), nullptr},
      {"blanks owed in front of a field", layout_text("(2x,i2)"), nullptr},
      {"blanks owed in front of a literal", layout_text("(i1,2x,'!')"), nullptr},
      {"blanks owed at the end", layout_text("(i2,2x)"), " 1 "},
      {"blanks that fit", layout_text("(1x,i2)"), "  1"},
  };
  FatalCapture capture;
  const Item item[] = {Item::int32(1)};
  for (const Case& c : cases) {
    // Three characters of a longer buffer, so that a write past them stays
    // inside memory the test owns and shows in the fourth.
    char buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    try {
      write_internal(std::span<char>(buffer, 3), c.layout, item);
      EXPECT_NE(c.text, nullptr) << c.what << ": no failure, wrote \"" << std::string(buffer, 4)
                                 << '"';
      if (c.text != nullptr) {
        EXPECT_EQ(std::string(buffer, 3), c.text) << c.what;
      }
    } catch (const CapturedFailure& f) {
      EXPECT_EQ(c.text, nullptr) << c.what << ": failed";
      EXPECT_EQ(f.failure.number, ErrorNumber::kPastEndOfText) << c.what;
      EXPECT_EQ(f.failure.statement, Statement::kWrite) << c.what;
      EXPECT_EQ(f.unit, "internal") << c.what;
    }
    EXPECT_EQ(buffer[3], '#') << c.what << ": written past the text";
  }
}

TEST(FormattedWrite, RecordEndsLiteralsAndNoAdvance) {
  Records unit;
  const Item header[] = {Item::chars("  Date (Day of year) Time")};
  write_formatted(unit, layout_text("(a/)"), header);
  EXPECT_EQ(unit.records, (std::vector<std::string>{"  Date (Day of year) Time", ""}));
  EXPECT_FALSE(unit.last_no_advance);

  // After the last item the walk still carries out literals, X and / up to
  // the next field; blanks owed by X are not written at the end of a record.
  Records more;
  const Item two[] = {Item::int32(4), Item::int32(-3)};
  write_formatted(more, layout_text("(2('<',i2,'>',2x),i9,'never')"), two);
  EXPECT_EQ(more.records, (std::vector<std::string>{"< 4>  <-3>"}));

  Records line;
  const Item one[] = {Item::chars("ab")};
  write_formatted(line, layout_text("(1x,a3,'!',\\)"), one);
  EXPECT_EQ(line.records, (std::vector<std::string>{"  ab!"}));
  EXPECT_TRUE(line.last_no_advance);
}

constexpr Layout kI11 = layout_text("(i11)");
constexpr Layout kZ2 = layout_text("(z2)");
constexpr Layout kA2 = layout_text("(a2)");
constexpr Layout kTwoRecords = layout_text("(i1/i1)");

TEST(InternalRead, BadCharactersRangesAndFieldsEndTheRun) {
  struct Case {
    const char* text;
    const Layout& layout;
    std::size_t items;
    ErrorNumber number;
  } cases[] = {
      {"12C45", k5I1, 5, ErrorNumber::kInvalidCharacter},
      {"99999999999", kI11, 1, ErrorNumber::kIntegerOutOfRange},
      // Only decimal fields read integers.
      {"12", kZ2, 1, ErrorNumber::kInvalidCharacter},
      {"12", kA2, 1, ErrorNumber::kInvalidCharacter},
      // An internal text is one record: there is no next one to read.
      {"12", kTwoRecords, 2, ErrorNumber::kEndOfFile},
  };
  FatalCapture capture;
  for (const Case& c : cases) {
    std::int32_t items[5] = {};
    try {
      read_internal(c.text, c.layout, std::span<std::int32_t>(items, c.items));
      ADD_FAILURE() << c.text << " read without failure";
    } catch (const CapturedFailure& f) {
      EXPECT_EQ(f.failure.number, c.number) << c.text;
      EXPECT_EQ(f.failure.statement, Statement::kRead);
      EXPECT_EQ(f.unit, "internal");
    }
  }
}

// Literals and X take the columns they would take in a write, so the
// fields after them read the characters in those columns.
TEST(InternalRead, LiteralsAndBlanksMoveTheColumn) {
  struct Case {
    const char* text;
    Layout layout;
    std::int32_t first, second;
  } cases[] = {
      {"1ab2", layout_text("(i1,'ab',i1)"), 1, 2},
      {"1ab2", layout_text("(i1,2hab,i1)"), 1, 2},
      {"1xx2", layout_text("(i1,2x,i1)"), 1, 2},
      {"abc45", layout_text("('abc',i1,i1)"), 4, 5},
  };
  FatalCapture capture;
  for (const Case& c : cases) {
    std::int32_t items[2] = {-1, -1};
    EXPECT_EQ(testing::failure_number_of([&] { read_internal(c.text, c.layout, items); }), 0)
        << c.text;
    EXPECT_EQ(items[0], c.first) << c.text;
    EXPECT_EQ(items[1], c.second) << c.text;
  }
}

TEST(InternalRead, ColumnsPastTheEndReadAsBlanks) {
  std::int32_t items[5] = {9, 9, 9, 9, 9};
  read_internal("12", k5I1, items);
  EXPECT_EQ(std::vector<std::int32_t>(items, items + 5),
            (std::vector<std::int32_t>{1, 2, 0, 0, 0}));
}

TEST(FreeFormRead, DigitsGiveTheirNumberAndLettersEndTheRun) {
  EXPECT_EQ(read_free_integer("07"), 7);
  EXPECT_EQ(read_free_integer("123"), 123);
  EXPECT_EQ(read_free_integer("000"), 0);
  EXPECT_EQ(read_free_integer(" -42 "), -42);
  struct Case {
    const char* text;
    ErrorNumber number;
  } cases[] = {
      {"1A", ErrorNumber::kInvalidCharacter},          {"A0", ErrorNumber::kInvalidCharacter},
      {"0A", ErrorNumber::kInvalidCharacter},          {"1-", ErrorNumber::kInvalidCharacter},
      {"-", ErrorNumber::kInvalidCharacter},           {"  ", ErrorNumber::kEndOfFile},
      {"9999999999", ErrorNumber::kIntegerOutOfRange},
  };
  FatalCapture capture;
  for (const Case& c : cases) {
    try {
      read_free_integer(c.text);
      ADD_FAILURE() << '"' << c.text << "\" read without failure";
    } catch (const CapturedFailure& f) {
      EXPECT_EQ(f.failure.number, c.number) << c.text;
    }
  }
}

}  // namespace
}  // namespace prefscan
