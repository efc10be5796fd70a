// The processor and memory files of /proc and /sys: any bytes in cpuinfo, meminfo and the
// processor lists give bounded answers, quickly. The input is the files one after another, split
// at NUL bytes: online, cpu_atom/cpus, cpuinfo, meminfo, then CPU 0's core list and its level-3
// cache's size and sharers.
// fuzz-enlaza: kestrun_plataforma
#include <filesystem>
#include <string>
#include <vector>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "plataforma/equipo.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& raiz_equipo() { return fuzz::carpeta("equipo", {"proc", "sys/devices/system/cpu/cpu0/topology",
                                                                   "sys/devices/system/cpu/cpu0/cache/index0",
                                                                   "sys/devices/cpu_atom"}); }

using fuzz::poner;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    std::vector<std::string_view> partes;
    std::size_t i = 0;
    while (partes.size() < 6) {
        auto fin = t.find('\0', i);
        if (fin == std::string_view::npos) break;
        partes.push_back(t.substr(i, fin - i));
        i = fin + 1;
    }
    partes.push_back(t.substr(std::min(i, t.size())));
    partes.resize(7);
    const fs::path& r = raiz_equipo();
    poner(r / "sys/devices/system/cpu/online", partes[0]);
    poner(r / "sys/devices/cpu_atom/cpus", partes[1]);
    poner(r / "proc/cpuinfo", partes[2]);
    poner(r / "proc/meminfo", partes[3]);
    poner(r / "sys/devices/system/cpu/cpu0/topology/core_cpus_list", partes[4]);
    poner(r / "sys/devices/system/cpu/cpu0/cache/index0/level", "3");
    poner(r / "sys/devices/system/cpu/cpu0/cache/index0/size", partes[5]);
    poner(r / "sys/devices/system/cpu/cpu0/cache/index0/shared_cpu_list", partes[6]);

    auto e = plataforma::equipo_linux(r);
    const auto hilos = e->hilos_logicos();
    FUZZ_EXIGIR(hilos <= 65536);
    FUZZ_EXIGIR(e->nucleos_fisicos().size() <= hilos);
    if (auto libre = e->memoria_libre()) FUZZ_EXIGIR(*libre % 1024 == 0);
    const auto caches = e->caches_l3();
    FUZZ_EXIGIR(caches.size() <= 1);
    for (const auto& k : caches) FUZZ_EXIGIR(k.mascara != 0);
    return 0;
}
