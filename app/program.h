#pragma once

namespace listlinks::app {

// One run: reads all of standard input, then reports its links on standard output.
void main();

// The process entry: runs `main` once and gives the exit status.
int runProcess(int argc, char** argv);

}  // namespace listlinks::app
