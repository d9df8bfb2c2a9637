#pragma once
// The libraries a shared library pulls in, read from the files themselves, so
// that they can be opened one at a time: the dynamic loader holds one lock
// for a whole open, and an open of the video libraries with their hundred and
// more dependencies holds it long enough for any other thread that opens a
// library meanwhile (a picture plug-in for the window) to wait that long.
// Opened each after those it needs, every one holds it briefly.
#include <string>
#include <vector>

// The libraries an ELF shared library file names as needed, in its order;
// empty when the file cannot be read as one.
std::vector<std::string> NeededLibraries(const std::string& path);

// The files of the libraries `sonames`, and of all they need directly or
// through each other, each after those it needs (the order in which the
// dynamic loader runs their initialisers). Looked for in the folders of the
// system's own libraries; one not found there is left out with what it needs,
// for the loader to find when the library that needs it is opened. With
// leaveOutLoaded, so is one this process has loaded already.
std::vector<std::string> LibraryLoadOrder(
    const std::vector<std::string>& sonames, bool leaveOutLoaded = true);
