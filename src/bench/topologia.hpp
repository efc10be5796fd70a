#pragma once
// The machine's processor as the benchmarks place their work on it: its physical cores and which
// of them are the fast ones, how the level-3 caches divide them, the groups the per-group
// measurements run on, the one core single-core work runs on, and how long the processor part of
// a lab run takes.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "bench/comun.hpp"

namespace bench::lab {

using Afinidad = estres::Afinidad;

struct NucleoFisico {
    std::uint64_t mascara = 0;  // its logical processors within its group
    std::uint16_t grupo = 0;
    std::uint8_t clase = 0;     // a higher class is a faster core; one kind of core: all 0
    bool operator==(const NucleoFisico&) const = default;
};

struct CacheL3 {
    std::uint64_t mascara = 0;
    std::uint16_t grupo = 0;
    std::uint32_t tamano = 0;  // bytes
    bool operator==(const CacheL3&) const = default;
};

// In the order of their first logical processor; empty when the processor cannot be read.
std::vector<NucleoFisico> nucleos_fisicos();
// Each distinct cache once.
std::vector<CacheL3> caches_l3();
// The same caches as placements, in the same order.
std::vector<Afinidad> dominios_l3();

// More than one kind of core; false for zero or one core.
bool es_hibrido(const std::vector<NucleoFisico>& nucleos);

// The placement groups of the per-group measurements, never empty: one per level-3 domain (its
// fast cores only on a hybrid processor), or the fast cores of the first fast core's group on a
// hybrid processor with one domain, else one absent entry (the whole machine).
std::vector<std::optional<Afinidad>> grupos_de_trabajo(const std::vector<Afinidad>& dominios,
                                                       const std::vector<NucleoFisico>& nucleos);

// A fast core (within `destino` when given) for single-core work, avoiding the core of the first
// logical processor, which the system's own work prefers; absent when no fast core qualifies.
std::optional<Afinidad> nucleo_elegido(const std::optional<Afinidad>& destino, const std::vector<NucleoFisico>& nucleos);

// (fixed seconds, seconds per repetition) of the processor part of a lab run on this machine.
std::pair<float, float> duracion_cpu();

}  // namespace bench::lab
