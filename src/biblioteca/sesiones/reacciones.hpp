#pragma once
// What follows a game starting or ending: the features that track the running game are told,
// the interface closes for the game (or the application restarts as a launcher only) and comes
// back after the last one, the checks after a session start, and the pages hear `jugando`.
// Every other area is reached through its capability (capacidades.hpp).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "biblioteca/sesiones/vigilante.hpp"
#include "nucleo/json_fwd.hpp"
#include "savevyr/capacidades.hpp"

namespace sesiones {

struct Estado;

struct AjustesJuego {
    bool cerrar_ventana_al_jugar = true;
    bool cerrar_chat_al_jugar = true;
    bool plus_al_jugar = false;
};

// Every entry is required (std::logic_error in Reacciones' constructor otherwise).
struct VecinosReacciones {
    std::shared_ptr<Estado> estado;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;  // the games by id
    std::shared_ptr<Hilos> hilos;  // short threads (the return after a game, the later checks)
    std::shared_ptr<AjustesAlJugar> ajustes;
    std::shared_ptr<Chats> chats;
    std::shared_ptr<VentanaPrincipal> ventana;
    std::shared_ptr<Presencia> presencia;
    std::shared_ptr<Graficos> graficos;
    std::shared_ptr<Potato> potato;
    std::shared_ptr<savevyr::PruebaEnCurso> prueba;
    std::shared_ptr<Aprendizaje> aprendizaje;
    std::shared_ptr<CopiaAlCerrar> copia;
    std::shared_ptr<Fps> fps;
    std::shared_ptr<Grabador> grabador;
    std::shared_ptr<Whea> whea;
    std::shared_ptr<Contribuir> contribuir;
    std::shared_ptr<Superposiciones> superposiciones;
};

void reacciones_sesion(const VecinosReacciones& v, const Cambio& c);

// Whether the player was told, on the desktop or by a page, that a session too short to count
// was not counted; remembered in the data folder, since it is said once.
bool corta_ya_dicha();
void anotar_corta_dicha();

// The payload of `jugando`.
Json carga_jugando(const Cambio& c);

}  // namespace sesiones
