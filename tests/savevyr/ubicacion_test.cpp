/*
 * Checks how a location text is sorted into a registry key or a path, and when it gets a host
 * path. A table of texts goes through de_texto, and each result is held against the kind, the
 * stored text and the local form. A last step turns a list of texts into locations and back
 * without loss.
 */
#include "savevyr/ubicacion.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using savevyr::Ubicacion;

// The text is read once: its kind and host path travel with it, and the text itself is kept as
// given, since copies' indexes and the settings store it in that form.
TEST(Ubicacion, de_texto_en_forma_windows_y_del_equipo) {
    prueba::Maquina maquina;
    const fs::path partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Juego");
    // The folder must exist on disk so that the row with different case and slashes can be matched
    // to its real spelling.
    fs::create_directories(partidas);
    struct Caso {
        std::string texto;
        Ubicacion::Tipo tipo;
        std::optional<fs::path> ruta;
    } casos[] = {
        {"HKCU\\Software\\Estudio\\Juego", Ubicacion::Tipo::registro, std::nullopt},
        {"hkcu\\Software\\Estudio", Ubicacion::Tipo::registro, std::nullopt},
        {"C:\\Users\\jugador\\Saved Games\\Juego", Ubicacion::Tipo::ruta, partidas},
        {"c:/users/JUGADOR/saved games/juego", Ubicacion::Tipo::ruta, partidas},
        {partidas.string(), Ubicacion::Tipo::ruta, partidas},
        {"HKCU", Ubicacion::Tipo::ruta, std::nullopt},
        {"HKLM\\Software\\Estudio", Ubicacion::Tipo::ruta, std::nullopt},
        {"", Ubicacion::Tipo::ruta, std::nullopt},
    };
    for (const auto& c : casos) {
        const Ubicacion u = Ubicacion::de_texto(c.texto);
        EXPECT_EQ(u.texto, c.texto);
        EXPECT_EQ(u.tipo, c.tipo) << c.texto;
        EXPECT_EQ(u.es_registro(), c.tipo == Ubicacion::Tipo::registro) << c.texto;
        // In the path rows nullopt means the host path is not checked. Registry rows must have
        // none.
        if (c.ruta) EXPECT_EQ(u.ruta, c.ruta) << c.texto;
        if (c.tipo == Ubicacion::Tipo::registro) EXPECT_FALSE(u.ruta) << c.texto;
        // Without a host path, local() falls back to the text exactly as given.
        EXPECT_EQ(u.local(), u.ruta ? *u.ruta : fs::path(c.texto)) << c.texto;
    }
    const std::vector<std::string> textos{"HKCU\\Software\\X", partidas.string()};
    EXPECT_EQ(savevyr::textos_de_ubicaciones(savevyr::ubicaciones_de_textos(textos)), textos);
}

}  // namespace
