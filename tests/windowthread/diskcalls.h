#pragma once
// Counts what the window's thread asks of the disk: every look-up and opening
// of a file (open, stat, access, opendir, fopen and their kin), every write and
// flush of a file, and every JPEG decode, made by the thread that starts the
// count, on files under the folders it names. The calls are caught where the
// program, Qt, SQLite and libjpeg make them, by functions of the same names in
// this test program, which the dynamic linker finds first; each then calls the
// C library's (or libjpeg's) own. A file opened through its descriptor's entry
// (/proc/self/fd/N) counts as the file it names.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace diskcalls {

struct Call {
    std::string what; // "open", "stat", "pwrite", "fdatasync", "jpeg_read_header" ...
    std::string path; // the file, or empty for a decode from memory
};

// Starts counting on the calling thread, for files under any of `folders`.
// Decodes are counted wherever their bytes come from.
void Start(const QStringList& folders);
// Stops counting and gives what was counted, in order.
std::vector<Call> Stop();
// Whether the functions here are the ones the program calls: a look-up made
// while counting is seen.
bool SelfTest(const QString& folder);

} // namespace diskcalls
