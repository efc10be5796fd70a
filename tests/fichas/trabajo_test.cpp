// The requirements worker's pass: which cache entries are fetched, refreshed or left, where each
// game's requirements come from, the saves and events along the pass, the pacing on the fake
// clock and the end after three failures to reach the stores.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "biblioteca/biblioteca.hpp"
#include "fichas/estado.hpp"
#include "fichas/trabajo_requisitos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using comunidad::Entrada;
using requisitos::Decision;
using requisitos::Req;

// Seconds in a day; the entry dates in these tests are in Unix seconds.
constexpr std::uint64_t kDiaPrueba = 86400;
// A moment after entries without requirements are trusted.
constexpr std::uint64_t kAhora = 1800000000;

Req req_memoria(float gb) {
    Req r;
    r.ram_gb = gb;
    return r;
}

// An absent or incomplete entry is fetched, an old but usable one is refreshed, and the rest are
// left. The distinction matters in the pass, where refreshes are limited to twenty.
TEST(RequisitosTrabajo, clasificacion_de_las_entradas) {
    // The defaults describe a complete entry with a release date and no appid, so each case
    // changes just what it is about.
    auto entrada = [](std::uint64_t fecha, bool con_sets, std::optional<std::uint64_t> appid = std::nullopt,
                      bool con_salida = true, std::optional<std::uint64_t> salida = 1) {
        Entrada e;
        e.fecha = fecha;
        if (con_sets) e.minimo = req_memoria(8);
        e.appid = appid;
        e.con_salida = con_salida;
        e.salida = salida;
        return e;
    };
    const std::uint64_t ahora = kAhora;
    // The limits are inclusive: an entry without sets is left at exactly 30 days and fetched at
    // 31, and one with sets is left at 120 and refreshed at 121. With an appid but no release
    // date, 31 days are enough to refresh. An entry without sets dated one second before
    // kLecturaFiable is fetched although it is about a day old. For a date in the future,
    // subtracting the unsigned values would wrap round to a huge age, yet the entry must count as
    // current.
    struct Caso {
        const char* nombre;
        std::optional<Entrada> e;
        std::uint64_t ahora;
        Decision d;
    } casos[] = {
        {"no entry", std::nullopt, ahora, Decision::traer},
        {"fecha 0", entrada(0, true), ahora, Decision::traer},
        {"appid without con_salida", entrada(ahora, true, 5, false), ahora, Decision::traer},
        {"no sets, 10 days, after the trusted date", entrada(ahora - 10 * kDiaPrueba, false), ahora, Decision::al_dia},
        {"no sets, 31 days", entrada(ahora - 31 * kDiaPrueba, false), ahora, Decision::traer},
        {"no sets, 30 days exactly", entrada(ahora - 30 * kDiaPrueba, false), ahora, Decision::al_dia},
        {"no sets, before the trusted date", entrada(requisitos::kLecturaFiable - 1, false), requisitos::kLecturaFiable + kDiaPrueba,
         Decision::traer},
        {"no sets, at the trusted date", entrada(requisitos::kLecturaFiable, false), requisitos::kLecturaFiable + kDiaPrueba,
         Decision::al_dia},
        {"sets, 121 days", entrada(ahora - 121 * kDiaPrueba, true), ahora, Decision::refrescar},
        {"sets, 120 days exactly", entrada(ahora - 120 * kDiaPrueba, true), ahora, Decision::al_dia},
        {"appid, no release date, 31 days", entrada(ahora - 31 * kDiaPrueba, true, 5, true, std::nullopt), ahora, Decision::refrescar},
        {"no appid, no release date, 31 days", entrada(ahora - 31 * kDiaPrueba, true, std::nullopt, true, std::nullopt), ahora,
         Decision::al_dia},
        {"appid, no release date, 29 days", entrada(ahora - 29 * kDiaPrueba, true, 5, true, std::nullopt), ahora, Decision::al_dia},
        {"written in the future", entrada(ahora + 500 * kDiaPrueba, true), ahora, Decision::al_dia},
    };
    for (const auto& c : casos)
        EXPECT_EQ(requisitos::clasificar(c.e ? &*c.e : nullptr, c.ahora), c.d) << c.nombre;
}

biblioteca::Juego juego(biblioteca::Tienda t, std::string id_tienda, std::string nombre) {
    biblioteca::Juego j;
    j.tienda = t;
    j.id_tienda = std::move(id_tienda);
    j.nombre = std::move(nombre);
    // Built from the member because the parameter has already been moved from. The result, such as
    // "steam:7", is also the key of the game in the cache.
    j.id = std::string(biblioteca::nombre_tienda(t)) + ":" + j.id_tienda;
    return j;
}

// Stands in for the cover search that gives the Steam appid of a name, with answers chosen by the
// test and a record of the names asked.
class PortadasFalsas final : public requisitos::Portadas {
public:
    std::map<std::string, nucleo::Resultado<std::optional<std::uint64_t>>> respuestas;
    std::vector<std::string> buscados;
    nucleo::Resultado<std::optional<std::uint64_t>> appid_de_nombre(const std::string& nombre) override {
        buscados.push_back(nombre);
        auto it = respuestas.find(nombre);
        // An unlisted name is a successful search that found nothing. That differs from a failed
        // search, which makes the pass skip the game and wait.
        if (it == respuestas.end()) return std::optional<std::uint64_t>{};
        return it->second;
    }
    std::string sin_edicion(const std::string& nombre) override {
        // Cuts the name where the edition begins, so "Vacio Deluxe Edition" becomes "Vacio", the
        // name behind the second Epic slug.
        auto p = nombre.find(" Deluxe Edition");
        return p == std::string::npos ? nombre : nombre.substr(0, p);
    }
};

class Trabajo : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fichas::Estado estado;
    apoyo::TiendaSteamFalsa steam;
    apoyo::ServidorHttp epic;
    apoyo::ServidorHttp gog;
    PortadasFalsas portadas;
    std::vector<std::size_t> eventos;  // cached entries at each "requisitos" event
    std::vector<std::chrono::milliseconds> esperas;
    // Declared after the state and the event list that its callback uses, so it is destroyed
    // before them.
    std::unique_ptr<nucleo::Suscripcion> sus;

    Trabajo() {
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", steam.servidor.base());
        m.entorno().fijar_variable("KESTRUN_TIENDA_EPIC_URL", epic.base());
        m.entorno().fijar_variable("KESTRUN_TIENDA_GOG_URL", gog.base());
        // By default Epic and GOG can be reached but know no product. Tests that need them
        // unreachable change the address instead.
        epic.prefijo("GET", "/", [](const apoyo::PeticionRecibida&) { return apoyo::RespuestaFalsa{404, {}, "{}"}; });
        gog.prefijo("GET", "/", [](const apoyo::PeticionRecibida&) { return apoyo::RespuestaFalsa{404, {}, "{}"}; });
        // Moves the fake clock from 1750000000 to kAhora, 50,000,000 seconds later, so that entry
        // ages can be counted back from kAhora.
        m.reloj().avanzar(std::chrono::seconds(kAhora - 1750000000));
        sus = std::make_unique<nucleo::Suscripcion>([this](const std::string& nombre, const Json& carga) {
            if (nombre != "requisitos") return;
            // The event carries no data; a listener has to read the cache, as the next line does.
            EXPECT_TRUE(carga.is_null());
            eventos.push_back(requisitos::cache_requisitos(estado)->mapa.size());
        });
    }

    void steam_con(std::uint32_t appid, float ram) {
        // The cast makes the text "Memory: 8 GB"; to_string on the float would write "8.000000".
        steam.ficha(appid, {{"pc_requirements", {{"minimum", "Memory: " + std::to_string(static_cast<int>(ram)) + " GB"}}},
                            {"release_date", {{"date", "14 Nov, 2023"}}}});
    }

    // Runs one pass here while a driver moves the fake clock past each wait, noting it.
    requisitos::FinPasada pasada(const std::vector<biblioteca::Juego>& juegos) {
        std::atomic<bool> fin = false;
        std::mutex mu;
        // The pass blocks this thread while it waits on the fake clock, so another thread has to
        // move the clock.
        std::thread conductor([&] {
            // The wait lengths the driver looks for: 1600 ms after a Steam answer, 5 s after a
            // failed cover search and 60 s after a failed Steam request. It would not release a
            // wait of another length, so a new length in the worker has to be added here too.
            const std::chrono::milliseconds posibles[] = {1600ms, 5s, 60s};
            while (!fin) {
                for (auto d : posibles)
                    if (m.reloj().aguardar_esperas_de(d, 1, 5ms)) {
                        std::lock_guard g(mu);
                        // The wait is noted before the clock moves, so the list follows the order
                        // in which the pass waited.
                        esperas.push_back(d);
                        m.reloj().avanzar(d);
                    }
            }
        });
        auto r = requisitos::tarea_requisitos(estado, juegos, portadas);
        fin = true;
        // The driver must have ended before a test reads the noted waits, and before the local
        // variables it refers to go away.
        conductor.join();
        return r;
    }

    // Returns a copy, or a default entry when the id is not in the cache. The tests therefore read
    // a date of 0 as "never stored".
    Entrada entrada(const std::string& id) {
        auto g = requisitos::cache_requisitos(estado);
        auto it = g->mapa.find(id);
        return it == g->mapa.end() ? Entrada{} : it->second;
    }
    // Seeds the cache before a pass, replacing an entry with the same id.
    void poner(const std::string& id, Entrada e) { requisitos::cache_requisitos(estado)->mapa[id] = std::move(e); }
};

TEST_F(Trabajo, una_biblioteca_sin_entradas_se_trae_en_orden_y_se_guarda_cada_diez) {
    std::vector<biblioteca::Juego> juegos;
    for (std::uint32_t i = 1; i <= 25; ++i) {
        steam_con(i, 8);
        juegos.push_back(juego(biblioteca::Tienda::steam, std::to_string(i), "J"));
    }
    EXPECT_EQ(pasada(juegos), requisitos::FinPasada::completa);
    std::vector<std::string> pedidos;
    // Keeps the query up to the first "&", which leaves "appids=7" for game 7.
    for (const auto& c : steam.consultas()) pedidos.push_back(c.substr(0, c.find('&')));
    ASSERT_EQ(pedidos.size(), 25u);
    EXPECT_EQ(pedidos.front(), "appids=1");
    EXPECT_EQ(pedidos.back(), "appids=25");
    // Saves come after 10 and 20 stored games, and a last one at the end covers the remaining
    // five.
    EXPECT_EQ(eventos, (std::vector<std::size_t>{10, 20, 25}));
    // One wait for each game, the last one included.
    EXPECT_EQ(esperas, std::vector<std::chrono::milliseconds>(25, 1600ms));
    const auto e = entrada("steam:7");
    EXPECT_EQ(e.appid, 7u);
    ASSERT_TRUE(e.minimo);
    EXPECT_EQ(e.minimo->ram_gb, 8.0f);
    EXPECT_TRUE(e.con_salida);
    // Noon UTC on 14 Nov 2023, the date that steam_con gives.
    EXPECT_EQ(e.salida, 1699963200u);
    // The waits move the clock during the pass, so the stored date can be later than kAhora.
    EXPECT_GE(e.fecha, kAhora);
    // What was saved is what the cache holds.
    auto leido = requisitos::leer_requisitos(apoyo::leer(*requisitos::ruta_requisitos()));
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->size(), 25u);
}

TEST_F(Trabajo, todo_al_dia_no_trae_nada_pero_guarda_y_avisa_una_vez) {
    Entrada e;
    e.minimo = req_memoria(4);
    // One day old and with a set, so the entry is current and nothing is asked of Steam.
    e.fecha = kAhora - kDiaPrueba;
    e.con_salida = true;
    poner("steam:1", e);
    EXPECT_EQ(pasada({juego(biblioteca::Tienda::steam, "1", "Uno")}), requisitos::FinPasada::completa);
    EXPECT_EQ(steam.cuantas(), 0u);
    EXPECT_EQ(eventos, (std::vector<std::size_t>{1}));
    EXPECT_TRUE(esperas.empty());
    EXPECT_TRUE(fs::exists(*requisitos::ruta_requisitos()));
}

TEST_F(Trabajo, se_refrescan_las_veinte_entradas_mas_viejas) {
    std::vector<biblioteca::Juego> juegos;
    for (std::uint32_t i = 1; i <= 25; ++i) {
        Entrada e;
        e.minimo = req_memoria(4);
        e.con_salida = true;
        // Listed newest first, so list order and age order differ.
        e.fecha = kAhora - (121 + i) * kDiaPrueba;
        poner("steam:" + std::to_string(i), e);
        steam_con(i, 16);
        juegos.push_back(juego(biblioteca::Tienda::steam, std::to_string(i), "J"));
    }
    pasada(juegos);
    std::vector<std::string> pedidos;
    for (const auto& c : steam.consultas()) pedidos.push_back(c.substr(0, c.find('&')));
    ASSERT_EQ(pedidos.size(), 20u);
    // The oldest goes first: games 25 down to 6 are asked, and the five newest keep their 4 GB.
    EXPECT_EQ(pedidos.front(), "appids=25");
    EXPECT_EQ(pedidos.back(), "appids=6");
    for (std::uint32_t i = 1; i <= 5; ++i) EXPECT_EQ(entrada("steam:" + std::to_string(i)).minimo, req_memoria(4)) << i;
    // The other five in the next pass.
    steam.servidor.olvidar_peticiones();
    // The twenty refreshed entries now have a recent date, so this pass has just five left to ask.
    pasada(juegos);
    // This count is not cleared with the requests the server forgets: 20 from the first pass and 5
    // from the second.
    EXPECT_EQ(steam.cuantas(), 25u);
    for (std::uint32_t i = 1; i <= 25; ++i) EXPECT_EQ(entrada("steam:" + std::to_string(i)).minimo->ram_gb, 16.0f) << i;
}

TEST_F(Trabajo, dos_fallos_y_un_exito_reinician_la_cuenta_y_el_tercero_seguido_acaba) {
    // 1, 2 fail; 3 answers; 4, 5, 6 fail: the pass ends there and 7 is never asked.
    for (std::uint32_t i : {3u, 7u}) steam_con(i, 8);
    std::vector<biblioteca::Juego> juegos;
    for (std::uint32_t i = 1; i <= 7; ++i) juegos.push_back(juego(biblioteca::Tienda::steam, std::to_string(i), "J"));
    EXPECT_EQ(pasada(juegos), requisitos::FinPasada::por_fallos);
    EXPECT_EQ(steam.cuantas(), 6u);
    // Four waits of 60 s for five failures: the third failure in a row ends the pass at once,
    // without waiting.
    EXPECT_EQ(esperas, (std::vector<std::chrono::milliseconds>{60s, 60s, 1600ms, 60s, 60s}));
    EXPECT_TRUE(entrada("steam:3").minimo);
    // A failed game is not stored, so a later pass finds no entry and fetches it again.
    EXPECT_EQ(entrada("steam:1").fecha, 0u);
    // What was stored is saved and told.
    EXPECT_EQ(eventos, (std::vector<std::size_t>{1}));
}

TEST_F(Trabajo, un_fallo_de_la_busqueda_de_portadas_cuenta_y_espera_cinco_segundos) {
    portadas.respuestas.emplace("Uno", nucleo::fallo("sin red"));
    steam_con(2, 8);
    EXPECT_EQ(pasada({juego(biblioteca::Tienda::epic, "uno", "Uno"), juego(biblioteca::Tienda::steam, "2", "Dos")}),
              requisitos::FinPasada::completa);
    EXPECT_EQ(esperas, (std::vector<std::chrono::milliseconds>{5s, 1600ms}));
    EXPECT_EQ(entrada("epic:uno").fecha, 0u);
    // When the cover search fails the game is skipped whole, without trying its own store, and
    // nothing is written for it.
    EXPECT_EQ(epic.cuantas(), 0u);
}

TEST_F(Trabajo, epic_y_gog_solo_cuando_steam_no_da_requisitos) {
    // Found on Steam with requirements: Epic is not asked.
    portadas.respuestas.emplace("Con Steam", std::optional<std::uint64_t>{40});
    steam_con(40, 12);
    // Found on Steam without requirements: Epic is asked, by both slugs.
    portadas.respuestas.emplace("Vacio Deluxe Edition", std::optional<std::uint64_t>{41});
    // Steam answers that it has no data for 41. That is an answer and not a failure, so the pass
    // goes on to Epic.
    steam.sin_datos(41);
    epic.responder("GET", "/api/en-US/content/products/vacio", 200,
                   Json({{"systems", {{{"systemType", "Windows"}, {"details", {{{"title", "Memory"}, {"minimum", "6 GB"}}}}}}}}).dump());
    gog.responder("GET", "/v2/games/99", 200,
                  Json({{"_embedded",
                         {{"supportedOperatingSystems",
                           {{{"operatingSystem", {{"name", "windows"}}},
                             {"systemRequirements", {{{"type", "minimum"}, {"requirements", {{{"id", "memory"}, {"description", "2 GB"}}}}}}}}}}}}})
                      .dump());
    pasada({juego(biblioteca::Tienda::epic, "a", "Con Steam"), juego(biblioteca::Tienda::epic, "b", "Vacio Deluxe Edition"),
            juego(biblioteca::Tienda::gog, "99", "Gog"), juego(biblioteca::Tienda::gog, "1x", "Raro")});

    EXPECT_EQ(entrada("epic:a").minimo->ram_gb, 12.0f);
    EXPECT_EQ(entrada("epic:a").appid, 40u);
    const auto b = entrada("epic:b");
    ASSERT_TRUE(b.minimo);
    EXPECT_EQ(b.minimo->ram_gb, 6.0f);
    // The appid found by name is kept even though the requirements came from Epic.
    EXPECT_EQ(b.appid, 41u);
    // Both requests belong to "Vacio Deluxe Edition": its full slug gets the default 404 and
    // "vacio" gets the product. "Con Steam" adds none.
    EXPECT_EQ(epic.cuantas(), 2u);
    EXPECT_EQ(entrada("gog:99").minimo->ram_gb, 2.0f);
    EXPECT_FALSE(entrada("gog:99").appid);
    // Not all digits: GOG is not asked, and the game is stored without requirements.
    const auto raro = entrada("gog:1x");
    EXPECT_GT(raro.fecha, 0u);
    EXPECT_FALSE(raro.minimo);
    EXPECT_EQ(gog.cuantas(), 1u);
    // GOG games are searched by name as well, since Steam is tried before their own store.
    EXPECT_EQ(portadas.buscados, (std::vector<std::string>{"Con Steam", "Vacio Deluxe Edition", "Gog", "Raro"}));
}

TEST_F(Trabajo, epic_o_gog_inalcanzables_saltan_el_juego_sin_contar) {
    std::string cerrado;
    {
        apoyo::ServidorHttp s;
        cerrado = s.base();
    }
    m.entorno().fijar_variable("KESTRUN_TIENDA_EPIC_URL", cerrado);
    m.entorno().fijar_variable("KESTRUN_TIENDA_GOG_URL", cerrado);
    std::vector<biblioteca::Juego> juegos;
    // Six unreachable games, twice the three failures that would end the pass if these counted.
    for (int i = 0; i < 3; ++i) {
        juegos.push_back(juego(biblioteca::Tienda::epic, "e" + std::to_string(i), "Epic " + std::to_string(i)));
        juegos.push_back(juego(biblioteca::Tienda::gog, std::to_string(i), "Gog"));
    }
    EXPECT_EQ(pasada(juegos), requisitos::FinPasada::completa);
    // No request reached Steam, so there is no pacing wait, and an unreachable store adds none of
    // its own.
    EXPECT_TRUE(esperas.empty());
    // Nothing is stored, not even an empty entry, which would otherwise pass as current for 30
    // days.
    EXPECT_TRUE(requisitos::cache_requisitos(estado)->mapa.empty());
}

TEST_F(Trabajo, steam_sin_sets_conserva_los_guardados_y_renueva_la_fecha) {
    Entrada e;
    e.appid = 9;
    e.minimo = req_memoria(4);
    e.recomendado = req_memoria(8);
    // 200 days is past the 120 day limit, so the entry is refreshed although it has sets.
    e.fecha = kAhora - 200 * kDiaPrueba;
    e.salida = 1000;
    e.con_salida = true;
    poner("steam:9", e);
    steam.sin_datos(9);
    pasada({juego(biblioteca::Tienda::steam, "9", "Nueve")});
    const auto d = entrada("steam:9");
    // An answer without requirements must not erase what an earlier pass found; the sets, the
    // release date and the appid stay.
    EXPECT_EQ(d.minimo, e.minimo);
    EXPECT_EQ(d.recomendado, e.recomendado);
    EXPECT_EQ(d.salida, 1000u);
    // The date is renewed all the same, otherwise the entry would be due again in the next pass
    // and take one of its twenty refreshes.
    EXPECT_GE(d.fecha, kAhora);
    EXPECT_EQ(d.appid, 9u);
}

}  // namespace
