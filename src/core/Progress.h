#pragma once
// One long command's progress report. Step() asks the desktop whether to go on and throws
// Cancelled when the user has pressed Cancel, so the command stops right there and leaves what it
// had written, like any failure. The destructor closes the progress display however the command
// ends.
#include <string>

#include "core/Errors.h"
#include "core/Platform.h"

namespace tess {

class Progress {
  public:
    explicit Progress(Platform& platform) : platform_(platform) {}
    ~Progress() { platform_.ProgressDone(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `what` says what the command is doing; `fraction` how far it is, 0..1. `cancelled` is the
    // text of the error thrown on Cancel, which says what the stop leaves behind.
    void Step(const std::string& what, double fraction, const char* cancelled = "Cancelled.") {
        if (!platform_.KeepGoing(what, fraction)) throw Cancelled(cancelled);
    }

  private:
    Platform& platform_;
};

}  // namespace tess
