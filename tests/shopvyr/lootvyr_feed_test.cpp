// The feed's refresh: one at a time, the stored feed kept when the fetch fails, the announced list
// and its notices, the entry folders trimmed by end, count and size, and the detection pass that
// respects a user's "not obtained".
#include "shopvyr/lootvyr_feed.hpp"

#include <atomic>
#include <ctime>
#include <future>
#include <latch>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_lootvyr_feed {

namespace fs = std::filesystem;
using lootvyr::Oferta;

// gmtime_r keeps the text in UTC whatever the zone of the machine running the tests, which is what
// the closing Z claims.
std::string rfc3339(std::int64_t s) {
    std::time_t t = s;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return b;
}

// Without fin the entry has no such key at all, rather than a null. The id also decides the folder
// name used further down: steam:1 lives in steam-1.
Json entrada(const std::string& id, const std::string& nombre, const std::string& tienda = "Steam",
             std::optional<std::int64_t> fin = {}) {
    Json j = {{"id", id}, {"nombre", nombre}, {"tienda", tienda}, {"enlace", "https://tienda/" + id}, {"fuente", "GamerPower"}};
    if (fin) j["fin"] = rfc3339(*fin);
    return j;
}

// The refresh reaches the outside through the functions in r, so the tests replace them and look
// at what was recorded. m is declared first so that the test machine exists by the time
// carpeta_gratis() is asked for its path.
class Refresco : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fs::path gratis = *lootvyr::carpeta_gratis();
    lootvyr::EstadoFeed estado;
    lootvyr::Refresco r;
    std::optional<Json> feed;
    std::vector<std::pair<std::string, std::string>> avisos;
    std::vector<std::pair<std::string, Json>> eventos;
    std::uint64_t oyente = 0;

    void SetUp() override {
        idioma::poner_idioma("es");
        // Reads the member at each call, so assigning feed between two refreshes is enough to
        // change what the next one receives.
        r.leer_feed = [this] { return feed; };
        r.avisar = [this](const std::string& t, const std::string& c) { avisos.emplace_back(t, c); };
        oyente = nucleo::suscribir([this](const std::string& n, const Json& c) {
            if (n.starts_with("lootvyr")) eventos.emplace_back(n, c);
        });
    }
    // The subscribed function holds a pointer to this fixture, which is destroyed after each test;
    // left subscribed, the next event would write into freed memory.
    void TearDown() override { nucleo::desuscribir(oyente); }
    std::int64_t ahora() const { return nucleo::reloj::segundos_utc(); }
    void publicar(const Json& ofertas) { feed = Json{{"ofertas", ofertas}, {"actualizado", rfc3339(ahora())}}; }
    // Stores are hidden by a lower-case name: "gog" here matches entries whose tienda is "GOG".
    void avisos_activos() { apoyo::escribir(gratis / "ajustes.json", R"({"avisos":true,"abrir_en":"","ocultas":[]})"); }
    Json vistos() { return Json::parse(apoyo::leer(gratis / "vistos.json")); }
};

// With no vistos.json yet, everything in the feed counts as already known and is only written
// down. From then on the file exists, and a refresh announces just the entries missing from it.
TEST_F(Refresco, la_primera_vez_anota_en_silencio_y_luego_avisa_una_vez) {
    avisos_activos();
    Json diez = Json::array();
    for (int i = 0; i < 10; ++i) diez.push_back(entrada("steam:" + std::to_string(i), "Juego " + std::to_string(i)));
    publicar(diez);
    (void)lootvyr::actualizar_lista(estado, r);
    EXPECT_TRUE(avisos.empty());
    EXPECT_EQ(vistos().size(), 10u);

    diez.push_back(entrada("epic:nuevo", "Nuevo", "Epic Games"));
    publicar(diez);
    (void)lootvyr::actualizar_lista(estado, r);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].first, "Lootvyr");
    EXPECT_EQ(avisos[0].second, "Gratis para quedártelo: Nuevo (Epic Games)");
    (void)lootvyr::actualizar_lista(estado, r);
    EXPECT_EQ(avisos.size(), 1u);  // announced once
    EXPECT_EQ(vistos().size(), 11u);
    // The events of a refresh end with the unseen count.
    ASSERT_FALSE(eventos.empty());
    EXPECT_EQ(eventos.back().first, "lootvyr_nuevos");
    // Eleven are still unseen although all eleven are in vistos.json: that file tells what was
    // announced, not what the user has looked at.
    EXPECT_EQ(eventos.back().second, 11);
}

TEST_F(Refresco, varias_nuevas_tiendas_ocultas_y_avisos_apagados) {
    // An empty list is not the same as no file: it marks the first refresh as already done, so the
    // entries below are announced instead of silently recorded.
    apoyo::escribir(gratis / "vistos.json", "[]");
    apoyo::escribir(gratis / "ajustes.json", R"({"avisos":true,"abrir_en":"","ocultas":["gog"]})");
    Json seis = Json::array({entrada("gog:oculta", "Oculta", "GOG")});
    for (int i = 1; i <= 6; ++i) seis.push_back(entrada("steam:" + std::to_string(i), "J" + std::to_string(i)));
    publicar(seis);
    (void)lootvyr::actualizar_lista(estado, r);
    ASSERT_EQ(avisos.size(), 1u);
    // The count covers all six visible entries, but only the first four names are written out, in
    // feed order.
    EXPECT_EQ(avisos[0].second, "6 juegos gratis nuevos: J1, J2, J3, J4");
    // The hidden store's entry is neither announced nor recorded.
    EXPECT_EQ(vistos(), Json::parse(R"(["steam:1","steam:2","steam:3","steam:4","steam:5","steam:6"])"));

    // Notices off: the new entry is recorded as announced all the same.
    apoyo::escribir(gratis / "ajustes.json", R"({"avisos":false,"abrir_en":"","ocultas":[]})");
    seis.push_back(entrada("steam:7", "J7"));
    publicar(seis);
    (void)lootvyr::actualizar_lista(estado, r);
    EXPECT_EQ(avisos.size(), 1u);
    EXPECT_EQ(vistos().size(), 8u);  // and the GOG one, its store no longer hidden
}

// A feed that cannot be read or is no feed keeps the stored list, and the refresh says it failed
// (the page tells the user), until one renews it.
TEST_F(Refresco, un_fallo_del_feed_conserva_la_lista_y_lo_dice) {
    publicar(Json::array({entrada("steam:1", "Uno")}));
    ASSERT_TRUE(lootvyr::actualizar_lista(estado, r).ok());
    EXPECT_FALSE(estado.fallida());
    // The file is compared byte for byte after each failure, so a failed refresh may not even
    // rewrite it with a new time.
    const auto antes = apoyo::leer(gratis / "lista.json");
    ASSERT_FALSE(antes.empty());
    const std::optional<Json> bien = feed;
    using Leer = nucleo::Resultado<std::optional<Json>>;
    // The reader can fail in two ways: by returning an error, or by returning a value that is no
    // usable feed. Both must end in the same message and leave the same state.
    const std::vector<std::pair<const char*, Leer>> casos = {
        {"sin conexión", nucleo::fallo("red: no hay conexión")},
        {"sin fila", std::optional<Json>{}},
        {"no es objeto", std::optional<Json>{Json::array()}},
        {"ofertas no es lista", std::optional<Json>{Json{{"ofertas", 3}}}},
        {"fila sin datos", std::optional<Json>{Json(nullptr)}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.first);
        // caso is held by reference, which is valid because the function is replaced in the next
        // round and again after the loop, before anything else calls it.
        r.leer_feed = [&caso] { return caso.second; };
        auto hecho = lootvyr::actualizar_lista(estado, r);
        ASSERT_FALSE(hecho.ok());
        EXPECT_EQ(hecho.mensaje(), "No se ha podido renovar la lista de juegos gratis. Sigues viendo la última que llegó.");
        EXPECT_TRUE(estado.fallida());
        EXPECT_EQ(apoyo::leer(gratis / "lista.json"), antes);
    }
    r.leer_feed = [&bien] { return bien; };
    EXPECT_TRUE(lootvyr::actualizar_lista(estado, r).ok());
    EXPECT_FALSE(estado.fallida());
}

TEST_F(Refresco, dos_a_la_vez_hacen_una) {
    publicar(Json::array({entrada("steam:1", "Uno")}));
    // dentro tells the test that the first refresh is inside the reader, and seguir holds it
    // there. The overlap is thus certain and depends on no sleep.
    std::latch dentro(1), seguir(1);
    int pedidas = 0;
    r.leer_feed = [&]() -> std::optional<Json> {
        ++pedidas;
        dentro.count_down();
        seguir.wait();
        return feed;
    };
    auto primera = std::async(std::launch::async, [&] { (void)lootvyr::actualizar_lista(estado, r); });
    // Until this returns, the first refresh might not have begun, and the call below could become
    // the one that does the work.
    dentro.wait();
    (void)lootvyr::actualizar_lista(estado, r);  // returns at once
    EXPECT_FALSE(estado.toca_refrescar());
    seguir.count_down();
    // Joining the thread comes before reading pedidas, a plain int that the other thread
    // increments.
    primera.get();
    EXPECT_EQ(pedidas, 1);
    // Just begun: the list does not ask again until 15 minutes have passed.
    EXPECT_FALSE(estado.toca_refrescar());
    // The fake clock has not moved since the refresh began, so 899 seconds is one short of the 900
    // in 15 minutes; the next second reaches the limit, which already counts as due.
    m.reloj().avanzar(std::chrono::seconds(899));
    EXPECT_FALSE(estado.toca_refrescar());
    m.reloj().avanzar(std::chrono::seconds(1));
    EXPECT_TRUE(estado.toca_refrescar());
}

// A refresh asked for while another runs waits for that one's work and then fetches again; the
// wait moves no clock, so a test's fake time does not depend on how long the other one took.
TEST_F(Refresco, la_pedida_durante_otra_la_espera_y_luego_pide_la_suya) {
    publicar(Json::array({entrada("steam:1", "Uno")}));
    std::latch dentro(1), seguir(1);
    std::atomic<int> pedidas{0};
    r.leer_feed = [&]() -> std::optional<Json> {
        // Only the first call is held back. The second must pass freely, or pedida.get() would not
        // end; the counter is atomic because the two calls come from different threads.
        if (++pedidas == 1) {
            dentro.count_down();
            seguir.wait();
        }
        return feed;
    };
    const auto antes = m.reloj().ahora();
    auto primera = std::async(std::launch::async, [&] { (void)lootvyr::actualizar_lista(estado, r); });
    dentro.wait();
    auto pedida = std::async(std::launch::async, [&] { (void)lootvyr::tarea_actualizar(estado, r); });
    // This waits in real time, not on the fake clock. While the first refresh is held, the second
    // must neither return, as actualizar_lista does, nor read the feed.
    EXPECT_EQ(pedida.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "did not wait for the running one";
    EXPECT_EQ(pedidas.load(), 1);
    seguir.count_down();
    primera.get();
    pedida.get();
    EXPECT_EQ(pedidas.load(), 2);
    EXPECT_EQ(m.reloj().ahora(), antes);
    EXPECT_EQ(m.reloj().dormido(), std::chrono::milliseconds(0));
}

// The light refresh still stores the list but asks for no cards, and it leaves toca_refrescar()
// true so that a full refresh can follow without waiting 15 minutes. That one then fills both
// cards.
TEST_F(Refresco, el_modo_ligero_no_completa_fichas_ni_anota_el_inicio) {
    publicar(Json::array({entrada("steam:1", "Uno"), entrada("steam:2", "Dos")}));
    int fichas = 0;
    r.ficha = [&](const Oferta&, const fs::path&) { return ++fichas, true; };
    r.potato = [] { return true; };
    (void)lootvyr::actualizar_lista(estado, r);
    EXPECT_EQ(fichas, 0);
    EXPECT_TRUE(estado.toca_refrescar());
    EXPECT_TRUE(fs::exists(gratis / "lista.json"));
    // An empty function counts as not being in light mode.
    r.potato = {};
    (void)lootvyr::actualizar_lista(estado, r);
    EXPECT_EQ(fichas, 2);
}

// Works on folders and a lista.json written by hand, with no refresh involved, so limpiar_carpetas
// is tested alone.
class Limpieza : public Refresco {
protected:
    // The file sits one level down, so the size of a folder is right only if its subfolders are
    // counted too.
    void carpeta(const std::string& nombre, std::size_t bytes = 1) {
        fs::create_directories(gratis / nombre / "sub");
        // Sparse: the size counts, the disk is not filled.
        apoyo::escribir(gratis / nombre / "sub" / "portada.png", "x");
        fs::resize_file(gratis / nombre / "sub" / "portada.png", bytes);
    }
    void lista(const Json& ofertas) { apoyo::escribir(gratis / "lista.json", Json{{"ofertas", ofertas}}.dump()); }
};

TEST_F(Limpieza, dos_dias_de_gracia_tras_el_fin) {
    const auto t = ahora();
    // Two days are 172800 seconds. steam-1 ended exactly that long ago and stays, steam-2 one
    // second earlier and goes. steam-gone has no entry in the list, so it gets no grace at all.
    lista(Json::array({entrada("steam:1", "Justo", "Steam", t - 172800), entrada("steam:2", "Pasada", "Steam", t - 172801)}));
    carpeta("steam-1");
    carpeta("steam-2");
    carpeta("steam-gone");
    apoyo::escribir(gratis / "suelto.txt", "x");  // files are left alone
    lootvyr::limpiar_carpetas(gratis);
    EXPECT_EQ(apoyo::entradas(gratis), (std::vector<std::string>{"lista.json", "steam-1", "suelto.txt"}));
    // One more second makes the age of steam-1 172801, past the limit.
    m.reloj().avanzar(std::chrono::seconds(1));
    lootvyr::limpiar_carpetas(gratis);
    EXPECT_FALSE(fs::exists(gratis / "steam-1"));
}

TEST_F(Limpieza, cien_carpetas_y_150_mib) {
    Json ofertas = Json::array();
    for (int i = 0; i < 101; ++i) {
        // Numbering from 1000 gives all the names the same length, so name order is number order
        // and steam-1100 is the last one.
        ofertas.push_back(entrada("steam:" + std::to_string(1000 + i), "J"));
        carpeta("steam-" + std::to_string(1000 + i));
    }
    lista(ofertas);
    lootvyr::limpiar_carpetas(gratis);
    EXPECT_EQ(apoyo::entradas(gratis).size(), 101u);  // 100 folders and lista.json
    EXPECT_FALSE(fs::exists(gratis / "steam-1100"));  // the last in name order among equal ends

    // Sizes: the latest end first; one too big is dropped, a smaller later one still fits.
    for (auto& e : fs::directory_iterator(gratis))
        if (e.is_directory()) fs::remove_all(e.path());
    const auto t = ahora() + 1000;
    lista(Json::array({entrada("steam:1", "A", "Steam", t + 3), entrada("steam:2", "B", "Steam", t + 2),
                       entrada("steam:3", "C", "Steam", t + 1)}));
    // Folders are taken from the latest end to the earliest against a budget of 150 MiB: 100 fits,
    // 60 more would make 160 and is dropped, 50 more makes exactly 150 and still fits.
    carpeta("steam-1", 100 << 20);
    carpeta("steam-2", 60 << 20);
    carpeta("steam-3", 50 << 20);
    lootvyr::limpiar_carpetas(gratis);
    EXPECT_EQ(apoyo::entradas(gratis), (std::vector<std::string>{"lista.json", "steam-1", "steam-3"}));
}

TEST_F(Refresco, la_deteccion_respeta_el_no_obtenido) {
    apoyo::escribir(gratis / "lista.json",
                    Json{{"ofertas", Json::array({entrada("steam:10", "Diez"), entrada("steam:20", "Veinte"),
                                                  entrada("steam:30", "Treinta")})}}.dump());
    // Marks are keyed by store and lower-case name, not by id: "steam:veinte" belongs to the entry
    // steam:20.
    apoyo::escribir(gratis / "marcas.json", R"({"steam:veinte":false})");
    std::vector<biblioteca::Juego> juegos;
    for (auto [id, nombre] : {std::pair{"10", "Diez"}, std::pair{"20", "Veinte"}}) {
        biblioteca::Juego j;
        j.id = std::string("steam:") + id;
        j.id_tienda = id;
        j.nombre = nombre;
        j.tienda = biblioteca::Tienda::steam;
        juegos.push_back(j);
    }
    // Diez is in the library and has no mark, so it is detected. Veinte is in the library too, but
    // its false mark wins, and Treinta is not owned. The result names folders, not ids.
    EXPECT_EQ(lootvyr::detectar_obtenidos(gratis, juegos), std::vector<std::string>{"steam-10"});
    EXPECT_EQ(Json::parse(apoyo::leer(gratis / "marcas.json")), Json::parse(R"({"steam:diez":true,"steam:veinte":false})"));
}

}  // namespace prueba_lootvyr_feed
