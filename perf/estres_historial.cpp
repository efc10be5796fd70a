// Reading and rewriting estres.json (50 results, each with a 721-point curve and a sensor
// summary) beside `jq -c .` over the same file, in one run; goal: ours <= 2x jq's wall time.
//
//   build/perf/perf_estres
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <fmt/core.h>

#include "apoyo/frente_a_jq.hpp"
#include "bench/estres_historial.hpp"
#include "nucleo/contexto.hpp"

namespace {

namespace fs = std::filesystem;

// Times a round trip of the stress history in a temporary folder. main installs a context for that
// folder, saves fifty results made here, and hands perf::frente_a_jq a callback that reads the
// list and saves it again. The results differ only in their date, so each run works on the same
// data.
bench::Estres resultado(std::uint64_t fecha) {
    bench::Estres e;
    e.fecha = fecha;
    e.kestrun = "2.4.1";
    e.os = "linux";
    e.preset = "Estabilidad";
    e.fin = "completa";
    e.minutos = 720;
    e.segundos = 43200;
    e.cpu = bench::Parte{0, 0, 987654321, 1};
    e.ram = bench::Parte{0, 0, 123456, 1};
    e.whea = whea::Whea{};
    e.cpu_modelo = "AMD Ryzen 9 7950X 16-Core Processor";
    e.ram_texto = "64 GB DDR5-6000";
    e.instrucciones = "avx512";
    e.hilos = 32;
    e.opciones = Json::parse(R"({"cpu":["avx512","mezcla"],"ram":["fijos"],"minutos":720,"ventiladores":null})");
    e.sitios_de = "nucleo";
    e.sitios.assign(16, 0);
    // Minutes 0 to 720 with both ends, hence 721 points; the last has s = 43200, equal to
    // segundos.
    for (std::uint64_t s = 0; s < 721; ++s) {
        const float f = static_cast<float>(s);
        bench::Punto p;
        p.s = s * 60;
        p.ct = 70.0f + 0.013f * f;
        p.cw = 140.0f + 0.11f * f;
        p.cm = 5100.0f - 0.37f * f;
        p.cu = 100.0f;
        p.rt = 45.5f + 0.01f * f;
        p.ru = 61.2f;
        e.curva.push_back(p);
    }
    // Sixteen sensors share one text and carry their number apart; the last one's maximum, 91.7 +
    // 1.5, equals cpu_temp_max.
    for (std::uint32_t n = 0; n < 16; ++n)
        e.sensores.push_back({"CPU", "Temperatura núcleo {n}", n, "°C", 80.1f, 40.2f, 91.7f + 0.1f * float(n)});
    e.sensores.push_back({"CPU", "Voltaje", std::nullopt, "V", 1.2f, 0.9f, 1.35f});
    e.cpu_temp_max = 93.2f;
    e.cpu_vatios_max = 221.4f;
    e.cpu_mhz_media = 4980.5f;
    e.vcore_max = 1.35f;
    return e;
}

}  // namespace

int main() {
    // The process id keeps runs at the same time in separate folders.
    const fs::path carpeta = fs::temp_directory_path() / ("kestrun_perf_estres_" + std::to_string(::getpid()));
    fs::create_directories(carpeta);
    nucleo::Ambito ambito(nucleo::Contexto::crear(carpeta));
    namespace estres = bench::estres;
    {
        std::vector<bench::Estres> lista;
        // Distinct dates, newest first: 1700000050 down to 1700000001.
        for (int i = 0; i < 50; ++i) lista.push_back(resultado(1'700'000'000 + 50 - i));
        estres::guardar_historial(lista);
    }
    const fs::path archivo = carpeta / "estres.json";
    constexpr int kVueltas = 10;

    const bool hecho = perf::frente_a_jq(archivo, kVueltas, [] {
        // The guard lives until the callback returns, so it spans both the read and the save.
        auto g = estres::bloqueo_historial();
        auto lista = estres::leer_historial();
        // A short read would make the timing meaningless, so it reports failure and the list is
        // not saved.
        if (lista.size() != 50) {
            fmt::print("read {} results\n", lista.size());
            return false;
        }
        estres::guardar_historial(lista);
        return true;
    });
    std::error_code ec;
    // With ec a failed removal does not throw, and the exit code still tells how the comparison
    // went.
    fs::remove_all(carpeta, ec);
    return hecho ? 0 : 1;
}
