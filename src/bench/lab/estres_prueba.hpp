#pragma once
// A stress test as the page starts it: the checks that it may start, the engine on a thread of its
// own, the result stored and announced, the end notice and the power action after it; and the
// stop of a running test when the application closes or restarts.
#include <memory>
#include <string>

#include "bench/estres_entorno.hpp"
#include "bench/estres_opciones.hpp"
#include "bench/estres_resultado.hpp"
#include "nucleo/resultado.hpp"

namespace hw {
struct Hw;
struct Estado;
}

namespace puente {
class Conexiones;
class Despachador;
}  // namespace puente

namespace bench {
class Estado;
}

namespace bench::estres {

// The stress engine: runs a test to its end on the calling thread and answers its record or a
// sentence; it may throw when a worker failed.
class Motor {
public:
    virtual ~Motor() = default;
    virtual nucleo::Resultado<Estres> correr(Estado& estado, const hw::Hw& h, const Opciones& o) = 0;
};
// The engine this build runs.
std::shared_ptr<Motor> motor_del_equipo();

struct VecinosPrueba {
    std::shared_ptr<Estado> estado;
    std::shared_ptr<hw::Estado> hw;  // the profile the test is stored with
    std::shared_ptr<JuegoAbierto> juego;
    std::shared_ptr<Motor> motor;
    std::string version;  // the application's, stored in `kestrun`
};

// The whole run; returns when it has ended. Its refusals are sentences in the user's language.
nucleo::Resultado<Estres> pasar_prueba(const Opciones& o, const VecinosPrueba& v);

// Stops a running test for the application's exit or restart and waits for it at most 5 s; a
// pending power-off is cancelled whether or not a test ran.
void parar_al_salir(Estado& e);

void conectar_prueba(puente::Despachador& d, puente::Conexiones& c, VecinosPrueba v);

}  // namespace bench::estres
