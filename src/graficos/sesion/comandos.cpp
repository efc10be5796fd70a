// The per-game card's commands: the view of one game's profile with every choice it offers, the
// save of the profile with the game's replay length, and the feature's master switch.
#include <algorithm>

#include "biblioteca/biblioteca.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/graficos_perfiles.hpp"
#include "graficos/sesion/perfiles_sesion.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "savevyr/carpetas.hpp"

namespace perfiles_sesion {

namespace {

// Bounds for a game's own replay length, applied when a profile is saved; the upper one also caps
// the general length shown and goes to the caller as replay_max.
constexpr std::uint32_t kReplayMinimo = 5;
constexpr std::uint32_t kReplayMaximo = 7200;

nucleo::Fallo no_guardado() { return nucleo::fallo(idioma::traducir("No se pudo guardar el perfil del juego")); }

// Read, change and write under the file's lock; false when the change could not be written, and
// the file on disk then keeps what it had.
template <class F>
bool cambiar_perfiles(graficos::Estado& estado, F cambio) {
    // Held until the function returns, so the read, the change and the write are one step: a save
    // by another holder of this lock cannot slip in between and be overwritten with older data.
    auto bloqueo = perfiles_juego::bloqueo_perfiles_juego(estado);
    auto datos = perfiles_juego::leer_perfiles_juego();
    cambio(datos);
    const auto ruta = perfiles_juego::ruta_perfiles_juego();
    // With no path for the file the write is not tried and the result is false, the same as for a
    // failed write.
    return ruta && nucleo::escribir_atomico(*ruta, perfiles_juego::guardar_perfiles_juego(datos));
}

Json texto_opcional(const std::optional<std::string>& t) { return t ? Json(*t) : Json(nullptr); }

}  // namespace

// Joins the profiles file, the recorder and the graphics presets. An id with no stored profile is
// no error: it yields a default profile and an empty preset list.
Json vista_perfil_juego(Perfiles& p, const std::string& id) {
    const auto datos = perfiles_juego::leer_perfiles_juego();
    const auto duracion = p.vecinos().replay->duracion_replay(id);
    const auto presets = graficos_perfiles::leer_graficos_perfiles();

    perfiles_juego::Perfil perfil;
    if (auto it = datos.juegos.find(id); it != datos.juegos.end()) perfil = *perfiles_juego::copiar_asignacion(&it->second);
    Json graficos = Json::array();
    if (auto it = presets.juegos.find(id); it != presets.juegos.end())
        for (const auto& preset : it->second.perfiles) graficos.push_back(preset.nombre);
    // Takes its list by value, so it can drop empty names from its own copy whatever the overlay
    // returned.
    auto sin_vacios = [](std::vector<std::string> nombres) {
        std::erase_if(nombres, [](const std::string& n) { return n.empty(); });
        return Json(nombres);
    };

    Json v = Json::object();
    v["activo"] = datos.activo;
    v["perfil"] = Json{{"hud", texto_opcional(perfil.hud)},
                       {"mirilla", texto_opcional(perfil.mirilla)},
                       {"potato", perfil.potato},
                       {"graficos", perfil.graficos}};
    // Null tells a game that follows the general length from one with its own.
    v["replay"] = duracion.juego ? Json(*duracion.juego) : Json(nullptr);
    // Only the top is capped: a general length of 9000 is shown as 7200, while 3 stays 3.
    v["replay_general"] = std::min(duracion.general, kReplayMaximo);
    v["replay_max"] = kReplayMaximo;
    v["huds"] = sin_vacios(p.vecinos().hud->huds_guardados());
    v["mirillas"] = sin_vacios(p.vecinos().mirilla->mirillas_guardadas());
    // This list holds the preset names on offer; the field of the same name inside "perfil" is the
    // one chosen.
    v["graficos"] = std::move(graficos);
    v["graficos_activo"] = presets.activo;
    return v;
}

// The library and the state are checked before anything is registered, because the save handlers
// dereference both. Each handler holds a shared pointer, so the profiles object outlives this
// call.
std::shared_ptr<Perfiles> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    if (!v.biblioteca) throw std::logic_error("graficos/sesion receives no library");
    if (!v.estado) throw std::logic_error("graficos/sesion receives no state");
    c.anotar("graficos/sesion", "lugares_juego", v.lugares);
    c.anotar("graficos/sesion", "equipo", v.equipo);
    c.anotar("graficos/sesion", "juego_en_ejecucion", v.en_ejecucion);
    c.anotar("graficos/sesion", "juegos_abiertos", v.abiertos);
    c.anotar("graficos/sesion", "hud", v.hud);
    c.anotar("graficos/sesion", "mirilla", v.mirilla);
    c.anotar("graficos/sesion", "duracion_replay", v.replay);
    // The neighbours are moved away here, so the notes above must come first.
    auto perfiles = std::make_shared<Perfiles>(std::move(v));

    d.sincrono("perfil_juego", [perfiles](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return vista_perfil_juego(*perfiles, *id);
    });
    d.sincrono("perfil_juego_guardar", [perfiles](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto perfil = ll.argumento<perfiles_juego::Perfil>("perfil");
        if (!perfil) return perfil.error();
        auto replay = ll.opcional<std::uint32_t>("replay");
        if (!replay) return replay.error();
        // Refuses an id that the library does not know before anything is written.
        if (auto juego = savevyr::juego_de_biblioteca(*perfiles->vecinos().biblioteca, *id); !juego) return juego.error();

        const bool escrito = cambiar_perfiles(*perfiles->vecinos().estado, [&](perfiles_juego::Datos& datos) {
            // An assignment that chooses nothing removes the game's entry instead of storing a
            // blank one.
            if (perfiles_juego::asignacion_vacia(*perfil)) datos.juegos.erase(*id);
            else datos.juegos[*id] = *perfil;
        });
        if (!escrito) return no_guardado();

        DuracionReplay& duracion = *perfiles->vecinos().replay;
        const auto actual = duracion.duracion_replay(*id).juego;
        // Stays empty when no length was sent, which removes the game's own one.
        std::optional<std::uint32_t> nueva;
        // Out-of-range lengths are pulled in, not refused: 3 becomes 5 and 9000 becomes 7200.
        if (*replay) nueva = std::clamp(**replay, kReplayMinimo, kReplayMaximo);
        // Compared after clamping, so sending 9000 when 7200 is stored writes nothing.
        if (nueva != actual)
            if (auto r = duracion.guardar_duracion_replay(*id, nueva); !r) return r.error();

        // Must follow the write, since the choice is made by reading the file again; the overlays
        // reload only if the profile in force differs.
        perfiles->reelegir_perfil_en_curso();
        // Built afresh from what is stored, so the caller sees the clamped length.
        return vista_perfil_juego(*perfiles, *id);
    });
    d.sincrono("perfiles_juego_activar", [perfiles](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto activo = ll.argumento<bool>("activo");
        if (!activo) return activo.error();
        if (!cambiar_perfiles(*perfiles->vecinos().estado, [&](perfiles_juego::Datos& datos) { datos.activo = *activo; }))
            return no_guardado();
        // Switching off leaves the games' entries in the file but puts no profile in force;
        // switching on picks again among the running games.
        perfiles->reelegir_perfil_en_curso();
        return Json(*activo);
    });
    return perfiles;
}

}  // namespace perfiles_sesion
