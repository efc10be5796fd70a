#pragma once
// What the game catalogue needs of other areas. The application object hands each one over in
// catalogo::conectar; an area that is not built yet answers through its stand-in. Whether a
// benchmark runs is the save engine's capability (savevyr::PruebaEnCurso): the same answer holds
// back its own work.
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
}
namespace nucleo {
class Hilo;
}

namespace catalogo {

struct Servidor;

// The user's contribution switch.
class Consentimiento {
public:
    virtual ~Consentimiento() = default;
    virtual bool envio_activado() = 0;
};

// The path-sharing switch of the metrics the user shares.
class RutasCompartidas {
public:
    virtual ~RutasCompartidas() = default;
    virtual bool rutas() = 0;
};

// The contribution service's endpoint; a failure when there is none.
class ServidorContribuciones {
public:
    virtual ~ServidorContribuciones() = default;
    virtual nucleo::Resultado<Servidor> leer_servidor() = 0;
};

// The community records of the library's emulated games.
class Emulados {
public:
    virtual ~Emulados() = default;
    virtual std::vector<Json> registros_emulados(const std::vector<biblioteca::Juego>& juegos) = 0;
};

// The application's thread registry: a thread handed over is stopped and joined at shutdown.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual void adoptar(nucleo::Hilo hilo) = 0;
};

// The hardware refresh of "Actualizar" (it may throw: the rest of that work is then skipped).
class Equipo {
public:
    virtual ~Equipo() = default;
    virtual void actualizar_hw() = 0;
};

// The contribution pass of "Actualizar": the status text the page hears as "novedades_envio";
// nothing when no pass ran.
class Contribuciones {
public:
    virtual ~Contribuciones() = default;
    virtual std::optional<std::string> enviar_contribuciones(const std::vector<biblioteca::Juego>& juegos) = 0;
};

}  // namespace catalogo
