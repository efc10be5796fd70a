#pragma once
// What the settings' cloud work needs of other areas. The application object hands each one over
// in configuracion::conectar_nube; an area that is not built yet answers through its stand-in.
#include <mutex>
#include <stop_token>
#include <string>

namespace configuracion {

// The thread's two graphics steps: values from other PCs put into the games, and this PC's
// values recorded. The recording reads every installed game's files, at a pace that keeps it to
// a small share of a core, and takes the settings' cloud lock, `bloqueo`, only around the write of
// its record; a stop asked meanwhile leaves the record as it was.
class GraficosCompartidos {
public:
    virtual ~GraficosCompartidos() = default;
    virtual void poner_pendientes_graficos() = 0;
    virtual void anotar_valores_graficos(std::mutex& bloqueo, std::stop_token parada) = 0;
};

// This PC's graphics card model as its hardware profile names it; empty when unknown.
class GraficaDelEquipo {
public:
    virtual ~GraficaDelEquipo() = default;
    virtual std::string grafica_de_este_pc() = 0;
};

}  // namespace configuracion
