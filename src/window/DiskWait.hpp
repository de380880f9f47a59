#pragma once

#include <functional>

class StepProgress;

namespace registry {
class StopSwitch;
}

// Runs the disk part of a step (reading, writing and syncing a record file)
// on a thread of its own, while the window stays painted and its step guard
// holds every other step off; the step's progress shows once it is due, a
// bar that moves on its own. What the work throws is thrown here, on the
// window's thread, as if the work had run here. The work gets a switch that
// asks it to stop: when progress is canceled or stopRequested() turns true.
using DiskWork = std::function<void(registry::StopSwitch&)>;

// A load: stopped, it is left behind at once, since a thread blocked in a
// read from a stalled file system cannot be woken. It ends on its own, its
// result dropped. Throws StepStopped.
void waitForLoad(StepProgress& progress, const std::function<bool()>& stopRequested, DiskWork work);

// A save: stopped before its point of no return, it tidies up (its new file
// goes) and this waits for it, the dialog saying it is stopping, then throws
// StepStopped; stopped after, the dialog says it is finishing and this waits
// for its end. Once endRequested() turns true (the window is closing), the
// dialog says so too: the save runs on to its end unless stopped.
void waitForSave(StepProgress& progress, const std::function<bool()>& stopRequested,
                 const std::function<bool()>& endRequested, DiskWork work);

// Whether some work still runs: a job left behind, or one just ending. The
// program then ends without waiting for it, and before the static objects it
// may still use go.
[[nodiscard]] bool diskWorkLeftBehind();
