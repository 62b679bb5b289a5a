/*
 * Hands the command line to RunProgram and exits with its result.
 */
#include "mainwindow/Program.h"

int main(int argc, char** argv) { return harvelle::ui::RunProgram(argc, argv); }
