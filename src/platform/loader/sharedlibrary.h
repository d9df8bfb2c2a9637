#pragma once
// Shared libraries loaded on first use instead of at the program's start: the
// libraries of video, scanning and archives, with all they pull in, cost every
// session start-up time, while few sessions use them. A layer that uses one
// keeps a table of the functions it calls, typed by the library's own
// declarations and filled by these when the feature is first used.
#include <QString>

// Opens a library by its file name for the life of the process; null when it
// cannot be opened, with the reason in *error.
void* OpenSharedLibrary(const char* soname, QString* error);

// A function of an opened library; null when it has none, with the reason in
// *error.
void* SharedLibraryFunction(void* handle, const char* soname, const char* name, QString* error);

// Fills one entry of a table; false (and *error) when the function is missing.
template <typename Function>
bool ResolveFunction(void* handle, const char* soname, const char* name, Function* slot, QString* error)
{
    void* address = SharedLibraryFunction(handle, soname, name, error);
    *slot = reinterpret_cast<Function>(address);
    return address != nullptr;
}
