#include "emuvyr/partidas/conectar.hpp"

#include <algorithm>
#include <variant>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/partidas/rutas.hpp"

namespace emuvyr::partidas {

RutasDelEmulador::RutasDelEmulador(std::shared_ptr<SesionesEmulador> sesiones)
    : DeArea("emuvyr/partidas"), sesiones_(std::move(sesiones)) {}

savevyr::bd::CarpetasEmulador RutasDelEmulador::carpetas_emulador(const biblioteca::Juego& j) {
    auto r = rutas_partida(j);
    savevyr::bd::CarpetasEmulador c;
    for (auto& p : r.propias)
        if (std::find(r.estados.begin(), r.estados.end(), p) == r.estados.end()) c.partidas.push_back(p);
    c.partidas.insert(c.partidas.end(), r.compartidas.begin(), r.compartidas.end());
    c.estados = std::move(r.estados);
    return c;
}

savevyr::RutasEmulador RutasDelEmulador::rutas_emulador(const biblioteca::Juego& j) {
    auto r = rutas_partida(j);
    savevyr::RutasEmulador e;
    e.tarjetas = std::move(r.compartidas);
    e.carpetas = std::move(r.permitidas);
    e.estados = std::move(r.estados);
    if (const auto* exe = std::get_if<biblioteca::Ejecutable>(&j.lanzador))
        if (const auto* conocido = emulador_por_exe(exe->ruta)) e.duckstation = conocido->id == "duckstation";
    return e;
}

bool RutasDelEmulador::emulador_abierto(const biblioteca::Juego& j) { return sesiones_->emulador_abierto(j); }

std::vector<std::string> RutasDelEmulador::sesiones_emulador() { return sesiones_->sesiones_emulador(); }

void conectar(puente::Conexiones& c, const std::shared_ptr<SesionesEmulador>& sesiones) {
    c.anotar("emuvyr/partidas", "sesiones_emulador", sesiones);
}

}  // namespace emuvyr::partidas
