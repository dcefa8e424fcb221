#include "driver/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "driver/dialogue.h"
#include "driver/input_file.h"
#include "driver/process_end.h"
#include "driver/progress.h"
#include "listing/console.h"
#include "listing/dates.h"
#include "listing/listing_file.h"
#include "platform/errno_map.h"
#include "platform/io.h"
#include "platform/signals.h"
#include "preface/prefch.h"
#include "shared/blockdata.h"
#include "textio/blanks.h"
#include "textio/fatal.h"
#include "textio/frames.h"

namespace prefscan {
namespace {

// LSTNAM: the listing's name as the program keeps it, blank-padded to 15.
constexpr std::string_view LSTNAM = "preflist.g     ";
constexpr char kNullDevice[] = "/dev/null";
constexpr std::string_view kStopMessage = "Stop - Program terminated.\r\n";

// A standard stream that is closed would hand its descriptor to the next
// file opened, and console text or a fatal report would then land in the
// input or the listing. Such a stream is connected to the null device:
// reads from it meet the end of the input, writes vanish. Without a null
// device the run cannot keep its files apart, and ends before touching any.
void guard_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (is_open_descriptor(fd)) continue;
    int error = 0;
    // open() takes the lowest free descriptor, which is this one.
    const int null = open_file(kNullDevice, fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0, error);
    if (null != fd) fatal({open_error_for(error), Statement::kOpen, kNullDevice});
  }
}

// Reads the next block into BLKBUF and decodes its preface, leaving the
// read's status in IOS; nothing is decoded when the read did not bring a
// whole block. A block whose bytes turn out not all to have been the
// file's (a page lost from under it while PREFCH read it) is read again
// and decoded again: a failing device then fails that read.
void read_and_decode(RoutineFrame& frame) {
  IOS = read_block();
  if (IOS != 0) return;
  IOFF = 1;
  frame.call(PREFCH);
  if (block_read_whole()) [[likely]]
    return;
  IOS = read_block_again();
  if (IOS == 0) frame.call(PREFCH);
}

}  // namespace

int prefscan_main(int argc, char** argv) {
  RoutineFrame frame(nullptr);
  guard_standard_streams();
  register_process_end();
  // A run whose signals cannot be set up could be ended by one with no report
  // and its listing's held lines lost (a closed pipe, the file-size limit,
  // an interrupt): it ends before it has touched anything, reported as the
  // system refusing the console's connection, the first one of the start.
  if (!install_signal_handlers()) {
    fatal({ErrorNumber::kInvalidName, Statement::kOpen, kConsoleUnit});
  }
  // The one place that knows standard output may hold records back: they
  // are shown before the program waits for input of any kind.
  set_before_wait(console_flush);

  EOFFLG = false;
  ITYPE = 0;
  const std::string_view name = obtain_input_name(argc, argv);
  connect_input(name);
  // Unit 6 is standard output and needs no connection of its own.
  connect_listing(without_trailing_blanks(LSTNAM));
  write_listing_header();
  driver_dialogue(argc, argv);

  if (MAXREC == 0) MAXREC = kBlockLimit;
  for (IREC = 1; IREC <= MAXREC; IREC = add(IREC, 1)) {
    act_on_pending_signal();
    read_and_decode(frame);
    // A failed read is not the end of the file: it ends the run.
    if (IOS > 0) fatal({ErrorNumber::kReadFailed, Statement::kRead, input_name()});
    if (IOS == -1) EOFFLG = true;
    if (EOFFLG) break;
    date_and_listing_step();
    write_progress_line();
  }
  if (!EOFFLG) {
    console_free_form("  ");
    console_free_form(" exited \"do 100\" loop.");
    console_free_form("  ");
  }

  console_line_end_request();
  console_direct(kStopMessage);
  end_process(0);
}

}  // namespace prefscan
