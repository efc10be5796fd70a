#pragma once
// The processor and memory of this machine, as the benchmark pages ask about them.
#include <cstddef>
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
    // Its logical processors: the CPUs 64·grupo + each set bit of the mask.
    std::uint16_t grupo = 0;
    std::uint64_t mascara = 0;
};

// One level-3 cache and the logical processors that share it (as a core's group and mask).
struct CacheL3 {
    std::uint16_t grupo = 0;
    std::uint64_t mascara = 0;
    std::uint64_t bytes = 0;
};

// The processors' clocks at one moment, in MHz.
struct Relojes {
    // The nominal clock; 0 when the machine does not tell it.
    float mhz_base = 0;
    // The current clock of each logical processor that reports one, in processor order.
    std::vector<float> mhz;
};

class Equipo {
public:
    virtual ~Equipo() = default;
    // Logical processors; 0 when unknown.
    virtual std::uint32_t hilos_logicos() = 0;
    // One entry per physical core, in the order of their first logical processor.
    virtual std::vector<NucleoFisico> nucleos_fisicos() = 0;
    // The machine's physical cores, whatever processor set this process runs under: the hardware
    // profile describes the machine, as hilos_logicos does, so its two counts agree.
    virtual std::uint32_t nucleos_del_equipo() { return static_cast<std::uint32_t>(nucleos_fisicos().size()); }
    // Each distinct level-3 cache once; empty when none is reported.
    virtual std::vector<CacheL3> caches_l3() = 0;
    // Free physical memory in bytes; nothing when it cannot be read.
    virtual std::optional<std::uint64_t> memoria_libre() = 0;
    // From cpufreq, or from /proc/cpuinfo where the kernel has no cpufreq driver (virtual
    // machines); never fails.
    virtual Relojes relojes() = 0;
};

std::shared_ptr<Equipo> equipo();
void fijar_equipo(std::shared_ptr<Equipo> e);  // nullptr: back to the host's

// The host's: /proc and /sys under `raiz` (a fixture root in tests).
std::shared_ptr<Equipo> equipo_linux(fs::path raiz = "/");

}  // namespace plataforma
