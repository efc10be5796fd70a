// The phone's data: the games it may start, the chat it shows, the battery report of the gamepad
// mode, and those routes answered sealed over loopback.
#include <fmt/format.h>

#include "apoyo/conexion_cruda.hpp"
#include "maquina.hpp"
#include "movil/datos.hpp"
#include "movil/servidor.hpp"
#include "nucleo/json.hpp"
#include "tvvyr/web/red_local.hpp"

using namespace prueba_movil;

namespace {

// Checks the lists of games and chat sent to the phone, the battery levels read out of a request
// target, and the same data served by the web routes. The list and parsing functions are tested on
// values built in place. DatosMovil then plugs in FuentesGuion, whose fields a test fills before a
// request and inspects after it. The last test pairs a phone first, because the key that signs its
// requests and opens the sealed answers is derived from the pairing code.
std::vector<std::string> ids(const std::string& json) {
    std::vector<std::string> r;
    for (const auto& j : Json::parse(json)) r.push_back(j["id"].get<std::string>());
    return r;
}

TEST(JuegosMovil, recientes_primero_luego_por_nombre_sin_los_no_instalados) {
    // "fuera" has the latest time but is not installed, so it is left out. "hoy" and "ayer" go by
    // time, the two at 1'600'000'000 tie and go by name, and the games without a time come last,
    // also by name.
    std::vector<movil::JuegoMovil> juegos = {
        {"nunca_b", "beta", true, std::nullopt},   {"ayer", "Zeta", true, 1'700'000'000},
        {"fuera", "Aaa", false, 1'800'000'000},    {"nunca_a", "Alfa", true, std::nullopt},
        {"hoy", "Omega", true, 1'700'086'400},     {"empate_b", "b", true, 1'600'000'000},
        {"empate_a", "A", true, 1'600'000'000},
    };
    EXPECT_EQ(ids(movil::lista_juegos(juegos)),
              (std::vector<std::string>{"hoy", "ayer", "empate_a", "empate_b", "nunca_a", "nunca_b"}));
    // The name holds quotes and a non-ASCII letter; both sides are parsed, so the test does not
    // depend on how they were escaped.
    auto uno = Json::parse(movil::lista_juegos({{"x", "Ñandú \"1\"", true, std::nullopt}}));
    EXPECT_EQ(uno, Json::parse(R"([{"id":"x","nombre":"Ñandú \"1\""}])"));
    EXPECT_EQ(movil::lista_juegos({}), "[]");
}

TEST(JuegosMovil, de_600_instalados_solo_van_500) {
    std::vector<movil::JuegoMovil> juegos;
    // The zero padding makes name order equal to number order. Without it "Juego 10" would sort
    // before "Juego 2" and the last id kept would not be j499.
    for (int i = 0; i < 600; ++i) juegos.push_back({fmt::format("j{:03}", i), fmt::format("Juego {:03}", i), true, std::nullopt});
    auto lista = ids(movil::lista_juegos(juegos));
    ASSERT_EQ(lista.size(), 500u);
    EXPECT_EQ(lista.front(), "j000");
    EXPECT_EQ(lista.back(), "j499");
}

TEST(ChatMovil, los_50_mas_nuevos_el_mas_viejo_primero) {
    std::vector<movil::MensajeMovil> m;
    // Messages run from a0 to a119, so the newest 50 start at 120 - 50 = 70.
    for (int i = 0; i < 120; ++i) m.push_back({"twitch", fmt::format("a{}", i), "#12ab3F", fmt::format("t{}", i)});
    auto lista = Json::parse(movil::lista_chat(m))["lista"];
    ASSERT_EQ(lista.size(), 50u);
    EXPECT_EQ(lista.front()["autor"], "a70");
    EXPECT_EQ(lista.back()["texto"], "t119");
    EXPECT_EQ(lista.front(), Json::parse(R"({"plataforma":"twitch","autor":"a70","color":"#12ab3F","texto":"t70"})"));
    EXPECT_EQ(movil::lista_chat({}), R"({"lista":[]})");
}

TEST(BateriaMovil, parametros_y_informes) {
    // With a repeated name the first value wins.
    EXPECT_EQ(movil::parametro("a=1&b=2&a=3", "a"), std::optional<std::string_view>("1"));
    EXPECT_EQ(movil::parametro("ab=1&b", "b"), std::nullopt);  // without "=" never matches
    // The value comes back raw: %31 is not decoded into "1".
    EXPECT_EQ(movil::parametro("b=&c=%31", "c"), std::optional<std::string_view>("%31"));
    EXPECT_EQ(movil::parametro("b=", "b"), std::optional<std::string_view>(""));

    using I = movil::InformeBateria;
    using N = movil::Nivel;
    // m and mc fill the first level, p and pc the second, and a bad level empties only its own
    // half. Levels run from 0 to 100, so 100 passes and 101 does not. One plus sign in front is
    // accepted. The charging flag is true only for exactly "1": "true" and "1x" leave it false.
    struct Caso {
        const char* objetivo;
        I esperado;
    } casos[] = {
        {"/api/mando?m=85&mc=1", I{N{85, true}, std::nullopt}},
        {"/api/mando?m=101&p=40&pc=1x", I{std::nullopt, N{40, false}}},
        {"/api/mando?m=+7&mc=true&p=100&pc=1", I{N{7, false}, N{100, true}}},
        {"/api/mando?m=0", I{N{0, false}, std::nullopt}},
        {"/api/mando?m=+0&p=10", I{N{0, false}, N{10, false}}},
        // Zeros in front are refused, however small the number they spell.
        {"/api/mando?m=00019", I{}},
        {"/api/mando?m=07&mc=1&p=+050", I{}},
        {"/api/mando?m=00", I{}},
        {"/api/mando?m=-1&p=4a&mc=1", I{}},
        {"/api/mando?m=&p=+", I{}},
        {"/api/mando?m=99999999999999999999", I{}},
        {"/api/mando?m=%35", I{}},
        {"/api/mando", I{}},
        {"/api/mando?", I{}},
    };
    for (const auto& c : casos) EXPECT_EQ(movil::leer_baterias(c.objetivo), c.esperado) << c.objetivo;
}

// What the routes read, as the test scripts it.
class FuentesGuion final : public movil::Fuentes {
public:
    std::string juegos = "[]";
    // While this is empty there is no preview and the route answers 204.
    std::optional<std::string> previa;
    std::vector<std::string> escenas_pedidas;
    std::vector<movil::MensajeMovil> chat;
    std::map<std::string, std::pair<std::string, movil::InformeBateria>> baterias;

    std::string lista_juegos() override { return juegos; }
    std::optional<std::string> leer_previa(const std::string& escena) override {
        // Each request is noted, even when there is no preview to give, so the test can check
        // which scene was asked for.
        escenas_pedidas.push_back(escena);
        return previa;
    }
    std::vector<movil::MensajeMovil> mensajes_chat() override { return chat; }
    void poner_bateria(const std::string& id, const std::string& nombre, const movil::InformeBateria& i) override {
        // Keyed by phone id, so a newer report replaces the older one instead of adding to it.
        baterias[id] = {nombre, i};
    }
    void quitar_bateria(const std::string& id) override { baterias.erase(id); }
};

class DatosMovil : public Maquina {
protected:
    movil::Estado movil_;
    std::shared_ptr<FuentesGuion> fuentes = std::make_shared<FuentesGuion>();
    void SetUp() override {
        Maquina::SetUp();
        // The fixture and movil_ share one object, so a field changed in the middle of a test is
        // seen by the next request.
        movil_.fuentes = fuentes;
    }
};

TEST_F(DatosMovil, la_bateria_lleva_el_nombre_del_movil_y_un_informe_vacio_la_quita) {
    movil::Ajustes a;
    a.moviles.push_back({"tel1", "Pixel 8", "", 0, false, ""});
    // The name is looked up by id in the saved settings, so they must be written before the first
    // report.
    movil::guardar_ajustes(movil_.vinculo.ajustes, a);

    movil::anotar_bateria(movil_, "tel1", {movil::Nivel{50, true}, std::nullopt});
    movil::anotar_bateria(movil_, "otro", {std::nullopt, movil::Nivel{20, false}});
    ASSERT_EQ(fuentes->baterias.size(), 2u);
    EXPECT_EQ(fuentes->baterias["tel1"].first, "Pixel 8");
    EXPECT_EQ(fuentes->baterias["otro"].first, "");  // not paired: no name
    movil::anotar_bateria(movil_, "tel1", {movil::Nivel{49, false}, std::nullopt});
    EXPECT_EQ(fuentes->baterias["tel1"].second.movil, (movil::Nivel{49, false}));
    movil::anotar_bateria(movil_, "tel1", {});
    // An empty report for a phone that has no entry changes nothing: only "otro" is left
    // afterwards.
    movil::anotar_bateria(movil_, "nadie", {});
    EXPECT_EQ(fuentes->baterias.count("tel1"), 0u);
    EXPECT_EQ(fuentes->baterias.size(), 1u);
}

TEST_F(DatosMovil, las_rutas_responden_selladas_lo_que_dan_las_fuentes) {
    std::uint16_t base = apoyo::puertos_libres(movil::kPuertos);
    ASSERT_NE(base, 0);
    // The first port is chosen at run time, so a port already taken on this machine does not break
    // the test.
    movil_.opciones.primer_puerto = base;
    ASSERT_TRUE(movil::arrancar_web(movil_));
    std::string codigo = movil::nuevo_codigo(movil_.vinculo, false);
    apoyo::Conexion c(*movil::puerto(movil_), "127.0.0.9");
    // Pairing sends a proof of the code, not the code itself. Both sides work out the key and the
    // id from it, so neither travels in this request.
    std::string pide = nucleo::json::escribir(Json{{"prueba", movil::prueba_de(codigo)}, {"nombre", "Prueba"}});
    c.enviar(fmt::format("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Content-Length: {}\r\n\r\n{}", pide.size(), pide));
    ASSERT_TRUE(c.respuesta());
    const std::string llave = movil::llave_de(codigo), id = movil::id_de(codigo);
    int n = 0;
    // The status line, whether the answer's mark held, and the opened body.
    auto pedir = [&](const std::string& objetivo) {
        // The counter gives every request its own nonce, starting at 0000000000000001, even if two
        // of them carry the same ts.
        std::string nonce = fmt::format("{:016x}", ++n);
        std::string ts = std::to_string(movil::ahora_ms());
        // The mark covers the method, the whole target with its query, ts, nonce and the body,
        // empty for a GET. Changing one of them after this line would make the mark wrong.
        std::string cred = id + "." + ts + "." + nonce + "." + movil::marca_peticion(llave, "GET", objetivo, ts, nonce, "");
        c.enviar(fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1\r\nx-vornelle: {}\r\n\r\n", objetivo, cred));
        auto r = c.respuesta();
        EXPECT_TRUE(r);
        if (!r) return std::tuple<std::string, bool, std::string>{};
        // The head keeps the line break of its last header, hence + 2; the body starts after the
        // four bytes of the blank line.
        std::string cabeza = r->substr(0, r->find("\r\n\r\n") + 2), cuerpo = r->substr(r->find("\r\n\r\n") + 4);
        // "HTTP/1.1 " takes nine characters, so the status is what follows up to the end of the
        // line, such as "200 OK".
        std::string estado = r->substr(9, r->find("\r\n") - 9);
        auto marca = tvvyr::web::cabecera(cabeza, "x-vornelle-r");
        // The mark is computed over the body as it arrived, so it has to be checked before flujo
        // changes cuerpo in place. Using this request's nonce ties the answer to it.
        bool sellada = marca && *marca == movil::marca_respuesta(llave, nonce, estado, cuerpo);
        if (sellada) movil::flujo(llave, 'r', nonce, cuerpo);
        return std::tuple{estado, sellada, cuerpo};
    };

    fuentes->juegos = R"([{"id":"a","nombre":"A"}])";
    EXPECT_EQ(pedir("/api/juegos"), std::tuple("200 OK", true, fuentes->juegos));
    // Even an answer without a body carries a valid mark.
    EXPECT_EQ(pedir("/api/previa"), std::tuple("204 No Content", true, ""));
    fuentes->previa = "data:image/jpeg;base64,SlBFRw==";
    EXPECT_EQ(pedir("/api/previa"), std::tuple("200 OK", true, *fuentes->previa));
    EXPECT_EQ(fuentes->escenas_pedidas, (std::vector<std::string>{"", ""}));  // the phone names no scene
    EXPECT_GT(movil_.ultima_previa.load(), 0);
    fuentes->chat = {{"kick", "ana", "red", "hola"}};
    EXPECT_EQ(pedir("/api/chat"),
              std::tuple("200 OK", true, std::string(R"({"lista":[{"plataforma":"kick","autor":"ana","color":"red","texto":"hola"}]})")));

    // The gamepad mode's report: plain answer, the phone's battery under its pairing name.
    auto [estado, sellada, cuerpo] = pedir("/api/mando?m=85&mc=1&p=300");
    EXPECT_EQ(estado, "200 OK");
    EXPECT_FALSE(sellada);
    EXPECT_TRUE(Json::parse(cuerpo).contains("ms"));
    ASSERT_EQ(fuentes->baterias.count(id), 1u);
    EXPECT_EQ(fuentes->baterias[id].first, "Prueba");
    EXPECT_EQ(fuentes->baterias[id].second, (movil::InformeBateria{movil::Nivel{85, true}, std::nullopt}));
    // No level in the target makes an empty report, which removes the phone's entry.
    pedir("/api/mando");
    EXPECT_EQ(fuentes->baterias.count(id), 0u);

    // Without a credential nothing is read.
    c.enviar("GET /api/mando?m=5 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    auto r = c.respuesta();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->substr(9, 3), "401");
    EXPECT_TRUE(fuentes->baterias.empty());
    // The server was started by this test and not by the fixture, so it is stopped here while
    // movil_ and its sources still exist.
    movil::parar_servidor(movil_);
}

}  // namespace
