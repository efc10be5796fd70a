/*
 * Checks how Ankama releases are found and turned into games. The helpers write release.json files
 * under the zaap production folder of a pretend Windows machine, and the tests read them one at a
 * time, as a list and as finished games. A game starts through the launcher when that is installed
 * and otherwise through a program in its own folder, so creating the launcher file changes what
 * later calls return.
 */
#include <gtest/gtest.h>

#include "lanzadores_apoyo.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/ankama.hpp"

namespace fs = std::filesystem;
using namespace lanzadores;
using tiendas::VersionAnkama;

namespace {

fs::path produccion(prueba::Maquina& m) { return m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\zaap\\repositories\\production"); }

void release(prueba::Maquina& m, const std::string& juego, const std::string& rama, const Json& j) {
    apoyo::escribir(produccion(m) / juego / rama / "release.json", j.dump());
}

// Extras are copied over the base object, so an extra "location" would replace the first argument.
Json datos(const std::string& ubicacion, Json extra = Json::object()) {
    Json j = {{"location", ubicacion}};
    for (auto& [k, v] : extra.items()) j[k] = v;
    return j;
}

}  // namespace

TEST(Ankama, campos_de_release_json) {
    // Types are strict: isUpdating and isInstalling count only as JSON booleans, and desfasada
    // needs two text versions that differ, so the number 1 against "2" does not set it. A missing
    // game or name falls back to "carpeta", the second argument of leer_release. Nothing comes
    // back for a release being installed, a location that is not text, an array or cut-off JSON.
    struct Caso {
        std::string json;
        bool hay;
        std::string juego, rama, nombre;
        bool actualizando, desfasada;
    } casos[] = {
        {R"({"location":"C:/D","gameUid":"dofus","name":"main","gameName":"Dofus","isUpdating":true,"version":"1","repositoryVersion":"2"})",
         true, "dofus", "main", "Dofus", true, true},
        {R"({"location":"C:/D","gameUid":"","name":5,"isUpdating":"true","version":"1","repositoryVersion":""})",
         true, "carpeta", "", "carpeta", false, false},
        {R"({"location":"C:/D","version":"1","repositoryVersion":"1","gameName":""})", true, "carpeta", "", "carpeta", false, false},
        {R"({"location":"C:/D","version":1,"repositoryVersion":"2"})", true, "carpeta", "", "carpeta", false, false},
        {R"({"location":"C:/D","isInstalling":true})", false, "", "", "", false, false},
        {R"({"location":"C:/D","isInstalling":"true"})", true, "carpeta", "", "carpeta", false, false},
        {R"({"location":7})", false, "", "", "", false, false},
        {R"(["location"])", false, "", "", "", false, false},
        {R"({"location":"C:/D")", false, "", "", "", false, false},
    };
    for (const auto& c : casos) {
        auto l = tiendas::ankama::leer_release(c.json, "carpeta");
        ASSERT_EQ(l.has_value(), c.hay) << c.json;
        // Cases that expect nothing end here, since reading through an empty optional is
        // undefined.
        if (!l) continue;
        EXPECT_EQ(l->ubicacion, "C:/D");
        EXPECT_EQ(l->version.juego, c.juego) << c.json;
        EXPECT_EQ(l->version.rama, c.rama) << c.json;
        EXPECT_EQ(l->version.nombre, c.nombre) << c.json;
        EXPECT_EQ(l->version.actualizando, c.actualizando) << c.json;
        EXPECT_EQ(l->version.desfasada, c.desfasada) << c.json;
    }
}

TEST(Ankama, releases_instaladas_en_orden_con_ramas_en_el_nombre) {
    prueba::Maquina m;
    for (const char* c : {"C:\\Ankama\\Dofus", "C:\\Ankama\\DofusBeta", "C:\\Ankama\\Wakfu", "C:\\Ankama\\Retro"})
        fs::create_directories(m.ruta(c));
    release(m, "dofus", "beta", datos("C:\\Ankama\\DofusBeta", {{"gameUid", "dofus"}, {"name", "beta"}, {"gameName", "Dofus"}}));
    release(m, "dofus", "main", datos("C:\\Ankama\\Dofus", {{"gameUid", "dofus"}, {"name", "main"}, {"gameName", "Dofus"}}));
    // There is no gameUid here, so the game is taken from the folder name and the id becomes
    // wakfu-beta.
    release(m, "wakfu", "beta", datos("C:\\Ankama\\Wakfu", {{"name", "beta"}, {"gameName", "Wakfu"}}));
    release(m, "retro", "main", datos("C:\\Ankama\\Retro", {{"name", "main"}, {"isInstalling", true}}));
    release(m, "retro", "otra", datos("C:\\Ankama\\NoEsta", {{"name", "otra"}}));
    apoyo::escribir(produccion(m) / "roto" / "main" / "release.json", "{");

    auto versiones = tiendas::leer_ankama(produccion(m));
    // Three of the six files count: retro/main is still installing, retro/otra points at a missing
    // folder, and roto holds broken JSON, which must not stop the others from being read.
    ASSERT_EQ(versiones.size(), 3u);
    EXPECT_EQ(versiones[0].rama, "beta");
    EXPECT_EQ(versiones[0].ubicacion, m.ruta("C:\\Ankama\\DofusBeta"));
    EXPECT_EQ(versiones[2].juego, "wakfu");

    // With the launcher every release starts through it.
    const auto lanzador = exe(m.ruta("C:\\Users\\jugador\\AppData\\Local\\Programs\\Ankama Launcher\\Ankama Launcher.exe"));
    ASSERT_EQ(tiendas::ruta_ankama(), lanzador);
    auto v = tiendas::escanear_ankama(kBuscar);
    ASSERT_EQ(ids(v), (std::vector<std::string>{"ankama:dofus-beta", "ankama:dofus-main", "ankama:wakfu-beta"}));
    // Dofus has two releases here, so the one that is not main carries its branch in the name.
    EXPECT_EQ(v[0].nombre, "Dofus (beta)");
    EXPECT_EQ(v[1].nombre, "Dofus");
    EXPECT_EQ(v[2].nombre, "Wakfu") << "una sola release de beta lleva solo el nombre";
    EXPECT_EQ(v[0].id_tienda, "dofus-beta");
    EXPECT_EQ(v[0].carpeta, m.ruta("C:\\Ankama\\DofusBeta").string());
    EXPECT_EQ(ejecutable(v[0]).ruta, lanzador);
    EXPECT_EQ(ejecutable(v[0]).carpeta, lanzador.parent_path());
}

TEST(Ankama, sin_lanzador_el_programa_de_la_release_o_nada) {
    prueba::Maquina m;
    exe(m.ruta("C:\\Ankama\\Dofus\\Dofus.exe"));
    fs::create_directories(m.ruta("C:\\Ankama\\Vacio"));
    std::vector<VersionAnkama> todas = {
        {"dofus", "dofus3", "Dofus", m.ruta("C:\\Ankama\\Dofus"), false, false},
        {"dofus", "vacia", "Dofus", m.ruta("C:\\Ankama\\Vacio"), false, false},
    };
    // The nullopt stands for no launcher, so the program is sought in the release's own folder.
    // Vacio holds none, hence no game for the second entry. The whole list goes in too, because
    // the name depends on the sibling releases.
    auto j = tiendas::juegos_ankama(todas, std::nullopt, todas[0], kBuscar);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->nombre, "Dofus") << "dofus3 se nombra como main";
    EXPECT_EQ(ejecutable(*j).ruta, m.ruta("C:\\Ankama\\Dofus\\Dofus.exe"));
    EXPECT_EQ(ejecutable(*j).carpeta, m.ruta("C:\\Ankama\\Dofus"));
    EXPECT_FALSE(tiendas::juegos_ankama(todas, std::nullopt, todas[1], kBuscar));
}

TEST(Ankama, rutas_de_zaap_y_del_lanzador) {
    prueba::Maquina m;
    EXPECT_EQ(tiendas::carpeta_zaap(), m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\zaap"));
    EXPECT_EQ(tiendas::ruta_repositorios_zaap("/z"), fs::path("/z/repositories/production"));
    EXPECT_EQ(tiendas::ruta_ankama(), std::nullopt);
}
