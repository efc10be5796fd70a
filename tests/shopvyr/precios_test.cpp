// The price-comparison lookup against a loopback fake of the service: the deals it lists and the
// ones it leaves out, the price texts and savings, the store names (and their absence), the search
// by title, the half-hour memory on the fake clock, and the failures that are never remembered.
#include "shopvyr/precios.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/servidor_http.hpp"
#include "apoyo/tienda_steam.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/peticiones.hpp"

namespace prueba_precios {

using apoyo::PeticionRecibida;
using apoyo::RespuestaFalsa;
using apoyo::TiendaSteamFalsa;
using namespace std::chrono_literals;

// The service: games by Steam app id or by title, one game's deals by its id, the store list.
class ServicioPrecios {
public:
    // Both handlers and the setters take the same mutex, because a test may change an answer while
    // the server is handling a request.
    ServicioPrecios() {
        servidor.ruta("GET", "/api/1.0/games", [this](const PeticionRecibida& p) {
            std::lock_guard g(mu_);
            // The first parameter that has a value and a stored answer decides. The query value is
            // matched decoded, so answers are stored under plain text such as "title=Half-Life:
            // Alyx" although the request carries %3A and %20.
            for (const auto& clave : {"steamAppID", "title", "id"}) {
                auto v = TiendaSteamFalsa::valor(p.consulta, clave);
                if (v.empty()) continue;
                auto it = respuestas_.find(std::string(clave) + "=" + v);
                if (it != respuestas_.end()) return it->second;
            }
            // A query nobody prepared gets an empty list, which the lookup reads as "game not
            // found" and not as a failure. A mistyped key in poner therefore shows up as "no
            // encontrado".
            return RespuestaFalsa{200, {{"Content-Type", "application/json"}}, "[]"};
        });
        servidor.ruta("GET", "/api/1.0/stores", [this](const PeticionRecibida&) {
            std::lock_guard g(mu_);
            return tiendas_;
        });
    }
    // The key is one "name=value" pair, not the full query: "title=..." also answers a request
    // that carries exact and limit. Storing the same key again replaces the answer.
    void poner(const std::string& consulta, const std::string& cuerpo, int estado = 200) {
        std::lock_guard g(mu_);
        respuestas_[consulta] = RespuestaFalsa{estado, {{"Content-Type", "application/json"}}, cuerpo};
    }
    void tiendas(const std::string& cuerpo, int estado = 200) {
        std::lock_guard g(mu_);
        tiendas_ = RespuestaFalsa{estado, {{"Content-Type", "application/json"}}, cuerpo};
    }
    // Full targets, path and query, in the order they arrived, so tests can check the sequence of
    // requests and not just their number.
    std::vector<std::string> pedidas() const {
        std::vector<std::string> r;
        for (const auto& p : servidor.peticiones()) r.push_back(p.objetivo);
        return r;
    }

    apoyo::ServidorHttp servidor;

private:
    std::mutex mu_;
    std::map<std::string, RespuestaFalsa> respuestas_;
    // The last entry has no name and must be skipped without spoiling the others. Stores 99 and 21
    // are absent on purpose: their deals are named by number.
    RespuestaFalsa tiendas_{200, {{"Content-Type", "application/json"}},
                            R"([{"storeID":"3","storeName":"GreenMan Gaming"},{"storeID":"11","storeName":"Humble Store"},)"
                            R"({"storeID":"1","storeName":"Steam"},{"storeID":"x"}])"};
};

// One game's deals: every rule the reader has, one deal each.
constexpr const char* kJuego = R"({"info":{"title":"Portal 2"},"cheapestPriceEver":{"price":"0.79","date":1},"deals":[
    {"storeID":"1","dealID":"steam","price":"1.99","retailPrice":"9.99","savings":"80.08"},
    {"storeID":"3","dealID":"ab%2Fcd","price":"19.9","retailPrice":"39.99","savings":"49.6"},
    {"storeID":"11","dealID":"h1","price":"9.5","retailPrice":"9.99","savings":"0.4"},
    {"storeID":"7","dealID":"gog","price":"2","savings":"0"},
    {"storeID":"25","dealID":"epic","price":"2","savings":"0"},
    {"storeID":"13","dealID":"con espacio","price":"2"},
    {"storeID":"13","dealID":"","price":"2"},
    {"storeID":"13","dealID":"sinprecio","retailPrice":"3"},
    {"storeID":"13","dealID":"raro","price":"gratis"},
    {"dealID":"sintienda","price":"2"},
    {"storeID":"99","dealID":"x9","price":"4","retailPrice":"nada","savings":"1e400"},
    {"storeID":"21","dealID":"y","price":"5","retailPrice":"10","savings":"cincuenta"}]})";

constexpr const char* kEsperado =
    R"({"tiendas":[)"
    R"({"nombre":"GreenMan Gaming","precio":"19.90 $","precio_antes":"39.99 $","descuento":50,"oferta":"ab%2Fcd"},)"
    R"({"nombre":"Humble Store","precio":"9.50 $","precio_antes":null,"descuento":0,"oferta":"h1"},)"
    R"({"nombre":"#99","precio":"4.00 $","precio_antes":null,"descuento":0,"oferta":"x9"},)"
    R"({"nombre":"#21","precio":"5.00 $","precio_antes":null,"descuento":0,"oferta":"y"}],)"
    R"("minimo_historico":"0.79 $"})";

// Each test gets its own fake service, state and empty price memory, so nothing remembered by one
// test answers another. The fake clock is not handed to the memory, yet moving it ages the
// entries.
class OtrasTiendas : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    nucleo::reloj::RelojFalso reloj;
    ServicioPrecios servicio;
    shopvyr::Estado estado{"2.4.0"};
    shopvyr::MemoriaPrecios memoria;

    OtrasTiendas() {
        m.variable("KESTRUN_PRECIOS_URL", servicio.servidor.base());
        m.variable("KESTRUN_WEB_URL", "https://vornelle.example");
    }
    // Folds the three possible outcomes into one string, so a test compares a single value. The
    // result type is written shopvyr::OtrasTiendas because the fixture's own name would hide it.
    std::string buscar(std::optional<std::uint64_t> appid, std::string nombre) {
        auto r = shopvyr::precios_otras_tiendas(estado, memoria, appid, nombre);
        if (std::holds_alternative<shopvyr::NoEncontrado>(r)) return "no encontrado";
        if (std::holds_alternative<shopvyr::FalloPrecios>(r)) return "fallo";
        return nucleo::json::escribir(shopvyr::escribir_otras(std::get<shopvyr::OtrasTiendas>(r)));
    }
};

TEST(TextoDolares, dos_decimales_y_el_signo) {
    // The whole text must be a finite number: a comma, a space on either side or a word gives
    // nothing. Exponents are accepted, so "1e3" is 1000.00, but "1e400" overflows a double and is
    // refused. Rounding is to the nearest cent: 14.999 becomes 15.00.
    const std::pair<const char*, std::optional<std::string>> casos[] = {
        {"19.9", "19.90 $"}, {"9.5", "9.50 $"}, {"0", "0.00 $"}, {"14.999", "15.00 $"}, {"1e3", "1000.00 $"},
        {"", std::nullopt}, {"gratis", std::nullopt}, {"9,99", std::nullopt}, {" 5", std::nullopt},
        {"5 ", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e400", std::nullopt},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(shopvyr::texto_dolares(texto), esperado) << texto;
}

TEST(ClavePrecios, por_app_id_o_por_nombre_reducido) {
    // With an app id the title plays no part in the key. Without one the title is reduced to
    // lower-case letters and digits: punctuation, spaces and ™ go, accented letters stay. The
    // prefixes keep a game named "620" apart from app id 620.
    EXPECT_EQ(shopvyr::clave_precios(620, "Portal 2"), "steam:620");
    EXPECT_EQ(shopvyr::clave_precios(std::nullopt, "Half-Life: Alyx™"), "nombre:halflifealyx");
    EXPECT_EQ(shopvyr::clave_precios(std::nullopt, "Über Ñandú"), "nombre:überñandú");
}

TEST_F(OtrasTiendas, las_ofertas_de_otras_tiendas_con_su_minimo) {
    // Two games come back and the first gameID, 612, is the one followed.
    servicio.poner("steamAppID=620", R"([{"gameID":"612","steamAppID":"620"},{"gameID":"999"}])");
    servicio.poner("id=612", kJuego);
    EXPECT_EQ(buscar(620, "Portal 2"), kEsperado);
    // The steps depend on each other: the app id gives the gameID, and the gameID gives the deals.
    // The store list is asked for last, once there are deals to name.
    EXPECT_EQ(servicio.pedidas(), (std::vector<std::string>{"/api/1.0/games?steamAppID=620", "/api/1.0/games?id=612",
                                                             "/api/1.0/stores"}));
    for (const auto& p : servicio.servidor.peticiones())
        EXPECT_EQ(p.cabecera("User-Agent"), "VornelleKestrun/2.4.0 (+https://vornelle.example)");
}

TEST_F(OtrasTiendas, media_hora_en_memoria_y_luego_se_pregunta_otra_vez) {
    servicio.poner("steamAppID=620", R"([{"gameID":"612"}])");
    servicio.poner("id=612", kJuego);
    EXPECT_EQ(buscar(620, "Portal 2"), kEsperado);
    reloj->avanzar(1799s);
    // Another title with the same app id has the same key, so the answer comes from memory and the
    // count stays at 3.
    EXPECT_EQ(buscar(620, "otro nombre"), kEsperado);
    EXPECT_EQ(servicio.servidor.cuantas(), 3u);
    // 1799 + 1 = 1800 s, where the entry stops being valid. The search and the game are asked
    // again, 3 + 2 = 5 requests.
    reloj->avanzar(1s);
    EXPECT_EQ(buscar(620, "Portal 2"), kEsperado);
    // The store list is kept for the process: only the game is asked again.
    EXPECT_EQ(servicio.servidor.cuantas(), 5u);
}

TEST_F(OtrasTiendas, por_titulo_el_primero_del_mismo_nombre_reducido) {
    // All three are compared in reduced form. The first becomes "halflifealyxsoundtrack" and does
    // not match; the second becomes "halflifealyx" and wins, although the third is spelled exactly
    // like the search. Only id=2 has deals prepared, so another choice would give a different
    // result.
    servicio.poner("title=Half-Life: Alyx", R"([{"gameID":"1","external":"Half-Life: Alyx Soundtrack"},)"
                                            R"({"gameID":"2","external":"half life alyx"},{"gameID":"3","external":"Half-Life: Alyx"}])");
    servicio.poner("id=2", R"({"deals":[{"storeID":"3","dealID":"d","price":"10"}]})");
    EXPECT_EQ(buscar(std::nullopt, "Half-Life: Alyx"),
              R"({"tiendas":[{"nombre":"GreenMan Gaming","precio":"10.00 $","precio_antes":null,"descuento":0,"oferta":"d"}],)"
              R"("minimo_historico":null})");
    const auto p = servicio.servidor.peticiones().front();
    EXPECT_EQ(p.consulta, "title=Half-Life%3A%20Alyx&exact=1&limit=5");
}

TEST_F(OtrasTiendas, sin_lista_de_tiendas_se_nombran_por_su_numero_y_se_pide_otra_vez) {
    // Losing the store list does not lose the deals: the lookup succeeds and names the store "#3".
    servicio.tiendas("no", 500);
    servicio.poner("steamAppID=620", R"([{"gameID":"612"}])");
    servicio.poner("id=612", R"({"deals":[{"storeID":"3","dealID":"d","price":"10","retailPrice":"20","savings":"50"}]})");
    EXPECT_EQ(buscar(620, "Portal 2"),
              R"({"tiendas":[{"nombre":"#3","precio":"10.00 $","precio_antes":"20.00 $","descuento":50,"oferta":"d"}],)"
              R"("minimo_historico":null})");
    // A list with no usable pair is not kept either.
    servicio.tiendas(R"([{"storeID":"3"},{"storeName":"x"}])");
    // A new app id for each step, because the earlier lookup succeeded and is remembered;
    // repeating 620 would be answered from memory and never reach the store list.
    servicio.poner("steamAppID=400", R"([{"gameID":"612"}])");
    buscar(400, "Portal");
    servicio.tiendas(R"([{"storeID":"3","storeName":"GreenMan Gaming"}])");
    servicio.poner("steamAppID=70", R"([{"gameID":"612"}])");
    EXPECT_NE(buscar(70, "Half-Life").find("GreenMan Gaming"), std::string::npos);
    std::size_t tiendas = 0;
    for (const auto& o : servicio.pedidas()) tiendas += o == "/api/1.0/stores";
    // One request per lookup: the 500, the list without a complete pair, and the good list. Had
    // either of the first two been kept, the count would be lower.
    EXPECT_EQ(tiendas, 3u);
}

TEST_F(OtrasTiendas, un_juego_que_no_esta_se_recuerda_y_un_fallo_no) {
    struct Caso {
        const char* nombre;
        const char* lista;
        int estado;
        const char* juego;
        const char* esperado;
        std::size_t pedidas_segunda;  // requests the second lookup makes
    };
    // An empty list, or one without a gameID, is a real answer and is remembered, so the second
    // lookup asks nothing. Anything unreadable or failed is asked again. In the last case that
    // means two requests, the search and the game; the store list is not reached when the game
    // fails.
    const Caso casos[] = {
        {"vacia", "[]", 200, nullptr, "no encontrado", 0},
        {"sin gameID", R"([{"steamAppID":"620"}])", 200, nullptr, "no encontrado", 0},
        {"no es una lista", R"({"gameID":"1"})", 200, nullptr, "fallo", 1},
        {"no es JSON", "<html>", 200, nullptr, "fallo", 1},
        {"error del servicio", "[]", 503, nullptr, "fallo", 1},
        {"el juego falla", R"([{"gameID":"5"}])", 200, "5", "fallo", 2},
    };
    std::uint64_t appid = 1000;
    for (const auto& c : casos) {
        // A fresh app id for each case, so that what one case left in the memory cannot answer the
        // next.
        ++appid;
        servicio.poner("steamAppID=" + std::to_string(appid), c.lista, c.estado);
        if (c.juego) servicio.poner(std::string("id=") + c.juego, "no", 500);
        EXPECT_EQ(buscar(appid, "x"), c.esperado) << c.nombre;
        // Dropping the first lookup's requests leaves only those of the second to be counted.
        servicio.servidor.olvidar_peticiones();
        buscar(appid, "x");
        EXPECT_EQ(servicio.servidor.cuantas(), c.pedidas_segunda) << c.nombre;
        servicio.servidor.olvidar_peticiones();
    }
}

TEST_F(OtrasTiendas, un_servicio_caido_es_un_fallo_sin_memoria) {
    // Replaces the address the fixture set; the lookup reads it when it runs. Nothing is expected
    // to listen on that port, so the connection itself fails, unlike the 503 and 500 answers
    // tested above.
    m.variable("KESTRUN_PRECIOS_URL", "http://127.0.0.1:1");
    EXPECT_EQ(buscar(620, "Portal 2"), "fallo");
    EXPECT_EQ(memoria.cuantas(), 0u);
}

TEST(MemoriaPrecios, con_trescientas_recientes_no_se_guarda_otra) {
    nucleo::reloj::RelojFalso reloj;
    shopvyr::MemoriaPrecios memoria;
    // Fills the memory to its limit, all at the same moment of the fake clock. The next entry is
    // dropped instead of pushing out a valid one, which is why steam:0 is still found.
    for (int i = 0; i < 300; ++i) memoria.guardar("steam:" + std::to_string(i), shopvyr::NoEncontrado{});
    memoria.guardar("steam:300", shopvyr::NoEncontrado{});
    EXPECT_EQ(memoria.cuantas(), 300u);
    EXPECT_FALSE(memoria.buscar("steam:300"));
    EXPECT_TRUE(memoria.buscar("steam:0"));
    // Once the oldest are half an hour old they make room.
    reloj->avanzar(1000s);
    memoria.guardar("steam:300", shopvyr::NoEncontrado{});
    EXPECT_FALSE(memoria.buscar("steam:300"));
    reloj->avanzar(800s);
    memoria.guardar("steam:301", shopvyr::NoEncontrado{});
    EXPECT_EQ(memoria.cuantas(), 1u);
    EXPECT_TRUE(memoria.buscar("steam:301"));
}

}  // namespace prueba_precios
