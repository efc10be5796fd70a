#include "bench/gpu/sombreadores.hpp"

#include "bench/gpu/gpu.hpp"
#include "bench_gpu/comprobar.h"
#include "bench_gpu/escribir.h"
#include "bench_gpu/flops.h"
#include "bench_gpu/flops_comprobar.h"
#include "bench_gpu/leer.h"
#include "bench_gpu/patron.h"
#include "bench_gpu/saltar.h"

namespace bench_gpu {

std::span<const std::uint32_t> codigo_de(Programa programa) {
    switch (programa) {
        case Programa::leer: return kSpirvLeer;
        case Programa::escribir: return kSpirvEscribir;
        case Programa::flops: return kSpirvFlops;
        case Programa::patron: return kSpirvPatron;
        case Programa::comprobar: return kSpirvComprobar;
        case Programa::flops_comprobar: return kSpirvFlopsComprobar;
        case Programa::saltar: return kSpirvSaltar;
    }
    return {};
}

}  // namespace bench_gpu
