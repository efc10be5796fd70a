// The game icons' command through the real start-up: which executable each requested game gives.
#include <gtest/gtest.h>

#include "../biblioteca/pe_iconos.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/iconos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace apoyo_pe;

// Checks which executable supplies each game's icon by giving every candidate program a different
// solid colour. The games are put straight into the library of a started application, and the
// command's answers are compared with icons taken directly from the expected files. The programs
// must be on disk before the command is called, since their icons are read from there.
class Iconos : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path juegos = maquina.raiz() / "juegos";

    void SetUp() override { fs::create_directories(juegos); }
};

TEST_F(Iconos, iconos_juegos_elige_el_ejecutable_de_cada_juego) {
    // The arguments go in blue, green, red order: (255, 0, 0) makes propio.exe blue, lanzador.exe
    // is green and Juego.exe red.
    auto de_color = [](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        return pe_con_iconos({{1, 16, 32, dib(16, 32, [=](std::uint32_t, std::uint32_t) {
                                   return std::array<std::uint8_t, 4>{b, g, r, 255};
                               })}});
    };
    const fs::path propio = juegos / "propio.exe", lanzador = juegos / "lanzador.exe";
    apoyo::escribir(propio, de_color(255, 0, 0));
    apoyo::escribir(lanzador, de_color(0, 255, 0));
    fs::create_directories(juegos / "Carpeta");
    apoyo::escribir(juegos / "Carpeta" / "Juego.exe", de_color(0, 0, 255));
    // Expected icons come from the same extraction code, so the test judges the choice of file,
    // not the image's encoding.
    const auto icono = [](const fs::path& exe) { return iconos::iconos_de({{"x", exe}}).at("x"); };

    auto con_exe = [&](std::string id, biblioteca::Tienda t, std::optional<fs::path> exe) {
        biblioteca::Juego j;
        j.id = std::move(id);
        j.tienda = t;
        j.nombre = j.id;
        // All games built here share the folder with the red program, so a blue icon for steam:1
        // shows that its recorded executable wins over the folder.
        j.carpeta = (juegos / "Carpeta").string();
        if (exe) j.lanzador = biblioteca::Ejecutable{*exe, exe->parent_path(), {}};
        return j;
    };
    biblioteca::Juego sin_nada;
    sin_nada.id = "gog:3";
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar({con_exe("steam:1", biblioteca::Tienda::steam, propio),
                                con_exe("rockstar:2", biblioteca::Tienda::rockstar, lanzador),
                                con_exe("epic:4", biblioteca::Tienda::epic, std::nullopt), sin_nada});

    auto r = a.llamar("iconos_juegos", {{"ids", {"steam:1", "rockstar:2", "epic:4", "gog:3", "no:esta", "steam:1"}}});
    ASSERT_TRUE(r.exito) << r.error;
    const Json j = *nucleo::json::analizar(r.json);
    // Six ids give three keys: the repeated steam:1 counts once, while the unknown no:esta and
    // gog:3, with neither folder nor executable, are left out without an error.
    ASSERT_EQ(j.size(), 3u) << r.json;
    // A recorded program is the game's own; a Rockstar launcher is not, so its folder is searched.
    EXPECT_EQ(j["steam:1"], icono(propio));
    EXPECT_EQ(j["rockstar:2"], icono(juegos / "Carpeta" / "Juego.exe"));
    EXPECT_NE(j["rockstar:2"], icono(lanzador));
    EXPECT_EQ(j["epic:4"], icono(juegos / "Carpeta" / "Juego.exe"));

    EXPECT_EQ(a.llamar("iconos_juegos", {{"ids", Json::array()}}).json, "{}");
    EXPECT_NE(a.error("iconos_juegos", Json::object()).find("invalid args"), std::string::npos);

    // A task that failed while holding the library leaves it poisoned: the command says so.
    a->biblioteca().mapa().bloquear().envenenar();
    // Kept for last, because the library stays poisoned for whatever this application is asked
    // afterwards.
    EXPECT_EQ(a.error("iconos_juegos", {{"ids", {"steam:1"}}}), "poisoned lock: another task failed inside");
}

}  // namespace
