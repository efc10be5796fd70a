// The emulator community against a loopback fake of the board: the view of one game and its
// estimate for this PC, sending, voting, deleting and translating reports, the summary in
// batches, the board's errors as sentences, and the community records of exact games.
#include <gtest/gtest.h>

#include "apoyo/estado_emuvyr.hpp"

#include <chrono>

#include "comunidad_apoyo.hpp"
#include "emuvyr/partidas/comunidad.hpp"
#include "emuvyr/partidas/registros.hpp"
#include "idioma/idioma.hpp"

namespace prueba_comunidad {

namespace c = emuvyr::comunidad;
using std::string;

// The parse result is dereferenced unchecked, so pass only text that parses as JSON.
Json leer(const string& texto) { return *nucleo::json::analizar(texto); }

// Each row gives the reports and the expected level and count, with this PC scoring 1000 for both
// card and processor. Failures print the reports, which identifies the row.
TEST(EnTuPc, informes_buenos_justos_y_los_que_no_cuentan) {
    struct Caso {
        const char* opiniones;
        c::EnTuPc esperado;
    };
    // The rows sit on both sides of the limits. A good report for a card of 1100 still counts for
    // a PC of 1000, while 1112 does not: 1000 / 0.9 is about 1111. In the row with one good and
    // three tight reports the count is 1, so it covers the reports of the level returned, not
    // every usable one. A fractional score (500.5) is accepted although a fractional rating (3.5)
    // is not.
    const Caso casos[] = {
        // The four sample reports against G = C = 1000.
        {R"([{"gpu":1100,"cpu":1150,"va":3}])", {"bien", 1}},
        {R"([{"gpu":1112,"cpu":1000,"va":4}])", {"sin_datos", 0}},
        {R"([{"gpu":900,"cpu":850,"va":2}])", {"justo", 1}},
        {R"([{"gpu":899,"cpu":1000,"va":2}])", {"sin_datos", 0}},
        // One good report outweighs three tight ones.
        {R"([{"gpu":900,"cpu":850,"va":2},{"gpu":1000,"cpu":1000,"va":4},{"gpu":950,"cpu":900,"va":2},{"gpu":1000,"cpu":1000,"va":2}])",
         {"bien", 1}},
        // A report without shared hardware, a fractional or huge rating, a text: never counted.
        {R"([{"gpu":null,"cpu":500,"va":4},{"cpu":500,"va":4},{"gpu":500,"cpu":500,"va":3.5},
            {"gpu":500,"cpu":500,"va":18446744073709551615},{"gpu":"500","cpu":500,"va":4},7])",
         {"sin_datos", 0}},
        {R"([{"gpu":500.5,"cpu":500,"va":3}])", {"bien", 1}},
        {R"({"no":"es una lista"})", {"sin_datos", 0}},
    };
    for (const auto& caso : casos) EXPECT_EQ(c::en_tu_pc(leer(caso.opiniones), 1000, 1000), caso.esperado) << caso.opiniones;
}

TEST(LimpiarJuego, corchetes_guiones_y_extension) {
    // Nested brackets go as one block, while a stray closing bracket loses just itself, so "A)B"
    // keeps both letters. "Disc.2" guards the extension rule: a dot followed by a digit here is
    // part of the name. Folders before the last slash are dropped, and runs of spaces or tabs
    // shrink to one space.
    const std::pair<const char*, const char*> casos[] = {
        {"Super Game (USA) [!]_Deluxe", "Super Game Deluxe"},
        {"Name (a(b)c) Two", "Name Two"},
        {"A)B", "AB"},
        {"Disc.2", "Disc.2"},
        {"carpeta/Juego (Europe)", "Juego"},
        {"  Mucho   espacio\t ", "Mucho espacio"},
    };
    for (const auto& [nombre, limpio] : casos) EXPECT_EQ(c::limpiar_juego(nombre), limpio) << nombre;
}

// A later batch replaces the whole value of a key, so "a" ends as [9] with no trace of
// [1,"x",2.5], and "b" survives because the last batch does not name it. The array in between
// changes nothing.
TEST(FundirResumen, objetos_fundidos_y_lo_demas_ignorado) {
    Json f = Json::object();
    c::fundir_resumen(f, leer(R"({"a":[1,"x",2.5],"b":[2]})"));
    c::fundir_resumen(f, leer(R"([1,2])"));
    c::fundir_resumen(f, leer(R"({"a":[9]})"));
    EXPECT_EQ(f, leer(R"({"a":[9],"b":[2]})"));
}

TEST_F(Tablon, el_juego_sin_clave_no_llama_y_el_reconocido_trae_sus_informes) {
    // The user picked FCEUX for the NES: it comes first, the others keep their order, each once.
    emuvyr::Ajustes a;
    // The choice is stored per console, and it moves FCEUX ahead although the search found it last
    // but one.
    a.elegidos["nes"] = "fceux";
    emuvyr::guardar_ajustes(apoyo::estado_emuvyr(), a);
    // Mesen appears twice and the first entry wins, which is why version 0.9 and not 1.0 is
    // expected below. PCSX2 lists only ps2, so it must not be offered for a NES game.
    emuvyr::guardar_busqueda(apoyo::estado_emuvyr(), {{"/x/mesen", {"nes", "snes"}, "0.9", "mesen", "Mesen", false},
                              {"/x/pcsx2", {"ps2"}, std::nullopt, "pcsx2", "PCSX2", false},
                              {"/x/fceux", {"nes"}, std::nullopt, "fceux", "FCEUX", false},
                              {"/y/mesen", {"nes"}, "1.0", "mesen", "Mesen", false}});
    // A game without a key cannot be looked up on the board, but its console is still known, so
    // the answer can list emulators.
    const auto sin = juego("emuvyr:nes:0001", std::nullopt);
    const auto con = juego("emuvyr:nes:0002", "nes:h:abc", "Juego");
    fijar_juegos();
    // The markup in the report text is there to show that this layer hands the text on unchanged;
    // the check further down compares it character for character.
    responder("emu_juego", 200, R"([{"id":7,"gpu":1100,"cpu":1150,"va":3,"ajustes":"<img src=x onerror=alert(1)>"}])");
    // The models are the link between the user and the scores: "RTX" and "Ryzen" are looked up in
    // the map set on the next line, giving 1000 for each. Both must resolve for the estimate to
    // say anything.
    usuario->modelos = c::Usuario::Modelos{"RTX", "Ryzen"};
    puntos->puntos = {{"RTX", 1000}, {"Ryzen", 1000}};

    auto r = c::consultar_juego(v, sin);
    ASSERT_TRUE(r) << r.mensaje();
    // Comparing the written text fixes the order of the keys as well as their values.
    EXPECT_EQ(nucleo::json::escribir(*r),
              R"({"reconocido":false,"opiniones":[],"en_tu_pc":{"nivel":"sin_datos","n":0},)"
              R"("emuladores":[{"id":"fceux","nombre":"FCEUX","nucleo":null,"version":null},)"
              R"({"id":"mesen","nombre":"Mesen","nucleo":null,"version":"0.9"}],"con_hardware":false})");
    // The unrecognised game was answered locally, so the request counted after the next query
    // belongs to the recognised one.
    EXPECT_EQ(servidor.cuantas(), 0u);

    r = c::consultar_juego(v, con);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ((*r)["reconocido"], true);
    EXPECT_EQ((*r)["opiniones"][0]["ajustes"], "<img src=x onerror=alert(1)>");
    // 1100 and 1150 against 1000 and 1000 with a rating of 3 is the first row of the table in the
    // EnTuPc test, reached here through the whole query.
    EXPECT_EQ((*r)["en_tu_pc"], leer(R"({"nivel":"bien","n":1})"));
    ASSERT_EQ(cuerpos("emu_juego").size(), 1u);
    EXPECT_EQ(cuerpos("emu_juego")[0], R"({"p_inst":"","p_juego":"nes:h:abc"})");
    const auto p = servidor.peticiones()[0];
    EXPECT_EQ(p.cabecera("apikey"), kClaveTablon);
    EXPECT_EQ(p.metodo, "POST");

    // Without this PC's scores, the reports say nothing about it; an answer that is no list is
    // passed on as it came.
    puntos->puntos.erase("Ryzen");
    // With "Ryzen" gone from the map the processor has no score, and the card's score alone is not
    // enough for an estimate.
    EXPECT_EQ((*c::consultar_juego(v, con))["en_tu_pc"]["nivel"], "sin_datos");
    // The score is put back so that the next "sin_datos" can come only from the odd answer and not
    // from a missing score.
    puntos->puntos["Ryzen"] = 1000;
    responder("emu_juego", 200, R"({"raro":1})");
    r = c::consultar_juego(v, con);
    EXPECT_EQ((*r)["opiniones"], leer(R"({"raro":1})"));
    EXPECT_EQ((*r)["en_tu_pc"]["nivel"], "sin_datos");
}

TEST_F(Tablon, opinar_manda_su_cuerpo_en_orden_con_los_cortes) {
    // The version is 40 characters long so that the cut to 30 shows in the body sent.
    emuvyr::guardar_busqueda(apoyo::estado_emuvyr(), {{"/x/pcsx2", {"ps2"}, string(40, 'v'), "pcsx2", "PCSX2", false}});
    const string largo(200, 'N');
    // The name is 14 characters before the run of N, so a cut at 150 leaves 136 of them.
    const auto j = juego("emuvyr:ps2:0001", "ps2:s:SLUS-20312", "Carrera (USA) " + largo, "SLUS-20312");
    // The id names no console although the key begins with ps2, so the key does not stand in for
    // it.
    const auto sin_consola = juego("sinconsola", "ps2:s:X");
    const auto sin_clave = juego("emuvyr:ps2:0002", std::nullopt);
    fijar_juegos();
    responder("emu_informe", 200, R"({"id":5})");
    usuario->compartir = true;
    usuario->modelos = c::Usuario::Modelos{"RTX", "Ryzen"};
    // The processor is left without a score on purpose, to show that one score can travel while
    // the other goes as null.
    puntos->puntos = {{"RTX", 4321}};

    // These refusals have to come before any request, as the zero count below proves. The game
    // without a key is tried with an emulator that does open its console, so the missing key is
    // the sole reason left for the refusal.
    EXPECT_EQ(c::opinar(v, sin_consola, "pcsx2", 3, "", "es").mensaje(), "Ese emulador no puede abrir este juego");
    EXPECT_EQ(c::opinar(v, j, "dolphin", 3, "", "es").mensaje(), "Ese emulador no puede abrir este juego");
    EXPECT_EQ(c::opinar(v, sin_clave, "pcsx2", 3, "", "es").mensaje(), "Este juego no se puede reconocer");
    EXPECT_EQ(servidor.cuantas(), 0u);

    // "ñ" is one character: the cut counts characters, never bytes.
    string ajustes;
    // This makes 700 characters in 1400 bytes, long enough to pass the limit whichever way it is
    // counted.
    for (int i = 0; i < 700; ++i) ajustes += "\xC3\xB1";
    // Ratings are clamped to the range 1 to 4 and not refused: 0 and -1 are sent as 1, 9 as 4, and
    // 2 goes through unchanged.
    for (auto [va, enviado] : {std::pair{0, 1}, {-1, 1}, {9, 4}, {2, 2}}) {
        // Without this, index 0 would keep returning the body of the first rating.
        servidor.olvidar_peticiones();
        auto r = c::opinar(v, j, "pcsx2", va, ajustes, "es");
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(*r, leer(R"({"id":5})"));
        const auto cuerpo = cuerpos("emu_informe").at(0);
        Json esperado = Json::object();
        // Creating the keys first as null fixes their order; the assignments below overwrite the
        // values in place. The order matters because the bodies are compared as text.
        for (const char* k : {"p_inst", "p_juego", "p_consola", "p_emulador", "p_nucleo", "p_version", "p_va", "p_ajustes",
                              "p_idioma", "p_gpu", "p_cpu", "p_region", "p_nombre"})
            esperado[k] = nullptr;
        esperado["p_inst"] = "";
        esperado["p_juego"] = "ps2:s:SLUS-20312";
        esperado["p_consola"] = "ps2";
        esperado["p_emulador"] = "pcsx2";
        esperado["p_nucleo"] = "";
        esperado["p_version"] = string(30, 'v');
        esperado["p_va"] = enviado;
        // 1200 bytes are 600 two-byte characters. A cut at 600 bytes would have left 300.
        esperado["p_ajustes"] = ajustes.substr(0, 1200);
        esperado["p_idioma"] = "es";
        // What travels is the score 4321, not the model name "RTX".
        esperado["p_gpu"] = 4321;
        esperado["p_cpu"] = nullptr;
        esperado["p_region"] = "usa";
        esperado["p_nombre"] = ("Carrera (USA) " + largo).substr(0, 150);
        // The cut name, the version and the clamped rating are all checked in this one comparison,
        // and the rating printed on failure is the one passed in.
        EXPECT_EQ(cuerpo, nucleo::json::escribir(esperado)) << va;
    }
    // Not shared: no scores leave the PC.
    usuario->compartir = false;
    // The models and the RTX score are still set from before, so a null p_gpu can come only from
    // the sharing choice.
    servidor.olvidar_peticiones();
    ASSERT_TRUE(c::opinar(v, j, "pcsx2", 3, "", "es"));
    const auto cuerpo = leer(cuerpos("emu_informe").at(0));
    EXPECT_TRUE(cuerpo["p_gpu"].is_null());
    EXPECT_TRUE(cuerpo["p_cpu"].is_null());
}

TEST_F(Tablon, votar_borrar_y_traducir) {
    responder("emu_votar", 200, "12");
    // Deleting succeeds on an empty body, which is not valid JSON, so the result must not depend
    // on parsing an answer.
    responder("emu_borrar", 200, "");
    responder("emu_traducir", 200, R"({"texto":"hello","servicio":"deepl"})");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. The body check below would show
    // ...992 if the id passed through floating point on its way out.
    EXPECT_EQ(*c::votar(v, 9007199254740993, true), 12);
    EXPECT_TRUE(c::borrar(v, -4));
    EXPECT_EQ((*c::traducir(v, 3, "en"))["servicio"], "deepl");
    EXPECT_EQ(cuerpos("emu_votar").at(0), R"({"p_inst":"","p_informe":9007199254740993,"p_si":true})");
    EXPECT_EQ(cuerpos("emu_borrar").at(0), R"({"p_inst":"","p_id":-4})");
    EXPECT_EQ(cuerpos("emu_traducir").at(0), R"({"p_inst":"","p_id":3,"p_idioma":"en"})");
}

TEST_F(Tablon, los_fallos_del_tablon_como_frases) {
    struct Caso {
        int estado;
        string cuerpo;
        const char* frase;
    };
    // The sentence follows the text in "message" and not the status: 400 appears with several
    // different sentences. A body that is not JSON, or whose message is not a string, falls back
    // to the general sentence.
    const Caso casos[] = {
        {400, R"({"message":"sin apodo"})", "Primero pon tu apodo"},
        {400, R"({"message":"bloqueado"})", "Tu apodo está bloqueado en Fixvyr"},
        {429, R"({"message":"demasiados envíos"})", "Demasiados envíos seguidos. Prueba dentro de un rato"},
        {400, R"({"message":"es tuyo"})", "No puedes votar tus propios arreglos"},
        {404, R"({"message":"no existe"})", "Ya no está: puede que lo hayan borrado"},
        {503, R"({"message":"traducción no disponible"})", "La traducción no está disponible ahora. Prueba más tarde"},
        // The board's other codes are not this page's business.
        {400, R"({"message":"apodo ocupado"})", "No se ha podido hacer. Prueba otra vez"},
        {500, "<html>error</html>", "No se ha podido hacer. Prueba otra vez"},
        {500, R"({"message":5})", "No se ha podido hacer. Prueba otra vez"},
    };
    for (const auto& caso : casos) {
        responder("emu_votar", caso.estado, caso.cuerpo);
        EXPECT_EQ(c::votar(v, 1, true).mensaje(), caso.frase) << caso.cuerpo;
    }
    // A closed socket, and an answer past 8 MiB, are no answer.
    servidor.ruta("POST", "/rest/v1/rpc/emu_votar", [](const apoyo::PeticionRecibida&) {
        apoyo::RespuestaFalsa r;
        // The fake drops the connection without an answer, which must read as lost connection and
        // not as an error reported by the board.
        r.cortar = true;
        return r;
    });
    EXPECT_EQ(c::votar(v, 1, true).mensaje(), "Sin conexión con la comunidad. Mira si hay internet");
    // The quotes make this a valid JSON string of 8,388,609 letters with a successful status, so
    // size is the one thing that can make it fail.
    responder("emu_votar", 200, "\"" + string((8u << 20) + 1, 'a') + "\"");
    EXPECT_EQ(c::votar(v, 1, true).mensaje(), "Sin conexión con la comunidad. Mira si hay internet");
    // Without a board address nothing is asked.
    m.variable("KESTRUN_FIXVYR_URL", std::nullopt);
    // The board object was built in SetUp while the address was still set, so this also shows that
    // the address is looked up at the time of the call. The earlier requests are forgotten so that
    // a count of zero refers to this call.
    servidor.olvidar_peticiones();
    EXPECT_EQ(c::votar(v, 1, true).mensaje(), "Sin conexión con la comunidad. Mira si hay internet");
    EXPECT_EQ(servidor.cuantas(), 0u);
}

// The board as the area sees it, noting the time-out each call asks for. It lends the real
// board's call a one-second limit instead, so a board that never answers runs it out at once.
class TablonConPlazo final : public c::Tablon {
public:
    explicit TablonConPlazo(std::shared_ptr<supabase::Estado> envio) : real_(std::move(envio)) {}
    std::vector<int> plazos;
    // The limit asked for is noted before the call is passed on, so it is recorded even when the
    // call fails. The real board then gets 1 second in place of it.
    c::Llamada llamar_rpc(std::string_view procedimiento, Json cuerpo, int segundos) override {
        plazos.push_back(segundos);
        return real_.llamar_rpc(procedimiento, std::move(cuerpo), 1);
    }
    // Errors and nicknames go to the real board unchanged, so the sentences tested are the ones it
    // leads to.
    string mensaje_error(std::string_view cuerpo) override { return real_.mensaje_error(cuerpo); }
    nucleo::Resultado<string> poner_apodo(std::string_view apodo) override { return real_.poner_apodo(apodo); }

private:
    fixvyr::TablonDeFixvyr real_;
};

TEST_F(Tablon, un_tablon_que_no_contesta_a_tiempo_es_falta_de_conexion) {
    // Sending a report is refused locally when no emulator opens the console, so without Mesen the
    // call would never reach the silent board.
    emuvyr::guardar_busqueda(apoyo::estado_emuvyr(), {{"/x/mesen", {"nes"}, "0.9", "mesen", "Mesen", false}});
    const auto j = juego("emuvyr:nes:0001", "nes:h:abc", "Juego (USA)");
    fijar_juegos();
    auto plazo = std::make_shared<TablonConPlazo>(envio);
    // This replaces the board that SetUp put in place, and must happen before the first call so
    // that the list of limits is complete.
    v.tablon = plazo;
    const string sin_conexion = "Sin conexión con la comunidad. Mira si hay internet";

    // A board that says nothing at all, and one that sends its headers and then stalls halfway
    // through the body: the limit covers the whole call, not only the wait for the first byte.
    servidor.prefijo("POST", "/rest/v1/rpc/", [](const apoyo::PeticionRecibida&) {
        apoyo::RespuestaFalsa r;
        // Five minutes is far beyond the one-second limit, so the client has to give up first.
        r.demora = std::chrono::minutes(5);
        return r;
    });
    EXPECT_EQ(c::consultar_juego(v, j).mensaje(), sin_conexion);
    EXPECT_EQ(c::opinar(v, j, "mesen", 3, "", "es").mensaje(), sin_conexion);
    EXPECT_EQ(c::votar(v, 1, true).mensaje(), sin_conexion);
    servidor.prefijo("POST", "/rest/v1/rpc/", [](const apoyo::PeticionRecibida&) {
        apoyo::RespuestaFalsa r;
        // The headers promise 100 bytes and the body holds 9, so the client goes on waiting for
        // the other 91 until its limit ends the call.
        r.cabeceras = {{"Content-Type", "application/json"}, {"Content-Length", "100"}};
        r.cuerpo = "[{\"id\":1,";
        r.retener = std::chrono::minutes(5);
        return r;
    });
    EXPECT_EQ(c::borrar(v, 1).mensaje(), sin_conexion);
    EXPECT_EQ(c::traducir(v, 1, "en").mensaje(), sin_conexion);
    // The summary returns plain JSON instead of a result with a message, so a failure shows in
    // "conectado" and in an empty list of games.
    const Json r = c::resumen(v, {j});
    EXPECT_EQ(r["conectado"], false);
    EXPECT_EQ(r["juegos"], Json::object());

    // Every call of the emulator community asks the board for the same 12 seconds.
    EXPECT_EQ(plazo->plazos, std::vector<int>(6, 12));
}

TEST_F(Tablon, resumen_en_lotes_de_mil_y_el_apodo) {
    std::vector<biblioteca::Juego> juegos;
    for (int i = 0; i < 2500; ++i) {
        // Four digits with leading zeros make the first key of each batch predictable: 0000, 1000
        // and 2000. The fake below tells the batches apart by that key.
        const auto n = fmt::format("{:04}", i);
        juegos.push_back(juego("emuvyr:nes:" + n, "nes:h:" + n));
    }
    // Two games with one key each get their entry.
    juegos.push_back(juego("emuvyr:nes:copia", "nes:h:0001"));
    // With the copy and this keyless game there are 2502 games but 2500 distinct keys, hence
    // batches of 1000, 1000 and 500. A repeated key is sent once, and a game without one is not
    // sent.
    juegos.push_back(juego("emuvyr:nes:sin", std::nullopt));
    fijar_juegos();
    servidor.ruta("POST", "/rest/v1/rpc/emu_resumen", [](const apoyo::PeticionRecibida& p) {
        const auto lista = (*nucleo::json::analizar(p.cuerpo))["p_juegos"];
        // "otra" belongs to no game asked about and must leave no entry.
        if (lista.size() > 0 && lista[0] == "nes:h:0000") return apoyo::RespuestaFalsa{200, {}, R"({"nes:h:0001":[3,"mesen",3.5],"otra":[1]})"};
        // A negative count, a number as the emulator and a text as the average are all unusable.
        // The entry is kept with 0 and nulls instead of being dropped.
        if (lista.size() > 0 && lista[0] == "nes:h:2000") return apoyo::RespuestaFalsa{200, {}, R"({"nes:h:2001":[-1,5,"x"]})"};
        // The middle batch gets a list instead of an object; it adds nothing, but it does not
        // count as a failure either.
        return apoyo::RespuestaFalsa{200, {}, "[]"};
    });
    responder("fix_yo", 200, R"({"apodo":"Ana"})");
    const auto r = c::resumen(v, juegos);
    const auto lotes = cuerpos("emu_resumen");
    ASSERT_EQ(lotes.size(), 3u);
    EXPECT_EQ(leer(lotes[0])["p_juegos"].size(), 1000u);
    EXPECT_EQ(leer(lotes[1])["p_juegos"].size(), 1000u);
    EXPECT_EQ(leer(lotes[2])["p_juegos"].size(), 500u);
    // rfind with position 0 tests the beginning of the text: keys go out in the order of the
    // games.
    EXPECT_EQ(lotes[0].rfind(R"({"p_inst":"","p_juegos":["nes:h:0000","nes:h:0001")", 0), 0u);
    EXPECT_EQ(nucleo::json::escribir(r).rfind(R"({"juegos":)", 0), 0u);
    // The three are game 0001, its copy and 2001. Games the board said nothing about get no entry.
    ASSERT_EQ(r["juegos"].size(), 3u);
    EXPECT_EQ(r["juegos"]["emuvyr:nes:0001"], leer(R"({"n":3,"mejor":"mesen","media":3.5})"));
    EXPECT_EQ(r["juegos"]["emuvyr:nes:copia"], leer(R"({"n":3,"mejor":"mesen","media":3.5})"));
    EXPECT_EQ(nucleo::json::escribir(r["juegos"]["emuvyr:nes:2001"]), R"({"n":0,"mejor":null,"media":null})");
    EXPECT_EQ(r["apodo"], "Ana");
    EXPECT_EQ(r["conectado"], true);

    // The second batch fails: nothing gathered stays and the nickname is not asked.
    servidor.olvidar_peticiones();
    servidor.ruta("POST", "/rest/v1/rpc/emu_resumen", [](const apoyo::PeticionRecibida& p) {
        const auto lista = (*nucleo::json::analizar(p.cuerpo))["p_juegos"];
        // The first batch has already brought data for 0001 when this one fails, so the empty
        // result below shows that partial data is thrown away. The third batch is never sent,
        // which leaves two requests.
        if (lista[0] == "nes:h:1000") return apoyo::RespuestaFalsa{500, {}, "{}"};
        return apoyo::RespuestaFalsa{200, {}, R"({"nes:h:0001":[3,"mesen",3.5]})"};
    });
    EXPECT_EQ(nucleo::json::escribir(c::resumen(v, juegos)), R"({"juegos":{},"apodo":null,"conectado":false})");
    EXPECT_EQ(cuerpos("emu_resumen").size(), 2u);
    EXPECT_TRUE(cuerpos("fix_yo").empty());
}

TEST_F(Tablon, resumen_sin_juegos_y_apodo_local) {
    responder("emu_resumen", 200, "{}");
    responder("fix_yo", 200, "null");
    responder("fix_apodo", 200, R"("Ana_M")");
    // Even with no games one request goes out with an empty list; its success is what allows
    // "conectado" to be true. With no nickname on either side, null is reported and nothing is
    // registered.
    EXPECT_EQ(nucleo::json::escribir(c::resumen(v, {})), R"({"juegos":{},"apodo":null,"conectado":true})");
    EXPECT_EQ(cuerpos("emu_resumen"), std::vector<string>{R"({"p_inst":"","p_juegos":[]})"});
    EXPECT_TRUE(cuerpos("fix_apodo").empty());
    // A local nickname the board does not know yet is registered.
    usuario->apodo = "Ana M";
    // The name shown is the board's reply, "Ana_M", not the local "Ana M" that was sent.
    EXPECT_EQ(c::resumen(v, {})["apodo"], "Ana_M");
    // The board's own call carries the board's identity, which sharing nothing does not take away.
    EXPECT_EQ(cuerpos("fix_apodo"), std::vector<string>{R"({"p_inst":")" + supabase::instalacion_tablero(*envio) + R"(","p_apodo":"Ana M"})"});
    // If the board refuses the name, the answer is null; the local nickname is not shown as if it
    // were registered.
    responder("fix_apodo", 400, R"({"message":"apodo ocupado"})");
    EXPECT_TRUE(c::resumen(v, {})["apodo"].is_null());
}

TEST_F(Tablon, registros_solo_de_juegos_exactos_en_orden) {
    const string largo(200, 'L');
    // Of the five games in the list two qualify, by the kinds ps2:s: and nes:h: of their keys. The
    // snes:n: key is left out although it has a name, the next one for lacking an official name,
    // and the Steam game for not being emulated.
    const auto serie = juego("emuvyr:ps2:0001", "ps2:s:SLUS-20312", "Carrera (USA) [!]_Turbo", "SLUS-20312");
    const auto hash = juego("emuvyr:nes:0002", "nes:h:abcdef", largo);
    const auto titulo = juego("emuvyr:snes:0003", "snes:n:aventura", "Aventura (Europe)");
    const auto sin_nombre = juego("emuvyr:nes:0004", "nes:h:0004");
    biblioteca::Juego otro;
    otro.id = "steam:1";
    otro.tienda = biblioteca::Tienda::steam;
    fijar_juegos();
    const auto lista = std::vector<biblioteca::Juego>{hash, otro, titulo, serie, sin_nombre};
    const auto datos = c::datos_juego(apoyo::estado_emuvyr(), lista);
    ASSERT_EQ(datos.size(), 2u);
    // "juego" is the cleaned name, while "official_name" keeps the brackets and the underscore.
    EXPECT_EQ(nucleo::json::escribir(datos.at(serie.id)),
              R"({"juego":"Carrera Turbo","launcher":"emuvyr","id_tienda":"ps2:s:SLUS-20312","install_dir":"","main_exe":"",)"
              R"("exes":[],"console":"ps2","serial":"SLUS-20312","region":"usa","official_name":"Carrera (USA) [!]_Turbo"})");
    // Only the official name is cut to 150 characters; the cleaned name keeps its 200.
    EXPECT_EQ(datos.at(hash.id)["juego"], largo);
    EXPECT_EQ(datos.at(hash.id)["official_name"], largo.substr(0, 150));
    EXPECT_EQ(datos.at(hash.id)["serial"], "");
    // The catalogue gets them in the order it asked.
    const auto registros = c::Registros(apoyo::estado_emuvyr_compartido()).registros_emulados(lista);
    ASSERT_EQ(registros.size(), 2u);
    // The list starts with this game, although it was created after the PS2 one.
    EXPECT_EQ(registros[0]["id_tienda"], "nes:h:abcdef");
    EXPECT_EQ(registros[1]["id_tienda"], "ps2:s:SLUS-20312");
}

}  // namespace prueba_comunidad
