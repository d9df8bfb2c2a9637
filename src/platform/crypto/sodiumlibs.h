#pragma once
// libsodium, loaded when a file is first encrypted or decrypted, or update
// information is checked, rather than at the program's start (see
// platform/loader/sharedlibrary.h). Its callers go through this table, whose
// entries have the exact types of libsodium's own declarations.
#include "platform/loader/sharedlibrary.h"

#include <QString>
#include <sodium.h>

#define ORRINDA_SODIUM_FUNCTIONS(X)                                                                          \
    X(sodium, crypto_pwhash)                                                                                 \
    X(sodium, crypto_sign_verify_detached)                                                                   \
    X(sodium, crypto_stream_xchacha20_xor_ic)                                                                \
    X(sodium, randombytes_buf)                                                                               \
    X(sodium, sodium_init)                                                                                   \
    X(sodium, sodium_memcmp)

struct SodiumLibs {
    ORRINDA_SODIUM_FUNCTIONS(ORRINDA_LAZY_MEMBER)
};

// Loads the library and initialises it on the first call (later calls return
// the first outcome); false when it cannot be loaded or initialised, with the
// reason in *error and, once, told to the user.
bool LoadSodium(QString* error = nullptr);

// The loaded table; only after LoadSodium() returned true.
const SodiumLibs& Sodium();
