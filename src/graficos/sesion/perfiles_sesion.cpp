#include "graficos/sesion/perfiles_sesion.hpp"

#include <algorithm>

#include "biblioteca/biblioteca.hpp"
#include "graficos/aplicar.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/graficos_editar.hpp"
#include "graficos/graficos_perfiles.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "savevyr/carpetas.hpp"

namespace perfiles_sesion {

namespace {

using perfiles_juego::Valores;

// The preset named by the game's profile, when the launch should put one in.
std::optional<std::string> preset_de_la_partida(const std::string& id) {
    const auto datos = perfiles_juego::leer_perfiles_juego();
    if (!datos.activo) return std::nullopt;
    const auto it = datos.juegos.find(id);
    if (it == datos.juegos.end() || it->second.graficos.empty()) return std::nullopt;
    return it->second.graficos;
}

// Writes the file whole; false when there is no data folder or the write fails.
bool escribir_perfiles(const perfiles_juego::Datos& d) {
    const auto ruta = perfiles_juego::ruta_perfiles_juego();
    return ruta && nucleo::escribir_atomico(*ruta, perfiles_juego::guardar_perfiles_juego(d));
}

}  // namespace

void Perfiles::aplicar_perfil(const biblioteca::Juego& j) {
    const auto nombre = preset_de_la_partida(j.id);
    if (!nombre) return;
    const auto presets = graficos_perfiles::leer_graficos_perfiles();
    if (!presets.activo) return;
    auto fallar = [&](const std::string& error) { nucleo::diag("perfiles_juego", "ajustes gráficos de {}: {}", j.id, error); };

    const graficos_perfiles::Perfil* preset = nullptr;
    if (auto dj = presets.juegos.find(j.id); dj != presets.juegos.end()) {
        auto p = std::find_if(dj->second.perfiles.begin(), dj->second.perfiles.end(),
                              [&](const auto& p) { return p.nombre == *nombre; });
        if (p != dj->second.perfiles.end()) preset = &*p;
    }
    if (!preset) return fallar("No se encuentra el perfil " + *nombre);

    auto ajustes = graficos_editar::ajustes_graficos_del_juego(*v_.lugares, *v_.equipo, j);
    if (!ajustes) return fallar(ajustes.mensaje());
    const Valores cambios = graficos_perfiles::cambios_para(preset->valores, ajustes->opciones);
    if (cambios.empty()) return;
    Valores antes;
    for (const auto& o : ajustes->opciones)
        if (cambios.contains(o.clave)) antes.try_emplace(o.clave, o.valor);
    auto carpeta = graficos_editar::ruta_graficos_originales();
    if (!carpeta) return fallar(carpeta.mensaje());

    // Recorded before anything goes into the game: values put without a record could never be
    // given back. A record whose values then fail to go in is harmless, since the give-back
    // writes back only settings that still hold the value put.
    {
        auto bloqueo = perfiles_juego::bloqueo_perfiles_juego(*v_.estado);
        auto datos = perfiles_juego::leer_perfiles_juego();
        perfiles_juego::anotar_puestos(datos.graficos_puestos[j.id], cambios, antes);
        if (!escribir_perfiles(datos)) {
            nucleo::diag("perfiles_juego", "{}", "No se pudo guardar el perfil del juego");
            return;
        }
    }
    if (auto r = graficos_editar::aplicar_cambios(*v_.estado, ajustes->ajustes, cambios, *carpeta, *v_.equipo); !r)
        fallar(r.mensaje());
}

void Perfiles::devolver_ajustes_graficos(const std::string& id) {
    std::optional<perfiles_juego::Puestos> puestos;
    {
        auto bloqueo = perfiles_juego::bloqueo_perfiles_juego(*v_.estado);
        const auto datos = perfiles_juego::leer_perfiles_juego();
        if (auto it = datos.graficos_puestos.find(id); it != datos.graficos_puestos.end()) puestos = it->second;
    }
    if (!puestos) return;
    // A game gone from the library keeps its entry: it may come back, and its values with it.
    auto juego = savevyr::juego_de_biblioteca(*v_.biblioteca, id);
    if (!juego) return;
    auto fallar = [&](const std::string& error) {
        nucleo::diag("perfiles_juego", "devolver los ajustes de {}: {}", id, error);
    };

    // The entry goes only once the player's values are back in the game: when the settings
    // cannot be read or written it stays for the next close or the next start.
    auto ajustes = graficos_editar::ajustes_graficos_del_juego(*v_.lugares, *v_.equipo, *juego);
    if (!ajustes) return fallar(ajustes.mensaje());
    Valores cambios;
    for (const auto& o : ajustes->opciones) {
        const auto a = puestos->antes.find(o.clave);
        const auto p = puestos->puestos.find(o.clave);
        // A value the player or the game changed since it was put is theirs now.
        if (a != puestos->antes.end() && p != puestos->puestos.end() && o.valor == p->second)
            cambios.try_emplace(o.clave, a->second);
    }
    if (!cambios.empty()) {
        auto carpeta = graficos_editar::ruta_graficos_originales();
        if (!carpeta) return fallar(carpeta.mensaje());
        if (auto r = graficos_editar::aplicar_cambios(*v_.estado, ajustes->ajustes, cambios, *carpeta, *v_.equipo); !r)
            return fallar(r.mensaje());
    }

    auto bloqueo = perfiles_juego::bloqueo_perfiles_juego(*v_.estado);
    auto datos = perfiles_juego::leer_perfiles_juego();
    // A launch between the read and now added values still owed: they wait for the next close.
    auto it = datos.graficos_puestos.find(id);
    if (it == datos.graficos_puestos.end() || it->second != *puestos) return;
    datos.graficos_puestos.erase(it);
    // A failed write leaves the entry; the next give-back finds nothing left to write back and
    // removes it then.
    (void)escribir_perfiles(datos);
}

void Perfiles::devolver_graficos() {
    std::vector<std::string> ids;
    for (const auto& [id, _] : perfiles_juego::leer_perfiles_juego().graficos_puestos) ids.push_back(id);
    // Given back only to a game known to be closed: one that may run would write over them.
    for (const auto& id : ids)
        if (auto abierto = v_.en_ejecucion->juego_en_ejecucion(id); abierto && !*abierto) devolver_ajustes_graficos(id);
}

void Perfiles::perfil_graficos_puesto(const std::vector<std::string>& en_marcha) {
    std::optional<perfiles_juego::Perfil> elegido;
    if (!en_marcha.empty()) {
        const auto datos = perfiles_juego::leer_perfiles_juego();
        if (datos.activo)
            for (const auto& id : en_marcha) {
                const auto it = datos.juegos.find(id);
                if (it != datos.juegos.end() && !perfiles_juego::asignacion_vacia(it->second)) {
                    elegido = perfiles_juego::copiar_asignacion(&it->second);
                    break;
                }
            }
    }
    {
        auto g = en_curso_.bloquear();
        const bool igual = (!*g && !elegido) || (*g && elegido && perfiles_juego::asignaciones_iguales(**g, *elegido));
        if (igual) return;
        *g = std::move(elegido);
    }
    v_.hud->hud_cambiado();
    v_.mirilla->mirilla_cambiada();
}

std::string Perfiles::potato_del_perfil_activo() {
    auto p = perfil_en_curso();
    return p ? p->potato : std::string();
}

std::optional<perfiles_juego::Perfil> Perfiles::perfil_en_curso() { return *en_curso_.bloquear(); }

void Perfiles::reelegir_perfil_en_curso() { perfil_graficos_puesto(v_.abiertos->juegos_abiertos()); }

}  // namespace perfiles_sesion
