#pragma once
// Libraries of the system that are not always taken from its own folder are
// loaded here, by full path, instead of through the import table: an
// installer runs elevated from a downloads folder, where anyone can leave a
// library of the same name.
#include <windows.h>

// The library of that name from the system folder; nullptr when it is not
// there.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Limits every later search for a library by name to the system folder and
// takes the current folder out of it. Called first thing by the programs.
void RestrictLibrarySearch();
