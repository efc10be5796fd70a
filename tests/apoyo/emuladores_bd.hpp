#pragma once
// The emulator area as the rules database's resolver meets it, for the tests of the save areas on
// their own: each emulated game gets the folders the test sets (none by default).
#include <memory>

#include "savevyr/bd/contexto.hpp"

namespace apoyo {

class EmuladoresFijos final : public savevyr::bd::Emuladores {
public:
    savevyr::bd::CarpetasEmulador carpetas;
    savevyr::bd::CarpetasEmulador carpetas_emulador(const biblioteca::Juego&) override { return carpetas; }
};

}  // namespace apoyo
