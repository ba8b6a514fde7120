// What every workload benchmark prints first, and the process's peak memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

inline void PrintBenchHeader(const char* workload) {
    char date[32];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", std::gmtime(&now));
    double load[1] = {0};
    // getloadavg returns how many samples it got, or -1 on failure; a failure prints as load
    // -1.00.
    if (getloadavg(load, 1) < 1) load[0] = -1;
    std::printf("# %s UTC, %ld cores, load %.2f\n", date, sysconf(_SC_NPROCESSORS_ONLN), load[0]);
    std::printf("# %s\n", workload);
}

inline double PeakRssMiB() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 2048 becomes 2.0. It is a high-water mark and does not fall
    // when memory is freed.
    return usage.ru_maxrss / 1024.0;
}
