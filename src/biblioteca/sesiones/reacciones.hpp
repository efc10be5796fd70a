#pragma once
// What follows a game starting or ending: the features that track the running game are told,
// the interface closes for the game (or the application restarts as a launcher only) and comes
// back after the last one, the checks after a session start, and the pages hear `jugando`.
// Every other area is reached through an entry here; an empty entry is an area not built yet and
// does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/vigilante.hpp"
#include "nucleo/json_fwd.hpp"

namespace sesiones {

struct Estado;

struct AjustesJuego {
    bool cerrar_ventana_al_jugar = true;
    bool cerrar_chat_al_jugar = true;
    bool plus_al_jugar = false;
};

struct VecinosReacciones {
    std::shared_ptr<Estado> estado;
    Arrancar arrancar;  // short threads (the return after a game, the later checks)

    std::function<std::optional<biblioteca::Juego>(const std::string& id)> juego_por_id;
    std::function<AjustesJuego()> ajustes;
    std::function<bool()> chat_acoplado;
    std::function<std::vector<std::string>()> chats_abiertos;
    std::function<std::string()> servicio_chat_activo;
    std::function<void(const std::vector<std::string>& chats, const std::string& servicio)> recordar_chats;
    std::function<void()> cerrar_chats;

    // The main window; the window work runs on the interface thread (`en_hilo_principal`).
    std::function<bool()> existe_principal;
    std::function<std::optional<bool>()> principal_visible;  // none: cannot be asked (counts as visible)
    std::function<void()> guardar_posicion;
    std::function<void()> cerrar_principal;
    std::function<bool()> crear_principal;
    std::function<void()> encajar_principal;
    std::function<void(std::function<void()>)> en_hilo_principal;  // empty: in place

    std::function<void(const char*)> anotar_paso;  // empty: the step ring
    std::function<void(const char*)> anotar_vuelta_potato;

    // Neighbour areas.
    std::function<void()> despertar_presencia;
    std::function<void(const std::vector<std::string>&)> perfil_graficos_puesto;
    std::function<std::string()> potato_del_perfil_activo;
    std::function<void(const std::string&)> devolver_ajustes_graficos;
    std::function<void(int modo)> potato_volver_normal;
    std::function<void(const std::vector<std::string>&)> potato_avisar_jugando;
    std::function<void()> potato_cerrar_temporal;
    std::function<void()> potato_volver_tras_juego;
    std::function<bool(const std::string&)> potato_extra_activo;  // empty: every extra
    std::function<bool()> potato_por_bench;
    std::function<bool()> prueba_en_curso;
    std::function<void(const biblioteca::Juego&)> vigilar_carpetas;
    std::function<void(const std::optional<biblioteca::Juego>&)> aprender_ubicaciones;
    std::function<void(const std::vector<std::string>&)> fps_medir;
    std::function<void(const std::vector<std::string>&)> avisar_grabador;
    std::function<void(const std::optional<std::string>& nombre)> whea_tras_partida;
    std::function<void()> contribuir;
    std::function<void(const biblioteca::Juego&, std::uint64_t segundos)> copia_al_cerrar;

    std::function<void(const std::string&, const Json&)> emitir;  // empty: every window
};

void reacciones_sesion(const VecinosReacciones& v, const Cambio& c);

// The payload of `jugando`.
Json carga_jugando(const Cambio& c);

}  // namespace sesiones
