// Parsing layout texts: what a walk over the parsed layout does shows the
// elements a text stands for, and a malformed text is refused with its fault
// and where it lies.
#include "textio/layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "listing/dates.h"
#include "textio/transfer.h"
#include "textio/walk.h"

namespace prefscan {
namespace {

// A walk written out as text: a field's columns hold a letter for its kind
// and item (I: '0' + item, Z: 'a' + item, A: 'A' + item, one column for A
// without a width), literals and X blanks as they are, '|' for each record
// end and '\' for no advance.
struct Sketch {
  char text[2048] = {};
  int length = 0;

  constexpr void put(char c, int n) {
    for (int k = 0; k < n; ++k) text[length++] = c;
  }
  constexpr void field(const Element& e, int item) {
    const char first = e.op == Op::kInt ? '0' : e.op == Op::kHex ? 'a' : 'A';
    put(static_cast<char>(first + item), e.w == 0 ? 1 : e.w);
  }
  constexpr void literal(std::string_view t) {
    for (char c : t) put(c, 1);
  }
  constexpr void skip(int n) { put(' ', n); }
  constexpr void record_end() { put('|', 1); }
  constexpr void no_advance() { put('\\', 1); }
  constexpr std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
};

constexpr Sketch sketch(const Layout& layout, int items) {
  Sketch s;
  walk_layout(layout, items, s);
  return s;
}

// The program's date line: blanks outside literals vanish, its H literals
// keep theirs.
static_assert(sketch(kDateLineLayout, 10).view() == "0000.11.22 (333) 45:67:89");
// Nested groups with counts, doubled quotes of both kinds, n/ and no advance.
static_assert(sketch(layout_text("(2(1X,3(Z1)) , 'it''s' \"q\"\"\" /3/\\)"), 6).view() ==
              " abc defit'sq\"||||\\");
// Inner groups start again from their own beginning.
static_assert(sketch(layout_text("(2(i1,2(/)))"), 2).view() == "0||1||");
// Blanks inside numbers, either case, optional commas; nothing after the
// closing parenthesis is read.
static_assert(sketch(layout_text("( 1 2 x , I 1 0 . 3,$) ignored after the end"), 1).view() ==
              "            0000000000\\");
static_assert(sketch(layout_text("(Z2,z2 I1,i1)"), 4).view() == "aabb23");
static_assert(sketch(layout_text("(i1))extra("), 1).view() == "0");
// Character fields with and without a width, under a count.
static_assert(sketch(layout_text("(2a3,a)"), 3).view() == "AAABBBC");
// An H literal takes the next n characters whatever they are.
static_assert(sketch(layout_text("(4h(', ,a2)"), 1).view() == "(', AA");
static_assert(sketch(layout_text("('say \"hi\"',\"it's\",'')"), 0).view() == "say \"hi\"it's");
// The walk stops at the first field with no item left, and starts the
// layout again in a new record for items left at its end.
static_assert(sketch(layout_text("('<',i2,'>',i2,'!')"), 1).view() == "<00>");
static_assert(sketch(layout_text("(i1,'-')"), 3).view() == "0-|1-|2-");

// A group's begin and end name each other, and groups close in the order
// they open; the walk does not use these links, so they are checked here.
constexpr bool groups_link_up(const Layout& layout) {
  int open[kMaxGroupDepth] = {};
  int depth = 0;
  int groups = 0;
  for (int i = 0; i < layout.count; ++i) {
    const Element& e = layout.element[i];
    if (e.op == Op::kGroupBegin) {
      open[depth++] = i;
      ++groups;
    } else if (e.op == Op::kGroupEnd) {
      const int begin = open[--depth];
      if (e.link != begin || layout.element[begin].link != i) return false;
    }
  }
  return depth == 0 && groups == 3;
}
static_assert(groups_link_up(layout_text("(2(1X,3(Z1)) , 'it''s' (/))")));

// Digit counts, which a sketch does not show, in the bytes of a write.
TEST(LayoutText, DigitCountsReachTheWrittenFields) {
  const struct {
    Layout layout;
    std::int32_t value;
    std::string record;
  } cases[] = {
      {layout_text("(i4.3)"), 7, " 007"},
      {layout_text("(i 4 . 0)"), 0, "    "},  // m = 0 shows no digit for 0
      {layout_text("(i3)"), 0, "  0"},        // m is 1 when not given
      {layout_text("( 1 2 x , I 1 0 . 3,$)"), 5, std::string(12, ' ') + "       005"},
  };
  for (const auto& c : cases) {
    std::string text(c.record.size(), '#');
    const Item item[] = {Item::int32(c.value)};
    write_internal(text, c.layout, item);
    EXPECT_EQ(text, c.record);
  }
}

struct Refusal {
  std::string text;
  LayoutFault fault;
  int position;
};

void expect_refused(const Refusal& c) {
  const LayoutParse p = parse_layout(c.text);
  EXPECT_EQ(layout_fault_name(p.error), layout_fault_name(c.fault)) << c.text;
  EXPECT_EQ(p.position, c.position) << c.text;
}

TEST(LayoutText, MalformedTextsNameTheirFaultAndWhereItIs) {
  using enum LayoutFault;
  const Refusal cases[] = {
      {"i1)", kNoOpeningParenthesis, 0},
      {"  i1)", kNoOpeningParenthesis, 2},
      {"(i1", kNoClosingParenthesis, 3},
      {"(  ", kNoClosingParenthesis, 3},
      {"(i1,2", kNoClosingParenthesis, 5},  // even after a count
      {"(i)", kFieldWithoutWidth, 2},
      {"(z  )", kFieldWithoutWidth, 4},
      {"(i0)", kZeroWidth, 2},
      {"(a 0)", kZeroWidth, 3},
      {"(i3.)", kDotWithoutDigitCount, 4},
      {"(i2.3)", kMoreDigitsThanWidth, 4},
      {"(0x)", kZeroCount, 1},
      {"(0'a')", kZeroCount, 1},  // before what follows it is looked at
      {"(2,i1)", kCountWithoutElement, 1},
      {"(i1,3)", kCountWithoutElement, 4},
      {"(h)", kHWithoutCount, 1},
      {"(5habc)", kHLiteralCutShort, 3},
      {"('open)", kUnterminatedQuote, 1},
      {"(i1,\"it''s)", kUnterminatedQuote, 4},  // '' closes only a '...' literal
      {"(3'x')", kCountBeforeQuote, 1},
      {"(2$)", kCountBeforeNoAdvance, 1},
      {"(2\\)", kCountBeforeNoAdvance, 1},
      {"(q)", kUnknownElement, 1},
      {"(z2.1)", kUnknownElement, 3},  // a digit count belongs to I only
      {"(i1 0 2 5)", kNumberTooLarge, 2},
      {"(i3.9999)", kNumberTooLarge, 4},
  };
  for (const Refusal& c : cases) expect_refused(c);
}

// "(" + inner + ")", built by appending: GCC 12 at -O3 warns falsely
// (-Wrestrict) about the prepend that "(" + std::string(n, c) makes.
std::string in_parens(std::string_view inner) {
  std::string s(1, '(');
  s += inner;
  s += ')';
  return s;
}

// Each limit: a text at it is taken whole, one past it is refused.
TEST(LayoutText, LimitsTakeTheirLastAndRefuseOneMore) {
  using enum LayoutFault;
  const std::string w = std::to_string(kMaxFieldWidth);
  const std::string past_w = std::to_string(kMaxFieldWidth + 1);
  const std::string literal(kMaxLayoutChars, 'c');
  const std::string half(kMaxLayoutChars / 2, 'h');
  const std::string h_half = std::to_string(half.size()) + "h" + half;
  auto nested = [](int depth) {
    return in_parens(std::string(depth, '(') + "i1" + std::string(depth, ')'));
  };

  struct Taken {
    std::string text;
    std::string sketch;  // of a walk with one item
  };
  const Taken taken[] = {
      // The closing parenthesis is an element too.
      {in_parens(std::string(kMaxLayoutElements - 1, 'x')),
       std::string(kMaxLayoutElements - 1, ' ')},
      {"('" + literal + "')", literal},
      {"(" + h_half + "," + h_half + ",'')", half + half},
      {nested(kMaxGroupDepth), "0"},
      {"(i" + w + ")", std::string(kMaxFieldWidth, '0')},
      {"(" + w + "x)", std::string(kMaxFieldWidth, ' ')},
      {"(i" + w + "." + w + ",1 0 2 4(1x))",
       std::string(kMaxFieldWidth, '0') + std::string(kMaxFieldWidth, ' ')},
  };
  for (const Taken& c : taken) {
    const LayoutParse p = parse_layout(c.text);
    EXPECT_EQ(layout_fault_name(p.error), layout_fault_name(kNone)) << c.text;
    EXPECT_EQ(sketch(p.layout, 1).view(), c.sketch) << c.text;
  }

  const Refusal refused[] = {
      {in_parens(std::string(kMaxLayoutElements, 'x')), kTooManyElements, kMaxLayoutElements + 1},
      {in_parens(std::string(kMaxLayoutElements, 'x') + "2/"), kTooManyElements,
       kMaxLayoutElements + 1},  // at the count of the element that does not fit
      {"('" + literal + "c')", kTooManyLiteralChars, 2 + kMaxLayoutChars},
      {"(" + h_half + "," + h_half + ",'c')", kTooManyLiteralChars,
       static_cast<int>(2 * h_half.size() + 4)},
      {nested(kMaxGroupDepth + 1), kGroupsTooDeep, kMaxGroupDepth + 1},
      {"(i" + past_w + ")", kNumberTooLarge, 2},
      {"(" + past_w + "x)", kNumberTooLarge, 1},
      {"(a" + past_w + ")", kNumberTooLarge, 2},
      {"(i" + w + "." + past_w + ")", kNumberTooLarge, static_cast<int>(3 + w.size())},
  };
  for (const Refusal& c : refused) expect_refused(c);
}

// The faults are listed three times: the enum, their names, and the
// functions in malformed_layout whose names a refused build shows. Each
// function must give the fault that bears its name, and each fault but
// kNone must have its function and a must-not-compile case that expects
// that name.
#define REFUSAL(name) {&malformed_layout::name, #name}
TEST(LayoutText, EveryFaultHasTheRefusalFunctionOfItsNameAndACaseThatMustNotCompile) {
  const struct {
    LayoutFault (*refuse)();
    std::string_view name;
  } refusals[] = {
      REFUSAL(a_layout_text_begins_with_an_opening_parenthesis),
      REFUSAL(the_closing_parenthesis_is_missing),
      REFUSAL(a_number_larger_than_the_limit),
      REFUSAL(a_count_of_zero),
      REFUSAL(a_number_with_no_element_after_it),
      REFUSAL(groups_nested_deeper_than_the_limit),
      REFUSAL(more_elements_than_a_layout_holds),
      REFUSAL(more_literal_characters_than_a_layout_holds),
      REFUSAL(a_field_needs_its_width),
      REFUSAL(a_field_width_of_zero),
      REFUSAL(a_dot_needs_a_digit_count),
      REFUSAL(more_digits_than_the_field_is_wide),
      REFUSAL(h_needs_the_number_of_characters_before_it),
      REFUSAL(an_h_literal_runs_past_the_end_of_the_text),
      REFUSAL(a_quoted_literal_with_no_closing_quote),
      REFUSAL(a_count_before_a_quoted_literal),
      REFUSAL(a_count_before_a_no_advance_mark),
      REFUSAL(an_element_this_system_does_not_know),
  };
  std::set<LayoutFault> refused;
  for (const auto& r : refusals) {
    const LayoutFault fault = r.refuse();
    EXPECT_EQ(layout_fault_name(fault), r.name);
    EXPECT_TRUE(refused.insert(fault).second) << r.name << " gives another function's fault";
  }

  // The reasons the must-not-compile cases expect, from their first lines.
  std::set<std::string> expected_refusals;
  for (const auto& e :
       std::filesystem::directory_iterator(PREFSCAN_SOURCE_DIR "/tests/compile_fail")) {
    if (e.path().extension() != ".cpp") continue;
    std::ifstream in(e.path());
    std::string first;
    std::getline(in, first);
    const std::string_view prefix = "// Refused: ";
    if (first.starts_with(prefix)) expected_refusals.insert(first.substr(prefix.size()));
  }
  ASSERT_FALSE(expected_refusals.empty()) << "no must-not-compile case found";

  int named = 0;
  for (int v = 0; v <= UINT8_MAX; ++v) {
    const auto fault = static_cast<LayoutFault>(v);
    const std::string_view name = layout_fault_name(fault);
    if (fault == LayoutFault::kNone || name == "?") continue;
    ++named;
    EXPECT_TRUE(refused.contains(fault)) << name << " has no refusal function here";
    EXPECT_TRUE(expected_refusals.contains(std::string(name)))
        << name << " has no must-not-compile case";
  }
  EXPECT_EQ(named, static_cast<int>(std::size(refusals)));
}
#undef REFUSAL

}  // namespace
}  // namespace prefscan
