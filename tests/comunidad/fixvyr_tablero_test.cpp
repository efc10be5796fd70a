// The fixes board's operations against a scripted loopback board: the game keys, the start list,
// the bodies each procedure gets (key order included), the time-outs, the fallbacks for an older
// board, and the board nickname kept in step with the community nickname.
#include "comunidad/fixvyr_tablero.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "comunidad/fixvyr_claves.hpp"
#include "comunidad_apoyo.hpp"
#include "contribuir/ajustes.hpp"

namespace prueba_comunidad {

using std::string;

// A key is what lets the same game match across stores: lower case, accented letters included,
// with spaces and punctuation gone. Roman numerals turn into digits ("Road King V" gives
// "roadking5") and "and" is dropped. An edition ending is cut, but a name that is nothing else
// keeps it, so "Game of the Year Edition" doesn't end up with an empty key. A name without letters
// or digits does give the empty key.
TEST(ClavesFixvyr, nombres_a_claves) {
    const std::pair<const char*, const char*> casos[] = {
        {"Star Quest 3: Night Run – Game of the Year Edition", "starquest3nightrun"},
        {"Road King V", "roadking5"},
        {"Iron Tale VII Reborn", "irontale7reborn"},
        {"Salt and Pepper", "saltpepper"},
        {"Road King Digital", "roadkingdigital"},
        {"Game of the Year Edition", "gameoftheyearedition"},
        {"Vivid Tale VI", "vividtale6"},
        {"Grand Quest Deluxe Edition", "grandquest"},
        {"ÉPOQUE d'Or", "époquedor"},
        {"!!! ???", ""},
        {"", ""},
    };
    for (const auto& [nombre, clave] : casos) EXPECT_EQ(fixvyr::clave_juego(nombre), clave) << nombre;
    // Keys stop at 120 characters: 150 letters in, 120 out.
    EXPECT_EQ(fixvyr::clave_juego(string(150, 'a')), string(120, 'a'));
    // A name with an edition ending yields two keys, the short one first, so entries filed under
    // the full name are still found. When both forms are equal the key appears once.
    EXPECT_EQ(fixvyr::claves_juego("Dusk Keep Remastered"), (std::vector<string>{"duskkeep", "duskkeepremastered"}));
    EXPECT_EQ(fixvyr::claves_juego("Dusk Keep"), (std::vector<string>{"duskkeep"}));
    // The list is never empty here: a name without a key gives one empty string, which callers
    // have to test for.
    EXPECT_EQ(fixvyr::claves_juego("***"), (std::vector<string>{""}));
}

// Builds a library game with just the fields that the start list reads; by default it isn't
// installed and has no cover.
biblioteca::Juego juego_de(string id, string nombre, bool instalado = false, std::optional<string> portada = std::nullopt) {
    biblioteca::Juego j;
    j.id = std::move(id);
    j.nombre = std::move(nombre);
    j.instalado = instalado;
    j.portada = std::move(portada);
    return j;
}

TEST(InicioFixvyr, agrupa_por_clave_y_ordena) {
    auto r = fixvyr::inicio({juego_de("steam:1", "Grand Quest"), juego_de("gog:2", "Grand Quest Deluxe Edition", true, "p.png"),
                             juego_de("emuvyr:snes:3", "Alpha"), juego_de("epic:4", "???"), juego_de("epic", "alpha two", false, "a.png")});
    ASSERT_EQ(r.size(), 2u);
    // The store is the part of the id before the colon, or the whole id when there is none, as
    // with "epic". The dump is compared as text, so the order of the fields counts too.
    EXPECT_EQ(Json(r[0]).dump(), R"({"clave":"alphatwo","claves":["alphatwo"],"nombre":"alpha two","tienda":"epic","instalado":false,"portada":"a.png","fallos":0,"arreglos":0})");
    // The merged row takes its name and store from the first game (steam). It counts as installed
    // because the gog copy is, takes the cover from the copy that has one, and joins the keys of
    // both names.
    EXPECT_EQ(Json(r[1]).dump(), R"({"clave":"grandquest","claves":["grandquest","grandquestdeluxeedition"],"nombre":"Grand Quest","tienda":"steam","instalado":true,"portada":"p.png","fallos":0,"arreglos":0})");
}

// The board through the real loopback calls, each call's time-out noted on the way.
class Operaciones : public Tablon {
protected:
    // Guards llamadas; it is mutable because segundos is const and still has to lock it.
    mutable std::mutex candado;
    // Procedure name and time-out in seconds, in the order the calls were made.
    std::vector<std::pair<string, int>> llamadas;
    // The board is built from two functions: one gives the installation id that bodies carry as
    // p_inst, the other makes the call. The second captures this, so t must not be used beyond the
    // fixture's life.
    fixvyr::Tablero t{[] { return string("inst-1"); },
                      [this](std::string_view p, Json c, int s) {
                          {
                              // The inner block releases the lock before the request starts, so a
                              // slow answer never holds up another call or a reader of the record.
                              std::lock_guard l(candado);
                              llamadas.emplace_back(string(p), s);
                          }
                          return fixvyr::llamar_rpc(p, std::move(c), s);
                      }};
    // Gives the time-out of the first recorded call to p, or -1 if there was none. To check a
    // later call to the same procedure, clear llamadas first.
    int segundos(const string& p) const {
        std::lock_guard l(candado);
        for (const auto& [n, s] : llamadas)
            if (n == p) return s;
        return -1;
    }
    // Scripts the answer PostgREST gives for a function it doesn't have. The raw string ends right
    // after "public.", so for fix_buscar the message reads "Could not find the function
    // public.fix_buscar".
    void sin_funcion(const string& p) { responder(p, 404, R"({"code":"PGRST202","message":"Could not find the function public.)" + p + "\"}"); }
    // Points the client at loopback port 1, where the connection is expected to fail. It stays
    // that way until the variable is set again, so tests call it last.
    void sin_red() { m.variable("KESTRUN_FIXVYR_URL", "http://127.0.0.1:1/rest/v1/"); }
};

// Runs each operation once against a board that answers null to everything, then checks the
// time-outs noted by the fixture and the bodies the server received.
TEST_F(Operaciones, cuerpos_en_orden_y_tiempos_de_cada_llamada) {
    for (const char* p : {"fix_resumen", "fix_yo", "fix_juego", "fix_buscar", "fix_ultimos", "fix_traducir", "fix_fallo",
                          "fix_arreglo", "fix_editar", "fix_borrar", "fix_votar_v2", "fix_avisar", "fix_apodo"})
        responder(p, 200, "null");
    // One call to numeros makes two requests, fix_resumen for the counts and fix_yo for the user,
    // each with 5 seconds.
    fixvyr::numeros(t, {"a", "b"});
    EXPECT_EQ(segundos("fix_resumen"), 5);
    EXPECT_EQ(segundos("fix_yo"), 5);
    // Without this, segundos would find the 5 seconds noted for numeros instead of the 4 that
    // ficha uses for the same procedure.
    llamadas.clear();
    fixvyr::ficha(t, "Grand Quest", "steam:1", false);
    EXPECT_EQ(segundos("fix_resumen"), 4);
    ASSERT_TRUE(fixvyr::juego(t, "k", std::nullopt));
    ASSERT_TRUE(fixvyr::buscar(t, "  quest  "));
    ASSERT_TRUE(fixvyr::ultimos(t));
    ASSERT_TRUE(fixvyr::traducir(t, "fallo", 9, "en"));
    ASSERT_TRUE(fixvyr::fallo(t, " Grand Quest ", "  No arranca  ", " ", "es"));
    ASSERT_TRUE(fixvyr::arreglo(t, 4, " Borra la caché ", "es"));
    ASSERT_TRUE(fixvyr::editar(t, "arreglo", 5, "título ignorado", "Nuevo texto", "fr"));
    ASSERT_TRUE(fixvyr::borrar(t, "fallo", -3));
    ASSERT_TRUE(fixvyr::votar(t, 8, false));
    ASSERT_TRUE(fixvyr::avisar(t, "arreglo", 6));
    ASSERT_TRUE(fixvyr::apodo(t, "Ana"));
    for (const char* p : {"fix_juego", "fix_buscar", "fix_ultimos", "fix_traducir", "fix_fallo", "fix_arreglo", "fix_editar",
                          "fix_borrar", "fix_votar_v2", "fix_avisar", "fix_apodo"})
        EXPECT_EQ(segundos(p), 12) << p;
    // Clears the time-outs only; the server keeps the bodies it has received, which are compared
    // below.
    llamadas.clear();
    fixvyr::sincronizar(t);
    EXPECT_EQ(segundos("fix_yo"), 8);

    // Bodies are compared as text, so a changed key order fails as well as a changed value. They
    // show the values after cleaning: " Grand Quest " is sent as the key "grandquest" plus the
    // trimmed name, a details text of one space becomes "", and the title given when editing an
    // "arreglo" is replaced by "". The id -3 goes out unchanged.
    const std::pair<const char*, const char*> casos[] = {
        {"fix_resumen", R"({"p_juegos":["a","b"]})"},
        {"fix_yo", R"({"p_inst":"inst-1"})"},
        {"fix_juego", R"({"p_inst":"inst-1","p_juego":"k"})"},
        {"fix_buscar", R"({"p_inst":"inst-1","p_texto":"quest"})"},
        {"fix_ultimos", R"({"p_inst":"inst-1"})"},
        {"fix_traducir", R"({"p_inst":"inst-1","p_tipo":"fallo","p_id":9,"p_idioma":"en"})"},
        {"fix_fallo", R"({"p_inst":"inst-1","p_juego":"grandquest","p_nombre":"Grand Quest","p_titulo":"No arranca","p_texto":"","p_idioma":"es"})"},
        {"fix_arreglo", R"({"p_inst":"inst-1","p_fallo":4,"p_texto":"Borra la caché","p_idioma":"es"})"},
        {"fix_editar", R"({"p_inst":"inst-1","p_tipo":"arreglo","p_id":5,"p_titulo":"","p_texto":"Nuevo texto","p_idioma":"fr"})"},
        {"fix_borrar", R"({"p_inst":"inst-1","p_tipo":"fallo","p_id":-3})"},
        {"fix_votar_v2", R"({"p_inst":"inst-1","p_arreglo":8,"p_si":false})"},
        {"fix_avisar", R"({"p_inst":"inst-1","p_tipo":"arreglo","p_id":6,"p_motivo":""})"},
        {"fix_apodo", R"({"p_inst":"inst-1","p_apodo":"Ana"})"},
    };
    for (const auto& [p, cuerpo] : casos) {
        auto c = cuerpos(p);
        // Must stop the test here, since front() on an empty vector is undefined. front() is the
        // first body sent: for fix_resumen that is the one from numeros, not the later one from
        // ficha.
        ASSERT_FALSE(c.empty()) << p;
        EXPECT_EQ(c.front(), cuerpo) << p;
    }
}

// Trimming comes before measuring: "  ab  " counts as two letters and is refused on the client,
// without a request.
TEST_F(Operaciones, textos_se_recortan_y_los_cortos_no_se_envian) {
    EXPECT_EQ(fixvyr::fallo(t, "Grand Quest", "  ab  ", "x", "es").mensaje(), "Escribe qué falla (al menos 3 letras)");
    EXPECT_EQ(fixvyr::arreglo(t, 1, " no ", "es").mensaje(), "Escribe cómo se arregla (al menos 3 letras)");
    // For a "fallo" the title is what gets measured, so a long text doesn't save a short title.
    // With another type the text is measured and the title ignored.
    EXPECT_EQ(fixvyr::editar(t, "fallo", 1, "ab", "texto largo", "es").mensaje(), "Escribe qué falla (al menos 3 letras)");
    EXPECT_EQ(fixvyr::editar(t, "otro", 1, "Título bueno", "ab", "es").mensaje(), "Escribe cómo se arregla (al menos 3 letras)");
    // A game whose name gives no key has no page on the board: nothing is sent for it.
    EXPECT_EQ(fixvyr::fallo(t, "!!!", "Se cierra", "", "es").mensaje(), "Fixvyr no reconoce el nombre de este juego");
    // A search that is too short is not an error: it succeeds with an empty list.
    EXPECT_EQ(*fixvyr::buscar(t, "  ab  "), Json::array());
    // Covers all the calls above; none of them reached the server.
    EXPECT_EQ(servidor.cuantas(), 0u);

    // A 200 answer that isn't JSON still counts as success, with null as its value.
    responder("fix_fallo", 200, "no es json");
    responder("fix_buscar", 200, "[]");
    // Length is counted in characters, not bytes: "ñáé" takes six bytes in UTF-8 but is three
    // letters, just enough to be sent.
    auto r = fixvyr::fallo(t, "Grand Quest", "ñáé", string(250, 'n'), "es");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(r->is_null());
    auto enviado = nucleo::json::analizar(cuerpos("fix_fallo").at(0));
    EXPECT_EQ((*enviado)["p_titulo"], "ñáé");
    EXPECT_EQ((*enviado)["p_texto"], string(250, 'n'));
    (void)fixvyr::fallo(t, "Grand Quest", string(200, 'x'), string(2100, 'y'), "es");
    enviado = nucleo::json::analizar(cuerpos("fix_fallo").at(1));
    // Long texts are cut, not refused: the title from 200 to 140 characters and the details from
    // 2100 to 2000. The search below goes from 80 to 60.
    EXPECT_EQ((*enviado)["p_titulo"], string(140, 'x'));
    EXPECT_EQ((*enviado)["p_texto"], string(2000, 'y'));
    (void)fixvyr::buscar(t, string(80, 'q'));
    EXPECT_EQ((*nucleo::json::analizar(cuerpos("fix_buscar").at(0)))["p_texto"], string(60, 'q'));
    (void)fixvyr::editar(t, "otro", 2, "x", "abc", "es");
    // The type goes out as given, even an unknown one, but the title "x" is emptied because the
    // type isn't "fallo". fix_editar has no scripted answer here, so just the request is checked.
    EXPECT_NE(cuerpos("fix_editar").at(0).find(R"("p_tipo":"otro","p_id":2,"p_titulo":"")"), string::npos);
}

// Voting tries fix_votar_v2 first and turns to fix_votar when the board says the function doesn't
// exist. Callers get the same shape of answer from both.
TEST_F(Operaciones, voto_en_un_tablon_viejo_y_en_uno_nuevo) {
    responder("fix_votar_v2", 200, R"({"votos":7,"contado":false})");
    EXPECT_EQ(fixvyr::votar(t, 3, true)->dump(), R"({"votos":7,"contado":false})");
    sin_funcion("fix_votar_v2");
    responder("fix_votar", 200, "7");
    // The older function returns a bare 7, which is wrapped into an object with "contado" set to
    // true.
    EXPECT_EQ(fixvyr::votar(t, 3, true)->dump(), R"({"votos":7,"contado":true})");
    EXPECT_EQ(cuerpos("fix_votar").at(0), R"({"p_inst":"inst-1","p_arreglo":3,"p_si":true})");
    // fix_votar_v2 is still missing at this point, so this refusal comes from the fallback; the
    // next one comes from the newer function. Both must read the same to the user.
    responder("fix_votar", 400, R"({"message":"es tuyo"})");
    EXPECT_EQ(fixvyr::votar(t, 3, true).mensaje(), "No puedes votar tus propios arreglos");
    responder("fix_votar_v2", 400, R"({"message":"es tuyo"})");
    EXPECT_EQ(fixvyr::votar(t, 3, true).mensaje(), "No puedes votar tus propios arreglos");
    sin_red();
    EXPECT_EQ(fixvyr::votar(t, 3, true).mensaje(), "Sin conexión con Fixvyr. Mira si hay internet");
}

// What a missing function means depends on the operation: searching gives an empty list and the
// latest entries give null, while editing and reporting fail with a sentence that says so.
TEST_F(Operaciones, funciones_que_faltan_en_un_tablon_viejo) {
    sin_funcion("fix_buscar");
    sin_funcion("fix_ultimos");
    sin_funcion("fix_editar");
    sin_funcion("fix_avisar");
    EXPECT_EQ(*fixvyr::buscar(t, "quest"), Json::array());
    EXPECT_TRUE(fixvyr::ultimos(t)->is_null());
    EXPECT_EQ(fixvyr::editar(t, "fallo", 1, "Se cierra", "", "es").mensaje(), "Editar aún no está disponible. Prueba más adelante");
    EXPECT_EQ(fixvyr::avisar(t, "fallo", 1).mensaje(), "Avisar al moderador aún no está disponible. Prueba más adelante");
    // Rows are cleaned one by one. The row whose "juego" is a number is dropped; counts that are
    // negative, fractional or absent become 0, so -1 and 1.5 both read as 0. The field "juego"
    // comes out as "clave".
    responder("fix_ultimos", 200, R"([{"juego":"a","nombre":"A","fallos":2,"arreglos":-1},{"juego":1,"nombre":"B"},{"juego":"c","nombre":"C","fallos":1.5}])");
    EXPECT_EQ(fixvyr::ultimos(t)->dump(), R"([{"clave":"a","nombre":"A","fallos":2,"arreglos":0},{"clave":"c","nombre":"C","fallos":0,"arreglos":0}])");
    // The empty list is for a missing function alone; any other refusal of a search still reaches
    // the user as an error.
    responder("fix_buscar", 500, R"({"message":"no existe"})");
    EXPECT_EQ(fixvyr::buscar(t, "quest").mensaje(), "Ya no está: puede que lo hayan borrado");
}

// Two different failures give the same sentence: a database time-out (code 57014) and a 200 answer
// that carries "error". A refusal with a known message, or a lost connection, keeps its own
// sentence.
TEST_F(Operaciones, traduccion_no_disponible) {
    const char* kNo = "La traducción no está disponible ahora. Prueba más tarde";
    responder("fix_traducir", 500, R"({"code":"57014","message":"canceling statement"})");
    EXPECT_EQ(fixvyr::traducir(t, "fallo", 1, "en").mensaje(), kNo);
    responder("fix_traducir", 200, R"({"error":"cuota"})");
    EXPECT_EQ(fixvyr::traducir(t, "fallo", 1, "en").mensaje(), kNo);
    responder("fix_traducir", 400, R"({"message":"no existe"})");
    EXPECT_EQ(fixvyr::traducir(t, "fallo", 1, "en").mensaje(), "Ya no está: puede que lo hayan borrado");
    responder("fix_traducir", 200, R"({"titulo":"Crash","texto":"t","servicio":"deepl"})");
    EXPECT_EQ(fixvyr::traducir(t, "fallo", 1, "en")->dump(), R"({"titulo":"Crash","texto":"t","servicio":"deepl"})");
    sin_red();
    EXPECT_EQ(fixvyr::traducir(t, "fallo", 1, "en").mensaje(), "Sin conexión con Fixvyr. Mira si hay internet");
}

// The two requests of numeros don't weigh the same. Without fix_yo the counts still arrive and
// "conectado" stays true; without fix_resumen the whole result goes back to its empty form.
TEST_F(Operaciones, numeros_con_un_lado_caido) {
    responder("fix_resumen", 200, R"({"a":[2,3],"b":"x","c":[-1,1.5],"d":[4]})");
    responder("fix_yo", 503, "");
    auto r = fixvyr::numeros(t, {"a", "b", "c", "d"});
    // Each key gets a pair of whole numbers, with 0 in place of what can't be used: "x" gives
    // [0,0], [-1,1.5] gives [0,0] and [4] gives [4,0].
    EXPECT_EQ(r.dump(), R"({"numeros":{"a":[2,3],"b":[0,0],"c":[0,0],"d":[4,0]},"apodo":null,"bloqueado":false,"conectado":true})");
    responder("fix_yo", 200, R"({"apodo":"Ana","bloqueado":true})");
    EXPECT_EQ(fixvyr::numeros(t, {})["apodo"], "Ana");
    responder("fix_resumen", 500, "{}");
    // fix_yo still answers "Ana" here, yet the nickname comes out null because fix_resumen failed.
    EXPECT_EQ(fixvyr::numeros(t, {"a"}).dump(), R"({"numeros":{},"apodo":null,"bloqueado":false,"conectado":false})");
    sin_red();
    EXPECT_EQ(fixvyr::numeros(t, {"a"}).dump(), R"({"numeros":{},"apodo":null,"bloqueado":false,"conectado":false})");
}

// The counts of all the game's keys are added up: 2 + 1 "fallos" and 1 + 4 "arreglos" give 3 and
// 5.
TEST_F(Operaciones, ficha_solo_con_fallos) {
    responder("fix_resumen", 200, R"({"grandquest":[2,1],"grandquestdeluxeedition":[1,4]})");
    EXPECT_EQ(fixvyr::ficha(t, "Grand Quest Deluxe Edition", "steam:1", false).dump(),
              R"({"clave":"grandquest","claves":["grandquest","grandquestdeluxeedition"],"fallos":3,"arreglos":5})");
    EXPECT_TRUE(fixvyr::ficha(t, "Grand Quest", "steam:1", true).is_null());
    EXPECT_TRUE(fixvyr::ficha(t, "Grand Quest", "emuvyr:snes:1", false).is_null());
    EXPECT_TRUE(fixvyr::ficha(t, "???", "steam:1", false).is_null());
    // Still the one request from the first call: a true last argument, an emulated game or a name
    // without a key gives null before anything is sent.
    EXPECT_EQ(cuerpos("fix_resumen").size(), 1u);
    // Five "arreglos" with no "fallos" isn't enough for a result, and neither is a key the board
    // doesn't mention. A lost connection also gives null, not an error.
    responder("fix_resumen", 200, R"({"grandquest":[0,5]})");
    EXPECT_TRUE(fixvyr::ficha(t, "Grand Quest", "steam:1", false).is_null());
    responder("fix_resumen", 200, "{}");
    EXPECT_TRUE(fixvyr::ficha(t, "Grand Quest", "steam:1", false).is_null());
    sin_red();
    EXPECT_TRUE(fixvyr::ficha(t, "Grand Quest", "steam:1", false).is_null());
}

TEST_F(Operaciones, fallos_de_un_juego_filtrados_y_ordenados) {
    // Answers by the game asked for, so one call can merge several lists. Any key other than "a"
    // or "b" gets an object instead of a list.
    servidor.ruta("POST", "/rest/v1/rpc/fix_juego", [](const apoyo::PeticionRecibida& p) {
        auto juego = (*nucleo::json::analizar(p.cuerpo))["p_juego"].get<string>();
        apoyo::RespuestaFalsa r;
        if (juego == "a")
            r.cuerpo = R"([{"id":1,"creado":"2026-01-01","arreglos":[{"votos":1}]},{"id":2,"borrado":true,"arreglos":[]},{"id":3,"creado":"2026-03-01"}])";
        else if (juego == "b")
            r.cuerpo = R"([{"id":4,"borrado":true,"arreglos":[{"votos":5}]},{"id":5,"creado":"2026-02-01"},{"id":6}])";
        else
            r.cuerpo = R"({"no":"lista"})";
        return r;
    });
    auto ids = [](const Json& l) {
        std::vector<int> r;
        for (const auto& f : l) r.push_back(f["id"].get<int>());
        return r;
    };
    // Entry 2 is deleted and has no "arreglos", so it is left out. Entry 1 goes before the newer 3
    // because it has a vote.
    EXPECT_EQ(ids(*fixvyr::juego(t, "a", std::nullopt)), (std::vector<int>{1, 3}));
    // An empty list of keys works like no list: the single key is used.
    EXPECT_EQ(ids(*fixvyr::juego(t, "a", std::vector<string>{})), (std::vector<int>{1, 3}));
    // Votes decide first, then the newest date: 4 (5 votes), 1 (1 vote), 3 (March), 5 (February)
    // and 6, which has no date. Entry 4 is deleted but stays because it has an "arreglo".
    EXPECT_EQ(ids(*fixvyr::juego(t, "x", std::vector<string>{"a", "b"})), (std::vector<int>{4, 1, 3, 5, 6}));
    servidor.olvidar_peticiones();
    (void)fixvyr::juego(t, "x", std::vector<string>{"a", "b", "c", "d", "e", "f"});
    // Six keys are given but no more than four requests go out. The earlier ones had to be
    // forgotten first for this count to hold.
    EXPECT_EQ(cuerpos("fix_juego").size(), 4u);
    responder("fix_juego", 400, R"({"message":"bloqueado"})");
    EXPECT_EQ(fixvyr::juego(t, "a", std::nullopt).mensaje(), "Tu apodo está bloqueado en Fixvyr");
}

// Adds the two files a nickname change can touch, both in the test's data folder: the community
// settings and the record of what is still to be sent or was refused.
class Apodos : public Operaciones {
protected:
    fs::path ajustes() const { return datos() / "bench_ajustes.json"; }
    string comunidad() const { return contribuir::leer_ajustes_comunidad().apodo; }
    fixvyr::Pendiente pendiente() const { return fixvyr::leer_pendiente(datos()); }
};

TEST_F(Apodos, poner_apodo_limpia_el_registro_y_respeta_al_anonimo) {
    responder("fix_apodo", 200, "null");
    // The board answers null, so the cleaned nickname is what the caller gets and what the
    // community settings store.
    ASSERT_EQ(*fixvyr::apodo(t, "  Ana   Sol!! "), "Ana Sol");
    EXPECT_EQ(cuerpos("fix_apodo").at(0), R"({"p_inst":"inst-1","p_apodo":"Ana Sol"})");
    EXPECT_EQ(comunidad(), "Ana Sol");
    fixvyr::guardar_pendiente(datos(), {"Viejo", "Rechazado"});
    responder("fix_apodo", 200, R"("ana sol")");
    EXPECT_EQ(*fixvyr::apodo(t, "Ana Sol"), "ana sol");
    EXPECT_EQ(pendiente(), (fixvyr::Pendiente{std::nullopt, "Rechazado"}));
    // A second success, now with nothing left to send, clears the refused nickname too; the first
    // one removed just the pending part.
    EXPECT_EQ(*fixvyr::apodo(t, "Ana Sol"), "ana sol");
    EXPECT_EQ(pendiente(), fixvyr::Pendiente{});
    // Anonymous in the hall of fame stays anonymous.
    apoyo::escribir(ajustes(), R"({"apodo":""})");
    (void)fixvyr::apodo(t, "Otro");
    // Compared as raw text, so even rewriting the file in another format would fail.
    EXPECT_EQ(apoyo::leer(ajustes()), R"({"apodo":""})");
    // A refusal changes no file.
    fixvyr::guardar_pendiente(datos(), {"Viejo", std::nullopt});
    responder("fix_apodo", 409, R"({"message":"apodo ocupado"})");
    EXPECT_EQ(fixvyr::apodo(t, "Ana").mensaje(), "Ese apodo ya lo usa otra persona");
    EXPECT_EQ(pendiente(), (fixvyr::Pendiente{"Viejo", std::nullopt}));
}

// Each row sets up the board's answer, the settings file and the pending record, runs sincronizar
// once and checks all that may have changed.
TEST_F(Apodos, sincronizar_estados_del_registro) {
    struct Caso {
        const char* nombre;
        const char* yo;                        // the board's answer of fix_yo
        std::optional<string> comunidad;       // bench_ajustes.json's nickname; none: no file
        // A pair in this order: the nickname still to be sent, then the one the board refused.
        fixvyr::Pendiente antes;
        std::optional<std::pair<int, string>> respuesta_apodo;  // none: fix_apodo is never called
        fixvyr::Pendiente despues;
        // Holds the nickname in force, or the sentence to show after a refusal; both empty when
        // there is nothing to tell.
        fixvyr::Sincronizado resultado;
        // An empty string stands for anonymous or for no file; the check on the file's existence
        // tells them apart.
        std::optional<string> comunidad_despues;
    };
    // A pending nickname wins over the board's and the community's: "Luz" replaces "Viejo" and
    // "Ana". A refusal of the name itself (409 or 400) records it as refused, so it isn't sent
    // again. Too many requests (429) or a time-out says nothing about the name, so the record
    // stays for another try. The board's nickname fills in missing settings but doesn't overwrite
    // an anonymous user or a refused name.
    const Caso casos[] = {
        {"sube el de la comunidad", R"({"apodo":null})", "Ana", {}, std::pair{200, R"("Ana")"}, {}, {"Ana", std::nullopt}, "Ana"},
        {"pendiente enviado", R"({"apodo":"Viejo"})", "Ana", {"Luz", std::nullopt}, std::pair{200, "null"}, {}, {"Luz", std::nullopt}, "Luz"},
        {"ocupado queda rechazado", R"({})", "Ana", {}, std::pair{409, R"({"message":"apodo ocupado"})"}, {std::nullopt, "Ana"},
         {std::nullopt, "Tu apodo «Ana» de Benchvyr ya lo usa otra persona en Fixvyr. Elige otro"}, "Ana"},
        {"otra negativa", R"({})", "Ana", {}, std::pair{400, R"({"message":"apodo reservado"})"}, {std::nullopt, "Ana"},
         {std::nullopt, "Ese apodo no se puede usar: se parece al nombre del programa"}, "Ana"},
        {"demasiados envíos no cambia nada", R"({})", "Ana", {"Luz", std::nullopt}, std::pair{429, R"({"message":"demasiados envíos"})"},
         {"Luz", std::nullopt}, {}, "Ana"},
        {"tiempo agotado no cambia nada", R"({})", "Ana", {"Luz", std::nullopt}, std::pair{500, R"({"code":"57014","message":"x"})"},
         {"Luz", std::nullopt}, {}, "Ana"},
        {"rechazado no se vuelve a enviar", R"({})", "Ana", {std::nullopt, "Ana"}, std::nullopt, {std::nullopt, "Ana"}, {}, "Ana"},
        {"bloqueado no hace nada", R"({"apodo":"X","bloqueado":true})", "Ana", {"Luz", std::nullopt}, std::nullopt, {"Luz", std::nullopt}, {}, "Ana"},
        {"el del tablón crea el archivo", R"({"apodo":"Ana"})", std::nullopt, {}, std::nullopt, {}, {"Ana", std::nullopt}, "Ana"},
        {"el del tablón no pisa al anónimo", R"({"apodo":"Ana"})", "", {}, std::nullopt, {}, {"Ana", std::nullopt}, ""},
        {"el del tablón no pisa al rechazado", R"({"apodo":"Eva"})", "Ana", {std::nullopt, "Ana"}, std::nullopt, {std::nullopt, "Ana"}, {"Eva", std::nullopt}, "Ana"},
        {"sin apodos no hay nada", R"({})", std::nullopt, {}, std::nullopt, {}, {}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Requests and settings from the row before must go, or the count of calls and the "no
        // file" rows would be wrong.
        servidor.olvidar_peticiones();
        std::filesystem::remove(ajustes());
        if (c.comunidad) apoyo::escribir(ajustes(), Json{{"apodo", *c.comunidad}}.dump());
        fixvyr::guardar_pendiente(datos(), c.antes);
        responder("fix_yo", 200, c.yo);
        // The else branch replaces the answer left by an earlier row; an unexpected call then
        // meets a 500 and also shows in the count below.
        if (c.respuesta_apodo) responder("fix_apodo", c.respuesta_apodo->first, c.respuesta_apodo->second);
        else responder("fix_apodo", 500, "{}");
        EXPECT_EQ(fixvyr::sincronizar(t), c.resultado);
        EXPECT_EQ(cuerpos("fix_apodo").size(), c.respuesta_apodo ? 1u : 0u);
        EXPECT_EQ(pendiente(), c.despues);
        EXPECT_EQ(comunidad(), c.comunidad_despues.value_or(""));
        // The file exists if it was there before or if a nickname was stored; a run that finds no
        // nickname anywhere must not create it.
        EXPECT_EQ(std::filesystem::exists(ajustes()), c.comunidad.has_value() || c.comunidad_despues.value_or("") != "");
    }
    // Without a connection the result is empty and "Luz" stays pending for a later run.
    sin_red();
    fixvyr::guardar_pendiente(datos(), {"Luz", std::nullopt});
    EXPECT_EQ(fixvyr::sincronizar(t), fixvyr::Sincronizado{});
    EXPECT_EQ(pendiente(), (fixvyr::Pendiente{"Luz", std::nullopt}));
}

}  // namespace prueba_comunidad
