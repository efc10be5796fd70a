// Emulated games' saves through the real start-up: the save engine asks the emulator save area
// where a RetroArch game (installed from the host's packages) and an mGBA game keep their saves,
// lists them on the save page, backs them up and restores them.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <optional>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

biblioteca::Juego emulado(const std::string& id, const fs::path& exe, const fs::path& archivo, const std::string& nombre) {
    biblioteca::Juego j;
    j.id = id;
    j.tienda = biblioteca::Tienda::emuvyr;
    j.id_tienda = archivo.string();
    j.nombre = nombre;
    j.carpeta = archivo.parent_path().string();
    j.instalado = true;
    j.lanzador = biblioteca::Ejecutable{exe, exe.parent_path(), {archivo.string()}};
    return j;
}

// The index (vornelle.json) of a copy, found by its file name under the game's backups folder.
std::string indice_copia(const fs::path& raiz, const std::string& archivo) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(raiz, ec)) {
        if (e.path().filename() != archivo) continue;
        int error = 0;
        zip_t* z = zip_open(e.path().c_str(), ZIP_RDONLY, &error);
        if (!z) return {};
        std::string texto;
        if (zip_file_t* f = zip_fopen(z, "vornelle.json", 0)) {
            char trozo[4096];
            for (zip_int64_t n; (n = zip_fread(f, trozo, sizeof trozo)) > 0;) texto.append(trozo, static_cast<std::size_t>(n));
            zip_fclose(f);
        }
        zip_discard(z);
        return texto;
    }
    return {};
}

class PartidasEmuladas : public ::testing::Test {
protected:
    prueba::Maquina m;
    const fs::path retroarch = m.carpeta(plataforma::Carpeta::appdata) / "retroarch";  // $XDG_CONFIG_HOME
    const fs::path juegos = m.raiz() / "Juegos";
    const fs::path srm = retroarch / "saves" / "mario.srm";
    const fs::path estado = retroarch / "states" / "mario.state1";
    const fs::path sav = juegos / "Pokemon.sav";  // as mGBA for Linux writes it
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        // A generated iNES image and a GBA image, with the files their emulators wrote.
        std::string ines = "NES\x1A";
        ines += std::string("\x01\x01", 2) + std::string(10, '\0') + std::string(16384 + 8192, '\x42');
        apoyo::escribir(juegos / "Mario.nes", ines);
        apoyo::escribir(juegos / "Pokemon.gba", std::string(4096, '\x24'));
        apoyo::escribir(srm, "partida-ra");
        apoyo::escribir(estado, "estado-ra");
        apoyo::escribir(sav, "partida-gba");
        apoyo::escribir(retroarch / "retroarch.cfg", "savestate_auto_save = \"false\"\n");
        a.emplace();
        // The library scan of emulated games puts them in the library this way.
        (*a)->biblioteca().reemplazar({emulado("emuvyr:nes:mario", "/usr/bin/retroarch", juegos / "Mario.nes", "Mario"),
                                    emulado("emuvyr:gba:pokemon", "/usr/games/mgba-qt", juegos / "Pokemon.gba", "Pokemon")});
    }

    Json partidas(const std::string& id) {
        auto r = a->despachar("savevyr_partidas", {{"id", id}});
        EXPECT_TRUE(r.exito) << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json::object());
    }
    std::vector<std::string> rutas(const std::string& id) {
        std::vector<std::string> l;
        for (const auto& u : partidas(id).value("ubicaciones", Json::array())) {
            EXPECT_EQ(u.value("origen", ""), "emulador") << u.dump();
            l.push_back(u.value("ruta", ""));
        }
        std::sort(l.begin(), l.end());
        return l;
    }
    std::string respaldar(const std::string& id) {
        auto r = a->despachar("savevyr_respaldar", {{"id", id}});
        EXPECT_TRUE(r.exito) << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json::object()).value("archivo", "");
    }
};

TEST_F(PartidasEmuladas, la_pagina_lista_copia_y_restaura_las_partidas_del_emulador) {
    EXPECT_EQ(rutas("emuvyr:nes:mario"), (std::vector<std::string>{srm.string(), estado.string()}));
    EXPECT_EQ(rutas("emuvyr:gba:pokemon"), (std::vector<std::string>{sav.string()}));

    const std::string copia_ra = respaldar("emuvyr:nes:mario");
    const std::string copia_gba = respaldar("emuvyr:gba:pokemon");
    ASSERT_FALSE(copia_ra.empty());
    ASSERT_FALSE(copia_gba.empty());
    const auto estado_motor = a->despachar("savevyr_estado");
    ASSERT_TRUE(estado_motor.exito) << estado_motor.error;
    const fs::path copias = nucleo::json::analizar(estado_motor.json).valor_o(Json::object()).value("carpeta", "");
    const std::string indice_ra = indice_copia(copias / "Mario", copia_ra);
    EXPECT_NE(indice_ra.find(Json(srm.string()).dump()), std::string::npos) << indice_ra;
    EXPECT_NE(indice_ra.find(Json(estado.string()).dump()), std::string::npos) << indice_ra;
    const std::string indice_gba = indice_copia(copias / "Pokemon", copia_gba);
    EXPECT_NE(indice_gba.find(Json(sav.string()).dump()), std::string::npos) << indice_gba;
    fs::remove(srm);
    fs::remove(estado);
    fs::remove(sav);
    for (const auto& [id, archivo] : {std::pair{"emuvyr:nes:mario", copia_ra}, std::pair{"emuvyr:gba:pokemon", copia_gba}}) {
        auto r = a->despachar("savevyr_restaurar", {{"id", id}, {"archivo", archivo}});
        EXPECT_TRUE(r.exito) << id << ": " << r.error;
    }
    EXPECT_EQ(apoyo::leer(srm), "partida-ra");
    EXPECT_EQ(apoyo::leer(estado), "estado-ra");
    EXPECT_EQ(apoyo::leer(sav), "partida-gba");
}

TEST_F(PartidasEmuladas, una_carpeta_raiz_en_retroarch_cfg_no_anade_nada) {
    apoyo::escribir(retroarch / "retroarch.cfg", "savefile_directory = \"/\"\n");
    EXPECT_EQ(rutas("emuvyr:nes:mario"), (std::vector<std::string>{estado.string()}));
}

}  // namespace
