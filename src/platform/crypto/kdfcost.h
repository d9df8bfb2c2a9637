#pragma once
// The cost of deriving a file key from a password (Argon2id). Encrypted files
// carry no cost of their own: every file is written and read at this one cost,
// about 0.15 s and 128 MiB per derivation on a current desktop.
//
// Test programs lower it once, before any file is written, so that the suite does
// not spend its time deriving keys; the program never changes it.
#include <cstddef>

struct KdfCost {
    unsigned long long ops;
    size_t memory;
};

inline constexpr KdfCost kEncryptKdfCost{3, size_t(128) << 20};

KdfCost EncryptKdfCost();
void SetEncryptKdfCostForTests(KdfCost cost);
