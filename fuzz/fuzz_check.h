#pragma once
// What a fuzz target checks beyond "no crash": a property of the parser's
// result that must hold for every input. A broken property aborts, and
// libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

inline void fuzz_require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "Broken property: %s\n", property);
        std::abort();
    }
}
