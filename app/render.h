// kernova --render: one picture drawn on windows that are never shown, as a
// user would draw it after starting the program, then written as PNG, or
// with --figure its figure as SVG, PDF or PNG (and its curves as CSV). No
// display is needed.
#pragma once

#include "app/command_line.h"

// Sets the page's controls as the request gives them, presses the page's
// action and writes the files; own samples without derived functions named
// show the density, as the boxes stand at start. Messages go to standard
// error, the heat exchanger's number to standard output. Returns the exit
// status: 0 done, 1 the action or a write failed (nothing is written after a
// failed action).
int render(const CommandLine& line);
