/*
 * Checks how release dates are chosen for a list of games from two sources: a Steam app cache
 * written to a temporary folder, and the requirements table. Steam's date wins when an app id
 * leads to one, and the requirements' date fills in otherwise. The fixture writes the cache before
 * each test, and the tests compare the whole resulting map, so an extra entry fails as surely as a
 * wrong date.
 */
#include "savevyr/bd/fechas.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/generador_steam.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::Juego;
using biblioteca::Tienda;
using generador::AppInfo;
using generador::app_comun;
using generador::ent;
using generador::txt;

Juego juego(std::string id, Tienda tienda, std::string id_tienda) {
    Juego j;
    j.id = std::move(id);
    j.tienda = tienda;
    j.id_tienda = std::move(id_tienda);
    return j;
}

class Fechas : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal steam;
    tiendas::Estado tiendas;

    void SetUp() override {
        AppInfo g(0x29);
        // The original date of 0 must count as no date, so the result for app 570 is the Steam
        // date, 1600000000, which is stored as text.
        g.app(570, app_comun("game", "Dota", {ent("original_release_date", 0), txt("steam_release_date", "1600000000")}));
        g.app(10, app_comun("game", "Sin fecha"));
        fs::create_directories(steam / "appcache");
        apoyo::escribir(steam / "appcache/appinfo.vdf", g.bytes());
    }
};

TEST_F(Fechas, steam_antes_que_los_requisitos) {
    std::vector<Juego> juegos = {
        juego("steam:570", Tienda::steam, "570"),        // Steam's date over the requirements'
        juego("epic:x", Tienda::epic, "x"),              // another store naming app 570
        juego("steam:10", Tienda::steam, "10"),          // Steam has no date: requirements
        juego("steam:abc", Tienda::steam, "abc"),        // not a number: requirements
        juego("steam:+570", Tienda::steam, "+570"),      // a leading "+" is a number
        juego("gog:1", Tienda::gog, "1"),                // neither source
        juego("steam:99", Tienda::steam, "99"),          // unknown app, no requirements
    };
    // Each entry holds an optional Steam app id and a date. The 570 under epic:x leads to Steam's
    // date, but the one under steam:abc does not: a Steam game goes by its own id, so 12 is
    // expected there.
    savevyr::bd::Requisitos req = {
        {"steam:570", {std::nullopt, 5}},
        {"epic:x", {570, 7}},
        {"steam:10", {std::nullopt, 11}},
        {"steam:abc", {570, 12}},
    };
    auto r = savevyr::bd::fechas_salida(tiendas, juegos, steam.ruta(), req);
    // gog:1 and steam:99 have no date in either source and are left out of the map, not entered as
    // 0.
    std::map<std::string, std::uint64_t> esperado = {
        {"steam:570", 1600000000}, {"epic:x", 1600000000}, {"steam:10", 11}, {"steam:abc", 12}, {"steam:+570", 1600000000}};
    EXPECT_EQ(r, esperado);
}

TEST_F(Fechas, sin_carpeta_de_steam_solo_requisitos) {
    std::vector<Juego> juegos = {juego("steam:570", Tienda::steam, "570"), juego("epic:x", Tienda::epic, "x")};
    savevyr::bd::Requisitos req = {{"epic:x", {570, 7}}};
    // epic:x names app 570 but falls back to 7, and steam:570, with no requirements entry, gets no
    // date.
    EXPECT_EQ(savevyr::bd::fechas_salida(tiendas, juegos, std::nullopt, req), (std::map<std::string, std::uint64_t>{{"epic:x", 7}}));
    // A Steam folder without an app cache is the same.
    apoyo::CarpetaTemporal vacia;
    EXPECT_EQ(savevyr::bd::fechas_salida(tiendas, juegos, vacia.ruta(), req), (std::map<std::string, std::uint64_t>{{"epic:x", 7}}));
}

}  // namespace
