// RegImport: puts the system in place beside Palm Desktop. The one argument
// is the folder holding the system's files, ending with a separator.
#pragma once

// Runs the whole installation; every outcome is shown to the operator, and
// the exit code is always 0.
int RunRegImport(int argc, const char* const* argv);
