/*
 * Declares the table of libarchive functions and the two calls that load it and hand it out. One
 * macro list names the functions; it is expanded here into the members of the table and again in
 * the source file into the entries to look up, so both come from the same names. Code that uses
 * the library calls LoadLibarchive first, stops if that fails, and then reaches every function
 * through Libarchive(), as WriteDiscImage does.
 */
#pragma once
// libarchive, loaded when a backup or a disc image is first read or written
// rather than at the program's start (see platform/loader/sharedlibrary.h).
// The archive code calls it through this table, whose entries have the exact
// types of libarchive's own declarations.
#include "platform/loader/sharedlibrary.h"

#include <QString>
#include <archive.h>
#include <archive_entry.h>

// To use another libarchive function, add its line here; the table member and the lookup entry
// both follow from it. X receives the library's tag and the function's name, and the caller
// chooses what X produces: ORRINDA_LAZY_MEMBER in the struct below, ORRINDA_LIBARCHIVE_ENTRY in
// the source file. Every line but the last needs its closing backslash, since the list ends at the
// first line without one. Calling a function by its plain name instead would make the program need
// the library at link time and defeat the late loading.
#define ORRINDA_LIBARCHIVE_FUNCTIONS(X)                                                                      \
    X(libarchive, archive_entry_copy_pathname)                                                               \
    X(libarchive, archive_entry_filetype)                                                                    \
    X(libarchive, archive_entry_free)                                                                        \
    X(libarchive, archive_entry_hardlink)                                                                    \
    X(libarchive, archive_entry_mtime)                                                                       \
    X(libarchive, archive_entry_mtime_is_set)                                                                \
    X(libarchive, archive_entry_mtime_nsec)                                                                  \
    X(libarchive, archive_entry_new)                                                                         \
    X(libarchive, archive_entry_pathname)                                                                    \
    X(libarchive, archive_entry_perm)                                                                        \
    X(libarchive, archive_entry_set_filetype)                                                                \
    X(libarchive, archive_entry_set_mtime)                                                                   \
    X(libarchive, archive_entry_set_perm)                                                                    \
    X(libarchive, archive_entry_set_size)                                                                    \
    X(libarchive, archive_entry_size)                                                                        \
    X(libarchive, archive_entry_symlink)                                                                     \
    X(libarchive, archive_error_string)                                                                      \
    X(libarchive, archive_read_data)                                                                         \
    X(libarchive, archive_read_data_block)                                                                   \
    X(libarchive, archive_read_free)                                                                         \
    X(libarchive, archive_read_new)                                                                          \
    X(libarchive, archive_read_next_header)                                                                  \
    X(libarchive, archive_read_open_fd)                                                                      \
    X(libarchive, archive_read_support_format_tar)                                                           \
    X(libarchive, archive_write_close)                                                                       \
    X(libarchive, archive_write_data)                                                                        \
    X(libarchive, archive_write_free)                                                                        \
    X(libarchive, archive_write_header)                                                                      \
    X(libarchive, archive_write_new)                                                                         \
    X(libarchive, archive_write_open2)                                                                       \
    X(libarchive, archive_write_set_bytes_in_last_block)                                                     \
    X(libarchive, archive_write_set_bytes_per_block)                                                         \
    X(libarchive, archive_write_set_format_iso9660)                                                          \
    X(libarchive, archive_write_set_format_pax_restricted)                                                   \
    X(libarchive, archive_write_set_options)

// The members carry the same names as the library's functions, so a call reads
// Libarchive().archive_write_new(). Since the body is made from the list alone, the struct cannot
// fall out of step with the entries that are looked up.
struct LibarchiveLibs {
    ORRINDA_LIBARCHIVE_FUNCTIONS(ORRINDA_LAZY_MEMBER)
};

// Loads the library on the first call (later calls return the first outcome);
// false when it cannot be loaded, with the reason in *error and, once, on the
// program's error output.
bool LoadLibarchive(QString* error = nullptr);

// The loaded table; only after LoadLibarchive() returned true.
const LibarchiveLibs& Libarchive();
