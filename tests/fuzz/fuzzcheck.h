#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise is a crash to libFuzzer, which keeps the input that caused it.
inline void check(bool promiseKept, const char *promise) {
    if (promiseKept)
        return;
    std::fprintf(stderr, "broken: %s\n", promise);
    std::abort();
}
