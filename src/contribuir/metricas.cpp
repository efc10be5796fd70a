#include "contribuir/metricas.hpp"

#include <mutex>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/sistema.hpp"

namespace contribuir {

namespace {

// A switch as the file may hold it: a boolean, or null for "not said", which is on.
struct Interruptor {
    bool& valor;
};
void from_json(const Json& j, Interruptor& i) {
    if (j.is_null()) i.valor = true;
    else nucleo::json::leer_estricto(j, i.valor);
}

}  // namespace

void to_json(Json& j, const Metricas& m) {
    j = Json::object();
    j["rutas"] = m.rutas;
    j["hardware"] = m.hardware;
    j["pantallas"] = m.pantallas;
    j["perifericos"] = m.perifericos;
    j["red"] = m.red;
    j["pais"] = m.pais;
    j["partidas"] = m.partidas;
    j["bench"] = m.bench;
    j["aimvyr"] = m.aimvyr;
}

void from_json(const Json& j, Metricas& m) {
    m = Metricas{};
    Interruptor rutas{m.rutas}, hardware{m.hardware}, pantallas{m.pantallas}, perifericos{m.perifericos}, red{m.red},
        pais{m.pais}, partidas{m.partidas}, bench{m.bench}, aimvyr{m.aimvyr};
    nucleo::json::Lector{j}("rutas", rutas)("hardware", hardware)("pantallas", pantallas)("perifericos", perifericos)(
        "red", red)("pais", pais)("partidas", partidas)("bench", bench)("aimvyr", aimvyr)
        .fin();
}

std::optional<std::filesystem::path> ruta_metricas() { return nucleo::ruta_datos(kArchivoMetricas); }

Metricas leer_metricas() {
    auto ruta = ruta_metricas();
    if (!ruta) return Metricas{};
    // Several senders read the switches at once: one that finds the file damaged sets it aside
    // and writes the all-off file while the others wait, so none meets it missing between the two
    // (which would read as never set, sharing by default) or sets aside the all-off file in turn.
    std::lock_guard bloqueo(nucleo::cerrojo_archivo(*ruta));
    // The common reader retries a failed read three times 150 ms apart and ends the retries with
    // "absent" when the file went meanwhile.
    auto bytes = nucleo::leer_bytes(*ruta);
    if (bytes.estado == nucleo::Carga::ausente) return Metricas{};
    // The file may hold the user's "no": what cannot be read shares nothing.
    if (bytes.estado != nucleo::Carga::leido) return kTodasApagadas;
    auto m = nucleo::json::registro_de_texto<Metricas>(bytes.datos);
    if (m) return *m;

    nucleo::diag("datos", "{} dañado: {}", ruta->string(), m.mensaje());
    std::filesystem::path apartado = *ruta;
    apartado += ".dañado";
    if (nucleo::sistema()->renombrar(*ruta, apartado)) {
        // Not moved: the all-off file must not go over the user's bytes, so the writer sets them
        // aside first.
        nucleo::marcar_sin_leer(*ruta);
    } else {
        nucleo::anotar_danado(*ruta);
    }
    // Only logged when it fails: the switches read as off all the same.
    (void)nucleo::guardar_registro(*ruta, kTodasApagadas);
    return kTodasApagadas;
}

nucleo::Resultado<void> guardar_metricas(const Metricas& m) {
    auto ruta = ruta_metricas();
    if (!ruta) return nucleo::fallo_sin_carpeta_datos(kArchivoMetricas);
    std::lock_guard bloqueo(nucleo::cerrojo_archivo(*ruta));
    return nucleo::guardar_registro(*ruta, m);
}

}  // namespace contribuir
