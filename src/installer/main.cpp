/*
 * Entry point that hands its arguments to RunRegImport.
 */
#include "installer/regimport.h"

int main(int argc, char** argv) { return RunRegImport(argc, argv); }
