#include "textio/fatal.h"

#include <unistd.h>

#include <algorithm>

#include "platform/io.h"
#include "textio/frames.h"

namespace prefscan {

namespace {

FatalHooks hooks;

std::string_view base_name(const char* path) {
  std::string_view p(path != nullptr ? path : "");
  const std::size_t slash = p.find_last_of('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

std::string_view statement_text(Statement s) {
  switch (s) {
    case Statement::kRead: return ": READ(";
    case Statement::kWrite: return ": WRITE(";
    case Statement::kOpen: return ": OPEN(";
    case Statement::kCheck: return ": $DEBUG\r\n- ";
  }
  return "";
}

void put_number(ReportOutput& out, unsigned long value) {
  char digits[24];
  std::size_t n = sizeof digits;
  do {
    digits[--n] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.put({digits + n, sizeof digits - n});
}

void put_position(ReportOutput& out, const FramePosition& f) {
  out.put(base_name(f.file));
  out.put("(");
  put_number(out, f.line);
  out.put(")");
}

// Standard error, unbuffered as the report must be, in pieces of at most
// one buffer: a few writes for a report of any length.
class StandardError final : public ReportOutput {
 public:
  void put(std::string_view bytes) override {
    while (!bytes.empty()) {
      if (held_ == sizeof buffer_) flush();
      const std::size_t take = std::min(bytes.size(), sizeof buffer_ - held_);
      bytes.copy(buffer_ + held_, take);
      held_ += take;
      bytes.remove_prefix(take);
    }
  }
  // Nowhere is left to report a failure of standard error to.
  void flush() {
    (void)write_all(STDERR_FILENO, {buffer_, held_});
    held_ = 0;
  }

 private:
  char buffer_[1024];
  std::size_t held_ = 0;
};

// A failure raised while the hook ends the process (the listing refusing
// its last records, say) comes here a second time; the hook must then write
// that report and end at once, without starting its closing over, so the
// closing stops there.
[[noreturn]] void end_after(const Failure& failure) {
  if (hooks.end_process != nullptr) {
    hooks.end_process(failure);
  } else {
    write_report(failure);
  }
  _exit(1);
}

}  // namespace

void write_report(const Failure& failure) {
  static StandardError err;
  format_report(failure, err);
  err.flush();
}

void format_report(const Failure& failure, ReportOutput& out) {
  const auto frames = active_frames();
  out.put("\r\n");
  if (!frames.empty()) {
    put_position(out, frames.back());
    out.put(" : ");
  }
  out.put("run-time error F");
  put_number(out, static_cast<unsigned long>(failure.number));
  out.put(statement_text(failure.statement));
  if (failure.statement != Statement::kCheck) {
    out.put(failure.unit);
    out.put(")\r\n- ");
  }
  out.put(message_for(failure.number));
  out.put("\r\n\r\nExecution traceback:\r\n");
  for (std::size_t i = frames.size(); i-- > 0;) {
    const FramePosition& f = frames[i];
    out.put("\t\tfrom ");
    out.put(f.routine != nullptr ? std::string_view(f.routine) : "main program");
    out.put(" in ");
    put_position(out, f);
    out.put("\r\n");
  }
}

void fatal(const Failure& failure, std::source_location where) {
  set_current_position(where);
  if (hooks.sink != nullptr) hooks.sink(failure);
  end_after(failure);  // also when a sink returns: the run ends
}

FatalHooks set_fatal_hooks(const FatalHooks& new_hooks) {
  const FatalHooks old = hooks;
  hooks = new_hooks;
  return old;
}

FatalHooks fatal_hooks() { return hooks; }

}  // namespace prefscan
