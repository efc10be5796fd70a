#pragma once
// What every fuzz target shares: the entry point libFuzzer calls, and the check that stops a run
// on a broken rule (a crash that names the rule, so the input that found it is kept).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo);

namespace fuzz {

// The set-up of every target (preparar.cpp), run once before the first input by both builds.
void preparar();

inline std::string_view texto(const std::uint8_t* datos, std::size_t largo) {
    return {reinterpret_cast<const char*>(datos), largo};
}

[[noreturn]] inline void roto(const char* regla) {
    std::fprintf(stderr, "regla rota: %s\n", regla);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_EXIGIR(cond) \
    do {                  \
        if (!(cond)) ::fuzz::roto(#cond); \
    } while (0)
