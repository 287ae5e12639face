// At start-up: a save in place whose record is still in the state folder was cut short (a kill, a
// crash, a power cut). Its old contents go back into the file when the file is still the one it
// wrote and holds nothing but what that write could have left; otherwise the copy is kept for the
// user and the message line says where.
#pragma once

#include <string>
#include <vector>

#include "lib/service_store.h"

namespace qarvo {

enum class RestoreOutcome {
  Restored,  // the old contents are back in the file
  Gone,      // no file at the path any more: the copy is kept
  Replaced,  // another file at the path: the copy is kept
  Changed,   // the same file, written since by someone else: the copy is kept
  Damaged,   // the record cannot be read: the copy is kept
  Failed,    // putting back failed: the record stays and is tried again at the next start
};

struct RestoreReport {
  RestoreOutcome outcome;
  std::string path;    // the file the save was writing (empty when the record is damaged)
  std::string keptAt;  // where the copy now is, when it is kept or could not be put back
  int code = 0;        // why putting back failed
};

// Works through every record that no running save holds, and removes what an ended save left
// without a record. Saves of another running start of the program are left alone.
std::vector<RestoreReport> restoreInterruptedSaves();

// The message line's text for a report.
std::string noticeOf(const RestoreReport& report);

// The start-up step: restores, and gives the file service a page script that hands the reports'
// notice to the page, which shows it in its message line (as an error when a copy was kept).
void restoreInterruptedSaves(ServiceStore& store);

}  // namespace qarvo
