/*
 * Checks the path of a page call: its name is looked up in the command table, its arguments are
 * read, its handler runs at once or as a task, and its answer goes back through a channel exactly
 * once. `Buzon` stands at the far end of that channel and records what arrived, in which order and
 * on which thread. Tasks go either to the real runtime or to `CorredorManual`, which holds them
 * until the test runs or drops them. The language and the captured diagnostics are shared by the
 * process, so tests that change them put them back.
 */
#include "puente/despachador.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/tareas.hpp"
#include "puente/formas.hpp"
#include "apoyo/rutas.hpp"

namespace {

using puente::Despachador;
using puente::Invocacion;
using puente::Llamada;
using puente::Modo;
using puente::Respuesta;
using nucleo::Resultado;

// These tests bind handlers of their own to the table's names, so they check no declared shapes;
// the program's dispatcher does (see formas_test.cpp and the test below).
const puente::formas::Declaraciones& sin_formas() {
    // A static local lives until the program ends, so a dispatcher may keep the reference it is
    // given.
    static const puente::formas::Declaraciones vacias;
    return vacias;
}

// Tasks launched this way run on other threads. A test using it must wait for them with
// `esperar_tareas` before the locals its handlers capture go out of scope.
Despachador::Lanzador runtime_real() {
    return [](std::string nombre, std::function<void()> tarea) { nucleo::lanzar(std::move(nombre), std::move(tarea)); };
}

// Collects the answers of the calls it hands out; every call must be answered exactly once.
class Buzon {
public:
    // The thread is kept beside the answer because several tests check where the answer was given,
    // not just what it said.
    struct Entrada {
        Respuesta respuesta;
        std::thread::id hilo;
    };

    // The channel holds a pointer to this object, so the `Buzon` must outlive each call that
    // carries one. The key is copied, and the lock lets answers arrive from several threads at
    // once.
    puente::Contestar canal(const std::string& clave) {
        return [this, clave](Respuesta r) {
            std::lock_guard<std::mutex> l(m_);
            respuestas_[clave].push_back({std::move(r), std::this_thread::get_id()});
            orden_.push_back(clave);
            cv_.notify_all();
        };
    }

    std::size_t cuantas(const std::string& clave) const {
        std::lock_guard<std::mutex> l(m_);
        auto it = respuestas_.find(clave);
        return it == respuestas_.end() ? 0 : it->second.size();
    }

    // Reads an answer and checks that it is single in one step. None or several marks the test as
    // failed and returns an empty entry, so the caller can carry on without touching a missing
    // element.
    Entrada una(const std::string& clave) const {
        std::lock_guard<std::mutex> l(m_);
        auto it = respuestas_.find(clave);
        if (it == respuestas_.end() || it->second.size() != 1) {
            ADD_FAILURE() << clave << " answered " << (it == respuestas_.end() ? 0 : it->second.size()) << " times";
            return {};
        }
        return it->second.front();
    }

    // `total` counts the answers under every key since the object was made, not new ones: after
    // one answer, waiting for a second call means asking for 2. Returns false if the limit passes
    // first.
    bool esperar(std::size_t total, std::chrono::seconds limite = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, limite, [&] { return orden_.size() >= total; });
    }

    // Returns a copy made under the lock, so the caller can compare it while other answers come
    // in.
    std::vector<std::string> orden() const {
        std::lock_guard<std::mutex> l(m_);
        return orden_;
    }

private:
    // Mutable so that the const readers can lock it too.
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::map<std::string, std::vector<Entrada>> respuestas_;
    std::vector<std::string> orden_;
};

// A runtime the test drives: asynchronous tasks wait until the test runs them.
struct CorredorManual {
    std::deque<std::pair<std::string, std::function<void()>>> tareas;
    // The launcher keeps a pointer to this runner, so the runner must still exist when an
    // asynchronous call is dispatched through it.
    Despachador::Lanzador lanzador() {
        return [this](std::string n, std::function<void()> t) { tareas.emplace_back(std::move(n), std::move(t)); };
    }
    // The task is moved out and its place removed before it runs, so it may queue another without
    // disturbing the one in progress. The loop then runs that one as well.
    void correr_todas() {
        while (!tareas.empty()) {
            auto t = std::move(tareas.front());
            tareas.pop_front();
            t.second();
        }
    }
};

Invocacion llamada(std::string comando, Json args, puente::Contestar c) {
    Invocacion inv;
    inv.comando = std::move(comando);
    inv.argumentos = std::move(args);
    inv.webview = "main";
    inv.ventana = "main";
    inv.contestar = std::move(c);
    return inv;
}

// Text that does not parse fails the test and gives an empty value, so the comparison that follows
// does not dereference a missing result.
Json valor_json(const std::string& texto) {
    auto j = nucleo::json::analizar(texto);
    EXPECT_TRUE(j.ok()) << texto;
    return j ? *j : Json();
}

// Spanish is set on the way out as well, so a test that switches language leaves the next one with
// the sentences it expects, even when it stops early.
struct EnEspanol {
    EnEspanol() { idioma::poner_idioma("es"); }
    ~EnEspanol() { idioma::poner_idioma("es"); }
};

// ---- the table -----------------------------------------------------------------------------

TEST(TablaComandos, tiene_cada_nombre_con_su_modo_por_subsistema) {
    struct Caso {
        int subsistema;
        int sincronos;
        int asincronos;
    };
    // Each row is subsystem, synchronous, asynchronous. The columns add up to 262 and 161,
    // together the 423 checked below, so adding a command means changing its row and the totals.
    const Caso casos[] = {{1, 7, 4},   {3, 33, 9},  {5, 13, 4},  {6, 28, 11}, {9, 15, 10}, {10, 8, 7},
                          {11, 6, 0},  {12, 7, 7},  {13, 12, 0}, {14, 1, 8},  {15, 44, 16}, {17, 14, 7},
                          {19, 7, 14}, {21, 13, 14}, {22, 23, 5}, {24, 0, 2}, {25, 6, 19}, {26, 10, 8},
                          {27, 9, 2},  {28, 6, 14}};
    std::map<int, std::pair<int, int>> contados;
    int sincronos = 0;
    for (const auto& e : puente::tabla_comandos()) {
        auto& c = contados[e.subsistema];
        (e.modo == Modo::sincrono ? c.first : c.second)++;
        if (e.modo == Modo::sincrono) ++sincronos;
        EXPECT_GE(e.nombre.size(), 8u) << e.nombre;
        EXPECT_LE(e.nombre.size(), 30u) << e.nombre;
    }
    EXPECT_EQ(puente::tabla_comandos().size(), 423u);
    EXPECT_EQ(sincronos, 262);
    // The number of subsystems is compared before the loop, because `contados[...]` adds a zero
    // entry for a key it lacks and would hide a difference in size.
    EXPECT_EQ(contados.size(), std::size(casos));
    for (const auto& c : casos) {
        EXPECT_EQ(contados[c.subsistema].first, c.sincronos) << "subsystem " << c.subsistema;
        EXPECT_EQ(contados[c.subsistema].second, c.asincronos) << "subsystem " << c.subsistema;
    }
}

TEST(TablaComandos, cada_nombre_se_encuentra_en_su_propia_fila) {
    for (const auto& e : puente::tabla_comandos()) {
        const auto* hallado = puente::buscar_comando(e.nombre);
        ASSERT_NE(hallado, nullptr) << e.nombre;
        // Comparing addresses, not names, also catches a repeated name: the search can return just
        // one of the two rows, and the other would fail here.
        EXPECT_EQ(hallado, &e) << e.nombre;
        // A copy of the name (another address) matches too: the match is on bytes.
        std::string copia(e.nombre);
        EXPECT_EQ(puente::buscar_comando(copia), &e);
    }
    struct Caso {
        const char* nombre;
        Modo modo;
    };
    for (const Caso& c : {Caso{"informe_cambiar", Modo::sincrono}, Caso{"listar_juegos", Modo::asincrono},
                          Caso{"savevyr_respaldar", Modo::asincrono}, Caso{"protonvyr_estado", Modo::sincrono},
                          Caso{"replay_directo_twitch_cancelar", Modo::sincrono}, Caso{"ts_micro", Modo::sincrono}}) {
        const auto* e = puente::buscar_comando(c.nombre);
        ASSERT_NE(e, nullptr) << c.nombre;
        EXPECT_EQ(e->modo, c.modo) << c.nombre;
    }
}

TEST(TablaComandos, la_copia_del_front_end_es_la_generada_de_la_tabla) {
    // A file that cannot be opened reads as empty text. Binary mode keeps line endings as they
    // are, so the comparison is byte by byte.
    auto leer = [](const std::string& ruta) {
        std::ifstream f(ruta, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    std::string generado = leer(std::string(apoyo::carpeta_binarios()) + "/generado/comandos.gen.ts");
    std::string en_repo = leer(std::string(apoyo::carpeta_raiz()) + "/web/src/comandos.gen.ts");
    // Without this, two missing files would both read as empty and compare equal.
    ASSERT_FALSE(generado.empty());
    EXPECT_EQ(en_repo, generado) << "web/src/comandos.gen.ts is stale: cmake --build <build> --target comandos_web";
    for (const auto& e : puente::tabla_comandos()) {
        // Looks for the whole line, quotes, comma and line break included, so a name that is part
        // of a longer one, or one listed with the other mode, does not count as found.
        std::string fila = fmt::format("  \"{}\": \"{}\",\n", e.nombre,
                                       e.modo == Modo::sincrono ? "sincrono" : "asincrono");
        EXPECT_NE(generado.find(fila), std::string::npos) << e.nombre;
    }
}

// ---- matching and the not-built rejection -------------------------------------------------------

TEST(Despachador, todos_sin_area_rechazan_una_vez_con_la_frase_y_en_su_modo) {
    EnEspanol es;
    CorredorManual corredor;
    // No handler is registered, so each name in the table takes the path for a part that is not
    // built.
    Despachador d(corredor.lanzador(), sin_formas());
    Buzon buzon;
    for (const auto& e : puente::tabla_comandos()) {
        std::string nombre(e.nombre);
        Invocacion inv = llamada(nombre, Json::object(), buzon.canal(nombre));
        // True means the dispatcher has taken the call. That depends on the name being in the
        // table, not on a handler being there, so the shell does not get it.
        ASSERT_TRUE(d.atender_invocacion(inv)) << nombre;
        // A synchronous command has answered before the call returns; an asynchronous one
        // waits for its task.
        EXPECT_EQ(buzon.cuantas(nombre), e.modo == Modo::sincrono ? 1u : 0u) << nombre;
        EXPECT_FALSE(d.registrado(nombre));
    }
    // The 423 names less the 262 synchronous ones: a rejection also waits for its task when the
    // command is asynchronous.
    EXPECT_EQ(corredor.tareas.size(), 161u);
    corredor.correr_todas();
    for (const auto& e : puente::tabla_comandos()) {
        std::string nombre(e.nombre);
        auto r = buzon.una(nombre);
        EXPECT_FALSE(r.respuesta.exito) << nombre;
        EXPECT_EQ(r.respuesta.error, Despachador::texto_sin_construir(e));
        EXPECT_NE(r.respuesta.error.find("«" + nombre + "»"), std::string::npos) << r.respuesta.error;
        EXPECT_NE(r.respuesta.error.find("aún no está construida"), std::string::npos) << r.respuesta.error;
        // An error travels in two forms, plain in `error` and as a JSON string in `json`. Parsing
        // the second must give back the first, guillemets and accents included.
        EXPECT_EQ(valor_json(r.respuesta.json), Json(r.respuesta.error));
    }
}

TEST(Despachador, la_frase_sin_construir_sigue_el_idioma) {
    const auto* e = puente::buscar_comando("listar_juegos");
    ASSERT_NE(e, nullptr);
    // The sentence is built in the language set at the time of the call, so the English text has
    // to be made before Spanish returns. The quotation marks and the name of the part change with
    // it.
    idioma::poner_idioma("en");
    std::string en = Despachador::texto_sin_construir(*e);
    idioma::poner_idioma("es");
    EXPECT_EQ(en, "“listar_juegos” is not available yet: the game library part is not built yet.");
    EXPECT_EQ(Despachador::texto_sin_construir(*e),
              "«listar_juegos» todavía no está disponible: la parte de biblioteca de juegos aún no está construida.");
}

TEST(Despachador, el_nombre_coincide_entero_y_exacto) {
    CorredorManual corredor;
    Despachador d(corredor.lanzador(), sin_formas());
    bool corrio = false;
    d.sincrono("informe_cambiar", [&](Llamada&) -> Resultado<Json> {
        corrio = true;
        return Json(nullptr);
    });
    // Near misses of one registered name: capitals, spaces at either end, a letter less or more, a
    // hyphen. The length of 16 keeps the zero byte after the 15 letters; without it the text would
    // end there and match.
    const std::string casos[] = {"Informe_cambiar", "INFORME_CAMBIAR", "informe_cambiar ", " informe_cambiar",
                                 "informe_cambia", "informe_cambiarx", "informe-cambiar", "",
                                 std::string("informe_cambiar\0", 16), "plugin:window|close",
                                 "informe_cambiar_informe_cambiar_informe_cambiar"};
    Buzon buzon;
    for (const std::string& nombre : casos) {
        Invocacion inv = llamada(nombre, Json::object(), buzon.canal("x"));
        // The two entries differ on an unknown name. `atender_invocacion` returns false and leaves
        // the call untouched for someone else, while `despachar` below answers it with an error.
        EXPECT_FALSE(d.atender_invocacion(inv)) << "'" << nombre << "'";
        // Not taken: the call is left for the shell, whole.
        EXPECT_EQ(inv.comando, nombre);
        EXPECT_TRUE(static_cast<bool>(inv.contestar));
        // A separate collector for each name, so the first one stays empty and can prove at the
        // end that the refused calls were not answered.
        Buzon propio;
        d.despachar(llamada(nombre, Json::object(), propio.canal("n")));
        auto r = propio.una("n");
        EXPECT_FALSE(r.respuesta.exito);
        EXPECT_EQ(r.respuesta.error, "Command " + nombre + " not found");
    }
    EXPECT_EQ(buzon.orden().size(), 0u);
    EXPECT_FALSE(corrio);
    EXPECT_TRUE(corredor.tareas.empty());
}

TEST(Despachador, registrar_un_nombre_ajeno_o_con_otro_modo_es_un_fallo_del_programa) {
    Despachador d(CorredorManual{}.lanzador(), sin_formas());
    auto nada = [](Llamada&) -> Resultado<Json> { return Json(nullptr); };
    // Registration fails on a name outside the table, on the wrong mode in either direction, and
    // on an empty handler, so such a mistake shows when handlers are bound and not at the first
    // call.
    EXPECT_THROW(d.sincrono("no_existe_este", nada), std::logic_error);
    EXPECT_THROW(d.asincrono("informe_cambiar", nada), std::logic_error);
    EXPECT_THROW(d.sincrono("listar_juegos", nada), std::logic_error);
    EXPECT_THROW(d.sincrono("informe_cambiar", puente::Manejador{}), std::logic_error);
    // The same name was refused two lines up with the wrong mode. Accepting it now shows that the
    // failed attempt left nothing behind.
    EXPECT_NO_THROW(d.asincrono("listar_juegos", nada));
    EXPECT_TRUE(d.registrado("listar_juegos"));
}

// ---- answers -------------------------------------------------------------------------------------

TEST(Despachador, el_resultado_viaja_como_texto_json_y_el_error_como_cadena) {
    CorredorManual corredor;
    Despachador d(corredor.lanzador(), sin_formas());
    d.sincrono("version_app", [](Llamada&) -> Resultado<Json> { return Json{{"version", "1.2"}, {"n", 3}}; });
    d.sincrono("memoria_soltar", [](Llamada&) -> Resultado<Json> { return Json(nullptr); });
    d.sincrono("horas_jugadas", [](Llamada&) -> Resultado<Json> { return nucleo::fallo("No encuentro «x»"); });
    Buzon b;
    d.despachar(llamada("version_app", Json::object(), b.canal("v")));
    d.despachar(llamada("memoria_soltar", Json::object(), b.canal("m")));
    d.despachar(llamada("horas_jugadas", Json::object(), b.canal("h")));
    EXPECT_TRUE(b.una("v").respuesta.exito);
    // The keys stay in the order in which the handler wrote them; sorted by name, "n" would come
    // before "version".
    EXPECT_EQ(b.una("v").respuesta.json, R"({"version":"1.2","n":3})");
    EXPECT_EQ(b.una("m").respuesta.json, "null");
    EXPECT_FALSE(b.una("h").respuesta.exito);
    EXPECT_EQ(b.una("h").respuesta.error, "No encuentro «x»");
    EXPECT_EQ(b.una("h").respuesta.json, "\"No encuentro «x»\"");
}

// A handler may write its answer's text itself; a failure after it still answers the failure.
TEST(Despachador, un_texto_escrito_por_el_manejador_viaja_tal_cual_salvo_si_falla) {
    CorredorManual corredor;
    Despachador d(corredor.lanzador(), sin_formas());
    d.sincrono("version_app", [](Llamada& ll) -> Resultado<Json> {
        // The written text replaces the returned value when the handler succeeds, so "ignorado"
        // must not appear in the answer.
        ll.responder_escrito(R"([{"a":1},{"b":"x"}])");
        return Json("ignorado");
    });
    d.sincrono("horas_jugadas", [](Llamada& ll) -> Resultado<Json> {
        // The failure wins over text already written: the page gets the error, not "[1,2]".
        ll.responder_escrito("[1,2]");
        return nucleo::fallo("No encuentro «x»");
    });
    d.asincrono("listar_juegos", [](Llamada& ll) -> Resultado<Json> {
        ll.responder_escrito("[]");
        return Json(nullptr);
    });
    // The third handler is asynchronous, which checks that the written text stays with the call
    // until its task is run.
    Buzon b;
    d.despachar(llamada("version_app", Json::object(), b.canal("v")));
    d.despachar(llamada("horas_jugadas", Json::object(), b.canal("h")));
    d.despachar(llamada("listar_juegos", Json::object(), b.canal("l")));
    corredor.correr_todas();
    EXPECT_TRUE(b.una("v").respuesta.exito);
    EXPECT_EQ(b.una("v").respuesta.json, R"([{"a":1},{"b":"x"}])");
    EXPECT_FALSE(b.una("h").respuesta.exito);
    EXPECT_EQ(b.una("h").respuesta.json, "\"No encuentro «x»\"");
    EXPECT_TRUE(b.una("l").respuesta.exito);
    EXPECT_EQ(b.una("l").respuesta.json, "[]");
}

// A sentence made below the tables (a failed write, say) reaches the page in the page's language,
// its values filled in after translation; one already final goes as it is.
TEST(Despachador, un_fallo_traducible_llega_en_el_idioma_de_la_pagina) {
    EnEspanol restaurar;
    CorredorManual corredor;
    Despachador d(corredor.lanzador(), sin_formas());
    // The value of `codigo` looks like a placeholder on purpose. Values are put in once and not
    // searched again, so it arrives as the literal "{archivo}" and is not turned into the file
    // name.
    d.sincrono("caja_dia_guardar", [](Llamada&) -> Resultado<Json> {
        return nucleo::fallo_traducible("No se pudo guardar «{archivo}»: error {codigo} del sistema.",
                                        {{"archivo", "caja_suerte.json"}, {"codigo", "{archivo}"}});
    });
    // A sentence that no table has stays in its own words in each language, but its values are
    // still filled in.
    d.sincrono("horas_jugadas", [](Llamada&) -> Resultado<Json> {
        return nucleo::fallo_traducible("Una frase que ninguna tabla tiene: «{x}»", {{"x", "1"}});
    });
    struct Caso {
        const char* idioma;
        const char* guardar;
    } casos[] = {
        {"es", "No se pudo guardar «caja_suerte.json»: error {archivo} del sistema."},
        {"en", "“caja_suerte.json” could not be saved: system error {archivo}."},
        {"de", "„caja_suerte.json“ konnte nicht gespeichert werden: Systemfehler {archivo}."},
    };
    for (const auto& c : casos) {
        // The language is changed between calls on one dispatcher, so the sentence has to be
        // translated when the call is answered, not when the handler is registered.
        idioma::poner_idioma(c.idioma);
        Buzon b;
        d.despachar(llamada("caja_dia_guardar", Json::object(), b.canal("c")));
        d.despachar(llamada("horas_jugadas", Json::object(), b.canal("h")));
        EXPECT_EQ(b.una("c").respuesta.error, c.guardar);
        EXPECT_EQ(b.una("h").respuesta.error, "Una frase que ninguna tabla tiene: «1»") << c.idioma;
    }
}

TEST(Despachador, asincrono_contesta_una_vez_desde_un_hilo_del_runtime) {
    Despachador d(runtime_real(), sin_formas());
    std::atomic<int> veces{0};
    d.asincrono("listar_juegos", [&](Llamada&) -> Resultado<Json> {
        ++veces;
        return Json{{"hilo", nucleo::nombre_hilo_actual()}};
    });
    Buzon b;
    Invocacion inv = llamada("listar_juegos", Json::object(), b.canal("l"));
    ASSERT_TRUE(d.atender_invocacion(inv));
    // This wait ends with the first answer. The next one, for the task itself to finish, gives a
    // second answer the time to show up, so the count of one below means something. It also keeps
    // `veces` and `b` alive while the task uses them.
    ASSERT_TRUE(b.esperar(1));
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    auto r = b.una("l");
    EXPECT_TRUE(r.respuesta.exito);
    EXPECT_NE(r.hilo, std::this_thread::get_id());
    EXPECT_EQ(veces.load(), 1);
    EXPECT_EQ(b.orden().size(), 1u);
}

TEST(Despachador, dos_llamadas_asincronas_solapadas_contestan_en_el_orden_en_que_acaban) {
    CorredorManual corredor;
    Despachador d(corredor.lanzador(), sin_formas());
    d.asincrono("ficha_juego", [](Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return Json(*id);
    });
    Buzon b;
    d.despachar(llamada("ficha_juego", {{"id", "a"}}, b.canal("a")));
    d.despachar(llamada("ficha_juego", {{"id", "b"}}, b.canal("b")));
    // Both calls are waiting here with nothing answered, so the order seen below comes only from
    // the order in which the tasks are run.
    ASSERT_EQ(corredor.tareas.size(), 2u);
    EXPECT_TRUE(b.orden().empty());
    // The tasks run in reverse: b answers before a, and each still gets its own argument back
    // through its own channel.
    corredor.tareas[1].second();
    corredor.tareas[0].second();
    EXPECT_EQ(b.orden(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(b.una("a").respuesta.json, "\"a\"");
    EXPECT_EQ(b.una("b").respuesta.json, "\"b\"");
}

TEST(Despachador, una_tarea_que_el_runtime_descarta_aun_contesta_una_vez) {
    idioma::poner_idioma("es");
    // Declared outside the block so that it outlives the runner and the dispatcher, either of
    // which may still hold a channel into it as it goes.
    Buzon b;
    {
        CorredorManual corredor;
        Despachador d(corredor.lanzador(), sin_formas());
        bool corrio = false;
        d.asincrono("listar_juegos", [&](Llamada&) -> Resultado<Json> {
            corrio = true;
            return Json(1);
        });
        d.despachar(llamada("listar_juegos", Json::object(), b.canal("l")));
        EXPECT_EQ(b.cuantas("l"), 0u);
        // Destroying a task that has not run is what produces the answer; without it the page
        // would wait for ever on that call. The handler itself must not run.
        corredor.tareas.clear();  // the runtime went away with the task unrun
        EXPECT_FALSE(corrio);
    }
    auto r = b.una("l");
    EXPECT_FALSE(r.respuesta.exito);
    EXPECT_EQ(r.respuesta.error, "No se pudo terminar «listar_juegos»: la aplicación se está cerrando.");
}

TEST(Despachador, con_el_runtime_detenido_una_llamada_asincrona_se_rechaza_al_momento) {
    idioma::poner_idioma("es");
    // The runtime belongs to the current context. Stopping this one leaves the tasks of the other
    // tests alone, and the previous context returns at the end of the scope.
    nucleo::Ambito propio(nucleo::Contexto::crear());  // a runtime this test may stop
    Despachador d(runtime_real(), sin_formas());
    std::atomic<bool> corrio{false};
    d.asincrono("listar_juegos", [&](Llamada&) -> Resultado<Json> {
        corrio = true;
        return Json(1);
    });
    // Stopped before the call is dispatched, so the launch itself is refused. The case where the
    // task was accepted and then dropped is the previous test's.
    ASSERT_TRUE(nucleo::detener_tareas());
    Buzon b;
    d.despachar(llamada("listar_juegos", Json::object(), b.canal("l")));
    // Answered before despachar returned, on the calling thread, without running the handler.
    auto r = b.una("l");
    EXPECT_FALSE(r.respuesta.exito);
    EXPECT_EQ(r.respuesta.error, "No se pudo terminar «listar_juegos»: la aplicación se está cerrando.");
    EXPECT_EQ(r.hilo, std::this_thread::get_id());
    EXPECT_FALSE(corrio);

    // The same dispatcher and handler work again after the runtime resumes, so the refusal left no
    // lasting state in them.
    nucleo::reanudar_tareas();
    d.despachar(llamada("listar_juegos", Json::object(), b.canal("otra")));
    // Two, because the earlier rejection is already counted in this collector.
    ASSERT_TRUE(b.esperar(2));
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    EXPECT_TRUE(b.una("otra").respuesta.exito);
    EXPECT_TRUE(corrio);
}

TEST(Despachador, un_sincrono_lento_queda_anotado_con_su_nombre_y_duracion) {
    using namespace std::chrono_literals;
    // With a false clock the durations are exact and cost no real time, so 50 and 51 ms can be
    // told apart on a slow machine.
    nucleo::reloj::RelojFalso reloj;
    std::vector<std::string> lineas;
    // Keeps the previous receiver, which is put back at the end: this one writes into a local
    // vector that dies with the test.
    auto anterior = nucleo::capturar_diag([&](const std::string& l) { lineas.push_back(l); });
    struct Caso {
        std::chrono::milliseconds dura;
        bool anotado;
    };
    // The limit is strict: a handler that takes exactly 50 ms leaves no line, and one of 51 does.
    const Caso casos[] = {{0ms, false}, {50ms, false}, {51ms, true}, {2500ms, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dura.count());
        lineas.clear();
        Despachador d(runtime_real(), sin_formas());
        d.sincrono("version_app", [&](Llamada&) -> Resultado<Json> {
            // The handler runs on the calling thread, inside `despachar`, so this sleep is the
            // whole time measured for the call.
            nucleo::reloj::dormir(c.dura);  // the fake clock moves by exactly this much
            return Json(nullptr);
        });
        d.asincrono("listar_juegos", [&](Llamada&) -> Resultado<Json> {
            nucleo::reloj::dormir(c.dura);
            return Json(nullptr);
        });
        Buzon b;
        d.despachar(llamada("version_app", Json::object(), b.canal("v")));
        EXPECT_TRUE(b.una("v").respuesta.exito);
        std::vector<std::string> esperadas;
        if (c.anotado) esperadas.push_back(fmt::format("[despacho] version_app (síncrono) tardó {} ms", c.dura.count()));
        EXPECT_EQ(lineas, esperadas);

        // Asynchronous commands hold no window: they are not measured here.
        lineas.clear();
        d.despachar(llamada("listar_juegos", Json::object(), b.canal("l")));
        ASSERT_TRUE(b.esperar(2));
        // The lines are compared after the task has ended, since until then another thread could
        // still be adding one.
        ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
        EXPECT_EQ(lineas, std::vector<std::string>{});
    }
    nucleo::capturar_diag(anterior);
}

TEST(Despachador, la_tarea_asincrona_sobrevive_al_despachador) {
    CorredorManual corredor;
    // The collector is outside the block because the answer arrives after the dispatcher is gone.
    Buzon b;
    {
        Despachador d(corredor.lanzador(), sin_formas());
        // The handler holds a share of this value. The pending task must keep the handler alive by
        // itself, since both the dispatcher and this pointer are gone by the time it runs and
        // answers 41 + 1.
        auto estado = std::make_shared<int>(41);
        d.asincrono("listar_juegos", [estado](Llamada&) -> Resultado<Json> { return Json(*estado + 1); });
        d.despachar(llamada("listar_juegos", Json::object(), b.canal("l")));
    }
    corredor.correr_todas();
    EXPECT_EQ(b.una("l").respuesta.json, "42");
}

TEST(Despachador, un_manejador_que_lanza_contesta_con_error_y_queda_anotado) {
    idioma::poner_idioma("es");
    CorredorManual corredor;
    Despachador d(corredor.lanzador(), sin_formas());
    d.sincrono("horas_jugadas", [](Llamada&) -> Resultado<Json> { throw std::runtime_error("roto en sincrono"); });
    d.asincrono("listar_juegos", [](Llamada&) -> Resultado<Json> { throw std::runtime_error("roto en asincrono"); });
    // What is thrown here is not a `std::exception`, so a catch for that type alone would let it
    // through to the caller.
    d.sincrono("version_app", [](Llamada&) -> Resultado<Json> { throw 7; });
    Buzon b;
    d.despachar(llamada("horas_jugadas", Json::object(), b.canal("s")));
    EXPECT_EQ(b.cuantas("s"), 1u);  // answered before the dispatcher returned
    d.despachar(llamada("listar_juegos", Json::object(), b.canal("a")));
    corredor.correr_todas();
    d.despachar(llamada("version_app", Json::object(), b.canal("v")));
    // The page gets a general sentence in the three cases; the text of the exception is looked for
    // in the recorded failures below.
    for (const char* clave : {"s", "a", "v"}) {
        auto r = b.una(clave);
        EXPECT_FALSE(r.respuesta.exito);
        EXPECT_NE(r.respuesta.error.find("Ha fallado algo por dentro"), std::string::npos) << r.respuesta.error;
    }
    EXPECT_NE(b.una("s").respuesta.error.find("«horas_jugadas»"), std::string::npos);
    auto fallos = nucleo::fallos_registrados();
    // The failure is filed under the name of the command, even for the synchronous one that ran on
    // the test's own thread. It is searched for and not counted, because the record may hold
    // failures from other tests in the same process.
    auto anotado = [&](const std::string& hilo, const std::string& texto) {
        return std::any_of(fallos.begin(), fallos.end(), [&](const nucleo::FalloHilo& f) {
            return f.hilo == hilo && f.mensaje.find(texto) != std::string::npos;
        });
    };
    EXPECT_TRUE(anotado("horas_jugadas", "roto en sincrono"));
    EXPECT_TRUE(anotado("listar_juegos", "roto en asincrono"));
}

TEST(Despachador, un_canal_de_respuesta_que_lanza_no_tumba_al_que_llama) {
    Despachador d(CorredorManual{}.lanzador(), sin_formas());
    d.sincrono("version_app", [](Llamada&) -> Resultado<Json> { return Json(1); });
    int veces = 0;
    // The channel throws after counting, as it might when the window closes in the middle of an
    // answer.
    Invocacion inv = llamada("version_app", Json::object(), [&](Respuesta) {
        ++veces;
        throw std::runtime_error("la ventana ya no existe");
    });
    EXPECT_NO_THROW(EXPECT_TRUE(d.atender_invocacion(inv)));
    // One attempt only: the failure of the channel is not taken for a failure of the handler,
    // which would send a second answer.
    EXPECT_EQ(veces, 1);
}

// ---- one answer per page call, whatever its callers do ------------------------------------------

TEST(ContestarUnaVez, de_dos_respuestas_desde_dos_copias_en_dos_hilos_llega_una) {
    // Repeated because the two threads may meet in a different order each time. Either answer may
    // win, so the number is checked and not the content.
    for (int vuelta = 0; vuelta < 50; ++vuelta) {
        Buzon b;
        // `descartar` is asked for by name: the test build's default, `parar`, would end the
        // program on the second answer instead of dropping it.
        puente::Contestar c = puente::contestar_una_vez(b.canal("l"), "listar_juegos", puente::AnteRepeticion::descartar);
        puente::Contestar copia = c;
        std::thread otro([copia] { copia(Respuesta{true, "1", ""}); });
        c(Respuesta{true, "2", ""});
        // The other thread must have finished before the answers are counted, or its late one
        // could go unseen.
        otro.join();
        EXPECT_EQ(b.cuantas("l"), 1u) << "vuelta " << vuelta;
    }
}

TEST(ContestarUnaVez, una_llamada_que_nadie_contesta_recibe_un_error_con_su_nombre) {
    Buzon b;
    {
        puente::Contestar c = puente::contestar_una_vez(b.canal("l"), "bench_lab_ejecutar");
        // The copies share one state. The error is sent when the last of them is released, so two
        // copies dropped without an answer still produce one and not two.
        puente::Contestar copia = c;
    }
    ASSERT_EQ(b.cuantas("l"), 1u);
    EXPECT_FALSE(b.una("l").respuesta.exito);
    EXPECT_EQ(b.una("l").respuesta.error, "command bench_lab_ejecutar ended without an answer");
}

TEST(ContestarUnaVez, contestada_no_vuelve_a_contestar_al_soltarse) {
    Buzon b;
    {
        puente::Contestar c = puente::contestar_una_vez(b.canal("l"), "listar_juegos");
        // Answering marks the call as done, so the release at the end of the block adds no error
        // after it.
        c(Respuesta{true, "[]", ""});
    }
    ASSERT_EQ(b.cuantas("l"), 1u);
    EXPECT_EQ(b.una("l").respuesta.json, "[]");
}

// In the test build a second answer stops the program where it happened.
TEST(ContestarUnaVezMuerte, la_segunda_respuesta_para_el_programa_de_pruebas) {
    // The "threadsafe" style starts the program again for the child process instead of going on
    // from a plain fork, which matters because earlier tests may have left threads running. The
    // usual style is put back at the end.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EQ(puente::kAnteRepeticion, puente::AnteRepeticion::parar);
    // The statement runs in a child process, so the stop does not end this one. The first answer
    // is valid, and the expected text, which names the command, comes from the second.
    EXPECT_DEATH(
        {
            puente::Contestar c = puente::contestar_una_vez([](Respuesta) {}, "replay_grabar");
            c(Respuesta{true, "null", ""});
            c(Respuesta{true, "null", ""});
        },
        "replay_grabar: segunda respuesta a una misma llamada");
    GTEST_FLAG_SET(death_test_style, "fast");
}

// ---- arguments -----------------------------------------------------------------------------------

TEST(Argumentos, clave_camel_convierte_cada_guion_bajo_seguido_de_letra) {
    // An underscore goes away only when a letter follows it, and that letter becomes a capital. So
    // "nivel_2" and "fin_" stay as they are, "_oculto" begins with a capital, and in "a__b" the
    // first underscore stays while the second is joined to the b, giving "a_B".
    struct Caso {
        const char* entrada;
        const char* esperado;
    } casos[] = {{"con_windows", "conWindows"},
                 {"mantener_al_cerrar", "mantenerAlCerrar"},
                 {"id", "id"},
                 {"ruta", "ruta"},
                 {"en_epic", "enEpic"},
                 {"nivel_2", "nivel_2"},
                 {"fin_", "fin_"},
                 {"_oculto", "Oculto"},
                 {"a__b", "a_B"},
                 {"conWindows", "conWindows"}};
    for (const auto& c : casos) EXPECT_EQ(puente::clave_camel(c.entrada), c.esperado) << c.entrada;
}

// A record passed as an argument value keeps its own snake_case fields.
struct Opciones {
    // These values remain when the record comes without the field: the test of numbers and records
    // below sends no `volumen` and gets 50.
    bool con_windows = false;
    int volumen = 50;
};
void from_json(const Json& j, Opciones& o) {
    // Fields are looked up by these exact names, unlike the arguments themselves, whose names are
    // turned to camel case. One of the wrong type makes the read of the whole argument fail, with
    // the field's name in the error.
    nucleo::json::Lector l(j);
    l("con_windows", o.con_windows)("volumen", o.volumen).fin();
}

// These check how a handler reads its arguments, so their dispatcher checks no declared shape first.
class ArgumentosBridge : public ::testing::Test {
protected:
    ArgumentosBridge() : d(CorredorManual{}.lanzador(), sin_formas()) {
        // The flag is set after the argument has been read, so it tells whether the command's own
        // work was reached or the call stopped at a bad argument.
        d.sincrono("informe_cambiar", [this](Llamada& ll) -> Resultado<Json> {
            auto con = ll.argumento<bool>("con_windows");
            if (!con) return con.error();
            corrio = true;
            return Json(*con);
        });
    }

    // Made for synchronous commands: the answer is read as soon as `despachar` returns, and a
    // command still waiting for its task would count as unanswered.
    Respuesta llamar(const std::string& comando, Json args, bool bytes = false) {
        Buzon b;
        Invocacion inv = llamada(comando, std::move(args), b.canal("r"));
        inv.cuerpo_bytes = bytes;
        d.despachar(std::move(inv));
        return b.una("r").respuesta;
    }

    Despachador d;
    bool corrio = false;
};

TEST_F(ArgumentosBridge, textos_exactos_del_puente) {
    struct Caso {
        const char* nombre;
        Json args;
        bool bytes;
        std::string error;
    };
    // The handler asks for `con_windows`, but the page sends and reads `conWindows`, so the camel
    // form is the one named in the errors.
    const std::string pre = "invalid args `conWindows` for command `informe_cambiar`: ";
    const Caso casos[] = {
        {"missing", Json::object(), false, pre + "command informe_cambiar missing required key conWindows"},
        {"snake_case key", {{"con_windows", true}}, false,
         pre + "command informe_cambiar missing required key conWindows"},
        {"wrong type", {{"conWindows", "sí"}}, false, pre + "invalid type: string \"sí\", expected a boolean"},
        {"number", {{"conWindows", 1}}, false, pre + "invalid type: integer `1`, expected a boolean"},
        {"null", {{"conWindows", nullptr}}, false, pre + "invalid type: null, expected a boolean"},
        {"bytes", Json::object(), true,
         pre + "command informe_cambiar expected a value for key conWindows but the IPC call used a bytes payload"},
        {"bytes with the key", {{"conWindows", true}}, true,
         pre + "command informe_cambiar expected a value for key conWindows but the IPC call used a bytes payload"},
    };
    // A bytes body is refused before the keys are looked at: the last case gives the same text as
    // the one without the key. The number 1 is not taken for true, nor is null taken for absent,
    // as it would be in an optional argument.
    for (const Caso& c : casos) {
        // The fixture is shared by the cases of this loop, so the flag is cleared before each one.
        corrio = false;
        Respuesta r = llamar("informe_cambiar", c.args, c.bytes);
        EXPECT_FALSE(r.exito) << c.nombre;
        EXPECT_EQ(r.error, c.error) << c.nombre;
        EXPECT_FALSE(corrio) << c.nombre << ": the command's own code must not run";
    }
}

TEST_F(ArgumentosBridge, claves_de_mas_se_ignoran) {
    // The snake_case key carries the opposite value on purpose. An answer of "true" shows that it
    // was ignored along with the unknown one.
    Respuesta r = llamar("informe_cambiar", {{"conWindows", true}, {"otra", 1}, {"con_windows", false}});
    EXPECT_TRUE(r.exito);
    EXPECT_EQ(r.json, "true");
}

TEST_F(ArgumentosBridge, sin_argumentos_acepta_objeto_vacio_y_lo_que_venga) {
    d.sincrono("version_app", [](Llamada&) -> Resultado<Json> { return Json("1.0"); });
    EXPECT_TRUE(llamar("version_app", Json::object()).exito);
    EXPECT_TRUE(llamar("version_app", {{"x", 1}}).exito);
    // A bytes body is an error only once a handler asks for an argument, and this one asks for
    // none.
    EXPECT_TRUE(llamar("version_app", Json::object(), true).exito);
}

TEST_F(ArgumentosBridge, opcionales) {
    d.sincrono("caja_memoria_guardar", [](Llamada& ll) -> Resultado<Json> {
        // There are two levels here: the outer one fails when the value is of the wrong type, and
        // the inner one is empty when the key is absent or null. Hence the check before `*plus`
        // and the double dereference after it.
        auto plus = ll.opcional<bool>("plus_extra");
        if (!plus) return plus.error();
        return *plus ? Json(**plus) : Json("vacío");
    });
    struct Caso {
        Json args;
        bool exito;
        std::string json_o_error;
    };
    const Caso casos[] = {
        {Json::object(), true, "\"vacío\""},
        {{{"plusExtra", nullptr}}, true, "\"vacío\""},
        {{{"plus_extra", true}}, true, "\"vacío\""},  // snake_case: as if absent
        {{{"plusExtra", true}}, true, "true"},
        {{{"plusExtra", "true"}}, false,
         "invalid args `plusExtra` for command `caja_memoria_guardar`: invalid type: string \"true\", expected a boolean"},
    };
    for (const Caso& c : casos) {
        Respuesta r = llamar("caja_memoria_guardar", c.args);
        EXPECT_EQ(r.exito, c.exito) << c.args.dump();
        EXPECT_EQ(r.exito ? r.json : r.error, c.json_o_error) << c.args.dump();
    }
    // Optional covers a missing key, not a body of another kind: bytes still give an error.
    Respuesta bytes = llamar("caja_memoria_guardar", Json::object(), true);
    EXPECT_FALSE(bytes.exito);
    EXPECT_NE(bytes.error.find("bytes payload"), std::string::npos);
}

TEST_F(ArgumentosBridge, numeros_textos_listas_y_registros) {
    d.sincrono("replay_volumen", [](Llamada& ll) -> Resultado<Json> {
        // The arguments are read one at a time and the first bad one ends the call, so the error
        // names a single argument.
        auto nivel = ll.argumento<std::uint8_t>("nivel");
        if (!nivel) return nivel.error();
        auto factor = ll.argumento<double>("factor");
        if (!factor) return factor.error();
        auto nombres = ll.argumento<std::vector<std::string>>("nombres");
        if (!nombres) return nombres.error();
        auto op = ll.argumento<Opciones>("opciones");
        if (!op) return op.error();
        return Json{{"nivel", *nivel}, {"factor", *factor}, {"n", nombres->size()},
                    {"con_windows", op->con_windows}, {"volumen", op->volumen}};
    });
    const Json bien = {{"nivel", 200},
                       {"factor", 2},
                       {"nombres", {"a", "b"}},
                       {"opciones", {{"con_windows", true}}}};
    Respuesta r = llamar("replay_volumen", bien);
    ASSERT_TRUE(r.exito) << r.error;
    // The factor was sent as the integer 2 and comes back as 2.0, which shows it was read as a
    // double.
    EXPECT_EQ(r.json, R"({"nivel":200,"factor":2.0,"n":2,"con_windows":true,"volumen":50})");

    struct Caso {
        const char* clave;
        Json valor;
        std::string empieza;
    };
    // 256 and -1 are just outside what eight unsigned bits hold, 0 to 255, and are reported as a
    // bad value; 1.5 is reported as a bad type. In the last row the unknown `conWindows` inside
    // the record is passed over and the complaint is about `volumen`.
    const Caso malos[] = {
        {"nivel", 256, "invalid args `nivel` for command `replay_volumen`: invalid value: integer `256`"},
        {"nivel", -1, "invalid args `nivel` for command `replay_volumen`: invalid value: integer `-1`"},
        {"nivel", 1.5, "invalid args `nivel` for command `replay_volumen`: invalid type: floating point `1.5`"},
        {"factor", "2", "invalid args `factor` for command `replay_volumen`: invalid type: string \"2\""},
        {"nombres", {"a", 1}, "invalid args `nombres` for command `replay_volumen`: "},
        {"opciones", {{"con_windows", "sí"}}, "invalid args `opciones` for command `replay_volumen`: con_windows"},
        {"opciones", {{"conWindows", true}, {"volumen", 1.5}}, "invalid args `opciones` for command `replay_volumen`: volumen"},
    };
    for (const Caso& c : malos) {
        // Starts from arguments known to work and changes one, so the failure can come from
        // nothing else.
        Json args = bien;
        args[c.clave] = c.valor;
        Respuesta m = llamar("replay_volumen", args);
        EXPECT_FALSE(m.exito) << c.valor.dump();
        // Searching backwards from position 0 can match only at the start, so this checks the
        // beginning of the message and leaves its end free.
        EXPECT_EQ(m.error.rfind(c.empieza, 0), 0u) << m.error;
    }
}

TEST(Despachador, comprueba_los_argumentos_declarados_antes_que_el_manejador) {
    // The program's own declarations: abrir_web takes a text `url`, savevyr_abrir_copias an optional `id`.
    CorredorManual corredor;
    // Made without the second argument, so the declared shapes apply. The other dispatchers here
    // pass an empty set of them.
    Despachador d(corredor.lanzador());
    std::vector<std::string> vistos;
    for (const char* c : {"abrir_web", "savevyr_abrir_copias"})
        d.sincrono(c, [&vistos](Llamada& ll) -> Resultado<Json> {
            // The handler reads no argument at all, so each error below has to come from the check
            // made before it runs.
            vistos.push_back(ll.comando());
            return Json(nullptr);
        });
    struct Caso {
        const char* comando;
        Json args;
        std::string error;  // empty: the handler runs
    };
    const Caso casos[] = {
        {"abrir_web", {{"url", "https://a.example/"}}, ""},
        {"abrir_web", Json::object(), "invalid args `url` for command `abrir_web`: command abrir_web missing required key url"},
        {"abrir_web", {{"url", 3}}, "invalid args `url` for command `abrir_web`: invalid type: integer `3`, expected a string"},
        {"savevyr_abrir_copias", Json::object(), ""},
        {"savevyr_abrir_copias", {{"id", nullptr}}, ""},
        {"savevyr_abrir_copias", {{"id", 5}},
         "invalid args `id` for command `savevyr_abrir_copias`: invalid type: integer `5`, expected a string"},
    };
    for (const Caso& c : casos) {
        // The list is shared by the handlers and the loop. Clearing it makes its size mean whether
        // this one call got through.
        vistos.clear();
        Buzon b;
        d.despachar(llamada(c.comando, c.args, b.canal("r")));
        auto r = b.una("r").respuesta;
        // An empty expected error stands for success, so the same field settles three things: the
        // result, the text, and whether the handler ran once or not at all.
        EXPECT_EQ(r.exito, c.error.empty()) << c.comando << " " << c.args.dump();
        EXPECT_EQ(r.error, c.error) << c.comando << " " << c.args.dump();
        EXPECT_EQ(vistos.size(), c.error.empty() ? 1u : 0u) << c.comando << " " << c.args.dump();
    }
}

}  // namespace
