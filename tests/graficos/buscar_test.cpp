/*
 * Checks how a game's graphics settings are found on disk, read as text and turned into one
 * record, on a simulated machine that each test sets up through MaquinaGraficos. The tests climb
 * from the small steps, such as decoding bytes, reducing a name to a key and listing folders, to
 * the whole path through buscar_unreal, leer_ajustes and ajustes_actuales. Many of them plant
 * several files that could match and assert which one wins, so the dates given to the files and
 * the order in which they are written are part of the setup. std::nullopt stands for nothing found
 * or not readable, which is kept apart from an empty text.
 */
#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "biblioteca/biblioteca.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/graficos.hpp"
#include "graficos/graficos_editar.hpp"

namespace {

namespace fs = std::filesystem;
using apoyo::Codificacion;
using apoyo::MaquinaGraficos;

// The two sg. levels, 3 and 1, average 2, which the full reading reports as "alto"; mode 1 comes
// back as "sin bordes". The text is plain ASCII, so even the Latin-1 encoding carries it without
// loss.
const char* kIniBusqueda = "[ScalabilityGroups]\nsg.ShadowQuality=3\nsg.TextureQuality=1\n[/Script/Engine.GameUserSettings]\n"
                   "ResolutionSizeX=2560\nResolutionSizeY=1440\nFullscreenMode=1\n";

TEST(LeerTextoBom, cada_codificacion_da_el_mismo_texto) {
    MaquinaGraficos m;
    const std::string texto = "[Sección]\nClave=Ñandú 1\n";
    for (auto c : apoyo::kCodificaciones) {
        SCOPED_TRACE(apoyo::nombre_codificacion(c));
        const auto ruta = m.escribir(m.usuario() / "t" / apoyo::nombre_codificacion(c), apoyo::codificar(texto, c));
        auto leido = graficos::leer_texto_bom(ruta);
        ASSERT_TRUE(leido);
        // Three encodings change what is expected. Line ends are not normalised, so CRLF stays;
        // Latin-1 letters are not valid UTF-8, so ó, Ñ and ú each become one U+FFFD; and a file
        // without its last newline does not gain one.
        std::string esperado = texto;
        if (c == Codificacion::utf8_bom_crlf) esperado = "[Sección]\r\nClave=Ñandú 1\r\n";
        if (c == Codificacion::latin1) esperado = "[Secci\uFFFDn]\nClave=\uFFFDand\uFFFD 1\n";
        if (c == Codificacion::sin_salto_final) esperado.pop_back();
        EXPECT_EQ(*leido, esperado);
    }
}

TEST(LeerTextoBom, bordes_de_utf16_y_tamano) {
    MaquinaGraficos m;
    struct Caso {
        const char* nombre;
        std::string bytes;
        std::optional<std::string> texto;
    };
    // The limit is inclusive: a file of exactly kTamanoMaximo bytes is read whole, and one more
    // byte gives nothing at all rather than a cut text.
    std::string justo(graficos::kTamanoMaximo, 'a');
    std::string grande(graficos::kTamanoMaximo + 1, 'a');
    // The lengths are explicit because the UTF-16 bytes hold NULs that would end a C string. The
    // literals are split after \xFE because a following "a" would be taken as another hex digit.
    // The odd fifth byte is dropped, D800 before an "a" becomes U+FFFD without swallowing the "a",
    // and D83D DE00 joins into U+1F600.
    const Caso casos[] = {
        {"byte impar final", std::string("\xFF\xFE" "a\0b", 5), "a"},
        {"suplente suelto", std::string("\xFF\xFE\x00\xD8" "a\0", 6), "\uFFFDa"},
        {"par de suplentes", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\U0001F600"},
        {"solo la marca utf-8", "\xEF\xBB\xBF", ""},
        {"vacío", "", ""},
        {"justo en el tope", justo, justo},
        {"pasado el tope", grande, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(graficos::leer_texto_bom(m.escribir(m.usuario() / "b" / c.nombre, c.bytes)), c.texto);
    }
    // A missing path and a folder both give nothing, unlike the empty file above, which gives an
    // empty string.
    EXPECT_EQ(graficos::leer_texto_bom(m.usuario() / "no_existe"), std::nullopt);
    EXPECT_EQ(graficos::leer_texto_bom(m.usuario()), std::nullopt);
}

TEST(ClaveJuego, letras_y_cifras_en_minusculas) {
    struct Caso {
        const char* nombre;
        const char* clave;
    };
    // Letters beyond ASCII are lowered and kept, so Û stays as û, while ®, spaces and punctuation
    // go. İ lowers to two code points, i and a combining dot, so a key can have more code points
    // than its name.
    const Caso casos[] = {
        {"Grand Theft Auto V Enhanced", "grandtheftautovenhanced"},
        {"Far Cry® 5", "farcry5"},
        {"The Witcher 3: Wild Hunt", "thewitcher3wildhunt"},
        {"ABZÛ", "abzû"},
        {"İstanbul", "i\u0307stanbul"},
        {"S.T.A.L.K.E.R. 2", "stalker2"},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(graficos::clave_juego(c.nombre), c.clave) << c.nombre;
    // One buffer reused from key to key gives each key alone, whatever the one before left.
    std::string sitio;
    // The empty name comes last, after "stalker2", so anything left in the buffer would show in
    // its key.
    for (const auto& c : casos) EXPECT_EQ(graficos::clave_juego(c.nombre, sitio), c.clave) << c.nombre;
}

// The minimum is measured in bytes of the key, not in letters: "ori" has three and finds nothing
// although two folders match it, while "gris" has four and is searched.
TEST(CarpetasDelJuego, claves_de_menos_de_cuatro_bytes_no_buscan) {
    MaquinaGraficos m;
    const auto base = m.mis_juegos();
    for (const char* n : {"Ori", "ORI", "GRIS", "Gris!", "ABZÛ", "abzu"}) m.carpeta(base / n);
    // A plain file whose key matches must not be listed as one of the game's folders.
    m.escribir(base / "gris", "no es carpeta");
    struct Caso {
        const char* nombre;
        std::set<std::string> carpetas;
    };
    // Folder names are reduced to keys as well, so "Gris!" matches "GRIS". Accents still count:
    // "abzu" is not the folder of "ABZÛ".
    const Caso casos[] = {
        {"Ori", {}},
        {"GRIS", {"GRIS", "Gris!"}},
        {"ABZÛ", {"ABZÛ"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::set<std::string> vistas;
        // Gathered into a set because a directory listing has no fixed order.
        for (const auto& p : graficos::carpetas_del_juego(base, c.nombre)) vistas.insert(p.filename().string());
        EXPECT_EQ(vistas, c.carpetas);
    }
    EXPECT_TRUE(graficos::carpetas_del_juego(base / "no_existe", "GRIS").empty());
}

TEST(JuegosConocidos, archivo_de_cada_clave) {
    MaquinaGraficos m;
    const auto docs = m.usuario() / "Documents";
    struct Caso {
        const char* nombre;
        std::optional<fs::path> archivo;
    };
    // None of these files has been written yet, so the GTA and Cyberpunk paths come back without a
    // check that they exist, whereas The Witcher 3 needs one of its two files to be there.
    // Spellings are not interchangeable: "GTA V Enhanced" is known but "GTA V Legacy" is not.
    const Caso casos[] = {
        {"Grand Theft Auto V Enhanced", docs / "Rockstar Games" / "GTAV Enhanced" / "settings.xml"},
        {"GTA V", docs / "Rockstar Games" / "GTA V" / "settings.xml"},
        {"Grand Theft Auto V Legacy", docs / "Rockstar Games" / "GTA V" / "settings.xml"},
        {"GTA V Legacy", std::nullopt},
        {"GTA V Enhanced", docs / "Rockstar Games" / "GTAV Enhanced" / "settings.xml"},
        {"Cyberpunk 2077: Ultimate", m.local() / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json"},
        {"The Witcher 3: Wild Hunt", std::nullopt},  // neither settings file exists yet
        {"Portal", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(graficos::archivo_de_juego_conocido(graficos::clave_juego(c.nombre)), c.archivo) << c.nombre;

    // The Witcher: the one written last of the two.
    const auto w = docs / "The Witcher 3";
    // The last argument dates the file, and a larger number is later. user.settings starts as the
    // newer one, 20 against 10, and raising the other to 30 turns the answer round, so the choice
    // follows the date and not the name.
    m.escribir(w / "user.settings", "[Viewport]\n", 20);
    m.escribir(w / "dx12user.settings", "[Viewport]\n", 10);
    EXPECT_EQ(graficos::archivo_de_juego_conocido("thewitcher3wildhunt"), w / "user.settings");
    MaquinaGraficos::fecha(w / "dx12user.settings", 30);
    EXPECT_EQ(graficos::archivo_de_juego_conocido("thewitcher3wildhunt"), w / "dx12user.settings");

    // Both folders are needed.
    m.maquina.entorno().fijar_carpeta(plataforma::Carpeta::localappdata, std::nullopt);
    // The GTA V file lies under Documents, yet losing only the local application data folder is
    // enough to give nothing.
    EXPECT_EQ(graficos::archivo_de_juego_conocido("gtav"), std::nullopt);
}

TEST(Dunia, far_cry_a_secas_no_y_far_cry_5_por_su_carpeta) {
    MaquinaGraficos m;
    const auto base = m.mis_juegos();
    // This profile is in place so that the empty result for plain "Far Cry" comes from the name
    // being refused, not from a lack of files.
    m.escribir(base / "Far Cry" / "GamerProfile.xml", "<x/>");
    m.escribir(base / "Far Cry 5" / "GamerProfile.xml", "<x/>", 10);
    m.escribir(base / "Far Cry 5" / "perfil_b" / "GamerProfile.xml", "<x/>", 30);
    // A profile folder counts only if it holds GamerProfile.xml; this one has the latest date in
    // its game folder and still adds no candidate.
    m.escribir(base / "Far Cry 5" / "perfil_c" / "otro.xml", "<x/>", 40);
    m.escribir(base / "FARCRY5" / "GamerProfile.xml", "<x/>", 90);
    EXPECT_TRUE(graficos::candidatos_dunia("Far Cry").empty());
    const auto l = graficos::candidatos_dunia("Far Cry® 5");
    // The first folder with any candidate ends the gathering, whichever it is in the listing.
    ASSERT_FALSE(l.empty());
    // "Far Cry 5" and "FARCRY5" share the key farcry5, and which is listed first depends on the
    // file system, so both outcomes are accepted. What must not happen is a mix of the two. Within
    // "Far Cry 5" the newest goes first: 30 in perfil_b, then 10 in the folder itself.
    if (l.front().parent_path().filename() == "FARCRY5") {
        EXPECT_EQ(l, (std::vector<fs::path>{base / "FARCRY5" / "GamerProfile.xml"}));
    } else {
        EXPECT_EQ(l, (std::vector<fs::path>{base / "Far Cry 5" / "perfil_b" / "GamerProfile.xml",
                                            base / "Far Cry 5" / "GamerProfile.xml"}));
    }
}

TEST(Dunia, carpetas_y_perfiles_enlazados_cuentan_como_los_propios) {
    MaquinaGraficos m;
    const auto base = m.mis_juegos();
    const auto fuera = base.parent_path() / "fuera";
    m.escribir(fuera / "juego" / "perfil.xml", "<x/>", 10);
    m.escribir(fuera / "juego" / "uno" / "GamerProfile.xml", "<x/>", 20);
    m.escribir(fuera / "perfil_enlazado" / "GamerProfile.xml", "<x/>", 30);
    // Here GamerProfile.xml is itself a folder, so "notas" has no profile file, and the file one
    // level further down is too deep to count.
    m.escribir(fuera / "juego" / "notas" / "GamerProfile.xml" / "GamerProfile.xml", "<x/>", 40);
    fs::create_symlink(fuera / "juego" / "perfil.xml", fuera / "juego" / "GamerProfile.xml");
    fs::create_symlink(fuera / "perfil_enlazado", fuera / "juego" / "dos");
    // Nothing has been written under base yet, and create_symlink does not make missing parent
    // folders.
    fs::create_directories(base);
    fs::create_symlink(fuera / "juego", base / "Far Cry 6");
    // A link to nowhere can be created; the listing has to pass over it without failing or losing
    // the other candidates.
    fs::create_symlink(fuera / "nada", fuera / "juego" / "roto");
    const auto juego = base / "Far Cry 6";
    // The paths keep the name of the link they were reached through instead of the resolved
    // target. The order is by date: 30, 20, then 10 for the linked file directly in the game
    // folder.
    EXPECT_EQ(graficos::candidatos_dunia("Far Cry 6"),
              (std::vector<fs::path>{juego / "dos" / "GamerProfile.xml", juego / "uno" / "GamerProfile.xml",
                                     juego / "GamerProfile.xml"}));
}

// GoogleTest builds a new fixture object for each test, so files planted by one test are not seen
// by the next.
class Busqueda : public ::testing::Test {
protected:
    MaquinaGraficos m;
    fs::path juego() { return m.maquina.unidad('D') / "Juegos" / "Mi Juego"; }
};

// The three places are filled from the weakest to the strongest: game folder, My Games, local
// application data. Earlier files stay and the dates are equal, so each change of answer shows the
// order of the roots and not the age of a file.
TEST_F(Busqueda, el_proyecto_unreal_no_es_engine_y_sus_raices_van_en_orden) {
    MaquinaGraficos::juego_unreal(juego(), "MyGame");
    // "Engine" also has the project's shape and would be found first under the game folder.
    m.gameusersettings(juego() / "Engine", kIniBusqueda, 99);
    const auto en_carpeta = m.gameusersettings(juego() / "MyGame", kIniBusqueda, 1);
    EXPECT_EQ(graficos::buscar_unreal("Mi Juego", juego(), {}), en_carpeta);
    const auto en_mis_juegos = m.gameusersettings(m.mis_juegos() / "MyGame", kIniBusqueda, 1);
    EXPECT_EQ(graficos::buscar_unreal("Mi Juego", juego(), {}), en_mis_juegos);
    const auto en_local = m.gameusersettings(m.local() / "MyGame", kIniBusqueda, 1);
    EXPECT_EQ(graficos::buscar_unreal("Mi Juego", juego(), {}), en_local);
}

TEST_F(Busqueda, ubicaciones_y_hasta_tres_carpetas_por_encima) {
    const auto raiz = m.maquina.unidad('D') / "R";
    // Climbing from SaveGames passes c, b and a, which makes three folders; raiz is the fourth and
    // is not reached.
    const auto ubicacion = raiz / "a" / "b" / "c" / "SaveGames";
    m.carpeta(ubicacion);
    m.gameusersettings(raiz, kIniBusqueda);  // four folders up: too far
    EXPECT_EQ(graficos::buscar_unreal("Otro", std::nullopt, {ubicacion}), std::nullopt);
    const auto tres = m.gameusersettings(raiz / "a", kIniBusqueda);
    EXPECT_EQ(graficos::buscar_unreal("Otro", std::nullopt, {ubicacion}), tres);
    // A folder named like the game comes last.
    const auto nombrada = m.gameusersettings(m.local() / "Juego Nombrado", kIniBusqueda);
    // The colon is absent from the folder's name, so the match is made on keys and not on the
    // literal name.
    EXPECT_EQ(graficos::buscar_unreal("Juego: Nombrado", std::nullopt, {}), nombrada);
}

TEST_F(Busqueda, unreal_completo_con_engine_ini_por_la_busqueda) {
    MaquinaGraficos::juego_unreal(juego(), "MyGame");
    const auto ini = m.gameusersettings(m.local() / "MyGame", apoyo::codificar(kIniBusqueda, Codificacion::utf8_bom_crlf));
    // Engine.ini lies beside the settings file and supplies the upscaler, while origen still names
    // GameUserSettings.ini.
    m.escribir(ini.parent_path() / "Engine.ini", "[SystemSettings]\nr.NGX.DLSS.Quality=Quality\n");
    auto a = graficos::leer_ajustes("Mi Juego", juego(), {}, std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->motor, "Unreal Engine");
    EXPECT_EQ(a->origen, ini.string());
    EXPECT_EQ(a->calidad, "alto");
    EXPECT_EQ(a->resolucion, "2560x1440");
    EXPECT_EQ(a->pantalla, "sin bordes");
    EXPECT_EQ(a->escalado, "DLSS (calidad)");
}

// With no install folder and no save locations, the only way to each file is the folder named like
// the game, so each encoding gets a name and a folder of its own.
TEST_F(Busqueda, el_mismo_registro_en_cada_codificacion_del_archivo) {
    std::optional<graficos::AjustesGraficos> primero;
    for (auto c : apoyo::kCodificaciones) {
        SCOPED_TRACE(apoyo::nombre_codificacion(c));
        const std::string nombre = std::string("Juego ") + apoyo::nombre_codificacion(c);
        const auto ini = m.gameusersettings(m.local() / nombre, apoyo::codificar(kIniBusqueda, c));
        m.escribir(ini.parent_path() / "Engine.ini", apoyo::codificar("[SystemSettings]\nr.FidelityFX.FI.Enabled=1\n", c));
        auto a = graficos::leer_ajustes(nombre, std::nullopt, {}, std::nullopt);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->origen, ini.string());
        EXPECT_EQ(a->generacion_frames, "FSR");
        // The path differs with each encoding by design, so it is checked first and cleared before
        // the records are compared.
        a->origen.clear();
        if (!primero) primero = a;
        EXPECT_EQ(*a, *primero);
    }
}

// The known file for GTA V exists and can be read but holds no settings; the search must then go
// on to the Unreal project in the game folder.
TEST_F(Busqueda, un_settings_xml_que_no_da_nada_no_acaba_la_busqueda) {
    m.escribir(m.usuario() / "Documents" / "Rockstar Games" / "GTA V" / "settings.xml", "<Settings></Settings>");
    MaquinaGraficos::juego_unreal(juego(), "MyGame");
    m.gameusersettings(juego() / "MyGame", kIniBusqueda);
    auto a = graficos::leer_ajustes("GTA V", juego(), {}, std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->motor, "Unreal Engine");
}

TEST_F(Busqueda, gameusersettings_ilegible_o_vacio_sigue_con_los_demas_pasos_sin_probar_otro) {
    MaquinaGraficos::juego_unreal(juego(), "MyGame");
    std::string grande = kIniBusqueda;
    // Padding with newlines takes the file one byte over the limit while its content stays valid,
    // so size is the only reason it cannot be read.
    grande.resize(graficos::kTamanoMaximo + 1, '\n');
    m.gameusersettings(juego() / "MyGame", grande);
    m.gameusersettings(m.local() / "Mi Juego", kIniBusqueda);  // step 3.3 would find this one
    // The search settles on the project's file and does not return for a second one when that
    // fails, so the good file in the folder named after the game is left unused.
    EXPECT_EQ(graficos::leer_ajustes("Mi Juego", juego(), {}, std::nullopt), std::nullopt);
    EXPECT_EQ(graficos::leer_ajustes("Nada", std::nullopt, {}, std::nullopt), std::nullopt);
}

TEST_F(Busqueda, marvel_toma_el_escalado_de_su_benchmark) {
    const auto ini = m.gameusersettings(m.local() / "Marvel",
                                        "[/Script/Marvel.MarvelGameUserSettings]\nsg.ShadowQuality=0\n"
                                        "AntiAliasingSuperSamplingMode=3\nSuperSamplingQuality=2\n");
    // The benchmark file puts names to the numbers in the settings: mode 3 is NVIDIA DLSS and
    // quality 2 is Quality. The label is therefore the file's own word in lower case, "quality",
    // and not the Spanish "calidad" that Engine.ini leads to.
    m.escribir(m.local() / "Marvel" / "Saved" / "Benchmark" / "b.csv",
               "AntiAliasingSuperSamplingMode: 3 (NVIDIA DLSS)\nSSMode: 2 (Quality)\n");
    auto a = graficos::leer_ajustes("Marvel", std::nullopt, {}, std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, ini.string());
    EXPECT_FLOAT_EQ(*a->calidad_media, 1.78f);
    EXPECT_EQ(a->escalado, "DLSS (quality)");
}

TEST_F(Busqueda, videos_de_steam_de_todas_las_cuentas_el_mas_reciente_primero) {
    const auto steam = m.steam();
    const auto uno = MaquinaGraficos::cfg_steam(steam, "111", "730");
    const auto dos = MaquinaGraficos::cfg_steam(steam, "222", "730");
    m.escribir(uno / "video.txt", "x", 10);
    m.escribir(dos / "cs2_video.txt", "x", 20);
    // The default files, the .cfg and the folder must all be left out. The three files are dated
    // 90, so any of them let in would come first in the list.
    m.escribir(dos / "video_default.txt", "x", 90);
    m.escribir(dos / "videodefaults.txt", "x", 90);
    m.escribir(dos / "VIDEO.cfg", "x", 90);
    m.carpeta(dos / "video_carpeta.txt");
    EXPECT_EQ(graficos::archivos_video_steam(steam, "730"), (std::vector<fs::path>{dos / "cs2_video.txt", uno / "video.txt"}));
    EXPECT_TRUE(graficos::archivos_video_steam(steam, "570").empty());
}

// Where the save rules and the learning would point: what a test gives.
class LugaresFijos final : public graficos::LugaresJuego {
public:
    // u answers ubicaciones, a answers archivos_config and k answers claves_registro, whatever
    // game is passed. They are returned by value, so a test can change them between two calls.
    std::vector<fs::path> u, a;
    std::vector<std::string> k;
    std::vector<fs::path> ubicaciones(const biblioteca::Juego&) override { return u; }
    std::vector<fs::path> archivos_config(const biblioteca::Juego&) override { return a; }
    std::vector<std::string> claves_registro(const biblioteca::Juego&) override { return k; }
};

TEST_F(Busqueda, ajustes_actuales_prueba_lo_aprendido_y_luego_la_busqueda) {
    biblioteca::Juego j;
    j.id = "steam:1";
    j.tienda = biblioteca::Tienda::steam;
    j.id_tienda = "1";
    j.nombre = "Sin Nombre Conocido";
    LugaresFijos lugares;
    const auto guardado = m.maquina.unidad('D') / "Partidas" / "Proyecto" / "Saved" / "SaveGames";
    m.carpeta(guardado);
    // Two folders above SaveGames, within reach of the climb. The game's name fits no known game
    // or planted folder, so this location is the only thing that leads the search here.
    const auto por_busqueda = m.gameusersettings(guardado.parent_path().parent_path(), kIniBusqueda, 1);
    lugares.u = {guardado};

    // A learned file that cannot be read falls through to the search.
    std::string grande = kIniBusqueda;
    grande.resize(graficos::kTamanoMaximo + 1, '\n');
    lugares.a = {m.escribir(m.maquina.unidad('D') / "Aprendido" / "GameUserSettings.ini", grande)};
    auto a = graficos_editar::ajustes_actuales(lugares, j);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, por_busqueda.string());

    // A readable learned file wins.
    const auto aprendido = m.escribir(m.maquina.unidad('D') / "Aprendido2" / "GameUserSettings.ini", kIniBusqueda);
    // The oversized file stays first in the list, so this also shows that one unreadable learned
    // file does not stop the next from being tried.
    lugares.a.push_back(aprendido);
    a = graficos_editar::ajustes_actuales(lugares, j);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, aprendido.string());

    // The files are still on disk; without learned paths or locations nothing points to them.
    lugares = LugaresFijos{};
    EXPECT_EQ(graficos_editar::ajustes_actuales(lugares, j), std::nullopt);
}

TEST(BytesATexto, utf8_estricto) {
    MaquinaGraficos m;
    EXPECT_EQ(*graficos_editar::bytes_a_texto(m.escribir(m.usuario() / "vacio", "")), "");
    // The byte order mark is kept here, whereas leer_texto_bom removes it; UTF-16 is refused
    // instead of converted.
    EXPECT_EQ(*graficos_editar::bytes_a_texto(m.escribir(m.usuario() / "bom", "\xEF\xBB\xBFx")), "\xEF\xBB\xBFx");
    EXPECT_FALSE(graficos_editar::bytes_a_texto(m.escribir(m.usuario() / "u16", apoyo::codificar("ab", Codificacion::utf16le))));
    EXPECT_FALSE(graficos_editar::bytes_a_texto(m.usuario() / "no_existe"));
}

}  // namespace
