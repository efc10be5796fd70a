// The fixes board's client: the call, the error answers as sentences, the nickname's cleaning and
// setting with its pending record, and the community nickname settings.
#include "comunidad/fixvyr.hpp"

#include <gtest/gtest.h>

#include "comunidad_apoyo.hpp"
#include "contribuir/ajustes.hpp"
#include "idioma/idioma.hpp"

namespace prueba_comunidad {

using std::string;

// Symbols and emoji go, letters and digits of any script stay, and runs of spaces become one. A
// tab is dropped, not turned into a space. The limit is 20 characters, not bytes: the Cyrillic
// name has 12 letters in 24 bytes and is kept whole. In the last case the cut falls after 19
// letters and a space, and that space is trimmed too.
TEST(LimpiarApodo, limpieza_y_corte) {
    const std::pair<const char*, const char*> casos[] = {
        {"  Ana  María!!", "Ana María"},
        {"jugador_1-2.x", "jugador_1-2.x"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x8E\xAE", ""},
        {"Ярослав\tБелый", "ЯрославБелый"},
        {"玩家٣", "玩家٣"},
        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"},
        {"abcdefghijklmnopqrs tuvwx", "abcdefghijklmnopqrs"},
    };
    for (const auto& [texto, limpio] : casos) EXPECT_EQ(fixvyr::limpiar_apodo(texto), limpio) << texto;
}

// Messages must match exactly: "Apodo ocupado" with a capital isn't recognised and gives the
// general sentence, as do a body that isn't JSON and an empty one.
TEST(MensajesTablon, codigos_cuerpos_raros_y_pruebas) {
    const std::pair<const char*, const char*> casos[] = {
        {R"({"message":"apodo ocupado"})", "Ese apodo ya lo usa otra persona"},
        {R"({"message":"Apodo ocupado"})", "Fixvyr no ha podido hacerlo. Prueba otra vez"},
        {R"({"message":"apodo no válido"})", "El apodo debe tener entre 2 y 20 letras"},
        {"apodo ocupado", "Fixvyr no ha podido hacerlo. Prueba otra vez"},
        {"", "Fixvyr no ha podido hacerlo. Prueba otra vez"},
    };
    for (const auto& [cuerpo, frase] : casos) EXPECT_EQ(fixvyr::mensaje_error(cuerpo), frase) << cuerpo;
    EXPECT_EQ(fixvyr::mensaje_de_respuesta(R"([{"message":"x"}])"), "");
    // Either the code or the wording is enough to tell that a function is missing.
    EXPECT_TRUE(fixvyr::falta_funcion(R"({"code":"PGRST202","message":"otra cosa"})"));
    EXPECT_TRUE(fixvyr::falta_funcion(R"({"message":"Could not find the function public.fix_x"})"));
    EXPECT_FALSE(fixvyr::falta_funcion(R"({"message":"could not find"})"));
    EXPECT_TRUE(fixvyr::tiempo_agotado(R"({"message":"canceling statement due to statement timeout"})"));
    EXPECT_TRUE(fixvyr::tiempo_agotado(R"({"code":"57014"})"));
    // The code counts only as a string; the number 57014 isn't taken for a time-out.
    EXPECT_FALSE(fixvyr::tiempo_agotado(R"({"code":57014})"));
    // A default FalloRpc means that no answer came.
    EXPECT_EQ(fixvyr::texto_de_fallo({}), "Sin conexión con Fixvyr. Mira si hay internet");
}

TEST(MensajesTablon, en_el_idioma_del_usuario) {
    idioma::poner_idioma("en");
    EXPECT_EQ(fixvyr::mensaje_error(R"({"message":"sin apodo"})"), "Set your nickname first");
    // The language is shared by the whole process, so it has to go back to Spanish or other tests
    // comparing sentences would fail.
    idioma::poner_idioma("es");
    EXPECT_EQ(fixvyr::mensaje_error(R"({"message":"sin apodo"})"), "Primero pon tu apodo");
}

TEST_F(Tablon, llamar_rpc_respuestas_nulas_y_fallos) {
    responder("vacio", 200, "");
    responder("texto", 200, "no es json");
    responder("mal", 409, R"({"message":"es tuyo"})");
    // Keys are added out of alphabetical order on purpose: the body must keep p_z before p_a.
    Json cuerpo = Json::object();
    cuerpo["p_z"] = 1;
    cuerpo["p_a"] = 2;
    auto r = fixvyr::llamar_rpc("vacio", cuerpo, 5);
    ASSERT_TRUE(std::holds_alternative<Json>(r));
    EXPECT_TRUE(std::get<Json>(r).is_null());
    EXPECT_EQ(cuerpos("vacio").at(0), R"({"p_z":1,"p_a":2})");
    EXPECT_EQ(servidor.peticiones().at(0).cabecera("content-type"), "application/json");
    EXPECT_TRUE(std::get<Json>(fixvyr::llamar_rpc("texto", Json::object(), 5)).is_null());
    auto f = fixvyr::llamar_rpc("mal", Json::object(), 5);
    ASSERT_TRUE(std::holds_alternative<fixvyr::FalloRpc>(f));
    EXPECT_EQ(std::get<fixvyr::FalloRpc>(f).tipo, fixvyr::FalloRpc::Tipo::Servidor);
    // pedir makes the same call but turns the failure into the user's sentence. "nadie" has no
    // scripted answer, so it gets the general one.
    EXPECT_EQ(fixvyr::pedir("mal", Json::object()).mensaje(), "No puedes votar tus propios arreglos");
    EXPECT_EQ(fixvyr::pedir("nadie", Json::object()).mensaje(), "Fixvyr no ha podido hacerlo. Prueba otra vez");
}

TEST_F(Tablon, poner_apodo_sin_red_lo_deja_pendiente) {
    // The length is checked after cleaning: "!!a" leaves one letter, below the minimum of 2, and
    // nothing is sent.
    EXPECT_EQ(fixvyr::poner_apodo(*envio, "!!a").mensaje(), "El apodo debe tener entre 2 y 20 letras");
    EXPECT_EQ(servidor.cuantas(), 0u);

    fixvyr::guardar_pendiente(datos(), {std::nullopt, "Viejo"});
    m.variable("KESTRUN_FIXVYR_URL", "http://127.0.0.1:1/rest/v1/");
    // Being offline counts as success: the cleaned nickname is returned and written under "subir"
    // to be sent later, and the refused one already on file is kept.
    auto r = fixvyr::poner_apodo(*envio, "  Ana  María!! ");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(*r, "Ana María");
    EXPECT_EQ(apoyo::leer(datos() / "fixvyr_apodo.json"), "{\n  \"subir\": \"Ana María\",\n  \"rechazado\": \"Viejo\"\n}");

    // Back online: "subir" goes, the refused one stays; the board's own form wins.
    m.variable("KESTRUN_FIXVYR_URL", servidor.url("/rest/v1/"));
    responder("fix_apodo", 200, R"("ana maría")");
    EXPECT_EQ(*fixvyr::poner_apodo(*envio, "Ana María"), "ana maría");
    EXPECT_EQ(fixvyr::leer_pendiente(datos()), (fixvyr::Pendiente{std::nullopt, "Viejo"}));
    responder("fix_apodo", 200, R"({"x":1})");
    // An answer that isn't a string is ignored and the cleaned nickname is used. With nothing left
    // to send, this success also clears the refused one.
    EXPECT_EQ(*fixvyr::poner_apodo(*envio, "Ana María"), "Ana María");
    EXPECT_EQ(fixvyr::leer_pendiente(datos()), fixvyr::Pendiente{});
    // A refusal leaves the record alone.
    fixvyr::guardar_pendiente(datos(), {"Otro", std::nullopt});
    responder("fix_apodo", 400, R"({"message":"apodo reservado"})");
    EXPECT_EQ(fixvyr::poner_apodo(*envio, "Kestrun").mensaje(), "Ese apodo no se puede usar: se parece al nombre del programa");
    EXPECT_EQ(fixvyr::leer_pendiente(datos()), (fixvyr::Pendiente{"Otro", std::nullopt}));
}

// A value of the wrong type spoils the whole record: it reads as empty and the file no longer
// stays at its path.
TEST_F(Tablon, pendiente_danado_se_aparta) {
    apoyo::escribir(datos() / "fixvyr_apodo.json", R"({"subir":5})");
    EXPECT_EQ(fixvyr::leer_pendiente(datos()), fixvyr::Pendiente{});
    EXPECT_FALSE(fs::exists(datos() / "fixvyr_apodo.json"));
}

TEST_F(Tablon, ajustes_de_comunidad) {
    // Reading without a file gives the defaults and must not create one.
    EXPECT_EQ(contribuir::leer_ajustes_comunidad(), contribuir::Ajustes{});
    EXPECT_FALSE(fs::exists(datos() / "bench_ajustes.json"));
    apoyo::escribir(datos() / "bench_ajustes.json", R"({"enviado":"Antes","otra":1})");
    EXPECT_EQ(fixvyr::guardar_apodo_comunidad(" Nuevo!! apodo "), "Nuevo apodo");
    // Saving keeps "enviado" but drops the unknown key "otra", and writes with two-space
    // indentation.
    EXPECT_EQ(apoyo::leer(datos() / "bench_ajustes.json"), "{\n  \"apodo\": \"Nuevo apodo\",\n  \"enviado\": \"Antes\"\n}");
    // Damage includes valid JSON of the wrong kind: a number as nickname, a repeated key, or false
    // for "enviado". None is read in part; each gives the defaults.
    for (const char* malo : {R"({"apodo":1})", R"({"apodo":"a","apodo":"b"})", "[", R"({"enviado":false})"}) {
        // Written anew in each round, because the read before has taken the file away.
        apoyo::escribir(datos() / "bench_ajustes.json", malo);
        EXPECT_EQ(contribuir::leer_ajustes_comunidad(), contribuir::Ajustes{}) << malo;
        EXPECT_FALSE(fs::exists(datos() / "bench_ajustes.json")) << malo;
    }
}

}  // namespace prueba_comunidad
