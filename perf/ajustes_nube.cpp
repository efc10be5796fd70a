// One pass of the settings thread with a cloud linked and nothing changed, over a 5 MB settings
// copy, beside reading those settings files alone. A settings import waits on the same lock as
// the pass, so the pass should cost under three times the read.
//
//   build/<preset>/perf_ajustes_nube --benchmark_filter=.
//
// Nothing reaches the network: the bases and the remembered cloud history already match.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/core.h>

#include "configuracion/configuracion.hpp"
#include "configuracion/nube/ajustes_nube.hpp"
#include "nube/nube.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"

namespace {

namespace fs = std::filesystem;

// One object fills all three graphics roles with empty answers, so whatever a pass asks of the
// graphics side adds almost nothing to its time.
class Quietos final : public configuracion::GraficosCompartidos, public configuracion::GraficaDelEquipo,
                      public configuracion::Graficos {
public:
    void poner_pendientes_graficos() override {}
    void anotar_valores_graficos() override {}
    std::string grafica_de_este_pc() override { return {}; }
    void sincronizar_graficos() override {}
};

// A synthetic user's settings on disk plus the services a pass needs, already in agreement. The
// process id in the folder name keeps two runs at once from sharing files.
struct Maquina {
    fs::path raiz = fs::temp_directory_path() / fmt::format("kestrun_perf_ajustes_nube_{}", ::getpid());
    std::shared_ptr<Quietos> quietos = std::make_shared<Quietos>();
    configuracion::ServiciosNube servicios;

    Maquina() {
        ::setenv("HOME", (raiz / "home").c_str(), 1);
        // These and HOME are set before carpeta_datos() is first asked here, so that the settings
        // written below land under raiz and not among the real user's.
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA", "LOCALAPPDATA"})
            ::setenv(var, (raiz / "datos").c_str(), 1);
        const fs::path datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        auto escribir = [&](const std::string& nombre, const Json& v) {
            std::ofstream(datos / nombre) << nucleo::json::escribir(v, nucleo::json::Formato::bonito);
        };
        escribir("general.json", Json{{"bienvenida", true}});
        Json juegos = Json::object();
        Json perfiles = Json::object();
        // Ids run from steam:100000 to steam:118599. Every third game also gets a profile, which
        // makes 6200 of them.
        for (int i = 0; i < 18600; ++i) {
            juegos[fmt::format("steam:{}", 100000 + i)] =
                Json{{"gpu", "NVIDIA GeForce RTX 3070"}, {"calidad", "alta"}, {"resolucion", "2560x1440"},
                     {"valores", Json{{"sombras", "alto"}, {"texturas", "ultra"}, {"aa", "taa"}, {"fps", 144}}}};
            if (i % 3 == 0)
                perfiles[fmt::format("steam:{}", 100000 + i)] = Json{{"activo", "Rendimiento"}, {"lista", Json::array({"Calidad", "Rendimiento"})}};
        }
        escribir("graficos_juegos.json", juegos);
        escribir("graficos_perfiles.json", Json{{"juegos", perfiles}});
        escribir("hud.json", Json{{"escala", 2}, {"opacidad", 0.8}});
        Json horas = Json::object();
        // The same ids as the first 2000 games, with play time from 3600 to 5599 seconds.
        for (int i = 0; i < 2000; ++i)
            horas[fmt::format("steam:{}", 100000 + i)] = Json{{"segundos", 3600 + i}, {"ultima_vez", 1700000000}, {"sesiones", 3}};
        escribir("horas.json", horas);
        const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
        // The last field lies 864000 seconds, ten days, ahead of now, so the token stays current
        // however long the run takes.
        Json token = supabase::Token{supabase::Proveedor::onedrive, "acceso", "renovar", ahora + 864000};
        std::ofstream(datos / "nube.json") << R"({"token":)" << nucleo::json::escribir(token) << R"(,"equipo_id":"0123456789abcdef"})";

        // Both roles share the object that the benchmark also passes to pasada_sincronizar.
        servicios.aplicar.graficos = quietos;
        servicios.grafica = quietos;
        servicios.nube = std::make_shared<nube::Estado>();
        servicios.aplicar.estado = std::make_shared<configuracion::Estado>();
        servicios.aplicar.supabase = std::make_shared<supabase::Estado>();
        // The bases and the remembered history are what this PC holds: a pass with nothing new.
        auto copia = *configuracion::archivos_de_copia(servicios.aplicar.procesadores);
        // This must follow the writing of the files, since the copy is made from them. Both halves
        // lose their secrets before they become the bases.
        auto partes = configuracion::separar_copia(copia);
        configuracion::quitar_secretos_copia(partes.comun);
        configuracion::quitar_secretos_copia(partes.equipo);
        configuracion::EstadoNube e;
        e.base_comun = partes.comun;
        e.base_sistema = partes.equipo;
        nube::guardar_configuracion_nube(*servicios.nube->ajustes, e);
        // The lock is held through m until the constructor ends, so it is free again before the
        // first pass.
        auto m = nube::bloquear_sincronizacion_ajustes(*servicios.nube);
        m->documento = configuracion::historial_local()["archivos"];
        // One moment for both directions, so neither the download nor the upload looks newer.
        m->bajado = ahora;
        m->subido = ahora;
    }
    ~Maquina() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }
};

// Built on the first call by whichever benchmark runs first, then shared, so a filtered run still
// gets its files. It is destroyed at normal exit, which removes the folder.
Maquina& maquina() {
    static Maquina m;
    return m;
}

void leer_ajustes(benchmark::State& estado) {
    // Called for its effects: the constructor sets the environment that the next line depends on
    // and writes the files.
    auto& m = maquina();
    const fs::path datos = *nucleo::carpeta_datos();
    std::size_t bytes = 0;
    for (auto _ : estado) {
        // Reset on each iteration, so the counter reports one read of the files and not the sum of
        // them all.
        bytes = 0;
        for (const auto& nombre : configuracion::archivos_de_la_copia()) {
            std::ifstream f(datos / nombre, std::ios::binary);
            // A listed file that cannot be opened is skipped, as the fixture need not write every
            // name.
            if (!f) continue;
            std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            bytes += texto.size();
            auto j = nucleo::json::analizar(texto);
            benchmark::DoNotOptimize(j);
        }
    }
    (void)m;
    estado.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(leer_ajustes)->Unit(benchmark::kMillisecond);

// The memory outlives each pass: the untimed first call fills it, and the loop then times passes
// that start from what the previous one left. A fresh one per iteration would time first passes
// instead.
void pasada_sin_cambios(benchmark::State& estado) {
    auto& m = maquina();
    configuracion::MemoriaHilo memoria;
    configuracion::pasada_sincronizar(m.servicios, *m.quietos, memoria);  // writes the local copy once
    for (auto _ : estado) configuracion::pasada_sincronizar(m.servicios, *m.quietos, memoria);
}
BENCHMARK(pasada_sin_cambios)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
