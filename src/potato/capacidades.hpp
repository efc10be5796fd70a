#pragma once
// What potato mode needs of the application's shell: its windows (all window work happens on the
// event loop, where these post it), the return log and the exit; and its thread registry.
#include <functional>
#include <stop_token>
#include <string>

namespace potato {

class Shell {
public:
    virtual ~Shell() = default;
    // Whether window "main" exists now (asked of the event loop, bounded).
    virtual bool existe_principal() = 0;
    // Saves the windows' size, position and maximised state (waits for the event loop, bounded).
    virtual void guardar_ventanas() = 0;
    // Closes the chats and takes window "main" down with its web view.
    virtual void quitar_principal() = 0;
    // The normal interface back: window "main" made again when it is missing (a second attempt,
    // then potato mode again when both fail), shown when it was on screen as the session began.
    virtual void volver_interfaz() = 0;
    // Window "main" made again after a lab run, fitted to its monitor and brought to the front.
    virtual void reabrir_principal() = 0;
    // Whether the normal interface shows itself when it comes back.
    virtual void mostrar_al_volver(bool mostrar) = 0;
    // One step of the return log (vuelta_potato.txt) and the step ring; `texto` is a literal.
    virtual void anotar_vuelta(const char* texto) = 0;
    // Asks the application to end with this exit code.
    virtual void salir(int codigo) = 0;
};

// The application's named threads, stopped and joined when it ends; false when one could not be
// created.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) = 0;
};

}  // namespace potato
