#pragma once
// The recorder's life cycle: what it is lent, the commands it registers, and its start-up.
#include <filesystem>
#include <memory>
#include <optional>

#include "replay/capacidades.hpp"
#include "replay/estado.hpp"

namespace puente {
class Conexiones;
class Despachador;
}

namespace replay {

namespace fs = std::filesystem;

struct Vecinos {
    std::shared_ptr<Grabador> grabador;
    std::shared_ptr<Procesador> procesador;
    std::shared_ptr<SeccionesHud> hud;
    std::shared_ptr<DialogoCarpeta> dialogo;
    std::shared_ptr<NubeClips> nube;
    std::shared_ptr<CapaChat> chat;  // none: the chat box of a scene stays empty
};

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);
// The stream page's commands on the streaming settings, its scenes and their pictures.
void conectar_directo(puente::Despachador& d, std::shared_ptr<Grabador> g, std::shared_ptr<DialogoCarpeta> dialogo);

// The start-up, once per application: the log's path and recent lines, the HUD flag, the leftover
// buffer folder removed, and a fresh order channel whose receiving end waits for the control
// thread. Every step that fails is skipped.
void iniciar(Grabador& g);

// The receiving end the start-up made, for the control thread; nothing before the start-up or
// once taken.
std::optional<Receptor> tomar_receptor(Grabador& g);

// Removes ".temporal" of the recordings folder without following links: a link is removed as a
// link, and only a real folder is emptied.
void quitar_temporal(const fs::path& carpeta_grabaciones);

}  // namespace replay
