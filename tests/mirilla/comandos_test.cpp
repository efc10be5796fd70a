// The crosshair's commands through a dispatcher: what each stores and answers, the lists of saved
// and replaced crosshairs, the preview, share codes and their refusals in two languages, and
// Counter-Strike 2's convars read from fixture Steam folders.
#include "mirilla/comandos.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "apoyo/despacho.hpp"
#include "apoyo/limite_escritura.hpp"
#include "apoyo/rutas.hpp"
#include "idioma/idioma.hpp"
#include "mirilla/codigo.hpp"
#include "mirilla/cs2.hpp"
#include "nucleo/base64.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using mirilla::Mirilla;

// Each test drives the commands by name through the dispatcher this fixture inherits. SetUp
// registers them over a shared state, so a test can check both the JSON a command answers and the
// flags it leaves for the overlay and for the shortcut's keeper.
class ComandosMirilla : public ::testing::Test, protected apoyo::Despacho {
protected:
    plataforma::prueba::Maquina m;
    std::shared_ptr<mirilla::Estado> estado = std::make_shared<mirilla::Estado>();
    // Taken while the fixture is built, before SetUp switches to Spanish, so TearDown can put back
    // whatever language was in use. The language is set through a free function and would
    // otherwise carry over into later tests.
    std::string idioma_antes = idioma::codigo_actual();
    // Times the shortcut's keeper was woken.
    std::atomic<int> avisos{0};

    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        // The callback only counts, which lets a test tell a command that wakes the keeper from
        // one that merely stores something.
        mirilla::registrar_comandos(d, estado, [this] { ++avisos; });
        // Lowered after registration, so a raised flag in a test can only come from a command the
        // test ran.
        estado->cambiada = false;
        idioma::poner_idioma("es");
    }
    void TearDown() override { idioma::poner_idioma(idioma_antes); }
    // Runs a command that has to succeed and gives its parsed answer. A failure is recorded with
    // the command's name and error but doesn't stop the test. An answer that is not valid JSON
    // comes back as null, the same value that a command with nothing to say answers.
    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = llamar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j ? *j : Json();
    }
    // The thickness serves as the crosshair's identity in these tests: all other fields keep their
    // defaults, so two crosshairs are equal exactly when their numbers are. The return converts
    // the struct to JSON.
    static Json con_grosor(std::uint32_t g) {
        Mirilla x;
        x.grosor = g;
        return x;
    }
    // Reduces a list of named crosshairs to their thicknesses in list order, so one comparison
    // checks content, order and length.
    static std::vector<std::uint32_t> grosores(const Json& lista) {
        std::vector<std::uint32_t> r;
        for (const auto& g : lista) r.push_back(g["mirilla"]["grosor"]);
        return r;
    }
};

TEST_F(ComandosMirilla, estado_y_guardar_responden_el_registro_escrito) {
    // With no settings file yet, the answer must be the defaults in full, not an empty object or
    // an error.
    EXPECT_EQ(ok("mirilla_estado"), Json(mirilla::Ajustes{}));
    EXPECT_FALSE(fs::exists(*mirilla::ruta_config())) << "reading writes nothing";
    const Json e = ok("mirilla_guardar", {{"mirilla", con_grosor(4)}, {"activa", true}});
    EXPECT_EQ(e["juegos"], nullptr) << "absent: every game";
    EXPECT_EQ(e["mirilla"]["grosor"], 4);
    EXPECT_TRUE(estado->cambiada.load());
    EXPECT_EQ(avisos.load(), 1) << "switching the crosshair on or off changes whether its shortcut is wanted";
    EXPECT_EQ(ok("mirilla_estado"), e);
    // The same crosshair with another switch and a list of games: the list is stored as given and
    // comes back in the same order.
    const Json con_juegos = ok("mirilla_guardar", {{"mirilla", con_grosor(4)}, {"activa", false}, {"juegos", {"a", "b"}}});
    EXPECT_EQ(con_juegos["juegos"], Json({"a", "b"}));
    // An explicit null clears the list stored by the previous save and means the same as leaving
    // the key out.
    EXPECT_EQ(ok("mirilla_guardar", {{"mirilla", con_grosor(4)}, {"activa", false}, {"juegos", nullptr}})["juegos"], nullptr);
}

TEST_F(ComandosMirilla, anteriores_sin_repetir_y_como_mucho_veinte) {
    ok("mirilla_guardar", {{"mirilla", Mirilla{}}, {"activa", true}});
    // What enters the list is the crosshair being replaced, not the one being saved. Here that is
    // the default one, which is left out.
    Json e = ok("mirilla_guardar", {{"mirilla", con_grosor(3)}, {"activa", true}});
    EXPECT_TRUE(e["anteriores"].empty()) << "the default one replaced goes nowhere";
    e = ok("mirilla_guardar", {{"mirilla", con_grosor(3)}, {"activa", true}});
    EXPECT_TRUE(e["anteriores"].empty()) << "the same one saved again";
    // Each save retires the one before it, so these 25 saves retire 3 to 27. With room for twenty,
    // 3 to 7 fall off the end and 27 down to 8 remain, newest first.
    for (std::uint32_t g = 4; g <= 28; ++g) e = ok("mirilla_guardar", {{"mirilla", con_grosor(g)}, {"activa", true}});
    std::vector<std::uint32_t> esperado;
    for (std::uint32_t g = 27; g >= 8; --g) esperado.push_back(g);
    EXPECT_EQ(grosores(e["anteriores"]), esperado);
    // Replaced crosshairs share the shape of the saved ones but carry an empty name, since nobody
    // named them.
    EXPECT_EQ(e["anteriores"][0]["nombre"], "");
    // Going back to an older one moves it out of the list's middle to its head.
    e = ok("mirilla_guardar", {{"mirilla", con_grosor(20)}, {"activa", true}});
    // Thickness 20 is in use until this save retires it, so this is the step that puts it at the
    // head. The count below makes sure its old entry did not stay behind, and the size that the
    // limit still holds.
    e = ok("mirilla_guardar", {{"mirilla", con_grosor(5)}, {"activa", true}});
    const auto g = grosores(e["anteriores"]);
    EXPECT_EQ(g.front(), 20u);
    EXPECT_EQ(std::count(g.begin(), g.end(), 20u), 1);
    EXPECT_EQ(g.size(), 20u);
}

TEST_F(ComandosMirilla, guardadas_por_nombre_borrar_y_renombrar) {
    ok("mirilla_guardar_nombre", {{"nombre", "  Verde\n"}, {"mirilla", con_grosor(2)}});
    ok("mirilla_guardar_nombre", {{"nombre", "Roja"}, {"mirilla", con_grosor(3)}});
    // The name matches the first entry only once that one's spaces and line break are gone, so
    // this also proves that trimming happens before names are compared. Without it there would be
    // three entries.
    Json e = ok("mirilla_guardar_nombre", {{"nombre", "Verde"}, {"mirilla", con_grosor(4)}});
    ASSERT_EQ(e["guardadas"].size(), 2u);
    EXPECT_EQ(e["guardadas"][0]["nombre"], "Verde") << "trimmed, replaced and put first";
    EXPECT_EQ(e["guardadas"][0]["mirilla"]["grosor"], 4);
    EXPECT_FALSE(estado->cambiada.load()) << "a name alone changes nothing on screen";
    // With the ñ in front the name has 46 characters in 47 bytes. The limit is 40 characters: a
    // cut at 40 bytes would leave 39 of them, because ñ takes two bytes, and the count below would
    // fail.
    const std::string largo(45, 'n');
    e = ok("mirilla_guardar_nombre", {{"nombre", "ñ" + largo}, {"mirilla", con_grosor(5)}});
    EXPECT_EQ(nucleo::utf8::caracteres(e["guardadas"][0]["nombre"].get<std::string>()), 40u);

    // The long name went in at the head, so index 1 is now Verde. The new name is trimmed just as
    // in a save.
    e = ok("mirilla_renombrar", {{"lista", "guardadas"}, {"indice", 1}, {"nombre", " Azul "}});
    EXPECT_EQ(e["guardadas"][1]["nombre"], "Azul");
    const Json antes = e;
    // An index past the end is accepted and answers the unchanged record, unlike a negative one,
    // which is refused as an argument.
    EXPECT_EQ(ok("mirilla_borrar", {{"lista", "guardadas"}, {"indice", 9}}), antes) << "a bad index changes nothing";
    EXPECT_EQ(ok("mirilla_renombrar", {{"lista", "guardadas"}, {"indice", 9}, {"nombre", "x"}}), antes);
    // Three entries less the long-named one: Azul and Roja stay, and the check at the end expects
    // the same two.
    e = ok("mirilla_borrar", {{"lista", "guardadas"}, {"indice", 0}});
    EXPECT_EQ(e["guardadas"].size(), 2u);

    // Anything but "guardadas" is the list of replaced ones: "Guardadas" too.
    ok("mirilla_guardar", {{"mirilla", con_grosor(7)}, {"activa", true}});
    // The save just before replaced the default crosshair and listed nothing, so this second one
    // is needed to put thickness 7 in the list of replaced ones.
    ok("mirilla_guardar", {{"mirilla", con_grosor(8)}, {"activa", true}});
    // The capital letter sends the deletion to the other list. It removes the single replaced
    // crosshair and must leave both saved ones alone.
    e = ok("mirilla_borrar", {{"lista", "Guardadas"}, {"indice", 0}});
    EXPECT_TRUE(e["anteriores"].empty());
    EXPECT_EQ(e["guardadas"].size(), 2u);
}

TEST_F(ComandosMirilla, rechazos_de_argumentos) {
    // One row for each way arguments can fail: a missing crosshair, switch or name, a value of the
    // wrong type, a negative number where none fits, and an opacity of 300, although 255 is
    // accepted elsewhere in these tests.
    struct Caso {
        const char* comando;
        Json args;
    } casos[] = {
        {"mirilla_guardar", {{"activa", true}}},
        {"mirilla_guardar", {{"mirilla", Mirilla{}}}},
        {"mirilla_guardar", {{"mirilla", {{"grosor", -1}}}, {"activa", true}}},
        {"mirilla_guardar", {{"mirilla", Mirilla{}}, {"activa", true}, {"juegos", "a"}}},
        {"mirilla_guardar_nombre", {{"nombre", 1}, {"mirilla", Mirilla{}}}},
        {"mirilla_borrar", {{"lista", "guardadas"}, {"indice", -1}}},
        {"mirilla_renombrar", {{"lista", "guardadas"}, {"indice", 0}}},
        {"mirilla_exportar", Json::object()},
        {"mirilla_importar", {{"codigo", 5}}},
        {"mirilla_probar", {{"mirilla", {{"opacidad", 300}}}}},
    };
    for (const auto& c : casos) {
        // Asks for some error text without fixing its wording. The command and its arguments go
        // into the message because the rows share this one line.
        EXPECT_FALSE(error(c.comando, c.args).empty()) << c.comando << " " << c.args.dump();
    }
    // Checked after all the rows, so a single refusal that wrote the file before failing would
    // show here.
    EXPECT_FALSE(fs::exists(*mirilla::ruta_config())) << "nothing written by a refusal";
}

TEST_F(ComandosMirilla, un_fallo_al_escribir_llega_traducido) {
    // Has to be alive during both saves below, as it is what makes them fail; the limit ends with
    // the test's scope.
    apoyo::LimiteEscritura disco_lleno(16);
    EXPECT_EQ(error("mirilla_guardar", {{"mirilla", Mirilla{}}, {"activa", true}}), "no se pudo guardar");
    idioma::poner_idioma("en");
    // The English text is not pinned: being non-empty and different from the Spanish one is enough
    // to show that the error follows the language in use at the time of the call.
    const std::string en = error("mirilla_guardar_nombre", {{"nombre", "a"}, {"mirilla", Mirilla{}}});
    EXPECT_NE(en, "no se pudo guardar");
    EXPECT_FALSE(en.empty());
    EXPECT_FALSE(estado->cambiada.load()) << "a failed save raises nothing";
    EXPECT_EQ(avisos.load(), 0) << "nor wakes the shortcut's keeper";
    EXPECT_FALSE(fs::exists(*mirilla::ruta_config())) << "no half-written file";
}

TEST_F(ComandosMirilla, probar_pone_y_quita_la_vista_previa) {
    // The preview answers null rather than the record, as it lives in the shared state and not in
    // the settings.
    EXPECT_EQ(ok("mirilla_probar", {{"mirilla", con_grosor(9)}}), nullptr);
    ASSERT_TRUE(estado->prueba.bloquear()->has_value());
    // Each check asks for access again instead of keeping it. What bloquear returns ends with its
    // statement, so nothing is held while the next command wants the same preview.
    EXPECT_EQ((*estado->prueba.bloquear())->grosor, 9u);
    // Reading and lowering the flag in one step shows that setting a preview raised it and leaves
    // it down for what follows.
    EXPECT_TRUE(estado->cambiada.exchange(false));
    EXPECT_EQ(avisos.load(), 1) << "the keeper takes the shortcut for the preview";
    ok("mirilla_probar", {{"mirilla", nullptr}});
    EXPECT_FALSE(estado->prueba.bloquear()->has_value());
    // The overlay's thread may see no change of its own (the main window hidden, no game): the
    // keeper is woken to let the shortcut go all the same.
    EXPECT_EQ(avisos.load(), 2);
    // A preview is put up again first; without it the absent argument on the next line would have
    // nothing to take away.
    ok("mirilla_probar", {{"mirilla", con_grosor(9)}});
    ok("mirilla_probar");
    EXPECT_FALSE(estado->prueba.bloquear()->has_value()) << "absent is none too";
}

TEST_F(ComandosMirilla, codigos_de_ida_y_vuelta) {
    const std::string codigo = ok("mirilla_exportar", {{"mirilla", Mirilla{}}});
    // Stops the test on failure, because the next step cuts off exactly these ten characters and
    // would decode garbage, or throw on a shorter text.
    ASSERT_TRUE(codigo.starts_with("VRNQ-MIRA-"));
    const auto bytes = nucleo::decodificar_base64(codigo.substr(10), nucleo::Alfabeto64::url_sin_relleno);
    ASSERT_TRUE(bytes);
    // Compared byte by byte and not as JSON: the order of the keys, the lack of spaces and the 0.0
    // of the offsets are part of the code people share, and a reordered field would change every
    // code exported.
    EXPECT_EQ(*bytes,
              R"({"forma":"cruz","color":"#2ee6a0","opacidad":100,"grosor":2,"largo":6,"separacion":3,"radio":8,)"
              R"("punto":false,"punto_tam":2,"contorno":1,"color_contorno":"#000000","dx":0.0,"dy":0.0})");
    // Codes arrive by copy and paste, so blanks and line breaks on both sides must not matter.
    EXPECT_EQ(ok("mirilla_importar", {{"codigo", " \n" + codigo + "\r\n "}}), Json(Mirilla{}));

    // An unknown shape and an opacity above 100 pass through the code untouched. The offset of
    // -3.5 has an exact binary form, so the trip through text cannot alter it.
    Mirilla rara;
    rara.forma = "estrella";
    rara.dx = -3.5f;
    rara.opacidad = 255;
    EXPECT_EQ(ok("mirilla_importar", {{"codigo", mirilla::exportar_codigo(rara)}}), Json(rara))
        << "shapes, texts and opacity as they are";
    EXPECT_FALSE(fs::exists(*mirilla::ruta_config())) << "an import saves nothing";
}

TEST_F(ComandosMirilla, importar_limita_lo_que_se_sale) {
    // Packs arbitrary JSON by hand, since a code made from a crosshair struct could not leave
    // fields out or carry numbers its types cannot hold.
    const auto codigo = [](const std::string& json) {
        return "VRNQ-MIRA-" + nucleo::codificar_base64(json, nucleo::Alfabeto64::url_sin_relleno);
    };
    // Numbers too large are brought to the nearest limit instead of refusing the code. The gap of
    // 101 is one past its limit and becomes 100, while a vertical offset of -1e9 becomes -100, so
    // offsets are limited on both sides.
    const Json m = ok("mirilla_importar",
                      {{"codigo", codigo(R"({"grosor":50,"largo":300,"separacion":101,"radio":1000,"punto_tam":21,)"
                                         R"("contorno":9,"dx":250.5,"dy":-1e9})")}});
    EXPECT_EQ(m["grosor"], 20);
    EXPECT_EQ(m["largo"], 100);
    EXPECT_EQ(m["separacion"], 100);
    EXPECT_EQ(m["radio"], 100);
    EXPECT_EQ(m["punto_tam"], 20);
    EXPECT_EQ(m["contorno"], 5);
    EXPECT_EQ(m["dx"], 100.0);
    EXPECT_EQ(m["dy"], -100.0);
}

TEST_F(ComandosMirilla, rechazos_de_codigo_en_dos_idiomas) {
    // A code known to be good, which the rows then spoil in one way at a time.
    const std::string bueno = mirilla::exportar_codigo(Mirilla{});
    // The two answers split the refusals: this one when the text does not begin with the exact
    // prefix, the other when the prefix is right but what follows cannot be read.
    const std::string no_es = "No es un código de mirilla de Vornelle (empieza por VRNQ-MIRA-)";
    const std::string mal = "El código está incompleto o mal copiado";
    // Owns its strings, as several codes are put together at run time. Among the rows are a prefix
    // in lower case, one without its last dash, padding the alphabet does not use, JSON cut short
    // or followed by more text, and brackets nested 200 deep.
    struct Caso {
        std::string codigo;
        std::string esperado;
    } casos[] = {
        {"vrnq-mira-" + bueno.substr(10), no_es},
        {"VRNQ-MIRA", no_es},
        {"VRNQ-HUD-abc", no_es},
        {"", no_es},
        {std::string(20000, ' ') + bueno.substr(0, 1) + std::string(20000, 'A'), no_es},
        {bueno + "==", mal},
        {"VRNQ-MIRA-", mal},
        {"VRNQ-MIRA-" + nucleo::codificar_base64("[1,2", nucleo::Alfabeto64::url_sin_relleno), mal},
        {"VRNQ-MIRA-" + nucleo::codificar_base64(R"({"grosor":-1})", nucleo::Alfabeto64::url_sin_relleno), mal},
        {"VRNQ-MIRA-" + nucleo::codificar_base64(R"({"forma":"t"} x)", nucleo::Alfabeto64::url_sin_relleno), mal},
        {"VRNQ-MIRA-" + nucleo::codificar_base64(std::string(200, '[') + std::string(200, ']'),
                                                 nucleo::Alfabeto64::url_sin_relleno),
         mal},
    };
    // Just the first 40 characters go into the message, because one row is 40,001 characters long.
    for (const auto& c : casos) EXPECT_EQ(error("mirilla_importar", {{"codigo", c.codigo}}), c.esperado) << c.codigo.substr(0, 40);
    idioma::poner_idioma("en");
    // The language is changed after the commands were registered, so the text has to be looked up
    // when the refusal happens.
    EXPECT_EQ(error("mirilla_importar", {{"codigo", "x"}}), "Not a Vornelle crosshair code (it starts with VRNQ-MIRA-)");
    EXPECT_EQ(error("mirilla_importar", {{"codigo", bueno + "="}}), "The code is incomplete or was copied wrong");
}

// ---- Counter-Strike 2 ----------------------------------------------------------------------

class ConvarsCs2 : public ComandosMirilla {
protected:
    // Where the pretended Steam folder really lies on disk; the files of each account hang from
    // here.
    fs::path steam;
    // This override hides the base one, so the base is called explicitly; without it no command
    // would be registered. The folder is then made and the registry pointed at it, which is how
    // the command finds Steam.
    void SetUp() override {
        ComandosMirilla::SetUp();
        steam = m.ruta("C:\\Program Files (x86)\\Steam");
        fs::create_directories(steam / "userdata");
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Program Files (x86)\\Steam");
    }
    // Writes one account's convars file with the given bytes and age in seconds. A second call for
    // the same account replaces the file.
    fs::path convars(const std::string& cuenta, const std::string& bytes, int edad_s) {
        const fs::path p = steam / "userdata" / cuenta / "730" / "local" / "cfg" / "cs2_user_convars_0_slot0.vcfg";
        fs::create_directories(p.parent_path());
        // Binary, so line ends and byte order marks reach the disk as given. The stream is a
        // temporary that closes at the end of this statement, before the time is set; a later
        // flush would overwrite that time.
        std::ofstream(p, std::ios::binary) << bytes;
        // The age is set outright so that which file is newest does not depend on the order of
        // writing or on how fine the disk's clock is.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(edad_s));
        return p;
    }
};

TEST_F(ConvarsCs2, gana_el_archivo_mas_reciente_de_todas_las_cuentas) {
    // Older by 490 seconds, so its 9 must not appear: the answer comes from one file and is not a
    // mix of accounts.
    convars("111", "\"cl_crosshairsize\"\t\t\"9\"\n", 500);
    convars("222", "\"config\"\n{\n\t\"cl_crosshairsize\"\t\t\"2.5\"\r\n\t\"cl_crosshair_drawoutline\"\t\"1\"\n"
                   "\t\"cl_crosshairgap\"\t\"-2\"\n\t\"sensitivity\"\t\"1.2\"\n\t\"cl_crosshairstyle\"\n"
                   "\t\"cl_crosshairsize\"\t\"3\"\n}\n",
             10);
    fs::create_directories(steam / "userdata" / "333");  // an account that never played it
    const Json r = ok("mirilla_de_cs2");
    EXPECT_EQ(r, Json({{"cl_crosshair_drawoutline", "1"}, {"cl_crosshairgap", "-2"}, {"cl_crosshairsize", "3"}}))
        << "later lines win, other keys and lines without a value are skipped";
}

TEST_F(ConvarsCs2, utf16_con_marca) {
    const std::string texto = "\"cl_crosshaircolor_r\"\t\"255\"\n\"cl_crosshairalpha\"\t\"200\"\n";
    // The bytes FF FE announce little-endian UTF-16. Read as plain bytes, each letter would be
    // followed by a zero and no key would match.
    convars("111", "\xFF\xFE" + nucleo::utf8::a_utf16le(texto), 0);
    EXPECT_EQ(ok("mirilla_de_cs2"), Json({{"cl_crosshairalpha", "200"}, {"cl_crosshaircolor_r", "255"}}));
}

TEST_F(ConvarsCs2, un_archivo_de_mas_de_un_mib_no_se_lee) {
    std::string grande = "\"cl_crosshairsize\"\t\"5\"\n";
    // Spaces after a valid line bring the file one byte over the limit, so its size is the one
    // thing that can keep it from being read.
    grande.resize(mirilla::kMaxConvars + 1, ' ');
    convars("111", grande, 0);
    convars("222", "\"cl_crosshairsize\"\t\"1\"\n", 100);
    EXPECT_EQ(ok("mirilla_de_cs2"), Json::object()) << "only the newest is looked at, and it is unreadable";
    // Exactly at the limit the same content is read, and the blanks behind it do no harm.
    std::string justo = grande.substr(0, mirilla::kMaxConvars);
    convars("111", justo, 0);
    EXPECT_EQ(ok("mirilla_de_cs2"), Json({{"cl_crosshairsize", "5"}}));
}

// The page turns these pairs into its crosshair: the fixture and the page's expectations are
// written together by tests/fixtures/mirilla/generar_codigos.py.
TEST_F(ConvarsCs2, el_archivo_de_los_codigos_de_la_pagina) {
    const fs::path dir = fs::path(apoyo::carpeta_fixtures()) / "mirilla";
    std::ifstream f(dir / "cs2_user_convars_0_slot0.vcfg", std::ios::binary);
    // Copied byte for byte into an account's folder, so the command finds it along the same path
    // as a player's file.
    convars("111", std::string(std::istreambuf_iterator<char>(f), {}), 0);
    std::ifstream g(dir / "codigos_juegos.json");
    using Pares = std::map<std::string, std::string>;
    // The outer "convars" is a list of cases and the inner one the pairs of its first case. Both
    // sides become maps, so order does not count.
    const auto esperado = Json::parse(g).at("convars").at(0).at("convars").get<Pares>();
    EXPECT_EQ(ok("mirilla_de_cs2").get<Pares>(), esperado) << "the other keys of the file are left out";
}

TEST_F(ConvarsCs2, sin_steam_ni_archivos_responde_vacio) {
    EXPECT_EQ(ok("mirilla_de_cs2"), Json::object()) << "userdata without the game";
    // The registry still names the folder, so this is a stale path and not a missing entry; the
    // call below covers having no path at all.
    fs::remove_all(steam);
    EXPECT_EQ(ok("mirilla_de_cs2"), Json::object()) << "no Steam folder";
    EXPECT_TRUE(mirilla::convars_cs2(std::nullopt).empty());
}

TEST(LeerConvars, lineas) {
    // The rows show what the reader forgives: blanks inside the quotes, a closing quote that is
    // missing, and a byte that is not UTF-8, which becomes the replacement character. A key must
    // begin with cl_crosshair, so the same text one letter shorter is left out, and so is a key
    // without a value.
    struct Caso {
        const char* texto;
        std::map<std::string, std::string> esperado;
    } casos[] = {
        {"\"cl_crosshairsize\"\t\"2.5\"", {{"cl_crosshairsize", "2.5"}}},
        {"  \" cl_crosshairgap \" \" -1 \"", {{"cl_crosshairgap", "-1"}}},
        {"\"cl_crosshair\"\t\"1\"", {{"cl_crosshair", "1"}}},
        {"\"cl_crosshai\"\t\"1\"", {}},
        {"\"cl_crosshairsize\"", {}},
        {"\"cl_crosshairsize\" \"4", {{"cl_crosshairsize", "4"}}},
        {"\"cl_crosshairsize\"\t\"\xFF\"", {{"cl_crosshairsize", "\xEF\xBF\xBD"}}},
        {"\"sensitivity\"\t\"2\"", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(mirilla::leer_convars(c.texto), c.esperado) << c.texto;
}

}  // namespace
