/*
 * Answers where an emulated game's saves, cards and states lie by asking rutas_partida anew for
 * each question and sorting its lists into the shape each caller wants. Questions about open
 * sessions are passed on to the answers that conectar lends; before that, or once their owner is
 * gone, no session counts as open. The step before a launch hands the game to the state recovery.
 */
#include "emuvyr/partidas/conectar.hpp"

#include <algorithm>
#include <variant>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/partidas/automaticos.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "emuvyr/partidas/datos.hpp"
#include "emuvyr/partidas/rutas.hpp"
#include "emuvyr/estado_area.hpp"

namespace emuvyr::partidas {

RutasDelEmulador::RutasDelEmulador(std::shared_ptr<emuvyr::Estado> area) : DeArea("emuvyr/partidas"), area_(std::move(area)) {}

void RutasDelEmulador::prestar_sesiones(std::weak_ptr<savevyr::Emuladores> sesiones) { sesiones_ = std::move(sesiones); }

// A path that is both an own save and a state goes to estados alone: own {A, B}, states {B} and
// shared {C} give partidas {A, C} and estados {B}. The states are moved out last because the loop
// still compares against them.
savevyr::bd::CarpetasEmulador RutasDelEmulador::carpetas_emulador(const biblioteca::Juego& j) {
    auto r = rutas_partida(area_->identificadores, j);
    savevyr::bd::CarpetasEmulador c;
    for (auto& p : r.propias)
        if (std::find(r.estados.begin(), r.estados.end(), p) == r.estados.end()) c.partidas.push_back(p);
    c.partidas.insert(c.partidas.end(), r.compartidas.begin(), r.compartidas.end());
    c.estados = std::move(r.estados);
    return c;
}

savevyr::RutasEmulador RutasDelEmulador::rutas_emulador(const biblioteca::Juego& j) {
    auto r = rutas_partida(area_->identificadores, j);
    savevyr::RutasEmulador e;
    e.tarjetas = std::move(r.compartidas);
    e.carpetas = std::move(r.permitidas);
    e.estados = std::move(r.estados);
    // Only a launcher that is an executable can be matched to a known emulator; otherwise the flag
    // keeps its default.
    if (const auto* exe = std::get_if<biblioteca::Ejecutable>(&j.lanzador))
        if (const auto* conocido = emulador_por_exe(exe->ruta)) e.duckstation = conocido->id == "duckstation";
    return e;
}

// Asked only while the application stands, which holds the emulator area's answers.
bool RutasDelEmulador::emulador_abierto(const biblioteca::Juego& j) {
    auto s = sesiones_.lock();
    return s && s->emulador_abierto(j);
}

std::vector<std::string> RutasDelEmulador::sesiones_emulador() {
    auto s = sesiones_.lock();
    return s ? s->sesiones_emulador() : std::vector<std::string>{};
}

RecuperarEstados::RecuperarEstados(std::shared_ptr<Estados> estados)
    : DeArea("emuvyr/partidas"), estados_(std::move(estados)) {}

void RecuperarEstados::antes_de_lanzar(const biblioteca::Juego& juego) { recuperar_antes_de_lanzar(*estados_, juego); }
// Answers for three emulators and gives nothing for other identifiers. The resulting path is not
// checked, so the caller has to cope with a folder that is not there.
std::optional<fs::path> RutasDelEmulador::carpeta_ajustes(std::string_view id, const fs::path& exe) {
    if (id == "pcsx2") return carpeta_pcsx2(exe) / "inis";
    if (id == "duckstation") return carpeta_duckstation(exe);
    // Dolphin keeps its pads beside Dolphin.ini: the user folder's Config, or the configuration
    // folder of a build for this host.
    if (id == "dolphin") return ini_dolphin(exe, carpeta_dolphin(exe)).parent_path();
    return std::nullopt;
}

void conectar(puente::Conexiones& c, RutasDelEmulador& rutas, const std::shared_ptr<savevyr::Emuladores>& sesiones) {
    // rutas holds the lent answers weakly, so something else has to own them for as long as they
    // are needed.
    rutas.prestar_sesiones(c.anotar("emuvyr/partidas", "sesiones_emulador", sesiones));
}

}  // namespace emuvyr::partidas
