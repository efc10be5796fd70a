#pragma once
// A browser for the account-linking flow: the platform's opener that reads the authorisation
// address it is handed, registers its challenge with the fake's token endpoint and, before it
// returns, sends the scripted requests to the redirect address over real sockets. The answers are
// read afterwards.
//
//   apoyo::NavegadorFalso navegador(nube, "google", {apoyo::NavegadorFalso::Paso::codigo});
//   plataforma::fijar_acciones(navegador.acciones());
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/nube_falsa.hpp"
#include "plataforma/acciones.hpp"

namespace apoyo {

// Dropbox's sign-in listens on three fixed ports, so test programs running side by side take turns
// at them: held, the turn keeps every other process's Dropbox sign-in waiting (one per process,
// shared by whoever in it asks while it is held).
struct TurnoPuertos;
std::shared_ptr<TurnoPuertos> turno_puertos_dropbox();

class NavegadorFalso {
public:
    enum class Paso {
        codigo,             // the redirect with this attempt's state and a code
        codigo_ipv6,        // the same, to the IPv6 loopback address
        estado_ajeno,       // a code with another attempt's state
        sin_estado,         // a code and no state
        xcode,              // the right state and "xcode=", no code
        icono,              // the site icon
        error,              // the right state, "error" and a "+"-encoded "error_description"
        error_html,         // the right state, "error" and a long description with markup
        error_sin_detalle,  // the right state and "error" alone
        estado_doble,       // "state" twice: another attempt's first, this one's last
        cancelar,           // no request: the user cancels (al_cancelar)
    };
    NavegadorFalso(NubeFalsa& nube, std::string proveedor, std::vector<Paso> pasos);
    ~NavegadorFalso();

    // The opener to install (plataforma::fijar_acciones).
    std::shared_ptr<plataforma::Acciones> acciones();
    // What the cancel button does (nube::oauth::cancelar).
    std::function<void()> al_cancelar;
    // The challenge registered with the token endpoint is not this attempt's.
    void reto_equivocado() { reto_equivocado_ = true; }

    // The addresses opened.
    std::vector<std::string> abiertas() const;
    // The query of the last opened address, decoded, and its keys in order.
    std::map<std::string, std::string> consulta() const;
    std::vector<std::string> claves() const;
    // Each request's whole answer as the browser received it, in order.
    std::vector<std::string> respuestas();

    static constexpr const char* kCodigo = "codigo-del-navegador";

private:
    class Abridor;
    void abrir(const std::string& url);
    NubeFalsa& nube_;
    std::string proveedor_;
    std::vector<Paso> pasos_;
    bool reto_equivocado_ = false;
    mutable std::mutex m_;
    std::vector<std::string> abiertas_;
    std::vector<int> conexiones_;
    std::shared_ptr<TurnoPuertos> turno_;
};

}  // namespace apoyo
