/*
 * Checks how the path of a written file leads to the save folder it belongs to. vigilar_carpeta
 * picks the root that contains the file, applies the rule for that root's kind and returns no
 * folder when the path doesn't fit, is noise or is excluded by the last two arguments.
 */
#include "savevyr/observar/carpeta_escrita.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace o = savevyr::observar;

// The constants below build on this one, so it has to stay first: within a file they are
// initialised from top to bottom.
const fs::path kCasa = "/m/C/Users/jugador";
const fs::path kDocumentos = kCasa / "Documents";
const fs::path kLocal = kCasa / "AppData/Local";
const fs::path kLocalLow = kCasa / "AppData/LocalLow";
const fs::path kFarol = "/m/D/Juegos/Farol";

// The root's kind sets how much path is kept: Usuario one level (two through My Games), Empresa
// two, and Instalacion up to the folder with "save" in its name. So
// LocalLow/Company/Game/Sub/f.dat gives Company/Game, and Company/f.dat gives nothing.
std::vector<o::Raiz> raices_farol() {
    return {{kDocumentos, o::TipoRaiz::Usuario},
            {kLocal, o::TipoRaiz::Usuario},
            {kLocalLow, o::TipoRaiz::Empresa},
            {kFarol, o::TipoRaiz::Instalacion}};
}

TEST(CarpetaEscrita, cada_tipo_de_raiz_da_su_carpeta_de_partidas) {
    struct Caso {
        fs::path archivo;
        std::optional<fs::path> esperado;
    };
    // For an install root the folders decide, not the file name: Savegame.bin right under it gives
    // nothing. My Games is matched whatever its capitals, and the result keeps the spelling of the
    // path.
    const Caso casos[] = {
        {kDocumentos / "My Games/Farol/Saves/a.sav", kDocumentos / "My Games/Farol"},
        {kDocumentos / "MY GAMES/Farol/Saves/a.sav", kDocumentos / "MY GAMES/Farol"},
        {kDocumentos / "Farol/perfil/a.dat", kDocumentos / "Farol"},
        {kLocalLow / "Estudio/Farol/x.bin", kLocalLow / "Estudio/Farol"},
        {kLocalLow / "Company/Game/Sub/f.dat", kLocalLow / "Company/Game"},
        {kLocalLow / "Company/f.dat", std::nullopt},
        {kFarol / "data/SaveGames/1/s.bin", kFarol / "data/SaveGames"},
        {kFarol / "Binaries/Win64/SaveData/slot.bin", kFarol / "Binaries/Win64/SaveData"},
        {kFarol / "Binaries/Win64/config.ini", std::nullopt},
        {kFarol / "Savegame.bin", std::nullopt},
        {kDocumentos / "a.txt", std::nullopt},
        {kDocumentos / "notes.txt", std::nullopt},
        {kLocal / "Discord/settings.json", std::nullopt},
        {kDocumentos / "My Games/Farol/Steam/a.sav", kDocumentos / "My Games/Farol"},
        {"/m/E/otro/Farol/a.sav", std::nullopt},
        // A noise file name and a noise folder on the way.
        {kDocumentos / "Farol/Saves/juego.log", std::nullopt},
        {kDocumentos / "Farol/logs/a.sav", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(o::vigilar_carpeta(c.archivo, raices_farol(), {}, {}), c.esperado) << c.archivo;
}

TEST(CarpetaEscrita, la_raiz_mas_honda_decide_y_a_igual_hondura_la_ultima) {
    // A game installed under Documents: its rule ("save" in a component) decides.
    const fs::path instalado = kDocumentos / "Games/X";
    std::vector<o::Raiz> raices = {{kDocumentos, o::TipoRaiz::Usuario}, {instalado, o::TipoRaiz::Instalacion}};
    // The Usuario rule alone would give Documents/Games here; nullopt shows that the shallower
    // root isn't tried after the deeper one says no.
    EXPECT_EQ(o::vigilar_carpeta(instalado / "cfg/a.ini", raices, {}, {}), std::nullopt);
    EXPECT_EQ(o::vigilar_carpeta(instalado / "Saves/a.sav", raices, {}, {}), instalado / "Saves");

    std::vector<o::Raiz> iguales = {{kDocumentos, o::TipoRaiz::Usuario}, {kDocumentos, o::TipoRaiz::Empresa}};
    // Usuario would stop at Estudio; the two levels show that Empresa, listed last, was applied.
    EXPECT_EQ(o::vigilar_carpeta(kDocumentos / "Estudio/Juego/a.sav", iguales, {}, {}), kDocumentos / "Estudio/Juego");
}

TEST(CarpetaEscrita, carpetas_de_copias_y_patrones_del_usuario_excluyen) {
    const auto archivo = kDocumentos / "Farol/Saves/a.sav";
    EXPECT_EQ(o::vigilar_carpeta(archivo, raices_farol(), {kDocumentos / "Farol"}, {}), std::nullopt);
    EXPECT_EQ(o::vigilar_carpeta(archivo, raices_farol(), {}, {"*.sav"}), std::nullopt);
    // *.bak doesn't match a.sav, so the patterns leave the usual answer in place.
    EXPECT_EQ(o::vigilar_carpeta(archivo, raices_farol(), {}, {"*.bak"}), kDocumentos / "Farol");
}

}  // namespace
