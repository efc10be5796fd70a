/*
 * Tests how Unreal settings files are found and read. The fixture's tests write small files under
 * a made-up D drive, then call either graficos::leer_engine_ini with a list of candidates or
 * graficos::buscar_gameusersettings with a game folder. The remaining tests check the helpers for
 * INI text, brand names and folder names.
 */
#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "graficos/graficos.hpp"

namespace {

namespace fs = std::filesystem;
using apoyo::MaquinaGraficos;

const char* kIni = "[ScalabilityGroups]\nsg.ShadowQuality=2\n[/Script/Engine.GameUserSettings]\nResolutionSizeX=1920\n"
                   "ResolutionSizeY=1080\n";

// A file past the size cap: read whole it would be, so it counts as unreadable.
fs::path demasiado_grande(const fs::path& ruta) {
    std::string t = kIni;
    // The padding is blank lines after valid settings, so the size alone makes the file
    // unreadable: one byte past kTamanoMaximo.
    t.resize(graficos::kTamanoMaximo + 1, '\n');
    return MaquinaGraficos::escribir(ruta, t);
}

class Descubrir : public ::testing::Test {
protected:
    MaquinaGraficos m;
    fs::path juegos() { return m.maquina.unidad('D') / "Juegos"; }
};

TEST_F(Descubrir, un_candidato_ilegible_no_acaba_la_busqueda) {
    const auto grande = demasiado_grande(juegos() / "A" / "Saved" / "Config" / "Windows" / "GameUserSettings.ini");
    const auto bueno = m.escribir(juegos() / "B" / "Saved" / "Config" / "Windows" / "GAMEUSERSETTINGS.INI", kIni);
    // A missing file, an oversized one and another file name are passed over until a candidate
    // works. The file name matches without regard to case, and origen keeps the spelling of the
    // path that was given.
    auto r = graficos::leer_engine_ini({juegos() / "Nada" / "GameUserSettings.ini", grande, juegos() / "otro.cfg", bueno}, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->motor, "Unreal Engine");
    EXPECT_EQ(r->origen, bueno.string());
    EXPECT_EQ(r->resolucion, "1920x1080");
}

TEST_F(Descubrir, el_engine_ini_de_al_lado_completa_el_registro) {
    // The two files use different encodings, so each must be decoded on its own. The upscaler is
    // only in Engine.ini; that file completes a record but cannot start one, as the call with it
    // alone shows.
    const auto ini = m.escribir(juegos() / "C" / "GameUserSettings.ini", apoyo::codificar(kIni, apoyo::Codificacion::utf16le));
    m.escribir(juegos() / "C" / "Engine.ini",
               apoyo::codificar("[SystemSettings]\nr.FidelityFX.FSR3.QualityMode=1\n", apoyo::Codificacion::utf8_bom_crlf));
    auto r = graficos::leer_engine_ini({ini}, {"HKLM\\Software\\Estudio\\Juego", "HKCU\\Software\\Estudio"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->escalado, "FSR");
    EXPECT_FALSE(graficos::leer_engine_ini({juegos() / "C" / "Engine.ini"}, {}));
    EXPECT_FALSE(graficos::leer_engine_ini({}, {}));
}

TEST_F(Descubrir, gameusersettings_mas_reciente_entre_las_carpetas_saved) {
    const auto base = juegos() / "Juego";
    m.gameusersettings(base, kIni, 10, "Saved", "Windows");
    // Time 20 beats 10, so a newer Saved_Old wins over the plain Saved folder.
    const auto viejo_pero_nuevo = m.gameusersettings(base, kIni, 20, "Saved_Old", "WindowsNoEditor");
    m.gameusersettings(base, kIni, 30, "EGS/Saved");  // not looked at: the folder has its own saved folders
    m.carpeta(base / "SavedGames" / "Config" / "Windows");
    EXPECT_EQ(graficos::buscar_gameusersettings(base), viejo_pero_nuevo);
}

TEST_F(Descubrir, carpetas_de_tienda_solo_sin_saved_propio) {
    const auto egs = juegos() / "Uno";
    const auto esperado = m.gameusersettings(egs / "EGS", kIni, 5, "Saved", "WindowsClient");
    // Otros is newer, 50 against 5, but it is not a store folder name, so it is not searched.
    m.gameusersettings(egs / "Otros", kIni, 50);
    EXPECT_EQ(graficos::buscar_gameusersettings(egs), esperado);

    const auto con_saved = juegos() / "Dos";
    // An own Saved folder rules out the store folders even when it holds no settings file, so the
    // WinGDK copy is not returned.
    m.carpeta(con_saved / "Saved" / "Config");
    m.gameusersettings(con_saved / "WinGDK", kIni);
    EXPECT_EQ(graficos::buscar_gameusersettings(con_saved), std::nullopt);
    EXPECT_EQ(graficos::buscar_gameusersettings(juegos() / "NoExiste"), std::nullopt);
}

TEST(TextoIni, valor_ini_y_sin_marca_gpu) {
    struct Caso {
        const char* texto;
        std::optional<std::string> valor;
    };
    // The key must match whole and in the same case, so mode and Mode2 give nothing. The value
    // starts after the first equals sign, is trimmed, and comes from the first matching line. A
    // key with nothing after it gives an empty string, not a missing value.
    const Caso casos[] = {
        {"mode=1\nMode2=1\n", std::nullopt},
        {"[S]\nMode = 1 \r\n", "1"},
        {"Mode=1=2\nMode=3", "1=2"},
        {"x\n  Mode=", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(graficos::valor_ini(c.texto, "Mode"), c.valor);
    }
    struct Marca {
        const char* texto;
        const char* sin;
    };
    // One leading brand is removed, once and in exact case, and only when text follows it: Intel
    // alone stays.
    const Marca marcas[] = {{"NVIDIA DLSS", "DLSS"}, {"AMD FidelityFX", "FidelityFX"}, {"amd fsr", "amd fsr"},
                            {"Intel XeSS", "XeSS"}, {"Intel", "Intel"},               {"AMD NVIDIA DLSS", "NVIDIA DLSS"}};
    for (const auto& c : marcas) EXPECT_EQ(graficos::sin_marca_gpu(c.texto), c.sin) << c.texto;
}

TEST(TextoIni, carpeta_saved_y_configs_locales) {
    // A saved folder is Saved itself or a name starting with Saved_, in upper or lower case.
    for (const char* n : {"Saved", "SAVED", "saved_old", "Saved_"}) EXPECT_TRUE(graficos::es_carpeta_saved(fs::path("/x") / n)) << n;
    for (const char* n : {"SavedGames", "Save", "old_saved"}) EXPECT_FALSE(graficos::es_carpeta_saved(fs::path("/x") / n)) << n;
    MaquinaGraficos m;
    EXPECT_EQ(graficos::buscar_configs_locales(), m.local() / "Marvel" / "Saved");
    m.maquina.entorno().fijar_carpeta(plataforma::Carpeta::localappdata, std::nullopt);
    EXPECT_EQ(graficos::buscar_configs_locales(), std::nullopt);
}

}  // namespace
