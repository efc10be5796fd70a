// The processor and memory files of /proc and /sys: any bytes in cpuinfo, meminfo and the
// processor lists give bounded answers, quickly. The input is the four files one after another,
// split at NUL bytes: online, cpu_atom/cpus, cpuinfo, meminfo.
// fuzz-enlaza: kestrun_nucleo
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objetivo.hpp"
#include "plataforma/equipo.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& raiz() {
    static const fs::path r = [] {
        fs::path p = fs::temp_directory_path() / ("kestrun_fuzz_equipo_" + std::to_string(::getpid()));
        fs::create_directories(p / "proc");
        fs::create_directories(p / "sys/devices/system/cpu");
        fs::create_directories(p / "sys/devices/cpu_atom");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(raiz(), ec);
        });
        return p;
    }();
    return r;
}

void poner(const fs::path& ruta, std::string_view bytes) {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
    const fs::path& r = raiz();
    poner(r / "sys/devices/system/cpu/online", partes[0]);
    poner(r / "sys/devices/cpu_atom/cpus", partes[1]);
    poner(r / "proc/cpuinfo", partes[2]);
    poner(r / "proc/meminfo", partes[3]);

    auto e = plataforma::equipo_linux(r);
    const auto hilos = e->hilos_logicos();
    FUZZ_EXIGIR(hilos <= 65536);
    FUZZ_EXIGIR(e->nucleos_fisicos().size() <= hilos);
    const auto simd = e->niveles_simd();
    const std::vector<std::string> orden = {"avx512", "avx2", "sse2"};
    std::size_t j = 0;
    for (const auto& n : simd) {
        while (j < orden.size() && orden[j] != n) ++j;
        FUZZ_EXIGIR(j < orden.size());
        ++j;
    }
    if (auto libre = e->memoria_libre()) FUZZ_EXIGIR(*libre % 1024 == 0);
    return 0;
}
