#pragma once
// What the chat windows need of other areas. The application object hands each one over in
// chats::conectar.
#include "nucleo/resultado.hpp"

namespace puente {
struct ConfigVentana;
}

namespace chats {

// The application's windows: the chats' own window is made, like every other, at the size and
// place the user left it.
class Ventanas {
public:
    virtual ~Ventanas() = default;
    virtual nucleo::Resultado<void> crear_ventana(const puente::ConfigVentana& c) = 0;
};

}  // namespace chats
