#pragma once
// The processor as the benchmark engines meet it: the instruction sets it reports, and the
// results it hands back from timed work. A facility of its own so a test can stand in another
// processor: one whose flags differ from this machine's, or one that computes wrong.
#include <cstdint>
#include <memory>
#include <span>

namespace plataforma {

// Raw processor and system flags behind the SIMD levels.
struct Cpuid {
    bool avx512f = false;
    bool avx2 = false;
    bool fma = false;
    bool avx = false;      // the processor has AVX and the system uses XSAVE
    std::uint64_t xcr0 = 0;  // register state the system saves (0 without OSXSAVE)
};

class Procesador {
public:
    virtual ~Procesador() = default;
    virtual Cpuid banderas() = 0;
    // A timed unit's result as the processor gave it. The host's hands it back as it is; a
    // faulty processor, which is what a stress run looks for, would not.
    virtual std::uint64_t resultado(std::uint64_t r) = 0;
    // Memory a stress pass wrote is about to be read back. The host's memory holds what was
    // written; a failing module, which the memory stress looks for, would not.
    virtual void antes_de_releer(std::span<std::uint64_t>) {}
};

std::shared_ptr<Procesador> procesador();
void fijar_procesador(std::shared_ptr<Procesador> p);  // nullptr: back to the host's

}  // namespace plataforma
