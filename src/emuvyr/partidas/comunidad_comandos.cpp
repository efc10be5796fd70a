// The emulator community's commands: each copies what it needs from the library under the
// library's lock and does its network work on the command's own task.
#include <utility>

#include "emuvyr/partidas/comunidad.hpp"
#include "idioma/idioma.hpp"
#include "puente/despachador.hpp"

namespace emuvyr::comunidad {

namespace {

// Takes the emulated games out of one copy of the library, so the caller goes on with a list of
// its own. A copy that fails counts as an empty library: a lookup then ends in the not-found
// sentence, and the summary runs over no games.
std::vector<biblioteca::Juego> copia_emulados(const Vecinos& v) {
    std::vector<biblioteca::Juego> r;
    for (auto& j : v.biblioteca->copia().value_or(std::vector<biblioteca::Juego>{}))
        if (j.tienda == biblioteca::Tienda::emuvyr) r.push_back(std::move(j));
    return r;
}

// Searches the emulated games alone, so the identifier of a game from another shop gets the same
// not-found sentence as an unknown one. The match is moved out because the temporary list dies
// with the loop.
nucleo::Resultado<biblioteca::Juego> buscar_juego(const Vecinos& v, const std::string& id) {
    for (auto& j : copia_emulados(v))
        if (j.id == id) return std::move(j);
    return nucleo::fallo(idioma::traducir("No se encuentra el juego"));
}

}  // namespace

// The handlers share one Vecinos through a shared pointer, which keeps the capabilities alive
// after this function returns, for as long as a handler exists. Arguments are checked in turn, and
// the first bad one ends the command before the library is copied or the board is called.
void registrar(puente::Despachador& d, Vecinos v) {
    auto vec = std::make_shared<Vecinos>(std::move(v));
    d.asincrono("emuvyr_comunidad_juego", [vec](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto juego = buscar_juego(*vec, *id);
        if (!juego) return juego.error();
        return consultar_juego(*vec, *juego);
    });
    d.asincrono("emuvyr_comunidad_opinar", [vec](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto emulador = ll.argumento<std::string>("emulador");
        if (!emulador) return emulador.error();
        auto va = ll.argumento<std::int64_t>("va");
        if (!va) return va.error();
        auto ajustes = ll.argumento<std::string>("ajustes");
        if (!ajustes) return ajustes.error();
        auto idioma = ll.argumento<std::string>("idioma");
        if (!idioma) return idioma.error();
        auto juego = buscar_juego(*vec, *id);
        if (!juego) return juego.error();
        return opinar(*vec, *juego, *emulador, *va, *ajustes, *idioma);
    });
    d.asincrono("emuvyr_comunidad_votar", [vec](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto informe = ll.argumento<std::int64_t>("informe");
        if (!informe) return informe.error();
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        return votar(*vec, *informe, *si);
    });
    d.asincrono("emuvyr_comunidad_borrar", [vec](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto informe = ll.argumento<std::int64_t>("informe");
        if (!informe) return informe.error();
        // borrar has no value to give on success, so the page receives a JSON null.
        auto r = borrar(*vec, *informe);
        if (!r) return r.error();
        return Json(nullptr);
    });
    d.asincrono("emuvyr_comunidad_traducir", [vec](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto informe = ll.argumento<std::int64_t>("informe");
        if (!informe) return informe.error();
        auto idioma = ll.argumento<std::string>("idioma");
        if (!idioma) return idioma.error();
        return traducir(*vec, *informe, *idioma);
    });
    d.asincrono("emuvyr_comunidad_inicio", [vec](puente::Llamada&) -> nucleo::Resultado<Json> {
        // resumen reports a failed call inside its answer, so this command has no error path of
        // its own.
        return resumen(*vec, copia_emulados(*vec));
    });
}

}  // namespace emuvyr::comunidad
