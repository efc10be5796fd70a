/*
 * Defaults describe one consistent machine: 8 threads on 4 cores, 6 GiB free and a single 32 MiB
 * L3 cache. Tests overwrite the public fields, and the overrides return their current values.
 */
#pragma once
// A machine's processor and memory fixed by the test.
#include "plataforma/equipo.hpp"

namespace plataforma::prueba {

class EquipoFalso final : public Equipo {
public:
    std::uint32_t hilos = 8;
    std::vector<NucleoFisico> nucleos = std::vector<NucleoFisico>(4);
    std::optional<std::uint64_t> libre = std::uint64_t{6} << 30;
    std::vector<CacheL3> l3 = {CacheL3{0, 0xFF, std::uint64_t{32} << 20}};
    // Parentheses matter: vector<float>(8, 4200) holds eight entries of 4200, whereas braces would
    // make two entries, 8 and 4200.
    Relojes reloj = {3600, std::vector<float>(8, 4200)};

    std::uint32_t hilos_logicos() override { return hilos; }
    std::vector<NucleoFisico> nucleos_fisicos() override { return nucleos; }
    std::vector<CacheL3> caches_l3() override { return l3; }
    std::optional<std::uint64_t> memoria_libre() override { return libre; }
    Relojes relojes() override { return reloj; }
};

}  // namespace plataforma::prueba
