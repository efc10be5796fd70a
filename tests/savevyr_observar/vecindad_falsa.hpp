/*
 * Lets a test play the surroundings of the watcher and the learning session by setting public
 * fields, which the overridden methods hand back when called. The same shared object serves both
 * sides, so a field changed halfway through a test reaches each of them at its next question. The
 * function at the end builds the neighbours of a learning session around it.
 */
#pragma once
// Every neighbour of the session learning and the running-game watcher in one fake: the answers
// are plain fields a test sets. No sensor service runs and no thread is started unless a test
// says so.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/procesos.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/vigilancia.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/observar/aprender.hpp"
#include "savevyr/observar/capacidades.hpp"
#include "savevyr/observar/juegos.hpp"

namespace savevyr::observar::prueba {

class Vecindad final : public ModoPotato,
                       public JuegoAbierto,
                       public Raices,
                       public Hilos,
                       public ProcesosRecientes,
                       public PantallaCompleta,
                       public PrincipalVisible,
                       public CarpetaSteam,
                       public ClienteEscrituras {
public:
    bool potato = false;
    bool jugando = false;
    std::vector<Raiz> carpetas;
    std::vector<std::string> hilos;  // names of the threads asked for
    std::optional<plataforma::Pid> delante;
    // Grows with each call to pantalla_completa, so a test can tell how often the watcher asked
    // and not only what it was told.
    int preguntas_pantalla = 0;
    bool visible = false;

    bool potato_activo() override { return potato; }
    bool juego_abierto() override { return jugando; }
    std::vector<Raiz> raices() override { return carpetas; }
    // Reports success without running the function, which is dropped: work meant for that thread
    // never happens, and only its name remains.
    bool arrancar(const std::string& nombre, std::function<void(std::stop_token)>) override {
        hilos.push_back(nombre);
        return true;
    }
    // No value, which is different from an empty list of processes.
    std::optional<std::vector<plataforma::Proceso>> procesos_recientes() override { return std::nullopt; }
    std::optional<plataforma::Pid> pantalla_completa() override {
        ++preguntas_pantalla;
        return delante;
    }
    bool principal_visible() override { return visible; }
    std::optional<std::filesystem::path> carpeta_steam() override { return std::nullopt; }
    nucleo::Resultado<Escrituras> empezar(const std::vector<plataforma::Pid>&) override { return nucleo::fallo("sin servicio"); }
    nucleo::Resultado<Escrituras> terminar() override { return nucleo::fallo("sin servicio"); }
};

inline VecinosAprendizaje aprendizaje(const std::shared_ptr<Vecindad>& f, std::shared_ptr<bd::Contexto> contexto,
                                      std::shared_ptr<plataforma::Vigilancia> vigilancia) {
    // The fields are filled by position, so their order must follow the struct's. f is copied into
    // five of them and therefore not moved, unlike the other two arguments.
    return VecinosAprendizaje{std::move(contexto), std::move(vigilancia), f, plataforma::procesos(), f, f, f, f};
}

}  // namespace savevyr::observar::prueba
