// Layout texts: a record described as a row of fields and fixed texts.
//
// parse_layout() reads a layout text once into a table of elements that
// every transfer then walks. It is constexpr, and layout_text() runs it at
// compile time for the program's own layouts, so a malformed layout text
// fails the build instead of a run.
//
// Elements understood: Iw and Iw.m, Zw, A and Aw, nX, nH literals,
// apostrophe and quotation-mark literals (a doubled quote stands for one),
// / and n/, \ and $ (no advance), repeat counts on fields and groups, and
// groups nested up to 16 levels inside the outer parentheses. Letters may be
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

inline constexpr int kMaxLayoutElements = 64;
inline constexpr int kMaxLayoutChars = 128;
inline constexpr int kMaxGroupDepth = 16;
inline constexpr int kMaxFieldWidth = 1024;

struct Layout {
  Element element[kMaxLayoutElements] = {};
  int count = 0;
  char chars[kMaxLayoutChars] = {};
  int char_count = 0;
  bool has_field = false;

  constexpr std::string_view literal(const Element& e) const { return {chars + e.text, e.length}; }
};

struct LayoutParse {
  Layout layout;
  const char* error = nullptr;  // nullptr when the text is well formed
  int position = 0;             // offset of the fault in the text
};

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
    const char* why = nullptr;
    std::size_t at = 0;
    constexpr explicit operator bool() const { return why != nullptr; }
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
    if (!at('(')) return fault("a layout text begins with '('");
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
    if (i_ >= s_.size()) return fault("missing ')' at the end of the layout text");
    if (count.found && count.value == 0) return fault_at(count.at, "a count of zero");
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
      default: return fault("an element this system does not know");
    }
  }

  // Commas between elements are optional and stand for nothing.
  constexpr Fault separator(const Number& count) {
    if (count.found) return fault_at(count.at, "a number with no element after it");
    ++i_;
    return {};
  }

  constexpr Fault group_open(const Number& count) {
    if (depth_ == kMaxGroupDepth) return fault("groups nested deeper than 16 levels");
    ++i_;
    open_[depth_++] = layout_.count;
    return add({.op = Op::kGroupBegin}, count);
  }

  // Closes the innermost open group, or the layout when none is open.
  constexpr Fault group_close(const Number& count) {
    if (count.found) return fault_at(count.at, "a number with no element after it");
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
    if (!w.found) return fault("a field needs its width");
    if (w.value == 0) return fault("a field width of zero");
    Element e{.op = op, .w = u16(w.value)};
    skip_blanks();
    if (op == Op::kInt && at('.')) {
      ++i_;
      const Number m = read_number();
      if (const Fault f = over_limit(m)) return f;
      if (!m.found) return fault("'.' needs a digit count");
      if (m.value > w.value) return fault("more digits than the field is wide");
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
    if (w.found && w.value == 0) return fault("a field width of zero");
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
    if (!count.found) return fault("H needs the number of characters before it");
    ++i_;
    const auto n = static_cast<std::size_t>(count.value);
    if (s_.size() - i_ < n) return fault("H literal runs past the end");
    const int first = layout_.char_count;
    for (const std::size_t end = i_ + n; i_ < end; ++i_) {
      if (const Fault f = put_char(s_[i_])) return f;
    }
    return add_literal(first);
  }

  // '...' or "...": the other quote stands for itself, a doubled one for one.
  constexpr Fault quoted_literal(const Number& count) {
    if (count.found) return fault_at(count.at, "a count before a quoted literal");
    const char quote = s_[i_++];
    const int first = layout_.char_count;
    while (true) {
      if (i_ >= s_.size()) return fault("a quoted literal with no closing quote");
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
    if (count.found) return fault_at(count.at, "a count before a no-advance mark");
    ++i_;
    return add({.op = Op::kNoAdvance});
  }

  // The one way an element joins the layout; a count, when there is one,
  // becomes its repeat count.
  constexpr Fault add(Element e, const Number& count) {
    if (layout_.count == kMaxLayoutElements) return fault_at(start_, "more than 64 elements");
    if (count.found) e.repeat = u16(count.value);
    layout_.element[layout_.count++] = e;
    return {};
  }
  constexpr Fault add(const Element& e) { return add(e, Number{}); }

  constexpr Fault put_char(char c) {
    if (layout_.char_count == kMaxLayoutChars) {
      return fault("literal texts longer than 128 characters in all");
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

  constexpr Fault over_limit(const Number& n) const {
    return n.value > kMaxFieldWidth ? fault_at(n.at, "a number larger than 1024") : Fault{};
  }

  constexpr bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
  constexpr void skip_blanks() {
    while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
  }

  constexpr Fault fault(const char* why) const { return fault_at(i_, why); }
  constexpr Fault fault_at(std::size_t where, const char* why) const { return {why, where}; }

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t start_ = 0;  // where the element being read begins
  Layout layout_;
  int open_[kMaxGroupDepth] = {};  // indices of the open groups' kGroupBegin
  int depth_ = 0;
  bool closed_ = false;
};

// Not constexpr on purpose: reaching it while a layout text is compiled
// makes the build fail, with the reason in the diagnostic.
inline void malformed_layout_text(const char* /*reason*/) {}

}  // namespace layout_detail

// Parses a layout text; the characters after its closing parenthesis are
// not looked at.
constexpr LayoutParse parse_layout(std::string_view text) {
  return layout_detail::Parser(text).run();
}

// The program's own layout texts: parsed and checked while compiling.
consteval Layout layout_text(std::string_view text) {
  LayoutParse p = parse_layout(text);
  if (p.error != nullptr) layout_detail::malformed_layout_text(p.error);
  return p.layout;
}

}  // namespace prefscan
