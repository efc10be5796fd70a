// The processor and memory files of /proc and /sys: any bytes in cpuinfo, meminfo and the
// processor lists give bounded answers, quickly. The input is the files one after another, split
// at NUL bytes: online, cpu_atom/cpus, cpuinfo, meminfo, then CPU 0's core list, its level-3
// cache's size and sharers and, when there is an eighth part, its cpufreq clock (else it has no
// cpufreq and the clocks come from cpuinfo).
// fuzz-enlaza: kestrun_plataforma
#include <cmath>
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
                                                                   "sys/devices/system/cpu/cpu0/cpufreq",
                                                                   "sys/devices/cpu_atom"}); }

using fuzz::poner;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    std::vector<std::string_view> partes;
    std::size_t i = 0;
    while (partes.size() < 7) {
        auto fin = t.find('\0', i);
        if (fin == std::string_view::npos) break;
        partes.push_back(t.substr(i, fin - i));
        i = fin + 1;
    }
    partes.push_back(t.substr(std::min(i, t.size())));
    const bool cpufreq = partes.size() > 7;
    partes.resize(8);
    const fs::path& r = raiz_equipo();
    poner(r / "sys/devices/system/cpu/online", partes[0]);
    poner(r / "sys/devices/cpu_atom/cpus", partes[1]);
    poner(r / "proc/cpuinfo", partes[2]);
    poner(r / "proc/meminfo", partes[3]);
    poner(r / "sys/devices/system/cpu/cpu0/topology/core_cpus_list", partes[4]);
    poner(r / "sys/devices/system/cpu/cpu0/cache/index0/level", "3");
    poner(r / "sys/devices/system/cpu/cpu0/cache/index0/size", partes[5]);
    poner(r / "sys/devices/system/cpu/cpu0/cache/index0/shared_cpu_list", partes[6]);
    const fs::path frecuencia = r / "sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq";
    std::error_code ec;
    if (cpufreq) poner(frecuencia, partes[7]);
    else fs::remove(frecuencia, ec);
    poner(r / "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", partes[7]);

    auto e = plataforma::equipo_linux(r);
    const auto hilos = e->hilos_logicos();
    FUZZ_EXIGIR(hilos <= 65536);
    FUZZ_EXIGIR(e->nucleos_fisicos().size() <= hilos);
    if (auto libre = e->memoria_libre()) FUZZ_EXIGIR(*libre % 1024 == 0);
    const auto caches = e->caches_l3();
    FUZZ_EXIGIR(caches.size() <= 1);
    for (const auto& k : caches) FUZZ_EXIGIR(k.mascara != 0);
    const auto relojes = e->relojes();
    FUZZ_EXIGIR(std::isfinite(relojes.mhz_base) && relojes.mhz_base >= 0 && relojes.mhz_base <= 1e6f);
    for (float mhz : relojes.mhz) FUZZ_EXIGIR(std::isfinite(mhz) && mhz > 0 && mhz <= 1e6f);
    if (cpufreq) FUZZ_EXIGIR(relojes.mhz.size() <= hilos);
    return 0;
}
