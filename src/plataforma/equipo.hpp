#pragma once
// The processor and memory of this machine, as the benchmark pages ask about them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

namespace fs = std::filesystem;

struct NucleoFisico {
    // Higher is faster. Machines with one kind of core give every core the same class.
    std::uint32_t clase_eficiencia = 0;
};

class Equipo {
public:
    virtual ~Equipo() = default;
    // Logical processors; 0 when unknown.
    virtual std::uint32_t hilos_logicos() = 0;
    // One entry per physical core.
    virtual std::vector<NucleoFisico> nucleos_fisicos() = 0;
    // Free physical memory in bytes; nothing when it cannot be read.
    virtual std::optional<std::uint64_t> memoria_libre() = 0;
};

std::shared_ptr<Equipo> equipo();
void fijar_equipo(std::shared_ptr<Equipo> e);  // nullptr: back to the host's

// The host's: /proc and /sys under `raiz` (a fixture root in tests).
std::shared_ptr<Equipo> equipo_linux(fs::path raiz = "/");

}  // namespace plataforma
