#pragma once
// The per-game profiles while games run: the profile in force among the running games, the
// graphics preset put into a game launched from the library, and the values given back once the
// game has closed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/juegos/capacidades.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "graficos/perfiles_juego.hpp"
#include "graficos/sesion/capacidades.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "puente/conexiones.hpp"

namespace biblioteca {
class Biblioteca;
}
namespace graficos {
class EnEjecucion;
class Equipo;
class LugaresJuego;
struct Estado;
}
namespace puente {
class Despachador;
}

namespace perfiles_sesion {

struct Vecinos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<graficos::LugaresJuego> lugares;
    std::shared_ptr<graficos::Equipo> equipo;
    std::shared_ptr<graficos::EnEjecucion> en_ejecucion;
    std::shared_ptr<JuegosAbiertos> abiertos;
    std::shared_ptr<HudDelPerfil> hud;
    std::shared_ptr<MirillaDelPerfil> mirilla;
    std::shared_ptr<DuracionReplay> replay;
    // The application's graphics locks (perfiles_juego.json's and the settings files').
    std::shared_ptr<graficos::Estado> estado;
};

class Perfiles final : public biblioteca::Graficos, public sesiones::Graficos, public puente::DeArea {
public:
    explicit Perfiles(Vecinos v) : DeArea("graficos"), v_(std::move(v)) {}

    // Launch step: puts the profile's preset into a game that is about to start. Its failures are
    // logged; the launch goes on whatever happens here.
    void aplicar_perfil(const biblioteca::Juego& j) override;
    // Start-up: every game still owed its values and not running gets them back.
    void devolver_graficos() override;

    // Chooses the profile in force among the running games, in their order.
    void perfil_graficos_puesto(const std::vector<std::string>& en_marcha) override;
    // Gives a closed game its earlier values back.
    void devolver_ajustes_graficos(const std::string& id) override;
    std::string potato_del_perfil_activo() override;

    std::optional<perfiles_juego::Perfil> perfil_en_curso();
    // Chooses again for the games running now (after a change of the file).
    void reelegir_perfil_en_curso();

    const Vecinos& vecinos() const { return v_; }

private:
    Vecinos v_;
    nucleo::Cerrojo<std::optional<perfiles_juego::Perfil>> en_curso_;
};

// What the per-game card shows of one game; every source that cannot be read gives its defaults.
Json vista_perfil_juego(Perfiles& p, const std::string& id);

// Connects the profiles' neighbours and registers their commands; every neighbour is required.
std::shared_ptr<Perfiles> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace perfiles_sesion
