// The C runtime's start-up routine for the linker's pseudo-relocations: references to data of a
// library that code reached without declaring it imported, patched in place as the program
// starts. Setup.exe has none (sections.ld stops the link should one ever appear), so there is
// nothing to patch; the runtime's own routine, with its search of the image's sections and its
// report of a bad entry, is 3.5 KB of the file.
extern "C" void _pei386_runtime_relocator() {}
