#pragma once
// The SANE library, loaded when the program first looks for a scanner rather
// than at its start (see platform/loader/sharedlibrary.h). The scanner code
// calls SANE through this table, whose entries have the exact types of SANE's
// own declarations.
#include "platform/loader/sharedlibrary.h"

#include <QString>
#include <sane/sane.h>

#define ORRINDA_SANE_FUNCTIONS(X)                                                                            \
    X(sane, sane_cancel)                                                                                     \
    X(sane, sane_close)                                                                                      \
    X(sane, sane_control_option)                                                                             \
    X(sane, sane_exit)                                                                                       \
    X(sane, sane_get_devices)                                                                                \
    X(sane, sane_get_option_descriptor)                                                                      \
    X(sane, sane_get_parameters)                                                                             \
    X(sane, sane_get_select_fd)                                                                              \
    X(sane, sane_init)                                                                                       \
    X(sane, sane_open)                                                                                       \
    X(sane, sane_read)                                                                                       \
    X(sane, sane_set_io_mode)                                                                                \
    X(sane, sane_start)

struct SaneLibs {
    ORRINDA_SANE_FUNCTIONS(ORRINDA_LAZY_MEMBER)
};

// Loads the library on the first call (later calls return the first outcome);
// false when it cannot be loaded, with the reason in *error and, once, on the
// program's error output.
bool LoadSane(QString* error = nullptr);

// The loaded table; only after LoadSane() returned true.
const SaneLibs& Sane();
