/*
 * Runs the program through `runProcess`, whose result becomes the exit status.
 */
#include "app/program.h"

int main(int argc, char** argv) { return listlinks::app::runProcess(argc, argv); }
