// Hot paths of the core that every area leans on: a record through the JSON rules and back,
// and the one-step file replacement every data file goes through.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace {

namespace fs = std::filesystem;

// Shaped like a library entry: texts, counters, flags, a list, an optional and a map.
struct Ficha {
    std::string id = "steam_1245620";
    std::string tienda = "steam";
    // Accents and guillemets make this text longer in bytes than in characters, so both directions
    // carry non-ASCII content.
    std::string nombre = "Un juego con «comillas» y acentos: Ñandú";
    std::string carpeta = "/juegos/SteamLibrary/steamapps/common/Un Juego";
    std::string ejecutable = "bin/juego.exe";
    // Larger than 32 bits can hold (45 × 2^30), so the round trip needs the full 64-bit integer
    // path.
    std::int64_t tamano = 48'318'382'080;
    std::int64_t ultima_vez = 1'750'000'000;
    std::int64_t minutos = 5'432;
    std::uint32_t lanzamientos = 87;
    double nota = 9.25;
    bool favorito = true;
    bool oculto = false;
    std::vector<std::string> etiquetas{"rol", "mundo abierto", "un jugador"};
    std::optional<std::string> portada = "https://ejemplo.invalid/portadas/1245620.jpg";
    std::map<std::string, std::string> extra{{"version", "1.12"}, {"idioma", "es"}};
};

// Found by argument-dependent lookup when the benchmark builds Json(ficha). Its keys have to stay
// the same as those from_json reads, or the record no longer comes back whole.
void to_json(Json& j, const Ficha& f) {
    j = Json::object();
    j["id"] = f.id;
    j["tienda"] = f.tienda;
    j["nombre"] = f.nombre;
    j["carpeta"] = f.carpeta;
    j["ejecutable"] = f.ejecutable;
    j["tamano"] = f.tamano;
    j["ultima_vez"] = f.ultima_vez;
    j["minutos"] = f.minutos;
    j["lanzamientos"] = f.lanzamientos;
    j["nota"] = f.nota;
    j["favorito"] = f.favorito;
    j["oculto"] = f.oculto;
    j["etiquetas"] = f.etiquetas;
    // An empty optional becomes an explicit null, so the key is present either way.
    j["portada"] = f.portada ? Json(*f.portada) : Json(nullptr);
    j["extra"] = f.extra;
}

void from_json(const Json& j, Ficha& f) {
    nucleo::json::Lector{j}("id", f.id)("tienda", f.tienda)("nombre", f.nombre)("carpeta", f.carpeta)(
        "ejecutable", f.ejecutable)("tamano", f.tamano)("ultima_vez", f.ultima_vez)("minutos", f.minutos)(
        "lanzamientos", f.lanzamientos)("nota", f.nota)("favorito", f.favorito)("oculto", f.oculto)(
        "etiquetas", f.etiquetas)("portada", f.portada)("extra", f.extra)
        .fin();
}

// Each iteration converts the record, writes the text and parses it back, so the time covers both
// directions. The format is fixed when the benchmark is registered.
void registro_ida_y_vuelta(benchmark::State& estado, nucleo::json::Formato formato) {
    const Ficha ficha;
    std::size_t bytes = 0;
    for (auto _ : estado) {
        auto texto = nucleo::json::escribir(Json(ficha), formato);
        auto vuelta = nucleo::json::registro_de_texto<Ficha>(texto);
        if (!vuelta) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop before
            // the empty result is used.
            estado.SkipWithError(vuelta.mensaje().c_str());
            break;
        }
        benchmark::DoNotOptimize(vuelta->nombre.data());
        // Counts the text once per round trip, although it is both written and read. The two
        // formats give different sizes for the same record.
        bytes += texto.size();
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK_CAPTURE(registro_ida_y_vuelta, compacto, nucleo::json::Formato::compacto);
BENCHMARK_CAPTURE(registro_ida_y_vuelta, bonito, nucleo::json::Formato::bonito);

using Carpeta = apoyo::CarpetaTemporal;

void escribir_atomico_1kib(benchmark::State& estado) {
    // Created outside the loop, so its cost is not timed. The path stays the same, so the first
    // iteration creates the file and later ones replace it.
    Carpeta carpeta;
    const auto ruta = carpeta.ruta() / "ajustes.json";
    const std::string datos(1024, 'a');
    for (auto _ : estado) {
        if (!nucleo::escribir_atomico(ruta, datos)) {
            estado.SkipWithError("escribir_atomico falló");
            break;
        }
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) * 1024);
}
// Wall-clock time, because time spent waiting for the disk would not show up as processor time.
BENCHMARK(escribir_atomico_1kib)->UseRealTime();

// One object of many keys, like the learned-locations file: reading it must grow with its size,
// not with its square.
void objeto_de_muchas_claves(benchmark::State& estado) {
    const auto n = static_cast<std::size_t>(estado.range(0));
    std::string texto = "{";
    // With n = 2 the text is {"c:/juegos/carpeta_0":0,"c:/juegos/carpeta_1":1}: the comma goes
    // before each key but the first.
    for (std::size_t i = 0; i < n; ++i)
        texto += (i ? ",\"" : "\"") + std::string("c:/juegos/carpeta_") + std::to_string(i) + "\":" + std::to_string(i);
    texto += "}";
    for (auto _ : estado) {
        auto j = nucleo::json::analizar(texto);
        // The index makes every key distinct, so a correct parse holds exactly n members.
        if (!j || j->size() != n) {
            estado.SkipWithError("analizar falló");
            break;
        }
        benchmark::DoNotOptimize(j);
    }
    // Keys per second: linear parsing keeps this roughly level from 1,000 to 50,000 keys, while
    // quadratic parsing would cut it about fifty times.
    estado.SetItemsProcessed(static_cast<std::int64_t>(estado.iterations() * n));
}
BENCHMARK(objeto_de_muchas_claves)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
