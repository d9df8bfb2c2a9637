/*
 * Keeps the current cost in two atomics, each read and set on its own, not as a pair.
 */
#include "platform/crypto/kdfcost.h"

#include <atomic>

namespace {
std::atomic<unsigned long long> g_ops{kEncryptKdfCost.ops};
std::atomic<size_t> g_memory{kEncryptKdfCost.memory};
} // namespace

KdfCost EncryptKdfCost()
{
    return {g_ops.load(), g_memory.load()};
}

void SetEncryptKdfCostForTests(KdfCost cost)
{
    g_ops = cost.ops;
    g_memory = cost.memory;
}
