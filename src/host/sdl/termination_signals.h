#pragma once

// Termination signals (SIGTERM, SIGHUP and SIGINT: a logout, a kill, Ctrl+C in the terminal)
// as something the window host's waits can look at. The handler only writes a byte into a
// pipe of its own; the host reads the pipe whenever it pumps events, and every wait of the
// host wakes at least four times a second, so a signal is seen within that time.
//
// POSIX only; no SDL.

namespace cellpaint {

// Installs the handlers once per process (the program's entry does, before the window host
// opens); later calls do nothing. False where the pipe or a
// handler cannot be set up: the signals then keep their default action.
bool catch_termination_signals();

// Whether a termination signal arrived since the handlers went in. Once true it stays true.
bool termination_signalled();

} // namespace cellpaint
