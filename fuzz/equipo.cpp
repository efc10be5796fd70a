// The processor and memory files of /proc and /sys: any bytes in cpuinfo, meminfo and the
// processor lists give bounded answers, quickly. The input is the four files one after another,
// split at NUL bytes: online, cpu_atom/cpus, cpuinfo, meminfo.
// fuzz-enlaza: kestrun_plataforma
#include <filesystem>
#include <string>
#include <vector>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "plataforma/equipo.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& raiz_equipo() { return fuzz::carpeta("equipo", {"proc", "sys/devices/system/cpu", "sys/devices/cpu_atom"}); }

using fuzz::poner;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    std::vector<std::string_view> partes;
    std::size_t i = 0;
    while (partes.size() < 3) {
        auto fin = t.find('\0', i);
        if (fin == std::string_view::npos) break;
        partes.push_back(t.substr(i, fin - i));
        i = fin + 1;
    }
    partes.push_back(t.substr(std::min(i, t.size())));
    partes.resize(4);
    const fs::path& r = raiz_equipo();
    poner(r / "sys/devices/system/cpu/online", partes[0]);
    poner(r / "sys/devices/cpu_atom/cpus", partes[1]);
    poner(r / "proc/cpuinfo", partes[2]);
    poner(r / "proc/meminfo", partes[3]);

    auto e = plataforma::equipo_linux(r);
    const auto hilos = e->hilos_logicos();
    FUZZ_EXIGIR(hilos <= 65536);
    FUZZ_EXIGIR(e->nucleos_fisicos().size() <= hilos);
    if (auto libre = e->memoria_libre()) FUZZ_EXIGIR(*libre % 1024 == 0);
    return 0;
}
