#include "textio/transfer.h"

#include <cstring>

#include "textio/fatal.h"
#include "textio/fields.h"
#include "textio/walk.h"

namespace prefscan {
namespace {

// The width a field takes for an item: A alone is as wide as its text.
int field_width(const Element& e, const Item& item) {
  if (e.op == Op::kChar && e.w == 0) {
    return item.kind == Item::Kind::kText ? static_cast<int>(item.text.size()) : 4;
  }
  return e.w;
}

// One item in its field, w columns wide, through the field's editor.
void edit_item(char* out, const Element& e, const Item& item, int w) {
  switch (item.kind) {
    case Item::Kind::kInt32: edit_field(out, e.op, w, e.m, item.value); break;
    case Item::Kind::kInt16:
      edit_field(out, e.op, w, e.m, static_cast<std::int16_t>(item.value));
      break;
    case Item::Kind::kText: edit_field(out, e.op, w, e.m, item.text); break;
  }
}

// Builds the characters of one record at a time into `out` (capacity
// `limit`); blanks owed by X are put down only when a character follows.
class Builder {
 public:
  Builder(char* out, int limit, const Failure& overflow, std::source_location where)
      : out_(out), limit_(limit), overflow_(overflow), where_(where) {}

  char* reserve(int n) {
    if (columns_.length_after(n) > limit_) fatal(overflow_, where_);
    const int written = columns_.length;
    const int first = columns_.take(n);
    std::memset(out_ + written, ' ', static_cast<std::size_t>(first - written));
    return out_ + first;
  }
  void skip(int n) { columns_.skip(n); }
  void clear() { columns_ = {}; }
  int length() const { return columns_.length; }

 private:
  char* out_;
  int limit_;
  RecordColumns columns_;
  Failure overflow_;
  std::source_location where_;
};

struct WriteVisitor {
  Builder& b;
  std::span<const Item> items;
  RecordSink* unit;  // nullptr for an internal text
  const Failure& overflow;
  std::source_location where;
  const char* record;
  bool no_advance_asked = false;

  void field(const Element& e, int i) {
    const Item& item = items[static_cast<std::size_t>(i)];
    const int w = field_width(e, item);
    edit_item(b.reserve(w), e, item, w);
  }
  void literal(std::string_view text) {
    std::memcpy(b.reserve(static_cast<int>(text.size())), text.data(), text.size());
  }
  void skip(int n) { b.skip(n); }
  void record_end() {
    if (unit == nullptr) fatal(overflow, where);  // an internal text is one record
    unit->put_record({record, static_cast<std::size_t>(b.length())}, false, where);
    b.clear();
  }
  void no_advance() { no_advance_asked = true; }
};

struct ReadVisitor {
  std::string_view text;
  std::span<std::int32_t> items;
  std::source_location where;
  std::size_t column = 0;  // next column, counted from 0

  void field(const Element& e, int i) {
    std::int32_t& item = items[static_cast<std::size_t>(i)];
    const std::string_view columns = field_columns(text, column, e.w);
    column += e.w;
    // Only decimal fields read integers: no layout of the system reads
    // under another, and one that did fails like a character an integer
    // field refuses.
    end_run_on(e.op == Op::kInt ? read_decimal(columns, item) : InputFault::kInvalidCharacter,
               where);
  }
  void literal(std::string_view t) { column += t.size(); }
  void skip(int n) { column += static_cast<std::size_t>(n); }
  void record_end() {
    // The one record of an internal text has no successor.
    fatal({ErrorNumber::kEndOfFile, Statement::kRead, kInternalUnit}, where);
  }
  void no_advance() {}
};

}  // namespace

void write_formatted(RecordSink& unit, const Layout& layout, std::span<const Item> items,
                     std::source_location where) {
  static char record[kMaxRecordLength];
  const Failure overflow{ErrorNumber::kPastEndOfText, Statement::kWrite, unit.designation()};
  Builder b(record, kMaxRecordLength, overflow, where);
  WriteVisitor v{b, items, &unit, overflow, where, record};
  walk_layout(layout, static_cast<int>(items.size()), v);
  unit.put_record({record, static_cast<std::size_t>(b.length())}, v.no_advance_asked, where);
}

void write_internal(std::span<char> text, const Layout& layout, std::span<const Item> items,
                    std::source_location where) {
  const Failure overflow{ErrorNumber::kPastEndOfText, Statement::kWrite, kInternalUnit};
  Builder b(text.data(), static_cast<int>(text.size()), overflow, where);
  WriteVisitor v{b, items, nullptr, overflow, where, text.data()};
  walk_layout(layout, static_cast<int>(items.size()), v);
  for (auto i = static_cast<std::size_t>(b.length()); i < text.size(); ++i) text[i] = ' ';
}

void read_internal(std::string_view text, const Layout& layout, std::span<std::int32_t> items,
                   std::source_location where) {
  ReadVisitor v{text, items, where};
  walk_layout(layout, static_cast<int>(items.size()), v);
}

void fail_to_read(InputFault fault, std::source_location where) {
  ErrorNumber number = ErrorNumber::kInvalidCharacter;
  if (fault == InputFault::kOutOfRange) number = ErrorNumber::kIntegerOutOfRange;
  if (fault == InputFault::kNoNumber) number = ErrorNumber::kEndOfFile;
  fatal({number, Statement::kRead, kInternalUnit}, where);
}

}  // namespace prefscan
