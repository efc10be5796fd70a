// The one answer to "which Wine prefix does this game run in": what its process named, Steam's
// word or the prefix its tool left, the library's own launcher, the install folder.
#include "tiendas/prefijos.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_prefijos {

namespace fs = std::filesystem;
namespace pf = tiendas::prefijos;
using biblioteca::Ejecutable;

// The drive_c folder is what makes a directory count as a prefix here; the cases that expect
// nothing point at places without one.
fs::path prefijo(const fs::path& p) {
    fs::create_directories(p / "drive_c");
    return p;
}

TEST(Prefijos, el_del_lanzador_de_la_biblioteca) {
    plataforma::prueba::Maquina m;
    const fs::path propio = prefijo(m.raiz() / "Juegos" / "bosque");
    const fs::path datos = m.raiz() / "datos" / "proton" / "abc";
    // The folder handed to Proton is the parent; the prefix itself is its pfx child, so the
    // expected answer is datos / "pfx" and not datos.
    prefijo(datos / "pfx");
    const fs::path casa = m.carpeta(plataforma::Carpeta::perfil);
    struct Caso {
        const char* que;
        biblioteca::Lanzador lanzador;
        std::optional<fs::path> esperado;
    } casos[] = {
        {"Wine with the prefix named", Ejecutable{"/usr/bin/env", {}, {"WINEPREFIX=" + propio.string(), "/usr/bin/wine", "x.exe"}}, propio},
        {"Proton's compatibility folder",
         Ejecutable{"/usr/bin/env", {}, {"STEAM_COMPAT_CLIENT_INSTALL_PATH=/s", "STEAM_COMPAT_DATA_PATH=" + datos.string(), "/p/proton", "run", "x.exe"}},
         datos / "pfx"},
        {"a prefix not made", Ejecutable{"/usr/bin/env", {}, {"WINEPREFIX=" + (m.raiz() / "nada").string(), "wine", "x.exe"}}, std::nullopt},
        {"a relative prefix", Ejecutable{"/usr/bin/env", {}, {"WINEPREFIX=Juegos/bosque", "wine", "x.exe"}}, std::nullopt},
        {"Wine's default, not made", Ejecutable{"/usr/bin/wine", {}, {"x.exe"}}, std::nullopt},
        {"a native program", Ejecutable{"/opt/juego/juego", {}, {}}, std::nullopt},
        {"a store's link", biblioteca::Enlace{"steam://rungameid/10"}, std::nullopt},
    };
    // The named prefix is read from the arguments given to /usr/bin/env. It must be an absolute
    // path that exists: "Juegos/bosque" is refused although a folder of that name exists under the
    // machine's root.
    for (const auto& c : casos) EXPECT_EQ(pf::prefijo_de_lanzador(c.lanzador), c.esperado) << c.que;

    // Wine alone runs in ~/.wine, or in the WINEPREFIX of the environment it is started from.
    prefijo(casa / ".wine");
    EXPECT_EQ(pf::prefijo_de_lanzador(Ejecutable{"/usr/bin/wine64", {}, {"x.exe"}}), casa / ".wine");
    // The variable is set while ~/.wine still exists, so this shows that the environment wins over
    // the default folder.
    m.variable("WINEPREFIX", propio.string());
    EXPECT_EQ(pf::prefijo_de_lanzador(Ejecutable{"/usr/bin/wine", {}, {"x.exe"}}), propio);
}

// Walks one game through its sources in order of strength: the install folder first, then a noted
// prefix that overrides it, then the install folder again once the noted one is deleted.
TEST(Prefijos, el_que_nombro_su_proceso_gana_mientras_exista) {
    plataforma::prueba::Maquina m;
    const fs::path datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    const fs::path instalado = prefijo(m.raiz() / "Lutris" / "bosque");
    fs::create_directories(instalado / "dosdevices");
    const fs::path visto = prefijo(m.raiz() / "Otro" / "pfx");
    biblioteca::Juego j;
    j.id = "sinlauncher:1";
    // The game lies two levels below drive_c, so the prefix has to be found by going up from the
    // install folder.
    j.carpeta = (instalado / "drive_c" / "Program Files" / "Bosque").string();
    EXPECT_EQ(pf::prefijo_de_juego(j), instalado) << "the prefix the game is installed in";

    pf::anotar_visto(datos, j.id, visto);
    EXPECT_EQ(pf::prefijo_de_juego(j), visto);
    EXPECT_EQ(pf::visto(datos, "sinlauncher:2"), std::nullopt);
    fs::remove_all(visto);
    EXPECT_EQ(pf::prefijo_de_juego(j), instalado) << "one that is gone is no answer";

    // Noting nullopt erases the game's entry, which leaves an empty JSON object and not a missing
    // file.
    pf::anotar_visto(datos, j.id, std::nullopt);
    EXPECT_EQ(apoyo::leer(datos / pf::kArchivo), "{}");
    // A file that is not the record is set aside, not taken for one.
    apoyo::escribir(datos / pf::kArchivo, "[1");
    // The cut-off JSON gives no answer, and the read itself moves the file out of the way, so the
    // next check finds nothing under that name.
    EXPECT_EQ(pf::visto(datos, j.id), std::nullopt);
    EXPECT_FALSE(fs::exists(datos / pf::kArchivo));
}

}  // namespace prueba_prefijos
