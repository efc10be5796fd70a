// Applying a change set to a game's own settings: the number checks, the copy of the untouched
// settings, the encodings, the read-only refusal, values that could break the file, the Unity
// registry, and putting the copy back.
#include "graficos/aplicar.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "apoyo/maquina_graficos.hpp"
#include "apoyo/temporal.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/catalogo.hpp"
#include "graficos/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace prueba_aplicar {

namespace fs = std::filesystem;
using graficos_editar::Cambios;

// Applies sets of changes to small settings files of several engines, and to a fake registry key
// for Unity, then compares the bytes, the error text and the copy of the originals left behind.
// The usual path is that archivo writes a file, aplicar changes it and restaurar_copia brings the
// first state back. The copy is taken once per origin and kept until it is restored, so several
// tables clear the copies folder between cases. A fixed equipment stub keeps the settings
// catalogue independent of the real machine.
class EquipoFijo : public graficos::Equipo {
public:
    std::optional<std::string> modelo_gpu() override { return std::nullopt; }
    std::uint64_t monitores() override { return 1; }
};

// Brillo starts at 250, above its own maximum of 200, so the tests can tell keeping the present
// value from choosing a new one out of range. Solo has a minimum but no maximum.
const std::string kRed =
    R"({"version": 3, "data": [{"group_name": "/graphics/advanced", "options": [)"
    R"({"name": "Brillo", "type": "int", "value": 250, "min_value": 0, "max_value": 200, "step_value": 1},)"
    R"({"name": "Nitidez", "type": "float", "value": 0.5, "min_value": 0, "max_value": 100, "step_value": 0.01},)"
    R"({"name": "Lejania", "type": "float", "value": 10.0, "min_value": 0, "max_value": 5000, "step_value": 0.5},)"
    R"({"name": "Solo", "type": "float", "value": 1.0, "min_value": 0}]}]})";

const std::string kUnreal =
    "[/Script/Engine.GameUserSettings]\n"
    "ResolutionSizeX=1920\n"
    "ResolutionSizeY=1080\n"
    "Nombre=jugador\n"
    "bUseVSync=False\n";

class Aplicar : public ::testing::Test {
protected:
    graficos::Estado estado;
    // The tests compare messages in Spanish, so the language is set before each one and put back
    // afterwards, because one of them switches to English.
    void SetUp() override { idioma::poner_idioma("es"); }
    void TearDown() override { idioma::poner_idioma("es"); }

    // Writes the exact bytes, replacing any earlier file of that name, and returns settings that
    // point at it. The engine's name is what later selects the way the file is edited, whatever
    // its contents look like.
    graficos::AjustesGraficos archivo(std::string motor, const std::string& nombre, std::string_view bytes) {
        const auto ruta = juegos / nombre;
        fs::create_directories(ruta.parent_path());
        apoyo::escribir(ruta, bytes);
        graficos::AjustesGraficos a;
        a.motor = std::move(motor);
        a.origen = ruta.string();
        return a;
    }
    nucleo::Resultado<std::vector<std::string>> aplicar(const graficos::AjustesGraficos& a, const Cambios& c) {
        return graficos_editar::aplicar_cambios(estado, a, c, copias, equipo);
    }
    // The copy's name comes from the origin alone, so the path can be worked out before any copy
    // exists, and tests can check that none was made.
    fs::path copia_de(const graficos::AjustesGraficos& a) const { return copias / graficos_editar::nombre_copia(a.origen); }
    std::string nombre_de(const graficos::AjustesGraficos& a, std::string_view clave) {
        for (const auto& e : graficos_editar::catalogo_opciones(a, equipo))
            if (e.clave == clave) return e.nombre;
        // For a key the catalogue lacks, a question mark takes the place of the name, so a
        // comparison of messages fails visibly.
        return "?";
    }

    apoyo::MaquinaGraficos m;
    // Must stay declared before juegos and copias, whose initialisers ask it for its path.
    apoyo::CarpetaTemporal tmp;
    fs::path juegos = tmp.ruta() / "juegos";
    fs::path copias = tmp.ruta() / "datos" / "graficos_originales";
    EquipoFijo equipo;
};

TEST_F(Aplicar, numeros_forma_y_rango) {
    struct Caso {
        const char* clave;
        const char* valor;
        std::optional<std::string> error;  // with {n} for the setting's name
        const char* escrito;               // the value text in the file afterwards, when it passes
    };
    // Decimal commas and outer spaces are accepted. The range has a tiny tolerance: 100.0000000005
    // passes against a maximum of 100, while 100.00001 does not. The value already in the file may
    // stay even out of range, so 250 passes for Brillo although 201 is refused, and 250.0000000001
    // counts as that same value and is written as the whole number 250.
    const Caso casos[] = {
        {"Nitidez", "1,5", {}, "\"value\": 1.5"},
        {"Nitidez", " 2 ", {}, "\"value\": 2.0"},
        {"Lejania", "1.5e3", {}, "\"value\": 1500.0"},
        {"Nitidez", "abc", "«{n}»: escribe un número", nullptr},
        {"Nitidez", "inf", "«{n}»: escribe un número", nullptr},
        {"Nitidez", "NaN", "«{n}»: escribe un número", nullptr},
        {"Nitidez", "", "«{n}»: escribe un número", nullptr},
        {"Brillo", "250", {}, "\"value\": 250"},
        {"Brillo", "250.0000000001", {}, "\"value\": 250"},
        {"Brillo", "201", "«{n}» tiene que estar entre 0 y 200", nullptr},
        {"Brillo", "-1", "«{n}» tiene que estar entre 0 y 200", nullptr},
        {"Nitidez", "100.0000000005", {}, "\"value\": 100.0000000005"},
        {"Nitidez", "100.00001", "«{n}» tiene que estar entre 0 y 100", nullptr},
        {"Nitidez", "-0.0000000005", {}, "\"value\": -5e-10"},
        {"Solo", "99999", {}, "\"value\": 99999.0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.clave) + " = " + c.valor);
        // Clears the copy of the previous case; otherwise the check that a refusal leaves no
        // copies folder would see an old one.
        fs::remove_all(copias);
        const auto a = archivo("REDengine", "UserSettings.json", kRed);
        // The key joins the group's name and the option's name with a bar.
        const std::string clave = std::string("/graphics/advanced|") + c.clave;
        const auto r = aplicar(a, {{clave, c.valor}});
        if (c.error) {
            ASSERT_FALSE(r.ok());
            std::string esperado = *c.error;
            // Puts the displayed name in place of the three characters {n}, so the table need not
            // repeat the catalogue's names.
            esperado.replace(esperado.find("{n}"), 3, nombre_de(a, clave));
            EXPECT_EQ(r.mensaje(), esperado);
            // A refused number is stopped before the copy is taken and before anything is written.
            EXPECT_EQ(apoyo::leer(a.origen), kRed);
            EXPECT_FALSE(fs::exists(copias));
        } else {
            ASSERT_TRUE(r.ok()) << r.mensaje();
            EXPECT_NE(apoyo::leer(a.origen).find(c.escrito), std::string::npos) << apoyo::leer(a.origen);
        }
    }
}

TEST_F(Aplicar, mensaje_traducido_antes_de_rellenar) {
    idioma::poner_idioma("en");
    const auto a = archivo("REDengine", "UserSettings.json", kRed);
    // 300 is over the maximum and is not the present value either, so it is refused. The sentence
    // has to be translated while it still has its gaps, since the finished text, with name and
    // limits inside, would match no fixed phrase.
    const auto r = aplicar(a, {{"/graphics/advanced|Brillo", "300"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "“" + nombre_de(a, "/graphics/advanced|Brillo") + "” must be between 0 and 200");
}

TEST_F(Aplicar, sin_familia_o_sin_cambios_no_toca_nada) {
    // The text is a valid Unreal file, but the engine named here belongs to no family that can be
    // edited, and that alone decides.
    auto a = archivo("Frostbite", "x.ini", kUnreal);
    auto r = aplicar(a, {{"ResolutionSizeX", "1"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "Los ajustes de este juego todavía no se pueden cambiar desde Kestrun");
    a = archivo("Unreal Engine", "GameUserSettings.ini", kUnreal);
    // An empty set of changes succeeds with an empty list and takes no copy, since nothing is
    // about to change.
    r = aplicar(a, {});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->empty());
    EXPECT_FALSE(fs::exists(copias));
}

TEST_F(Aplicar, copia_una_vez_y_claves_desconocidas_en_orden) {
    const auto a = archivo("Unreal Engine", "GameUserSettings.ini", kUnreal);
    // The keys are given out of order and the result lists the unknown ones sorted. Neither is
    // added to the file, where just the line of Nombre changes.
    auto r = aplicar(a, {{"zeta", "1"}, {"Nombre", "otro"}, {"alfa", "2"}});
    ASSERT_TRUE(r.ok()) << r.mensaje();
    // Not catalogue settings, yet still handed to the writer; Nombre, a text of the file, is one.
    EXPECT_EQ(*r, (std::vector<std::string>{"alfa", "zeta"}));
    EXPECT_EQ(apoyo::leer(a.origen), "[/Script/Engine.GameUserSettings]\nResolutionSizeX=1920\nResolutionSizeY=1080\n"
                                     "Nombre=otro\nbUseVSync=False\n");

    // The name: the first 8 bytes of SHA-256 of the lower-cased origin; the bytes in Base64.
    const std::string nombre = nucleo::http::sha256(nucleo::texto::minusculas(a.origen)).substr(0, 16) + ".json";
    EXPECT_EQ(graficos_editar::nombre_copia(a.origen), nombre);
    EXPECT_EQ(apoyo::entradas(copias), std::vector<std::string>{nombre});
    const std::string copia = apoyo::leer(copias / nombre);
    std::string b64(sodium_base64_encoded_len(kUnreal.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(kUnreal.data()), kUnreal.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The length reported by libsodium includes the terminating null, which is not part of the
    // Base64 text and has to go before comparing.
    b64.pop_back();
    EXPECT_EQ(copia, nucleo::json::escribir(Json{{"origen", a.origen}, {"archivo", b64}}));

    ASSERT_TRUE(aplicar(a, {{"ResolutionSizeX", "2560"}}).ok());
    // The second save leaves the copy as it was. Taking it again would store the already changed
    // file and lose the player's original settings.
    EXPECT_EQ(apoyo::leer(copias / nombre), copia);
    EXPECT_NE(apoyo::leer(a.origen).find("ResolutionSizeX=2560"), std::string::npos);
    // Letter case of the origin does not make a second copy.
    EXPECT_EQ(graficos_editar::nombre_copia(nucleo::texto::minusculas(a.origen)), nombre);
}

TEST_F(Aplicar, codificaciones_de_ida_y_vuelta) {
    struct Caso {
        const char* nombre;
        std::string antes, cambio, despues;
    };
    // Each file must come back in the encoding it had, with its byte order mark, line endings and
    // missing final newline intact. In the latin1 case a lone E9 byte is not valid UTF-8, so the
    // file is handled as Latin-1. The new text arrives as UTF-8: é becomes the single byte E9, and
    // Ω, which Latin-1 lacks, becomes a question mark.
    const Caso casos[] = {
        {"utf16", "\xFF\xFE" + nucleo::utf8::a_utf16le("[S]\r\nNombre=é\r\n"), "ñ",
         "\xFF\xFE" + nucleo::utf8::a_utf16le("[S]\r\nNombre=ñ\r\n")},
        {"bom", "\xEF\xBB\xBF[S]\nNombre=a\n", "Ω", "\xEF\xBB\xBF[S]\nNombre=Ω\n"},
        {"latin1", "[S]\nNombre=caf\xE9\n; \xE9\n", "\xC3\xA9t\xC3\xA9 \xCE\xA9", "[S]\nNombre=\xE9t\xE9 ?\n; \xE9\n"},
        {"utf8", "[S]\nNombre=a", "b", "[S]\nNombre=b"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cases share one origin and so one copy name; clearing the folder gives each its own
        // first save.
        fs::remove_all(copias);
        const auto a = archivo("Unreal Engine", "GameUserSettings.ini", c.antes);
        ASSERT_TRUE(aplicar(a, {{"Nombre", c.cambio}}).ok());
        EXPECT_EQ(apoyo::leer(a.origen), c.despues);
    }
}

TEST_F(Aplicar, solo_lectura_se_rechaza_aun_como_root) {
    const auto a = archivo("Unreal Engine", "GameUserSettings.ini", kUnreal);
    // Root can write to a file whatever its permission bits say, so the refusal has to come from
    // looking at the bits and not from a failed write.
    fs::permissions(a.origen, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto r = aplicar(a, {{"ResolutionSizeX", "2560"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(),
              "El archivo de ajustes es de solo lectura (quizá lo bloqueaste tú a propósito). Quita el «solo lectura» para "
              "cambiarlo desde Kestrun.");
    EXPECT_EQ(apoyo::leer(a.origen), kUnreal);
    EXPECT_EQ((fs::status(a.origen).permissions() & fs::perms::all), fs::perms(0444));
    // Unlike a refused value, the read-only refusal comes after the copy has been taken.
    ASSERT_TRUE(fs::exists(copia_de(a)));
    const auto copia = apoyo::leer(copia_de(a));

    // With the owner's write bit added, the same change goes through, and the copy made at the
    // first try is kept and not taken again.
    fs::permissions(a.origen, fs::perms::owner_write, fs::perm_options::add);
    r = aplicar(a, {{"ResolutionSizeX", "2560"}});
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_NE(apoyo::leer(a.origen).find("ResolutionSizeX=2560"), std::string::npos);
    EXPECT_EQ(apoyo::leer(copia_de(a)), copia);
}

TEST_F(Aplicar, carpeta_de_copias_bloqueada_por_un_archivo) {
    const auto a = archivo("Unreal Engine", "GameUserSettings.ini", kUnreal);
    fs::create_directories(copias.parent_path());
    // A plain file stands where the copies folder should be, so no copy can be made. Without a
    // copy the game's file must not be changed.
    apoyo::escribir(copias, "no soy una carpeta");
    const auto r = aplicar(a, {{"ResolutionSizeX", "2560"}});
    ASSERT_FALSE(r.ok());
    // The check asks for some message and not a given one, because its wording is not fixed here.
    EXPECT_FALSE(r.mensaje().empty());
    EXPECT_EQ(apoyo::leer(a.origen), kUnreal);
    EXPECT_EQ(apoyo::leer(copias), "no soy una carpeta");
}

TEST_F(Aplicar, escritura_fallida_deja_el_archivo_del_juego) {
    const auto a = archivo("Unreal Engine", "GameUserSettings.ini", kUnreal);
    // This first save takes the copy, so that in the next one the failing rename strikes the
    // writing of the settings.
    ASSERT_TRUE(aplicar(a, {{"Nombre", "x"}}).ok());
    const auto antes = apoyo::leer(a.origen);
    plataforma::prueba::fijar_renombrar([](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::io_error); });
    const auto r = aplicar(a, {{"ResolutionSizeX", "2560"}});
    // Put back before the assertions, since a failed ASSERT leaves the function at once and would
    // keep the failing rename in place for later tests.
    plataforma::prueba::fijar_renombrar(nullptr);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "No se pudieron guardar los ajustes del juego");
    EXPECT_EQ(apoyo::leer(a.origen), antes);
}

TEST_F(Aplicar, valores_que_romperian_el_archivo) {
    struct Caso {
        const char* motor;
        const char* nombre;
        std::string texto;
        std::string clave, valor;
        bool admitido;
    };
    const std::string source = "\"video.cfg\"\n{\n\t\"setting.cpu_level\"\t\t\"2\"\n}\n";
    // A text the catalogue does not offer: only the character check stands between it and the file.
    const std::string rage = "<Settings>\n  <graphics>\n    <Perfil value=\"uno\" />\n  </graphics>\n</Settings>\n";
    const std::string dunia = "<GamerProfile>\n\t<RenderProfile Quality=\"high\" />\n</GamerProfile>\n";
    const std::string red3 = "[Viewport]\nResolution=\"1920x1080\"\n";
    // What is refused depends on the format. Line breaks, the null character and the next-line
    // character are refused in the Unreal file, while quotes and angle brackets are plain text
    // there. Quotes are refused where they delimit values, and markup characters in XML. The null
    // case needs an explicit length, as a C string would end at it, and the split literal keeps
    // the b from being read as another hexadecimal digit.
    const Caso casos[] = {
        {"Unreal Engine", "u.ini", kUnreal, "Nombre", "a\nResolutionSizeX=1", false},
        {"Unreal Engine", "u.ini", kUnreal, "Nombre", "a\r[Otra]", false},
        {"Unreal Engine", "u.ini", kUnreal, "Nombre", std::string("a\0b", 3), false},
        {"Unreal Engine", "u.ini", kUnreal, "Nombre", "a\xC2\x85" "b", false},
        {"Unreal Engine", "u.ini", kUnreal, "@resolucion", "2560x\n1440", false},
        {"Unreal Engine", "u.ini", kUnreal, "Nombre", "di \"hola\" <&>", true},
        {"Source", "video.txt", source, "setting.cpu_level", "1\" \"setting.fullscreen\" \"0", false},
        {"Source", "video.txt", source, "setting.cpu_level", "1\n", false},
        {"RAGE (Rockstar)", "settings.xml", rage, "Perfil", "4\" /><X value=\"1", false},
        {"RAGE (Rockstar)", "settings.xml", rage, "Perfil", "a&b", false},
        {"Dunia (Far Cry)", "GamerProfile.xml", dunia, "RenderProfile|Quality", "<x>", false},
        {"Dunia (Far Cry)", "GamerProfile.xml", dunia, "RenderProfile|Quality", "ultra alta", true},
        {"REDengine 3", "user.settings", red3, "@resolucion", "2560x1440\"", false},
        {"REDengine 3", "user.settings", red3, "Viewport|Resolution", "1\t2", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.motor) + " " + c.clave);
        fs::remove_all(copias);
        const auto a = archivo(c.motor, c.nombre, c.texto);
        const auto r = aplicar(a, {{c.clave, c.valor}});
        if (c.admitido) {
            EXPECT_TRUE(r.ok()) << r.mensaje();
            continue;
        }
        ASSERT_FALSE(r.ok());
        // Just the fixed part of the sentence is searched for, so the table needs no setting
        // names.
        EXPECT_NE(r.mensaje().find("ese valor lleva caracteres que el archivo de ajustes del juego no admite"), std::string::npos)
            << r.mensaje();
        EXPECT_EQ(apoyo::leer(a.origen), c.texto);
        // The characters are checked before the copy is made, so a refusal leaves no trace on
        // disk.
        EXPECT_FALSE(fs::exists(copias));
    }
}

TEST_F(Aplicar, redengine_roto_falla_con_la_copia_ya_tomada) {
    const auto a = archivo("REDengine", "UserSettings.json", "{\"data\": [");
    const auto r = aplicar(a, {{"/x|y", "1"}});
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.mensaje().empty());
    EXPECT_EQ(apoyo::leer(a.origen), "{\"data\": [");
    // The file is copied as raw bytes before it is parsed, so a text that cannot be read as JSON
    // still leaves a copy, unlike a refused value.
    EXPECT_TRUE(fs::exists(copia_de(a)));
}

TEST_F(Aplicar, redengine3_refresca_su_bak_tras_guardar_y_restaurar) {
    const std::string t = "[Viewport]\nResolution=\"1920x1080\"\n";
    const auto a = archivo("REDengine 3", "user.settings", t);
    // Starts with different contents, so the checks below can tell that the backup file was
    // rewritten with the same bytes as the settings, first on saving and again on restoring.
    apoyo::escribir(a.origen + ".bak", "viejo");
    ASSERT_TRUE(aplicar(a, {{"@resolucion", "2560x1440"}}).ok());
    EXPECT_EQ(apoyo::leer(a.origen + ".bak"), "[Viewport]\nResolution=\"2560x1440\"\n");
    ASSERT_TRUE(graficos_editar::restaurar_copia(estado, a, copias).ok());
    EXPECT_EQ(apoyo::leer(a.origen), t);
    EXPECT_EQ(apoyo::leer(a.origen + ".bak"), t);
}

// ---- links the user made -------------------------------------------------------------------------

TEST_F(Aplicar, archivo_enlazado_se_escribe_en_su_destino_y_sigue_enlazado) {
    const std::string t = "[Viewport]\nResolution=\"1920x1080\"\n";
    const fs::path real = juegos / "mis_ajustes" / "user.settings";
    fs::create_directories(real.parent_path());
    apoyo::escribir(real, t);
    graficos::AjustesGraficos a;
    a.motor = "REDengine 3";
    a.origen = (juegos / "user.settings").string();
    // The link is relative and its target lies in a subfolder beside it, so it stays within the
    // settings' own folder and is followed.
    fs::create_symlink(fs::relative(real, juegos), a.origen);

    ASSERT_TRUE(aplicar(a, {{"@resolucion", "2560x1440"}}).ok());
    // Replacing the path by renaming a new file over it would turn the link into a plain file. The
    // write has to go to the resolved target, and the same holds for the restore below.
    EXPECT_TRUE(fs::is_symlink(a.origen));
    EXPECT_EQ(apoyo::leer(real), "[Viewport]\nResolution=\"2560x1440\"\n");
    // Nothing left beside the link by the write.
    EXPECT_EQ(std::distance(fs::directory_iterator(juegos), fs::directory_iterator()), 2);

    ASSERT_TRUE(graficos_editar::restaurar_copia(estado, a, copias).ok());
    EXPECT_TRUE(fs::is_symlink(a.origen));
    EXPECT_EQ(apoyo::leer(real), t);
}

// A settings file swapped for a link to a shell start-up file, before the first save and between a
// save and "back to the originals": neither writes through it, nor copies what it points at.
TEST_F(Aplicar, un_enlace_fuera_de_su_carpeta_no_se_lee_ni_se_escribe) {
    const fs::path bashrc = tmp.ruta() / "casa" / ".bashrc";
    apoyo::escribir(bashrc, "export PATH\n");
    const std::string t = "[Viewport]\nResolution=\"1920x1080\"\n";
    struct Caso {
        const char* nombre;
        bool guardado_antes;  // the link replaces the file after a first save
    };
    for (const Caso c : {Caso{"antes de guardar", false}, Caso{"entre guardar y restaurar", true}}) {
        SCOPED_TRACE(c.nombre);
        // The two cases use different subfolders, so they have different origins and the copy of
        // one is not found by the other.
        const auto a = archivo("REDengine 3", std::string(c.guardado_antes ? "b" : "a") + "/user.settings", t);
        if (c.guardado_antes) ASSERT_TRUE(aplicar(a, {{"@resolucion", "2560x1440"}}).ok());
        fs::remove(a.origen);
        fs::create_symlink(bashrc, a.origen);

        const auto r = aplicar(a, {{"@resolucion", "1280x720"}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), "El archivo de ajustes es un enlace que lleva fuera de su carpeta: por seguridad no se cambia.");
        const auto v = graficos_editar::restaurar_copia(estado, a, copias);
        // Both cases must fail, but not for one shared reason: the first has no copy to restore,
        // while the second has one and is stopped by the link. That is why the message is not
        // compared.
        EXPECT_FALSE(v.ok());
        EXPECT_EQ(apoyo::leer(bashrc), "export PATH\n");
        EXPECT_TRUE(fs::is_symlink(a.origen));
        // The original copy, when there is one, is still the game's file, not the start-up file.
        if (c.guardado_antes) {
            // The copy was taken before the file was swapped for the link and must still hold
            // those first bytes. The refused attempt must not have replaced it with what the link
            // points at.
            const auto j = Json::parse(apoyo::leer(copia_de(a)));
            EXPECT_EQ(j["archivo"], Json(std::string("W1ZpZXdwb3J0XQpSZXNvbHV0aW9uPSIxOTIweDEwODAiCg==")));
        } else {
            EXPECT_FALSE(fs::exists(copia_de(a)));
        }
    }
}

// The settings' folder itself made a link: one to a folder of the game's own is written through;
// one out of it (to the desktop's start-up folder), put there between a save and "back to the
// originals", is refused by both before anything is read or written.
TEST_F(Aplicar, una_carpeta_de_ajustes_enlazada_fuera_del_juego_se_rechaza) {
    const std::string t = "[Viewport]\nResolution=\"1920x1080\"\n";
    const fs::path perfil = juegos / "juego1" / "perfil";
    apoyo::escribir(perfil / "user.settings", t);
    // This link leads to another folder inside the same game's folder, so the save below is
    // expected to pass through it.
    fs::create_directory_symlink(perfil, juegos / "juego1" / "Config");
    graficos::AjustesGraficos dentro;
    dentro.motor = "REDengine 3";
    dentro.origen = (juegos / "juego1" / "Config" / "user.settings").string();
    ASSERT_TRUE(aplicar(dentro, {{"@resolucion", "2560x1440"}}).ok());
    EXPECT_EQ(apoyo::leer(perfil / "user.settings"), "[Viewport]\nResolution=\"2560x1440\"\n");

    const fs::path autostart = tmp.ruta() / "casa" / ".config" / "autostart";
    // The outside folder holds a file of the same name and contents, so the refusal cannot be
    // explained by a missing or unreadable file.
    apoyo::escribir(autostart / "user.settings", t);
    const auto a = archivo("REDengine 3", "juego2/Config/user.settings", t);
    // Saving while the folder is still real leaves a copy. The restore further down therefore has
    // something to put back, and the link alone stops it.
    ASSERT_TRUE(aplicar(a, {{"@resolucion", "2560x1440"}}).ok());
    fs::remove_all(juegos / "juego2" / "Config");
    fs::create_directory_symlink(autostart, juegos / "juego2" / "Config");
    const std::string frase =
        "La carpeta de los ajustes es un enlace que lleva fuera de la carpeta del juego: por seguridad no se cambia.";
    const auto r = aplicar(a, {{"@resolucion", "1280x720"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), frase);
    const auto v = graficos_editar::restaurar_copia(estado, a, copias);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.mensaje(), frase);
    EXPECT_EQ(apoyo::leer(autostart / "user.settings"), t);
    // Counting the entries would also reveal a temporary file left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(autostart), fs::directory_iterator()), 1) << "nothing landed beside it";
    EXPECT_TRUE(fs::exists(copia_de(a))) << "the copy of the originals is kept for the real folder";
}

TEST_F(Aplicar, bak_enlazado_solo_dentro_de_la_carpeta_del_juego) {
    const std::string nuevo = "[Viewport]\nResolution=\"2560x1440\"\n";
    struct Caso {
        const char* nombre;
        fs::path destino;  // relative to the game's folder
        bool refrescado;
    };
    // The same kind of link in two directions: one target stays below the game's folder and is
    // refreshed, the other climbs out of it with two dots and keeps its old contents.
    const Caso casos[] = {
        {"dentro", "respaldos/user.settings.bak", true},
        {"fuera", "../otra_carpeta/user.settings.bak", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto a = archivo("REDengine 3", std::string(c.nombre) + "/user.settings", "[Viewport]\nResolution=\"1920x1080\"\n");
        const fs::path carpeta = fs::path(a.origen).parent_path();
        const fs::path objetivo = carpeta / c.destino;
        fs::create_directories(objetivo.parent_path());
        apoyo::escribir(objetivo, "viejo");
        // A relative link is resolved from the folder that holds it, which is carpeta, so it
        // reaches the same file as objetivo.
        fs::create_symlink(c.destino, a.origen + ".bak");

        // The save succeeds in both cases: a backup link that is not followed leaves that backup
        // alone without failing the change to the settings.
        ASSERT_TRUE(aplicar(a, {{"@resolucion", "2560x1440"}}).ok());
        EXPECT_EQ(apoyo::leer(a.origen), nuevo);
        EXPECT_TRUE(fs::is_symlink(a.origen + ".bak"));
        EXPECT_EQ(apoyo::leer(objetivo), c.refrescado ? nuevo : "viejo");
    }
}

TEST_F(Aplicar, bak_enlazado_roto_no_se_crea) {
    const auto a = archivo("REDengine 3", "user.settings", "[Viewport]\nResolution=\"1920x1080\"\n");
    fs::create_symlink("no_esta.bak", a.origen + ".bak");
    ASSERT_TRUE(aplicar(a, {{"@resolucion", "2560x1440"}}).ok());
    // exists follows links and is_symlink does not. Together they show that the broken link was
    // neither filled in by creating its target nor replaced by a file.
    EXPECT_FALSE(fs::exists(juegos / "no_esta.bak"));
    EXPECT_TRUE(fs::is_symlink(a.origen + ".bak"));
}

// ---- Unity --------------------------------------------------------------------------------------

class AplicarUnity : public Aplicar {
protected:
    // Calls the base version first, which sets the language that the compared messages need. It
    // then fills a fake key with four numbers and one text; the text is there to be left out of
    // the copy.
    void SetUp() override {
        Aplicar::SetUp();
        m.maquina.registro_json(R"({"HKCU\\Software\\Estudio\\Juego": {
            "Screenmanager Resolution Width_h182942802": {"dword": 1920},
            "Screenmanager Resolution Height_h2627697771": {"dword": 1080},
            "Screenmanager Fullscreen mode_h3630240806": {"dword": 1},
            "UnityGraphicsQuality_h1669003810": {"dword": 3},
            "Texto": "x"}})");
        a.motor = "Unity";
        a.origen = "HKCU\\Software\\Estudio\\Juego";
    }
    std::uint64_t dword(const char* nombre) {
        auto k = m.maquina.registro().abrir(plataforma::Raiz::hkcu, "Software\\Estudio\\Juego");
        // A value that is missing or is not a number reads as 0, which none of the expected
        // figures here uses.
        return k.numero(nombre).value_or(0);
    }
    graficos::AjustesGraficos a;
};

TEST_F(AplicarUnity, resolucion_en_sus_nombres_con_sufijo) {
    struct Caso {
        const char* valor;
        std::uint64_t ancho, alto;
    };
    // Width and height are read separately, and a part that is not a whole number leaves its value
    // alone. 2560x changes the width, abcx900 the height, and 2560, having no x, neither. A
    // leading plus is accepted and a minus is not, so +800x-1 gives 800 and keeps 1080.
    const Caso casos[] = {
        {"2560x1440", 2560, 1440}, {"2560x", 2560, 1080}, {"abcx900", 1920, 900}, {"2560", 1920, 1080}, {"+800x-1", 800, 1080},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        // Returns both values to 1920 and 1080 first, so a part that a case leaves alone shows up
        // with a known number.
        ASSERT_TRUE(aplicar(a, {{"@resolucion", "1920x1080"}}).ok());
        ASSERT_TRUE(aplicar(a, {{"@resolucion", c.valor}}).ok());
        EXPECT_EQ(dword("Screenmanager Resolution Width_h182942802"), c.ancho);
        EXPECT_EQ(dword("Screenmanager Resolution Height_h2627697771"), c.alto);
    }
    // A name that the key does not hold is never created.
    ASSERT_TRUE(aplicar(a, {{"Nuevo", "5"}}).ok());
    EXPECT_FALSE(m.maquina.registro().abrir(plataforma::Raiz::hkcu, "Software\\Estudio\\Juego").valor("Nuevo"));
}

TEST_F(AplicarUnity, valor_no_numerico_falla_sin_escribir) {
    // 4294967296 is 2 to the power of 32, one more than a 32-bit registry number can hold.
    for (const char* v : {"-1", "", "+", "4294967296", "1.5"}) {
        SCOPED_TRACE(v);
        // A good resolution travels with the bad value, and neither is written: the whole set must
        // be validated before the first write, or the key would end up half changed.
        const auto r = aplicar(a, {{"@resolucion", "800x600"}, {"UnityGraphicsQuality_h1669003810", v}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), std::string("valor no válido: ") + v);
        EXPECT_EQ(dword("Screenmanager Resolution Width_h182942802"), 1920u);
        EXPECT_EQ(dword("UnityGraphicsQuality_h1669003810"), 3u);
    }
}

TEST_F(AplicarUnity, copia_del_registro_y_vuelta_solo_de_lo_copiado) {
    ASSERT_TRUE(aplicar(a, {{"UnityGraphicsQuality_h1669003810", "5"}, {"Screenmanager Fullscreen mode_h3630240806", "3"}}).ok());
    // The copy lists names with their numbers in the order of the key. The text value is absent,
    // and all four numbers are stored although two were changed.
    EXPECT_EQ(apoyo::leer(copia_de(a)),
              nucleo::json::escribir(Json{{"origen", a.origen},
                                          {"registro", Json::array({Json::array({"Screenmanager Resolution Width_h182942802", 1920}),
                                                                    Json::array({"Screenmanager Resolution Height_h2627697771", 1080}),
                                                                    Json::array({"Screenmanager Fullscreen mode_h3630240806", 1}),
                                                                    Json::array({"UnityGraphicsQuality_h1669003810", 3})})}}));
    EXPECT_EQ(dword("UnityGraphicsQuality_h1669003810"), 5u);
    // A value that appeared after the copy stays as it is.
    m.maquina.registro("HKCU\\Software\\Estudio\\Juego", plataforma::Valor::dword("Despues", 7));
    // Restoring writes back the values listed in the copy and does not clear the key first, so a
    // later value survives. Once it succeeds, the copy is deleted.
    ASSERT_TRUE(graficos_editar::restaurar_copia(estado, a, copias).ok());
    EXPECT_EQ(dword("UnityGraphicsQuality_h1669003810"), 3u);
    EXPECT_EQ(dword("Screenmanager Fullscreen mode_h3630240806"), 1u);
    EXPECT_EQ(dword("Despues"), 7u);
    EXPECT_FALSE(fs::exists(copia_de(a)));
}

TEST_F(AplicarUnity, origen_fuera_de_hkcu) {
    // An origin under another root is refused outright, before its key or the requested value
    // matters.
    a.origen = "HKLM\\Software\\Estudio\\Juego";
    const auto r = aplicar(a, {{"X", "1"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "origen raro");
}

// ---- restore ------------------------------------------------------------------------------------

TEST_F(Aplicar, restaurar_devuelve_los_bytes_y_borra_la_copia) {
    const std::string original = "\xFF\xFE" + nucleo::utf8::a_utf16le("[S]\r\nNombre=á\r\n");
    const auto a = archivo("Unreal Engine", "GameUserSettings.ini", original);
    ASSERT_TRUE(aplicar(a, {{"Nombre", "b"}}).ok());
    // Two saves in a row, so the restore has to go back to the state before the first one and not
    // merely undo the last. The original is UTF-16, which shows that the bytes are returned as
    // they were.
    ASSERT_TRUE(aplicar(a, {{"Nombre", "c"}}).ok());
    ASSERT_NE(apoyo::leer(a.origen), original);
    ASSERT_TRUE(graficos_editar::restaurar_copia(estado, a, copias).ok());
    EXPECT_EQ(apoyo::leer(a.origen), original);
    EXPECT_FALSE(fs::exists(copia_de(a)));

    // No copy left: the system's text, and the file as it was.
    const auto r = graficos_editar::restaurar_copia(estado, a, copias);
    ASSERT_FALSE(r.ok());
    // With the copy gone, a second restore is an error and leaves the restored file alone.
    EXPECT_FALSE(r.mensaje().empty());
    EXPECT_EQ(apoyo::leer(a.origen), original);
}

TEST_F(Aplicar, copia_danada_no_toca_el_juego) {
    const auto a = archivo("Unreal Engine", "GameUserSettings.ini", kUnreal);
    // Three kinds of damage: text that is not JSON, characters outside the Base64 alphabet, and a
    // character after the padding sign. The copy must be decoded completely before the game's file
    // is touched.
    for (const std::string copia : {"no es json", R"({"origen":"x","archivo":"***"})", R"({"origen":"x","archivo":"QUJD=x"})"}) {
        SCOPED_TRACE(copia);
        fs::create_directories(copias);
        apoyo::escribir(copia_de(a), copia);
        const auto r = graficos_editar::restaurar_copia(estado, a, copias);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(apoyo::leer(a.origen), kUnreal);
        // A copy that cannot be used stays on disk unchanged; it is deleted after a successful
        // restore, not after a failed one.
        EXPECT_EQ(apoyo::leer(copia_de(a)), copia);
    }
}

}  // namespace prueba_aplicar
