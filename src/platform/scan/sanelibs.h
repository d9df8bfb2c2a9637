#pragma once
// The SANE library, loaded when the program first looks for a scanner rather
// than at its start (see platform/loader/sharedlibrary.h). The scanner code
// calls SANE through this table, whose entries have the exact types of SANE's
// own declarations.
#include <QString>
#include <sane/sane.h>

#define ORRINDA_SANE_FUNCTIONS(X)                                                                            \
    X(sane_cancel)                                                                                           \
    X(sane_close)                                                                                            \
    X(sane_control_option)                                                                                   \
    X(sane_exit)                                                                                             \
    X(sane_get_devices)                                                                                      \
    X(sane_get_option_descriptor)                                                                            \
    X(sane_get_parameters)                                                                                   \
    X(sane_get_select_fd)                                                                                    \
    X(sane_init)                                                                                             \
    X(sane_open)                                                                                             \
    X(sane_read)                                                                                             \
    X(sane_set_io_mode)                                                                                      \
    X(sane_start)

struct SaneLibs {
#define ORRINDA_SANE_MEMBER(name) decltype(&::name) name = nullptr;
    ORRINDA_SANE_FUNCTIONS(ORRINDA_SANE_MEMBER)
#undef ORRINDA_SANE_MEMBER
};

// Loads the library on the first call (later calls return the first outcome);
// false when it cannot be loaded, with the reason in *error and, once, on the
// program's error output.
bool LoadSane(QString* error = nullptr);

// The loaded table; only after LoadSane() returned true.
const SaneLibs& Sane();
