// The settings backup as it arrives from a file: any bytes are a copy or the one refusal, and a
// copy's body and history go through the split, the refresh, the history merges and the launch
// settings cleaning without a fault, within their limits.
// fuzz-enlaza: kestrun_configuracion
#include <string>

#include "configuracion/copia.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

namespace {

// Takes what sits under the copy's "archivos" key, which may be null or another type; a settings
// file that is absent or not an object is skipped.
void limpiar(const Json& archivos) {
    if (!archivos.is_object()) return;
    if (auto s = archivos.find("sin_launcher.json"); s != archivos.end() && s->is_object()) {
        // The cleaner writes to its own copy while the same content is its second argument, so it
        // never reads what it has just changed.
        Json a = *s;
        configuracion::limpiar_sin_launcher(a, *s);
        // The list must exist after cleaning: on an absent key, operator[] adds a null, which
        // fails is_array.
        FUZZ_EXIGIR(a["pendientes"].is_array() && a["pendientes"].size() <= 50);
    }
    if (auto o = archivos.find("opciones_lanzar.json"); o != archivos.end() && o->is_object()) {
        Json a = *o;
        configuracion::limpiar_opciones_lanzar(a, *o, 8);
        // No "juegos" at all is accepted, but a game still listed must have 1 to 20 options.
        if (auto j = a.find("juegos"); j != a.end()) {
            FUZZ_EXIGIR(j->is_object());
            for (const auto& opciones : *j) {
                FUZZ_EXIGIR(opciones.is_array() && !opciones.empty() && opciones.size() <= 20);
                for (const auto& op : opciones) {
                    // Counted in characters, not bytes: 200 "ñ" take 400 bytes and still pass.
                    FUZZ_EXIGIR(nucleo::utf8::caracteres(op["texto"].get<std::string>()) <= 200);
                    // Only a real boolean equals one of the two; null or the number 1 fails.
                    FUZZ_EXIGIR(op["activa"] == false || op["activa"] == true);
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto copia = configuracion::copia_de_texto(fuzz::texto(datos, largo));
    if (!copia) {
        // The wording is compared whole, so changing the message means changing it here too.
        FUZZ_EXIGIR(copia.mensaje() == "Ese archivo no es una copia de Kestrun");
        return 0;
    }
    FUZZ_EXIGIR(copia->is_object() && (*copia)["tipo"] == "copia_kestrun");

    auto partes = configuracion::separar_copia(*copia);
    FUZZ_EXIGIR(partes.comun["archivos"].is_object() && partes.equipo["archivos"].is_object());
    auto base = configuracion::actualizar_base(*copia, partes.comun, {"interfaz"});
    FUZZ_EXIGIR(base && (*base)["archivos"].is_object());

    // On a copy without "archivos" this operator[] inserts a null, so it runs after the split and
    // the refresh have used the body as read.
    limpiar((*copia)["archivos"]);

    const Json& historial = (*copia)["historial"];
    if (historial.is_object()) {
        Json unido = configuracion::unir_historiales(historial, historial);
        FUZZ_EXIGIR(unido.is_object());
        for (const auto& nombre : configuracion::archivos_de_historial()) {
            auto it = historial.find(nombre);
            if (it == historial.end()) continue;
            // A refused merge is fine; an accepted one must respect the cap even when the input
            // exceeds it, so 60 bench entries may give at most 50.
            auto f = configuracion::fusionar_archivo(nombre, std::optional<Json>(std::in_place, *it), *it);
            if (!f) continue;
            if (nombre == "bench.json" || nombre == "benchlab.json") FUZZ_EXIGIR(f->is_array() && f->size() <= 50);
            if (nombre == "aimvyr.json") FUZZ_EXIGIR(f->is_array() && f->size() <= 5000);
        }
    }
    return 0;
}
