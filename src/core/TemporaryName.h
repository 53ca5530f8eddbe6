#pragma once
// The names of the temporaries a safe write makes (core/TextFile):
// ".tess-PID-START-BOOT-XXXXXX.tmp", the id of the process that writes, the start time of that
// process (clock ticks after boot, so that a later process given the same id is told apart), the
// first eight hex digits of the boot's id, and six random letters or digits. A later write into the
// folder removes such a temporary only when all of these hold: its name has exactly this form, its
// maker is gone (another boot, no process of that id, or a process of that id started at another
// time), nobody holds its flock (a writer holds it while it lives, and so does a child it forked
// with the descriptor), and it is a plain file of this user. ".tess-ABC123.tmp", or a worksheet
// saved under such a name, is never touched.
#include <string>

namespace tess {

// The start of the names this process gives its temporaries now, ".tess-PID-START-BOOT-"; six
// random letters or digits and ".tmp" complete one. (A forked child has a stem of its own.)
std::string TemporaryNameStem();

}  // namespace tess
