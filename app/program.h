#pragma once

namespace listlinks::app {

// One run: reads all of standard input, then reports its links on standard output. Handles no
// failure itself: StreamError, MemoryExhausted and Interrupted leave it for the process entry.
void main();

// The process entry: sets the character-type locale and the signal dispositions, runs `main` once,
// flushes, writes the diagnostic line on failure and gives the exit status (or dies of an
// interrupt).
int runProcess(int argc, char** argv);

}  // namespace listlinks::app
