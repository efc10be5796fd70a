// Emulated games' saves through the real start-up: a library refresh finds a NES game for
// Debian's RetroArch with its NES core and a GBA game for Debian's mGBA in the user's console
// folder, and the save engine asks the emulator save area where they keep their saves, lists them
// on the save page, backs them up and restores them.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "apoyo/aplicacion.hpp"
#include "apoyo/juegos_emulados.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// The index (vornelle.json) of a copy, found by its file name under the game's backups folder.
std::string indice_copia(const fs::path& raiz, const std::string& archivo) {
    // Looks through the subfolders too, so the caller needs only the game's folder and the file
    // name. With the error code, a folder that does not exist gives an empty walk instead of an
    // exception, and the result is an empty text.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(raiz, ec)) {
        if (e.path().filename() != archivo) continue;
        int error = 0;
        zip_t* z = zip_open(e.path().c_str(), ZIP_RDONLY, &error);
        if (!z) return {};
        std::string texto;
        if (zip_file_t* f = zip_fopen(z, "vornelle.json", 0)) {
            char trozo[4096];
            // zip_fread gives 0 at the end and -1 on an error, and both end the loop. A block may
            // be shorter than the buffer, so only the n bytes read are appended.
            for (zip_int64_t n; (n = zip_fread(f, trozo, sizeof trozo)) > 0;) texto.append(trozo, static_cast<std::size_t>(n));
            zip_fclose(f);
        }
        // Closes the archive and frees its handle without writing anything to the copy under test.
        zip_discard(z);
        return texto;
    }
    return {};
}

// SetUp leaves an application whose library already holds both games, and the helpers then ask it
// for saves and copies by game id. Members are destroyed in reverse order, so the application goes
// before the machine and the game files declared above it.
class PartidasEmuladas : public ::testing::Test {
protected:
    prueba::Maquina m;
    const apoyo::JuegosEmulados e{m};
    // These references point into e, so they must stay declared after it.
    const fs::path& retroarch = e.retroarch;
    const fs::path &srm = e.srm, &estado = e.estado, &sav = e.sav;
    const std::string &id_mario = e.id_mario, &id_pokemon = e.id_pokemon;
    std::map<std::string, std::string> nombres;  // as the library names the games
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        if (auto falta = apoyo::falta_emulador()) GTEST_SKIP() << *falta << " missing";
        e.escribir();
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        // The library refresh finds both games and the emulators that run them.
        auto r = a->despachar("listar_juegos");
        ASSERT_TRUE(r.exito) << r.error;
        Json lista = nucleo::json::analizar(r.json).valor_o(Json::array());
        // The list may come bare or inside an object under "juegos"; both end up as one array.
        if (lista.is_object()) lista = lista.value("juegos", Json::array());
        const auto copia = (*a)->biblioteca().copia();
        ASSERT_TRUE(copia);
        // The JSON list gives each game's shop and name, while the launcher is checked in the
        // library's own copy.
        for (const auto& juego_y_emulador : {std::pair{id_mario, apoyo::kRetroarch}, std::pair{id_pokemon, apoyo::kMgba}}) {
            const std::string& id = juego_y_emulador.first;
            const fs::path& exe = juego_y_emulador.second;
            const auto j = std::find_if(lista.begin(), lista.end(), [&](const Json& x) { return x.value("id", "") == id; });
            ASSERT_NE(j, lista.end()) << id << " not listed: " << r.json;
            EXPECT_EQ(j->value("tienda", ""), "emuvyr");
            nombres[id] = j->value("nombre", "");
            const auto juego = std::find_if(copia->begin(), copia->end(), [&](const biblioteca::Juego& x) { return x.id == id; });
            ASSERT_NE(juego, copia->end());
            // Null when the launcher is of another kind, which the assertion reports before the
            // path is read.
            const auto* lanzador = std::get_if<biblioteca::Ejecutable>(&juego->lanzador);
            ASSERT_TRUE(lanzador) << id;
            EXPECT_EQ(lanzador->ruta, exe);
        }
    }

    Json partidas(const std::string& id) {
        auto r = a->despachar("savevyr_partidas", {{"id", id}});
        EXPECT_TRUE(r.exito) << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json::object());
    }
    // Sorted, so that tests can compare whole lists whatever order the engine answers in. A
    // location from any source but the emulator fails the test.
    std::vector<std::string> rutas(const std::string& id) {
        std::vector<std::string> l;
        for (const auto& u : partidas(id).value("ubicaciones", Json::array())) {
            EXPECT_EQ(u.value("origen", ""), "emulador") << u.dump();
            l.push_back(u.value("ruta", ""));
        }
        std::sort(l.begin(), l.end());
        return l;
    }
    // Gives the copy's file name, or an empty text if the answer has none, which the caller has to
    // check.
    std::string respaldar(const std::string& id) {
        auto r = a->despachar("savevyr_respaldar", {{"id", id}});
        EXPECT_TRUE(r.exito) << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json::object()).value("archivo", "");
    }
};

TEST_F(PartidasEmuladas, la_pagina_lista_copia_y_restaura_las_partidas_del_emulador) {
    EXPECT_EQ(rutas(id_mario), (std::vector<std::string>{srm.string(), estado.string()}));
    EXPECT_EQ(rutas(id_pokemon), (std::vector<std::string>{sav.string()}));

    const std::string copia_ra = respaldar(id_mario);
    const std::string copia_gba = respaldar(id_pokemon);
    ASSERT_FALSE(copia_ra.empty());
    ASSERT_FALSE(copia_gba.empty());
    const auto estado_motor = a->despachar("savevyr_estado");
    ASSERT_TRUE(estado_motor.exito) << estado_motor.error;
    const fs::path copias = nucleo::json::analizar(estado_motor.json).valor_o(Json::object()).value("carpeta", "");
    // The engine keeps a game's copies in a folder with the game's library name, hence the names
    // noted in SetUp.
    const std::string indice_ra = indice_copia(copias / nombres[id_mario], copia_ra);
    // dump() adds the quotes and JSON escapes, so only a complete string matches: "/x/Mario.sav"
    // in quotes is not found in "/x/Mario.sav2".
    EXPECT_NE(indice_ra.find(Json(srm.string()).dump()), std::string::npos) << indice_ra;
    EXPECT_NE(indice_ra.find(Json(estado.string()).dump()), std::string::npos) << indice_ra;
    const std::string indice_gba = indice_copia(copias / nombres[id_pokemon], copia_gba);
    EXPECT_NE(indice_gba.find(Json(sav.string()).dump()), std::string::npos) << indice_gba;
    // With the originals gone, the contents read at the end can only come from the restore.
    fs::remove(srm);
    fs::remove(estado);
    fs::remove(sav);
    for (const auto& [id, archivo] : {std::pair{id_mario, copia_ra}, std::pair{id_pokemon, copia_gba}}) {
        auto r = a->despachar("savevyr_restaurar", {{"id", id}, {"archivo", archivo}});
        EXPECT_TRUE(r.exito) << id << ": " << r.error;
    }
    EXPECT_EQ(apoyo::leer(srm), "partida-ra");
    EXPECT_EQ(apoyo::leer(estado), "estado-ra");
    EXPECT_EQ(apoyo::leer(sav), "partida-gba");
}

// The settings are changed after the library refresh, so the list has to follow the file as it is
// when asked. With "/" as the save folder, neither the root nor the .srm file is listed, and the
// state, whose folder this setting does not govern, stays.
TEST_F(PartidasEmuladas, una_carpeta_raiz_en_retroarch_cfg_no_anade_nada) {
    apoyo::escribir(retroarch / "retroarch.cfg", "savefile_directory = \"/\"\n");
    EXPECT_EQ(rutas(id_mario), (std::vector<std::string>{estado.string()}));
}

}  // namespace
