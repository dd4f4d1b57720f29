// The program's own font files (data/fonts of the data folder: the symbol fonts and the
// face-montage fonts), made known to this process's font matching and font lists.
#pragma once
#include <string>

namespace vx {
// The folder the program's fonts come from: "<data folder>/fonts".
std::string ProgramFontFolder();
// Registers every TrueType file of ProgramFontFolder() once per process (later calls do
// nothing); the number of faces added by this call. The editor calls it at start; the pages
// that list fonts call it too, so that tests and tools see the same fonts.
int RegisterProgramFonts();
} // namespace vx
