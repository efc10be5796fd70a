/*
 * Maps the enumerators of Programa and Etapa to the SPIR-V arrays that the included headers carry.
 * Both lookups are plain switches without state, so any thread may call them, and they hand out
 * views of the arrays, not copies. A caller has nothing to free.
 */
#include "bench/gpu/sombreadores.hpp"

#include "bench/gpu/gpu.hpp"
#include "bench_gpu/comprobar.h"
#include "bench_gpu/escena/vs_sombra_terreno.h"
#include "bench_gpu/escena/vs_sombra_gema.h"
#include "bench_gpu/escena/vs_terreno.h"
#include "bench_gpu/escena/fs_terreno.h"
#include "bench_gpu/escena/vs_gema.h"
#include "bench_gpu/escena/fs_gema.h"
#include "bench_gpu/escena/vs_agua.h"
#include "bench_gpu/escena/fs_agua.h"
#include "bench_gpu/escena/vs_cielo.h"
#include "bench_gpu/escena/fs_cielo.h"
#include "bench_gpu/escena/vs_chispa.h"
#include "bench_gpu/escena/fs_chispa.h"
#include "bench_gpu/escena/vs_pantalla.h"
#include "bench_gpu/escena/fs_umbral.h"
#include "bench_gpu/escena/fs_reducir.h"
#include "bench_gpu/escena/fs_ampliar.h"
#include "bench_gpu/escena/fs_ambiente.h"
#include "bench_gpu/escena/fs_tono.h"
#include "bench_gpu/escena/fs_ventana.h"
#include "bench_gpu/escena/cs_comprobar.h"
#include "bench_gpu/escribir.h"
#include "bench_gpu/flops.h"
#include "bench_gpu/flops_comprobar.h"
#include "bench_gpu/leer.h"
#include "bench_gpu/patron.h"
#include "bench_gpu/saltar.h"

namespace bench_gpu {

// Naming the enumerators needs the full definition of Programa, which sombreadores.hpp only
// declares. The span counts 32-bit words, while Vulkan's codeSize is in bytes: a span of 300 words
// is 1200 bytes.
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
    // Reached only by a value that matches no case; the caller then gets an empty span. Without a
    // default label, a compiler can warn when a new enumerator has no case.
    return {};
}

// A new stage needs its enumerator, the header with its array and a case here. A case paired with
// the wrong array would still compile, since the arrays all convert to the same span type.
std::span<const std::uint32_t> codigo_de(Etapa etapa) {
    switch (etapa) {
        case Etapa::vs_sombra_terreno: return kSpirvVsSombraTerreno;
        case Etapa::vs_sombra_gema: return kSpirvVsSombraGema;
        case Etapa::vs_terreno: return kSpirvVsTerreno;
        case Etapa::fs_terreno: return kSpirvFsTerreno;
        case Etapa::vs_gema: return kSpirvVsGema;
        case Etapa::fs_gema: return kSpirvFsGema;
        case Etapa::vs_agua: return kSpirvVsAgua;
        case Etapa::fs_agua: return kSpirvFsAgua;
        case Etapa::vs_cielo: return kSpirvVsCielo;
        case Etapa::fs_cielo: return kSpirvFsCielo;
        case Etapa::vs_chispa: return kSpirvVsChispa;
        case Etapa::fs_chispa: return kSpirvFsChispa;
        case Etapa::vs_pantalla: return kSpirvVsPantalla;
        case Etapa::fs_umbral: return kSpirvFsUmbral;
        case Etapa::fs_reducir: return kSpirvFsReducir;
        case Etapa::fs_ampliar: return kSpirvFsAmpliar;
        case Etapa::fs_ambiente: return kSpirvFsAmbiente;
        case Etapa::fs_tono: return kSpirvFsTono;
        case Etapa::fs_ventana: return kSpirvFsVentana;
        case Etapa::cs_comprobar: return kSpirvCsComprobar;
    }
    // As above, an unmatched value gives an empty span, not an error.
    return {};
}

}  // namespace bench_gpu
