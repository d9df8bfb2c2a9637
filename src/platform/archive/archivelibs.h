#pragma once
// libarchive, loaded when a backup or a disc image is first read or written
// rather than at the program's start (see platform/loader/sharedlibrary.h).
// The archive code calls it through this table, whose entries have the exact
// types of libarchive's own declarations.
#include <QString>
#include <archive.h>
#include <archive_entry.h>

#define ORRINDA_LIBARCHIVE_FUNCTIONS(X)                                                                      \
    X(archive_entry_copy_pathname)                                                                           \
    X(archive_entry_filetype)                                                                                \
    X(archive_entry_free)                                                                                    \
    X(archive_entry_hardlink)                                                                                \
    X(archive_entry_mtime)                                                                                   \
    X(archive_entry_mtime_is_set)                                                                            \
    X(archive_entry_mtime_nsec)                                                                              \
    X(archive_entry_new)                                                                                     \
    X(archive_entry_pathname)                                                                                \
    X(archive_entry_perm)                                                                                    \
    X(archive_entry_set_filetype)                                                                            \
    X(archive_entry_set_mtime)                                                                               \
    X(archive_entry_set_perm)                                                                                \
    X(archive_entry_set_size)                                                                                \
    X(archive_entry_size)                                                                                    \
    X(archive_entry_symlink)                                                                                 \
    X(archive_error_string)                                                                                  \
    X(archive_read_data)                                                                                     \
    X(archive_read_data_block)                                                                               \
    X(archive_read_free)                                                                                     \
    X(archive_read_new)                                                                                      \
    X(archive_read_next_header)                                                                              \
    X(archive_read_open_fd)                                                                                  \
    X(archive_read_support_format_tar)                                                                       \
    X(archive_write_close)                                                                                   \
    X(archive_write_data)                                                                                    \
    X(archive_write_free)                                                                                    \
    X(archive_write_header)                                                                                  \
    X(archive_write_new)                                                                                     \
    X(archive_write_open2)                                                                                   \
    X(archive_write_set_bytes_in_last_block)                                                                 \
    X(archive_write_set_bytes_per_block)                                                                     \
    X(archive_write_set_format_iso9660)                                                                      \
    X(archive_write_set_format_pax_restricted)                                                               \
    X(archive_write_set_options)

struct LibarchiveLibs {
#define ORRINDA_LIBARCHIVE_MEMBER(name) decltype(&::name) name = nullptr;
    ORRINDA_LIBARCHIVE_FUNCTIONS(ORRINDA_LIBARCHIVE_MEMBER)
#undef ORRINDA_LIBARCHIVE_MEMBER
};

// Loads the library on the first call (later calls return the first outcome);
// false when it cannot be loaded, with the reason in *error and, once, on the
// program's error output.
bool LoadLibarchive(QString* error = nullptr);

// The loaded table; only after LoadLibarchive() returned true.
const LibarchiveLibs& Libarchive();
