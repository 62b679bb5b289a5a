#pragma once
// Moments of the program's start, for the start-up bench: with
// HARVELLE_START_MARKS set in the environment, each mark is written to
// standard output as "mark <name> <ns>" (the steady clock's nanoseconds), so
// that the bench can say where the time before the first paint goes.
// Without it a mark costs a flag test.

namespace harvelle {

void StartMark(const char* name);

}  // namespace harvelle
