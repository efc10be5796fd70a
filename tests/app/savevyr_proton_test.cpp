// Saves of a game run under a compatibility tool and of a native game, through the real
// start-up: the library scan finds both, the rules database names their Windows folders, and a
// backup and a restore reach the files where each game really keeps them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "savevyr/bd/tablas.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/steam_proton.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/reglas.hpp"

namespace {

namespace fs = std::filesystem;
using apoyo::SteamConProton;

// Members are built in this order and destroyed in reverse, so the application goes away before
// the Steam tree and the fake machine it runs on.
class SavevyrProton : public ::testing::Test {
protected:
    prueba::Maquina m;
    SteamConProton steam{m};
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        const fs::path datos = *nucleo::carpeta_datos();
        // The rules file has to be on disk before cargar_reglas below reads that same data folder
        // into the application's tables.
        apoyo::crear_bd_reglas(datos / savevyr::bd_vornelle::kArchivoBd, SteamConProton::kReglas);
        a.emplace();
        savevyr::bd_vornelle::cargar_reglas((*a)->contexto_bd().tablas(), datos);
        // Listing comes first because the tests then ask for both games by id. A failed ASSERT
        // here also keeps the test body from running.
        auto r = a->despachar("listar_juegos");
        ASSERT_TRUE(r.exito) << r.error;
        ASSERT_NE(r.json.find(SteamConProton::kIdProton), std::string::npos) << r.json;
        ASSERT_NE(r.json.find(SteamConProton::kIdNativo), std::string::npos) << r.json;
    }

    // Returns the archive name that restaurar takes. A reply that does not parse, or has no
    // "archivo", gives an empty string, so callers check for that before they spoil any file.
    std::string respaldar(const std::string& id) {
        auto r = a->despachar("savevyr_respaldar", {{"id", id}});
        EXPECT_TRUE(r.exito) << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json::object()).value("archivo", "");
    }
    void restaurar(const std::string& id, const std::string& archivo) {
        auto r = a->despachar("savevyr_restaurar", {{"id", id}, {"archivo", archivo}});
        EXPECT_TRUE(r.exito) << r.error;
    }
    // The paths the game's save view lists.
    std::vector<std::string> ubicaciones(const std::string& id) {
        auto r = a->despachar("savevyr_partidas", {{"id", id}});
        EXPECT_TRUE(r.exito) << r.error;
        std::vector<std::string> l;
        // value() hands back its own copy of the array, which the loop keeps alive after the
        // parsed reply is gone. A missing key means no turns and an empty list.
        for (const auto& u : nucleo::json::analizar(r.json).valor_o(Json::object()).value("ubicaciones", Json::array()))
            l.push_back(u.value("ruta", ""));
        return l;
    }
};

TEST_F(SavevyrProton, copia_y_restauracion_dentro_del_prefijo) {
    // The whole list is compared, so one extra folder, such as steam.extraviada, would fail here.
    EXPECT_EQ(ubicaciones(SteamConProton::kIdProton), std::vector<std::string>{steam.partidas_proton.string()});
    const std::string archivo = respaldar(SteamConProton::kIdProton);
    ASSERT_FALSE(archivo.empty());

    // Two kinds of loss: slot1.sav is overwritten and opciones.dat is deleted, so the restore has
    // to replace one file and create the other again.
    apoyo::escribir(steam.partidas_proton / "slot1.sav", "estropeada");
    fs::remove(steam.partidas_proton / "perfil" / "opciones.dat");
    restaurar(SteamConProton::kIdProton, archivo);
    EXPECT_EQ(apoyo::leer(steam.partidas_proton / "slot1.sav"), "cuervo-1");
    EXPECT_EQ(apoyo::leer(steam.partidas_proton / "perfil" / "opciones.dat"), "cuervo-opciones");
    // The machine's own folder of the same name was never the game's.
    EXPECT_EQ(apoyo::leer(steam.extraviada / "ajena.sav"), "no es de este juego");
}

TEST_F(SavevyrProton, copia_y_restauracion_en_las_carpetas_del_equipo_para_el_juego_nativo) {
    // Order counts in this comparison: the saves folder, then the cloud one. The outer parentheses
    // keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(ubicaciones(SteamConProton::kIdNativo),
              (std::vector<std::string>{steam.partidas_nativo.string(), steam.nube_nativo.string()}));
    const std::string archivo = respaldar(SteamConProton::kIdNativo);
    ASSERT_FALSE(archivo.empty());

    // Both folders are spoiled before the single restore, so one archive must bring back the two
    // of them.
    apoyo::escribir(steam.partidas_nativo / "partida.dat", "estropeada");
    apoyo::escribir(steam.nube_nativo / "nube.dat", "estropeada");
    restaurar(SteamConProton::kIdNativo, archivo);
    EXPECT_EQ(apoyo::leer(steam.partidas_nativo / "partida.dat"), "faro-1");
    EXPECT_EQ(apoyo::leer(steam.nube_nativo / "nube.dat"), "faro-nube");
}

}  // namespace
