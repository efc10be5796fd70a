// "En directo con tus juegos": the settings file, the composition and its requests, the
// snapshot's age, the answers' cache, and the background refresh against the social script as a
// loopback fake, with the list it pushes.
#include "comunidad/socialvyr_juegos.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "apoyo/esperar.hpp"
#include "apoyo/script_social.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

using std::string;
using std::vector;
namespace fs = std::filesystem;

// The second argument is Json and not a number so that a test can also pass text or a negative
// value.
Json directo(const string& c, Json v, const string& i = "es") {
    return Json{{"c", c}, {"v", std::move(v)}, {"n", c + " N"}, {"t", "título de " + c}, {"i", i}};
}

// Uses gmtime_r because the trailing Z declares UTC; local time would shift the snapshot's age by
// the zone's offset.
string rfc3339(std::chrono::system_clock::time_point t) {
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return b;
}

// Runs the refresh against a fake clock and a fake script, and collects the lists it pushes. The
// refresh works in background tasks, so tests call esperar_tareas before checking its results. The
// listener is declared last and so destroyed first, before the vector and mutex it uses.
class Juegos : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    nucleo::reloj::RelojFalso reloj;
    apoyo::ScriptSocial script;
    std::shared_ptr<socialvyr::Estado> e = std::make_shared<socialvyr::Estado>();
    std::mutex m_eventos;
    vector<Json> eventos;
    std::unique_ptr<nucleo::Suscripcion> oyente;

    void SetUp() override {
        m.variable("KESTRUN_SOCIAL_URL", script.url());
        e->biblioteca = std::make_shared<biblioteca::Biblioteca>();
        oyente = std::make_unique<nucleo::Suscripcion>([this](const string& n, const Json& c) {
            // Other events may pass through the same channel; only this one is counted.
            if (n != "socialvyr_juegos") return;
            std::lock_guard l(m_eventos);
            eventos.push_back(c);
        });
    }

    fs::path social() const { return *socialvyr::ruta_social(); }

    // Replaces the whole library with the given games, using the name as store identifier too, so
    // names in one call should differ.
    void instalar(const vector<std::pair<string, bool>>& juegos) {
        vector<biblioteca::Juego> v;
        for (const auto& [nombre, instalado] : juegos) {
            biblioteca::Juego j;
            j.id = "steam:" + nombre;
            j.tienda = biblioteca::Tienda::steam;
            j.id_tienda = nombre;
            j.nombre = nombre;
            j.instalado = instalado;
            v.push_back(j);
        }
        e->biblioteca->reemplazar(v);
    }

    // A snapshot dated edad before the fake clock's present; a negative edad dates it in the
    // future.
    Json instantanea(Json juegos, Json ids, std::chrono::seconds edad = std::chrono::seconds{0}) {
        return Json{{"generado", rfc3339(nucleo::reloj::ahora() - edad)}, {"juegos", std::move(juegos)}, {"ids", std::move(ids)}};
    }

    // Returns a copy taken under the lock, so that checks do not race with a push from a
    // background task.
    vector<Json> copia_eventos() {
        std::lock_guard l(m_eventos);
        return eventos;
    }

    static vector<string> nombres(const vector<socialvyr::JuegoDirectos>& v) {
        vector<string> r;
        for (const auto& j : v) r.push_back(j.juego);
        return r;
    }
};

TEST_F(Juegos, ajustes_se_leen_escriben_y_apartan) {
    socialvyr::AjustesJuegos a;
    a.ocultos = {"Doom"};
    a.categorias = {{"123", "Tetris"}};
    a.idiomas = {"es"};
    a.por_juego = {{"Doom", {"en"}}};
    ASSERT_TRUE(socialvyr::guardar_ajustes_juegos(social(), a));
    std::ifstream f(social() / "juegos.json");
    string texto((std::istreambuf_iterator<char>(f)), {});
    // Compared as text because the member order and the compact form belong to the file's format.
    EXPECT_EQ(texto, R"({"ocultos":["Doom"],"categorias":[{"id":"123","nombre":"Tetris"}],"idiomas":["es"],"por_juego":{"Doom":["en"]}})");
    EXPECT_EQ(socialvyr::leer_ajustes_juegos(social()), a);

    // A category may also be written as an [id, name] pair. One without an id is kept with an
    // empty identifier, and the unknown member otro is ignored.
    ASSERT_TRUE(nucleo::escribir_atomico(social() / "juegos.json", R"({"categorias":[["7","Siete"],{"nombre":"Sin id"}],"otro":1})"));
    auto b = socialvyr::leer_ajustes_juegos(social());
    EXPECT_EQ(b.categorias, (vector<socialvyr::Categoria>{{"7", "Siete"}, {"", "Sin id"}}));

    // A member of the wrong type voids the whole file, which then reads as the defaults.
    ASSERT_TRUE(nucleo::escribir_atomico(social() / "juegos.json", R"({"ocultos":"no"})"));
    EXPECT_EQ(socialvyr::leer_ajustes_juegos(social()), socialvyr::AjustesJuegos{});
    EXPECT_FALSE(fs::exists(social() / "juegos.json"));  // set aside as damaged, not overwritten
}

TEST_F(Juegos, composicion_y_orden) {
    instalar({{"DOOM", true}, {"Portal 2", true}, {"Quake", true}, {"Sin directos", true}, {"No instalado", false}});
    socialvyr::AjustesJuegos a;
    a.ocultos = {"quake"};
    // 12a is not all digits and the next identifier has 13, so neither category appears in the
    // result. Doom is already a library game and adds no second entry.
    a.categorias = {{"555", "Doom"}, {"12a", "Letra"}, {"1234567890123", "Largo"}, {"777", "Seguida"}, {"888", "Otra seguida"}};
    // DOOM totals 10 + 5 = 15, as mal-login is left out with its 1000, and ties with Portal 2.
    // Quake has 1. Names match ignoring case: Doom and doom both serve DOOM.
    const Json snap = instantanea(
        Json{{"Doom", Json::array({directo("a", 10), directo("b", 5), directo("mal-login", 1000)})},
             {"Portal 2", Json::array({directo("c", 15)})},
             {"Quake", Json::array({directo("q", 1)})},
             {"Sin directos", Json::array()},
             {"No instalado", Json::array({directo("z", 99)})},
             {"Otra seguida", Json::array({directo("d", "mucho"), directo("e", -3)})}},
        Json{{"doom", "100"}, {"Portal 2", "200x"}, {"Quake", "300"}});
    // No instalado is not among the names passed, so its stream does not bring it in. Sin directos
    // is passed but has none, and a library game without streams is not listed, unlike a followed
    // category.
    auto c = socialvyr::componer_juegos(*e, snap, {"DOOM", "Portal 2", "Quake", "Sin directos"}, a);
    // Equal totals (15) keep the candidate order; invalid logins and viewers count for nothing.
    EXPECT_EQ(nombres(c.juegos), (vector<string>{"DOOM", "Portal 2", "Quake", "Seguida", "Otra seguida"}));
    EXPECT_TRUE(c.juegos[0].tuyo);
    // The snapshot's identifier is used, not the 555 of the followed category.
    EXPECT_EQ(c.juegos[0].id, "100");
    EXPECT_EQ(c.juegos[0].directos.size(), 2u);
    EXPECT_FALSE(c.juegos[1].id);  // "200x" is no identifier
    // A hidden game stays in the list with its mark, so it can still be shown as hidden.
    EXPECT_TRUE(c.juegos[2].oculto);
    EXPECT_FALSE(c.juegos[3].tuyo);
    EXPECT_TRUE(c.juegos[3].directos.empty());
    // Hidden and identifier-less entries are never requested.
    ASSERT_EQ(c.pendientes.size(), 1u);
    // 100 is DOOM; 777 and 888 are the followed categories. The languages are empty as none were
    // set.
    EXPECT_EQ(c.pendientes[0], (socialvyr::Peticion{{"100", "777", "888"}, {}}));
}

TEST_F(Juegos, peticiones_en_trozos_de_quince_por_idiomas) {
    socialvyr::AjustesJuegos a;
    for (int i = 1; i <= 18; ++i) a.categorias.push_back({std::to_string(i), "Juego " + std::to_string(i)});
    auto c = socialvyr::componer_juegos(*e, nullptr, {}, a);
    // 18 categories with the same languages form one group, cut into 15 and 3.
    ASSERT_EQ(c.pendientes.size(), 2u);
    EXPECT_EQ(c.pendientes[0].ids.size(), 15u);
    EXPECT_EQ(c.pendientes[1].ids.size(), 3u);
    for (const auto& p : c.pendientes) {
        EXPECT_TRUE(p.idiomas.empty());
        // The key is the identifiers, a bar and the languages, so with no languages it ends at the
        // bar.
        EXPECT_TRUE(socialvyr::clave_peticion(p.ids, p.idiomas).ends_with("|"));
    }

    a.categorias.resize(2);
    a.idiomas = {"es", "en"};
    // Juego 1 has its own languages, which replace the general ones. The two categories then
    // differ in languages and cannot share a request.
    a.por_juego = {{"Juego 1", {"es"}}};
    c = socialvyr::componer_juegos(*e, nullptr, {}, a);
    ASSERT_EQ(c.pendientes.size(), 2u);
    std::set<string> claves;
    for (const auto& p : c.pendientes) claves.insert(socialvyr::clave_peticion(p.ids, p.idiomas));
    // The languages are sorted within the key: es, en becomes en,es, so the order chosen in the
    // settings does not split the cache.
    EXPECT_EQ(claves, (std::set<string>{"1|es", "2|en,es"}));
}

TEST_F(Juegos, instantanea_vale_hasta_1800_segundos) {
    using std::chrono::seconds;
    // The limit is inclusive: 1800 seconds still serves and 1801 does not. A date in the future is
    // accepted, and so is a missing or unreadable one below.
    EXPECT_TRUE(socialvyr::instantanea_vigente(instantanea({}, {}, seconds{1800})));
    EXPECT_FALSE(socialvyr::instantanea_vigente(instantanea({}, {}, seconds{1801})));
    EXPECT_TRUE(socialvyr::instantanea_vigente(instantanea({}, {}, seconds{-600})));
    EXPECT_TRUE(socialvyr::instantanea_vigente(Json{{"generado", "ayer"}}));
    EXPECT_TRUE(socialvyr::instantanea_vigente(Json{{"generado", 5}}));
    EXPECT_TRUE(socialvyr::instantanea_vigente(nullptr));
}

TEST_F(Juegos, respuesta_guardada_sirve_899_segundos) {
    socialvyr::AjustesJuegos a;
    a.categorias = {{"9", "Nueve"}};
    // Plants an answer under the key that the category's own request would have: identifier 9, no
    // languages.
    e->respuestas["9|"] = {nucleo::reloj::monotono(), {{"9", {directo("ana", 3)}}}};
    reloj->avanzar(std::chrono::seconds{899});
    auto c = socialvyr::componer_juegos(*e, nullptr, {}, a);
    EXPECT_TRUE(c.pendientes.empty());
    ASSERT_EQ(c.juegos.at(0).directos.size(), 1u);
    // Now 900 seconds old. The answer is both asked for again and no longer used, so the category
    // remains but its streams are gone.
    reloj->avanzar(std::chrono::seconds{1});
    c = socialvyr::componer_juegos(*e, nullptr, {}, a);
    EXPECT_EQ(c.pendientes.size(), 1u);
    EXPECT_TRUE(c.juegos.at(0).directos.empty());
}

TEST_F(Juegos, refresco_trae_la_instantanea_y_los_directos) {
    instalar({{"Doom", true}});
    // The snapshot gives Doom its identifier, 100, and the refresh needs that to ask for the
    // streams registered next.
    script.instantanea(nucleo::json::escribir(instantanea(Json{{"Doom", Json::array({directo("a", 1, "en")})}}, Json{{"Doom", "100"}})));
    script.directos("100", Json::array({directo("b", 7, "es"), directo("c", 2, "en")}));
    // Returns at once with what is in memory and leaves the refresh running behind; pendiente
    // announces that a push will follow.
    auto r = socialvyr::calcular_juegos(e);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->pendiente);
    EXPECT_TRUE(r->juegos.empty());  // no snapshot yet: nothing of the library can show
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds{60}));
    auto ev = copia_eventos();
    ASSERT_GE(ev.size(), 2u);
    EXPECT_FALSE(ev.back()["pendiente"].get<bool>());
    ASSERT_EQ(ev.back()["juegos"].size(), 1u);
    // The two streams of the answer replace the snapshot's one; adding them would give three.
    EXPECT_EQ(ev.back()["juegos"][0]["directos"].size(), 2u);
    EXPECT_TRUE(fs::exists(social() / "directos.json"));
    EXPECT_EQ(script.instantaneas_pedidas(), 1u);

    // Fresh now, and the answer cached: the list comes from memory, nothing is asked or pushed.
    eventos.clear();
    r = socialvyr::calcular_juegos(e);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->pendiente);
    EXPECT_EQ(r->juegos.at(0).directos.size(), 2u);
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds{60}));
    EXPECT_TRUE(copia_eventos().empty());
    // One query for the snapshot and one for the streams of 100, both from the first refresh.
    EXPECT_EQ(script.consultas().size(), 2u);

    // 900 s on the snapshot is asked again; a failed answer keeps the last one back-dated, so
    // 120 s later it is tried once more.
    reloj->avanzar(std::chrono::seconds{900});
    // An answer with no games counts as failed and does not replace the good snapshot.
    script.instantanea(R"({"juegos":{}})");
    ASSERT_TRUE(socialvyr::calcular_juegos(e)->pendiente);
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds{60}));
    EXPECT_EQ(script.instantaneas_pedidas(), 2u);
    // Back-dating leaves the snapshot 780 seconds old, so 119 more make 899, one short of the 900
    // that triggers a request; the extra second further down reaches it.
    reloj->avanzar(std::chrono::seconds{119});
    EXPECT_EQ(socialvyr::calcular_juegos(e)->juegos.size(), 1u);  // the last snapshot still serves
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds{60}));
    EXPECT_EQ(script.instantaneas_pedidas(), 2u);
    reloj->avanzar(std::chrono::seconds{1});
    (void)socialvyr::calcular_juegos(e);
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds{60}));
    EXPECT_EQ(script.instantaneas_pedidas(), 3u);
}

TEST_F(Juegos, segunda_llamada_silencia_el_primer_refresco) {
    socialvyr::AjustesJuegos a;
    for (int i = 1; i <= 4; ++i) {
        a.categorias.push_back({std::to_string(i), "Juego " + std::to_string(i)});
        a.por_juego["Juego " + std::to_string(i)] = {"l" + std::to_string(i)};  // four groups, four requests
    }
    // Saved to disk because calcular_juegos is given no settings and reads them from there.
    ASSERT_TRUE(socialvyr::guardar_ajustes_juegos(social(), a));
    script.instantanea(nucleo::json::escribir(instantanea(Json{{"X", Json::array({directo("x", 1)})}}, Json::object())));
    // Holds the answers back long enough for the second call to arrive while the first requests
    // are still open.
    script.demora_directos(std::chrono::milliseconds{400});
    ASSERT_TRUE(socialvyr::calcular_juegos(e));
    // The first refresh's three workers are each inside a request when the second call comes.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return script.consultas_con("ids").size() == 3; }));
    ASSERT_TRUE(socialvyr::calcular_juegos(e));
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds{60}));
    // The first refresh took no fourth request; the second asked all four.
    EXPECT_EQ(script.consultas_con("ids").size(), 7u);
    int finales = 0;
    for (const auto& ev : copia_eventos()) finales += !ev["pendiente"].get<bool>();
    // Only the second refresh ends with a push that is not pending; the first, once overtaken,
    // must not announce a finished list.
    EXPECT_EQ(finales, 1);
}

TEST_F(Juegos, extra_se_resuelve_con_cinco_busquedas_como_mucho) {
    socialvyr::AjustesJuegos a;
    a.categorias = {{"42", "Ya seguida"}};
    // Seven names: the first is found in the snapshot and costs no search, which leaves six for
    // five searches. Seis is not looked up this time and stays for later.
    a.extra = {"En la instantánea", "Uno", "Dos", "Tres", "Cuatro", "Cinco", "Seis"};
    ASSERT_TRUE(socialvyr::guardar_ajustes_juegos(social(), a));
    // Written in capitals to check that the match ignores case for accented letters too.
    script.instantanea(nucleo::json::escribir(instantanea(Json{{"Otro", Json::array({directo("x", 1)})}},
                                                          Json{{"EN LA INSTANTÁNEA", "42"}})));
    // 1a is no identifier, 11 has another name, and 10 matches ignoring case, so 10 is stored with
    // the spelling of the answer, UNO.
    script.busqueda("Uno", R"([{"id":"1a","n":"Uno"},{"id":"11","n":"otro"},{"id":"10","n":"UNO"}])");
    // The name only begins like the one sought. That is no match, so Dos remains in extra although
    // it was searched.
    script.busqueda("Dos", R"([{"id":"20","n":"Dos: la secuela"}])");
    (void)socialvyr::calcular_juegos(e);
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds{60}));
    EXPECT_EQ(script.consultas_con("buscar").size(), 5u);
    auto b = socialvyr::leer_ajustes_juegos(social());
    // Found in the snapshot under an identifier already followed: gone from extra, no second entry.
    EXPECT_EQ(b.categorias, (vector<socialvyr::Categoria>{{"42", "Ya seguida"}, {"10", "UNO"}}));
    EXPECT_EQ(b.extra, (vector<string>{"Dos", "Tres", "Cuatro", "Cinco", "Seis"}));
}

TEST_F(Juegos, busqueda_de_categorias) {
    // Of five elements two survive: a non-numeric identifier, a missing one and an element that is
    // not an object are skipped without failing the search. The last name, of 250 characters, is
    // cut to 200.
    script.busqueda("tet", R"([{"id":"123","n":"Tetris"},{"id":"12a","n":"Mala"},{"n":"Sin id"},7,{"id":"9","n":")" +
                               string(250, 'n') + R"("}])");
    script.busqueda("raro", R"({"no":"lista"})");
    auto r = socialvyr::buscar_categorias("tet");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0], (socialvyr::Categoria{"123", "Tetris"}));
    EXPECT_EQ((*r)[1].nombre.size(), 200u);
    // An answer that is not a list is an error, not an empty result. So is having no script
    // address, as checked at the end.
    EXPECT_FALSE(socialvyr::buscar_categorias("raro"));
    EXPECT_EQ(script.consultas_con("buscar").front().at("buscar"), "tet");
    m.variable("KESTRUN_SOCIAL_URL", std::nullopt);
    EXPECT_FALSE(socialvyr::buscar_categorias("tet"));
}

TEST_F(Juegos, sin_biblioteca_ni_categorias_lista_vacia) {
    // Without an address the refresh can fetch nothing, but it must still finish and say so, or
    // the list would stay pending.
    m.variable("KESTRUN_SOCIAL_URL", std::nullopt);
    auto r = socialvyr::calcular_juegos(e);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->juegos.empty());
    EXPECT_TRUE(r->pendiente);  // nothing fresh yet: the refresh runs, and ends with the last push
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds{60}));
    auto ev = copia_eventos();
    // Exactly one push: with no snapshot and no streams fetched there is nothing partial to
    // announce before the last one.
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0], (Json{{"juegos", Json::array()}, {"ajustes", Json(socialvyr::AjustesJuegos{})}, {"pendiente", false}}));
}

}  // namespace
