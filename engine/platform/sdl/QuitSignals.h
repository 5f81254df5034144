#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to quit: the handler only sets a flag, which the frame loop
// reads, so the game ends the way closing the window does (the quit-time save included). A second
// signal of the same kind while the first is still pending ends the process at once.

namespace jm {

// Installs the handlers (idempotent) and clears any pending request.
void InstallQuitSignals();
// True once one of the signals has arrived since InstallQuitSignals.
bool QuitSignalPending();
// The signal that asked to quit, or 0.
int QuitSignalNumber();

} // namespace jm
