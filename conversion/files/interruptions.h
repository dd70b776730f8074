// What an interruption (Ctrl-C, a terminal's hang-up, a session's end) does to a run:
// it removes the temporary files of unfinished writers and ends the program, at once,
// except while a file is being copied in place, when it waits for the copy to end.
#pragma once

namespace tarvanel {

// While one lives, on any thread, interruptions of the whole process wait: a signal
// that lands on another thread meanwhile takes effect only when the last one ends.
// Held only for work that must not be cut short and cannot take long, never for a wait.
class InterruptionsHeld {
  public:
    InterruptionsHeld() noexcept;
    ~InterruptionsHeld();
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

// For the system's handler: signal came. Removes the pending temporary files and ends the
// program with 128 + signal, now or when the last InterruptionsHeld ends.
void Interrupted(int signal) noexcept;
// Whether an interruption waits for the held work to end.
bool InterruptionWaiting() noexcept;

} // namespace tarvanel
