#pragma once
// The table of the replay program: every target's entry point, by the target's name.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

struct Objetivo {
    const char* nombre;
    int (*entrada)(const std::uint8_t*, std::size_t);
};

const std::vector<Objetivo>& objetivos();

}  // namespace fuzz
