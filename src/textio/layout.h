// Layout texts: a record described as a row of fields and fixed texts.
//
// parse_layout() reads a layout text once into a table of elements that
// every transfer then walks. It is constexpr, and layout_text() runs it at
// compile time for the program's own layouts, so a malformed layout text
// fails the build instead of a run, with its fault named in the diagnostic.
//
// Elements understood: Iw and Iw.m, Zw, A and Aw, nX, nH literals,
// apostrophe and quotation-mark literals (a doubled quote stands for one),
// / and n/, \ and $ (no advance), repeat counts on fields and groups, and
// groups nested up to kMaxGroupDepth levels inside the outer parentheses.
// The limits below bound a layout's size and its numbers. Letters may be
// of either case; blanks and tabs outside literals are ignored, even between
// the digits of a number; commas between elements are optional.
#pragma once

#include <cstdint>
#include <string_view>

namespace prefscan {

enum class Op : std::uint8_t {
  kInt,         // Iw.m: decimal integer
  kHex,         // Zw: hexadecimal integer
  kChar,        // A or Aw: text (w == 0 means as wide as the item)
  kSkip,        // nX: n blank columns
  kLiteral,     // nH, '...' or "...": fixed text
  kRecordEnd,   // n/: end the record n times
  kNoAdvance,   // \ or $: the last record keeps its line open
  kGroupBegin,  // n( ... ): `link` is the index of the matching kGroupEnd
  kGroupEnd,    // `link` is the index of the matching kGroupBegin
  kEnd,         // the outer closing parenthesis
};

struct Element {
  Op op = Op::kEnd;
  std::uint16_t repeat = 1;  // repeat count; also n of nX and n/
  std::uint16_t w = 0;
  std::uint16_t m = 1;
  std::uint16_t text = 0;    // literal: offset into Layout::chars
  std::uint16_t length = 0;  // literal: number of characters
  std::uint16_t link = 0;
};

inline constexpr int kMaxLayoutElements = 64;  // the closing parenthesis counts as one
inline constexpr int kMaxLayoutChars = 128;    // all literals together
inline constexpr int kMaxGroupDepth = 16;
inline constexpr int kMaxFieldWidth = 1024;  // also the largest count

struct Layout {
  Element element[kMaxLayoutElements] = {};
  int count = 0;
  char chars[kMaxLayoutChars] = {};
  int char_count = 0;
  bool has_field = false;

  constexpr std::string_view literal(const Element& e) const { return {chars + e.text, e.length}; }
};

// Why a layout text is refused.
enum class LayoutFault : std::uint8_t {
  kNone,
  kNoOpeningParenthesis,
  kNoClosingParenthesis,
  kNumberTooLarge,  // past kMaxFieldWidth, which bounds counts as well as widths
  kZeroCount,
  kCountWithoutElement,
  kGroupsTooDeep,        // past kMaxGroupDepth
  kTooManyElements,      // past kMaxLayoutElements
  kTooManyLiteralChars,  // past kMaxLayoutChars
  kFieldWithoutWidth,
  kZeroWidth,
  kDotWithoutDigitCount,
  kMoreDigitsThanWidth,
  kHWithoutCount,
  kHLiteralCutShort,
  kUnterminatedQuote,
  kCountBeforeQuote,
  kCountBeforeNoAdvance,
  kUnknownElement,
};

// The fault's name: the same as that of the function in malformed_layout
// that the build's diagnostic shows for it. The layout test holds the enum,
// these names, the functions and the must-not-compile cases to each other.
constexpr std::string_view layout_fault_name(LayoutFault f) {
  switch (f) {
    case LayoutFault::kNone: return "none";
    case LayoutFault::kNoOpeningParenthesis:
      return "a_layout_text_begins_with_an_opening_parenthesis";
    case LayoutFault::kNoClosingParenthesis: return "the_closing_parenthesis_is_missing";
    case LayoutFault::kNumberTooLarge: return "a_number_larger_than_the_limit";
    case LayoutFault::kZeroCount: return "a_count_of_zero";
    case LayoutFault::kCountWithoutElement: return "a_number_with_no_element_after_it";
    case LayoutFault::kGroupsTooDeep: return "groups_nested_deeper_than_the_limit";
    case LayoutFault::kTooManyElements: return "more_elements_than_a_layout_holds";
    case LayoutFault::kTooManyLiteralChars: return "more_literal_characters_than_a_layout_holds";
    case LayoutFault::kFieldWithoutWidth: return "a_field_needs_its_width";
    case LayoutFault::kZeroWidth: return "a_field_width_of_zero";
    case LayoutFault::kDotWithoutDigitCount: return "a_dot_needs_a_digit_count";
    case LayoutFault::kMoreDigitsThanWidth: return "more_digits_than_the_field_is_wide";
    case LayoutFault::kHWithoutCount: return "h_needs_the_number_of_characters_before_it";
    case LayoutFault::kHLiteralCutShort: return "an_h_literal_runs_past_the_end_of_the_text";
    case LayoutFault::kUnterminatedQuote: return "a_quoted_literal_with_no_closing_quote";
    case LayoutFault::kCountBeforeQuote: return "a_count_before_a_quoted_literal";
    case LayoutFault::kCountBeforeNoAdvance: return "a_count_before_a_no_advance_mark";
    case LayoutFault::kUnknownElement: return "an_element_this_system_does_not_know";
  }
  return "?";
}

struct LayoutParse {
  Layout layout;
  LayoutFault error = LayoutFault::kNone;
  int position = 0;  // offset in the text of what is refused
};

// One function per fault, called where the parser finds it. None is
// constexpr: when layout_text() parses at compile time, reaching one stops
// the build, and the compiler's diagnostic ("call to non-constexpr
// function") names the fault. At run time each gives its fault's value.
namespace malformed_layout {
// clang-format off
inline LayoutFault a_layout_text_begins_with_an_opening_parenthesis() { return LayoutFault::kNoOpeningParenthesis; }
inline LayoutFault the_closing_parenthesis_is_missing() { return LayoutFault::kNoClosingParenthesis; }
inline LayoutFault a_number_larger_than_the_limit() { return LayoutFault::kNumberTooLarge; }
inline LayoutFault a_count_of_zero() { return LayoutFault::kZeroCount; }
inline LayoutFault a_number_with_no_element_after_it() { return LayoutFault::kCountWithoutElement; }
inline LayoutFault groups_nested_deeper_than_the_limit() { return LayoutFault::kGroupsTooDeep; }
inline LayoutFault more_elements_than_a_layout_holds() { return LayoutFault::kTooManyElements; }
inline LayoutFault more_literal_characters_than_a_layout_holds() { return LayoutFault::kTooManyLiteralChars; }
inline LayoutFault a_field_needs_its_width() { return LayoutFault::kFieldWithoutWidth; }
inline LayoutFault a_field_width_of_zero() { return LayoutFault::kZeroWidth; }
inline LayoutFault a_dot_needs_a_digit_count() { return LayoutFault::kDotWithoutDigitCount; }
inline LayoutFault more_digits_than_the_field_is_wide() { return LayoutFault::kMoreDigitsThanWidth; }
inline LayoutFault h_needs_the_number_of_characters_before_it() { return LayoutFault::kHWithoutCount; }
inline LayoutFault an_h_literal_runs_past_the_end_of_the_text() { return LayoutFault::kHLiteralCutShort; }
inline LayoutFault a_quoted_literal_with_no_closing_quote() { return LayoutFault::kUnterminatedQuote; }
inline LayoutFault a_count_before_a_quoted_literal() { return LayoutFault::kCountBeforeQuote; }
inline LayoutFault a_count_before_a_no_advance_mark() { return LayoutFault::kCountBeforeNoAdvance; }
inline LayoutFault an_element_this_system_does_not_know() { return LayoutFault::kUnknownElement; }
// clang-format on
}  // namespace malformed_layout

namespace layout_detail {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The limits keep every number an element stores within its 16 bits.
static_assert(kMaxFieldWidth <= UINT16_MAX && kMaxLayoutChars <= UINT16_MAX &&
              kMaxLayoutElements <= UINT16_MAX);
constexpr std::uint16_t u16(int v) { return static_cast<std::uint16_t>(v); }

// Reads a layout text by its grammar, one element at a time:
//   layout  = '(' { element } ')'
//   element = [count] ( 'I' w ['.' m] | 'Z' w | 'A' [w] | 'X' | 'H' chars | '/' | '(' )
//           | ',' | ')' | quoted | '\' | '$'
// where count, w and m are numbers whose digits may have blanks between them.
class Parser {
 public:
  constexpr explicit Parser(std::string_view text) : s_(text) {}

  constexpr LayoutParse run() {
    const Fault f = whole_text();
    return {layout_, f.why, static_cast<int>(f.at)};
  }

 private:
  // Where and why the text is refused; an empty fault lets the parse go on.
  struct Fault {
    LayoutFault why = LayoutFault::kNone;
    std::size_t at = 0;
    constexpr explicit operator bool() const { return why != LayoutFault::kNone; }
  };

  // A count, width or digit count as written; `value` stops growing just past
  // the largest number allowed, so a long run of digits cannot overflow it.
  struct Number {
    bool found = false;  // false: no digit where a number could stand
    int value = 0;
    std::size_t at = 0;  // offset of its first digit
  };

  constexpr Fault whole_text() {
    skip_blanks();
    if (!at('('))
      return fault(malformed_layout::a_layout_text_begins_with_an_opening_parenthesis());
    ++i_;
    while (!closed_) {
      if (const Fault f = element()) return f;
    }
    return {};
  }

  constexpr Fault element() {
    const Number count = read_number();
    if (const Fault f = over_limit(count)) return f;
    skip_blanks();
    if (i_ >= s_.size()) return fault(malformed_layout::the_closing_parenthesis_is_missing());
    if (count.found && count.value == 0)
      return fault_at(count.at, malformed_layout::a_count_of_zero());
    start_ = count.found ? count.at : i_;
    switch (upper(s_[i_])) {
      case ',': return separator(count);
      case '(': return group_open(count);
      case ')': return group_close(count);
      case 'I': return number_field(Op::kInt, count);
      case 'Z': return number_field(Op::kHex, count);
      case 'A': return character_field(count);
      case 'X': return blanks(count);
      case 'H': return h_literal(count);
      case '\'':
      case '"': return quoted_literal(count);
      case '/': return record_end(count);
      case '\\':
      case '$': return no_advance(count);
      default: return fault(malformed_layout::an_element_this_system_does_not_know());
    }
  }

  // Commas between elements are optional and stand for nothing.
  constexpr Fault separator(const Number& count) {
    if (count.found)
      return fault_at(count.at, malformed_layout::a_number_with_no_element_after_it());
    ++i_;
    return {};
  }

  constexpr Fault group_open(const Number& count) {
    if (depth_ == kMaxGroupDepth)
      return fault(malformed_layout::groups_nested_deeper_than_the_limit());
    ++i_;
    open_[depth_++] = layout_.count;
    return add({.op = Op::kGroupBegin}, count);
  }

  // Closes the innermost open group, or the layout when none is open.
  constexpr Fault group_close(const Number& count) {
    if (count.found)
      return fault_at(count.at, malformed_layout::a_number_with_no_element_after_it());
    ++i_;
    if (depth_ == 0) {
      closed_ = true;
      return add({.op = Op::kEnd});
    }
    const int begin = open_[--depth_];
    if (const Fault f = add({.op = Op::kGroupEnd, .link = u16(begin)})) return f;
    layout_.element[begin].link = u16(layout_.count - 1);
    return {};
  }

  // Iw, Iw.m or Zw.
  constexpr Fault number_field(Op op, const Number& count) {
    ++i_;
    const Number w = read_number();
    if (const Fault f = over_limit(w)) return f;
    if (!w.found) return fault(malformed_layout::a_field_needs_its_width());
    if (w.value == 0) return fault_at(w.at, malformed_layout::a_field_width_of_zero());
    Element e{.op = op, .w = u16(w.value)};
    skip_blanks();
    if (op == Op::kInt && at('.')) {
      ++i_;
      const Number m = read_number();
      if (const Fault f = over_limit(m)) return f;
      if (!m.found) return fault(malformed_layout::a_dot_needs_a_digit_count());
      if (m.value > w.value)
        return fault_at(m.at, malformed_layout::more_digits_than_the_field_is_wide());
      e.m = u16(m.value);
    }
    layout_.has_field = true;
    return add(e, count);
  }

  // A or Aw; without a width the field is as wide as its item.
  constexpr Fault character_field(const Number& count) {
    ++i_;
    const Number w = read_number();
    if (const Fault f = over_limit(w)) return f;
    if (w.found && w.value == 0) return fault_at(w.at, malformed_layout::a_field_width_of_zero());
    layout_.has_field = true;
    return add({.op = Op::kChar, .w = u16(w.value)}, count);
  }

  // nX: the count is the number of blank columns.
  constexpr Fault blanks(const Number& count) {
    ++i_;
    return add({.op = Op::kSkip}, count);
  }

  // nH and the n characters right after it, blanks included.
  constexpr Fault h_literal(const Number& count) {
    if (!count.found) return fault(malformed_layout::h_needs_the_number_of_characters_before_it());
    ++i_;
    const auto n = static_cast<std::size_t>(count.value);
    if (s_.size() - i_ < n)
      return fault(malformed_layout::an_h_literal_runs_past_the_end_of_the_text());
    const int first = layout_.char_count;
    for (const std::size_t end = i_ + n; i_ < end; ++i_) {
      if (const Fault f = put_char(s_[i_])) return f;
    }
    return add_literal(first);
  }

  // '...' or "...": the other quote stands for itself, a doubled one for one.
  constexpr Fault quoted_literal(const Number& count) {
    if (count.found) return fault_at(count.at, malformed_layout::a_count_before_a_quoted_literal());
    const std::size_t open = i_;
    const char quote = s_[i_++];
    const int first = layout_.char_count;
    while (true) {
      if (i_ >= s_.size())
        return fault_at(open, malformed_layout::a_quoted_literal_with_no_closing_quote());
      if (s_[i_] == quote) {
        if (i_ + 1 >= s_.size() || s_[i_ + 1] != quote) break;
        ++i_;  // the first of a doubled quote
      }
      if (const Fault f = put_char(s_[i_])) return f;
      ++i_;
    }
    ++i_;
    return add_literal(first);
  }

  // n/: the count is the number of records ended.
  constexpr Fault record_end(const Number& count) {
    ++i_;
    return add({.op = Op::kRecordEnd}, count);
  }

  constexpr Fault no_advance(const Number& count) {
    if (count.found)
      return fault_at(count.at, malformed_layout::a_count_before_a_no_advance_mark());
    ++i_;
    return add({.op = Op::kNoAdvance});
  }

  // The one way an element joins the layout; a count, when there is one,
  // becomes its repeat count.
  constexpr Fault add(Element e, const Number& count) {
    if (layout_.count == kMaxLayoutElements)
      return fault_at(start_, malformed_layout::more_elements_than_a_layout_holds());
    if (count.found) e.repeat = u16(count.value);
    layout_.element[layout_.count++] = e;
    return {};
  }
  constexpr Fault add(const Element& e) { return add(e, Number{}); }

  constexpr Fault put_char(char c) {
    if (layout_.char_count == kMaxLayoutChars) {
      return fault(malformed_layout::more_literal_characters_than_a_layout_holds());
    }
    layout_.chars[layout_.char_count++] = c;
    return {};
  }

  // The literal made of the characters put down since `first`.
  constexpr Fault add_literal(int first) {
    return add({.op = Op::kLiteral, .text = u16(first), .length = u16(layout_.char_count - first)});
  }

  // An unsigned number whose digits may have blanks between them; the cursor
  // ends just after its last digit, or past the blanks when there is none.
  constexpr Number read_number() {
    skip_blanks();
    Number n{.at = i_};
    while (i_ < s_.size() && is_digit(s_[i_])) {
      n.found = true;
      const int digit = s_[i_++] - '0';
      n.value = n.value > kMaxFieldWidth ? n.value : n.value * 10 + digit;
      std::size_t j = i_;
      while (j < s_.size() && is_blank(s_[j])) ++j;
      if (j < s_.size() && is_digit(s_[j])) i_ = j;
    }
    return n;
  }

  static constexpr Fault over_limit(const Number& n) {
    return n.value > kMaxFieldWidth
               ? fault_at(n.at, malformed_layout::a_number_larger_than_the_limit())
               : Fault{};
  }

  constexpr bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
  constexpr void skip_blanks() {
    while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
  }

  constexpr Fault fault(LayoutFault why) const { return fault_at(i_, why); }
  static constexpr Fault fault_at(std::size_t where, LayoutFault why) { return {why, where}; }

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t start_ = 0;  // where the element being read begins
  Layout layout_;
  int open_[kMaxGroupDepth] = {};  // indices of the open groups' kGroupBegin
  int depth_ = 0;
  bool closed_ = false;
};

}  // namespace layout_detail

// Parses a layout text; the characters after its closing parenthesis are
// not looked at.
constexpr LayoutParse parse_layout(std::string_view text) {
  return layout_detail::Parser(text).run();
}

// The program's own layout texts: parsed while compiling. A malformed text
// does not compile; the diagnostic names the function in malformed_layout
// that the parser called for its fault.
consteval Layout layout_text(std::string_view text) { return parse_layout(text).layout; }

}  // namespace prefscan
