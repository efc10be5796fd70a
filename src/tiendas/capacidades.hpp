#pragma once
// What the disk page needs of other areas. The application object hands each one over in
// diskvyr::registrar_comandos; an area that is not built yet answers through its stand-in.
#include <vector>

namespace biblioteca {
struct Juego;
}

namespace diskvyr {

// A library game is running now: a measurement pauses.
class JuegoAbierto {
public:
    virtual ~JuegoAbierto() = default;
    virtual bool juego_abierto() = 0;
};

// A benchmark is running now: a measurement pauses.
class PruebaEnCurso {
public:
    virtual ~PruebaEnCurso() = default;
    virtual bool prueba_en_curso() = 0;
};

// The installed games the last library update hid (they still take disk space).
class OcultosInstalados {
public:
    virtual ~OcultosInstalados() = default;
    virtual std::vector<biblioteca::Juego> ocultos_instalados() = 0;
};

}  // namespace diskvyr
