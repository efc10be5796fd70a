// A playing stream's property list in the sound server's text form.
#include <gtest/gtest.h>

#include "plataforma/sonido.hpp"

namespace prueba_sonido {

// An empty name stands for a property that was not found, and a missing pid for one that is absent
// or unusable.
TEST(PropiedadesSonido, el_pid_y_los_nombres_salen_de_su_linea) {
    struct Caso {
        const char* texto;
        std::optional<std::uint32_t> pid;
        const char* aplicacion;
        const char* binario;
    };
    const Caso casos[] = {
        {"application.name = \"paplay\"\napplication.process.id = \"4242\"\napplication.process.binary = \"paplay\"\n", 4242,
         "paplay", "paplay"},
        {"application.name = \"Juego \\\"Beta\\\" \\\\ 2\"", std::nullopt, "Juego \"Beta\" \\ 2", ""},
        {"application.process.id = \"0\"", std::nullopt, "", ""},
        {"application.process.id = \"12abc\"", std::nullopt, "", ""},
        {"application.process.id = \"99999999999\"", std::nullopt, "", ""},
        {"application.process.id = \"-5\"", std::nullopt, "", ""},
        {"application.process.id = \"77", std::nullopt, "", ""},  // unclosed
        {"application.process.id = \"7\" extra", std::nullopt, "", ""},
        {"window.x11.display = hex:3a30\napplication.process.id = \"8\"", 8, "", ""},
        {"application.process.id=\"9\"", std::nullopt, "", ""},
        {"", std::nullopt, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto p = plataforma::leer_propiedades(c.texto);
        EXPECT_EQ(p.pid, c.pid);
        EXPECT_EQ(p.aplicacion, c.aplicacion);
        EXPECT_EQ(p.binario, c.binario);
    }
}

}  // namespace prueba_sonido
