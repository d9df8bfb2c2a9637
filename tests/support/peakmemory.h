#pragma once
// How far the resident memory of this process rises while a piece of work runs:
// the kernel's high-water mark is set back to the present size, the work runs,
// and the mark is read again. Unlike a clock, the figure does not depend on how
// busy the machine is; other threads of the test process should be idle.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace testsupport {

// A field of /proc/self/status in KiB, -1 when it cannot be read.
inline long StatusKiB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            value = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return value;
}

// The rise of the resident memory's peak over its size before `work`, in MiB;
// -1 when the kernel offers no way to set the peak back.
template <typename Work> double PeakGrowthMiB(Work&& work)
{
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return -1;
    const bool reset = std::fputs("5", f) >= 0;
    if (std::fclose(f) != 0 || !reset)
        return -1;
    const long before = StatusKiB("VmRSS");
    std::forward<Work>(work)();
    const long peak = StatusKiB("VmHWM");
    if (before < 0 || peak < 0)
        return -1;
    return double(peak - before) / 1024.0;
}

} // namespace testsupport
