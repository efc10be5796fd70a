// The Remotevyr page's commands and the state every one of them answers: the switches, the
// home-network address and the pairing QR with its lifetime, and the paired phones.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <fstream>

#include "apoyo/conexion_cruda.hpp"
#include "apoyo/despacho.hpp"
#include "maquina.hpp"
#include "movil/pagina.hpp"
#include "movil/servidor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "tvvyr/web/qr.hpp"

using namespace prueba_movil;

namespace {

using plataforma::prueba::AdaptadoresFijos;
constexpr auto adaptador = [](std::string nombre, std::uint32_t ip, bool puerta) {
    return AdaptadoresFijos::adaptador(std::move(nombre), ip, puerta);
};

constexpr std::uint32_t k192_168_1_35 = (192u << 24) | (168u << 16) | (1u << 8) | 35u;
constexpr std::uint32_t k10_0_0_7 = (10u << 24) | 7u;

class PaginaMovil : public Maquina, public apoyo::Despacho {
protected:
    std::shared_ptr<movil::Estado> e = std::make_shared<movil::Estado>();
    std::shared_ptr<AdaptadoresFijos> red = std::make_shared<AdaptadoresFijos>();
    std::uint16_t base = 0;

    void SetUp() override {
        Maquina::SetUp();
        red->fijar({adaptador("vboxnet0", k10_0_0_7, false), adaptador("wlp3s0", k192_168_1_35, true)});
        plataforma::fijar_adaptadores(red);
        base = apoyo::puertos_libres(movil::kPuertos);
        ASSERT_NE(base, 0);
        e->opciones.primer_puerto = base;
        movil::registrar_comandos(d, e, false);
    }
    void TearDown() override {
        movil::parar_servidor(*e);
        plataforma::fijar_adaptadores(nullptr);
        Maquina::TearDown();
    }
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? nucleo::json::analizar(r.json).valor_o(Json()) : Json();
    }
    std::string codigo() {
        std::lock_guard g(e->vinculo.cerrojo_pendiente);
        return e->vinculo.pendiente ? e->vinculo.pendiente->codigo : "";
    }
    // A phone paired through the pairing route, as the phone's page does it.
    std::string vincular_movil(std::string nombre) {
        std::string c = codigo();
        Json pide = Json::object();
        pide["prueba"] = movil::prueba_de(c);
        pide["anterior"] = "";
        pide["nombre"] = nombre;
        auto r = movil::vincular(e->vinculo, "192.168.1.50", nucleo::json::escribir(pide));
        EXPECT_EQ(r.estado, "200 OK") << r.cuerpo;
        return c;
    }
    std::string texto_archivo() {
        std::ifstream f(archivo(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

}  // namespace

TEST_F(PaginaMovil, apagado_muestra_los_moviles_sin_direccion_ni_qr) {
    fs::create_directories(datos());
    std::ofstream(archivo()) << R"({"encendido":false,"moviles":[{"id":"aaaaaaaaaaaaaaaa","nombre":"Pixel","llave":"x","desde":1700000000000,"app":true,"ip":"192.168.1.9"}],"raton":true})";
    Json s = ok("movil_estado");
    EXPECT_EQ(nucleo::json::escribir(s),
              R"({"encendido":false,"raton":true,"vibracion":false,"mando":false,"vigem":false,"tienda":false,"jugando":false,)"
              R"("direccion":"","otras":[],"qr":[],"caduca":0,"qr_app":false,"aviso":null,"vinculado":null,)"
              R"("moviles":[{"id":"aaaaaaaaaaaaaaaa","nombre":"Pixel","desde":1700000000000,"conectado":false,"app":true}],"error":null})");
}

TEST_F(PaginaMovil, encender_y_apagar_guardan_el_interruptor) {
    Json s = ok("movil_encender", {{"si", true}});
    EXPECT_EQ(s["encendido"], true);
    EXPECT_EQ(s["vibracion"], true);
    // The adapter with a gateway first; the host-only one after it.
    EXPECT_EQ(s["direccion"], fmt::format("http://192.168.1.35:{}", base));
    EXPECT_EQ(s["otras"], Json::array({fmt::format("http://10.0.0.7:{}", base)}));
    EXPECT_EQ(s["error"], nullptr);
    EXPECT_TRUE(movil::leer_ajustes(e->vinculo.ajustes).encendido);
    apoyo::Conexion c(base);
    EXPECT_TRUE(c.conectada());

    s = ok("movil_encender", {{"si", false}});
    EXPECT_EQ(s["encendido"], false);
    EXPECT_EQ(s["direccion"], "");
    EXPECT_FALSE(movil::puerto(*e));
    EXPECT_FALSE(movil::leer_ajustes(e->vinculo.ajustes).encendido);
}

TEST_F(PaginaMovil, sin_puerto_libre_se_rechaza_y_no_se_guarda) {
    // Every port of the block taken by listeners of the test's own.
    std::vector<int> tomados;
    for (int i = 0; i < movil::kPuertos; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<std::uint16_t>(base + i));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(fd, 1), 0);
        tomados.push_back(fd);
    }
    EXPECT_EQ(error("movil_encender", {{"si", true}}), "No hay ningún puerto libre para el móvil (del 8770 al 8774).");
    EXPECT_EQ(error("movil_vincular", {{"tipo", "app"}}), "No hay ningún puerto libre para el móvil (del 8770 al 8774).");
    EXPECT_FALSE(fs::exists(archivo()));
    for (int fd : tomados) ::close(fd);
    // A missing or mistyped argument is the bridge's own refusal.
    EXPECT_NE(error("movil_encender", Json::object()).find("si"), std::string::npos);
    EXPECT_NE(error("movil_raton", {{"si", "sí"}}).find("si"), std::string::npos);
}

TEST_F(PaginaMovil, vincular_da_el_qr_de_la_app_o_del_navegador) {
    struct Caso {
        const char* tipo;
        bool app;
        char letra;
    } casos[] = {{"app", true, 'v'}, {"navegador", false, 'n'}, {"APP", false, 'n'}};
    for (const auto& c : casos) {
        Json s = ok("movil_vincular", {{"tipo", c.tipo}});
        EXPECT_EQ(s["encendido"], true);  // pairing starts the server
        EXPECT_EQ(s["qr_app"], c.app) << c.tipo;
        EXPECT_EQ(s["caduca"], 300);
        const std::string cod = codigo();
        ASSERT_EQ(cod.size(), 32u);
        EXPECT_EQ(cod.find_first_not_of("0123456789abcdef"), std::string::npos);
        const std::string texto = fmt::format("http://192.168.1.35:{}/#{}={}", base, c.letra, cod);
        EXPECT_EQ(s["qr"].get<std::vector<std::string>>(), tvvyr::web::codigo_qr(texto)) << c.tipo;
    }
}

TEST_F(PaginaMovil, el_qr_caduca_a_los_300_segundos) {
    ok("movil_vincular", {{"tipo", "navegador"}});
    reloj->avanzar(299'500ms);
    Json s = ok("movil_estado");
    EXPECT_EQ(s["caduca"], 0);
    EXPECT_FALSE(s["qr"].empty());
    reloj->avanzar(1000ms);
    s = ok("movil_estado");
    EXPECT_EQ(s["caduca"], 0);
    EXPECT_TRUE(s["qr"].empty());
    EXPECT_EQ(s["qr_app"], false);
    // A new offer clears the old pairing's notice and gives every address its attempts back.
    {
        std::lock_guard g(e->vinculo.cerrojo_intentos);
        e->vinculo.intentos["192.168.1.66"] = {10, 1};
    }
    s = ok("movil_vincular", {{"tipo", "navegador"}});
    EXPECT_EQ(s["caduca"], 300);
    EXPECT_FALSE(movil::bloqueado(e->vinculo, "192.168.1.66"));
}

TEST_F(PaginaMovil, sin_red_de_casa_avisa_y_no_da_qr) {
    red->fijar({adaptador("eth0", (100u << 24) | (64u << 16) | 1u, true)});
    Json s = ok("movil_vincular", {{"tipo", "app"}});
    EXPECT_EQ(s["encendido"], true);
    EXPECT_EQ(s["direccion"], "");
    EXPECT_TRUE(s["qr"].empty());
    EXPECT_EQ(s["error"], "El PC no está conectado a la red de casa (ni por cable ni por wifi).");
}

TEST_F(PaginaMovil, las_direcciones_se_preguntan_cada_cinco_segundos) {
    ok("movil_encender", {{"si", true}});
    const int antes = red->preguntas();
    red->fijar({adaptador("eth0", k10_0_0_7, true)});
    reloj->avanzar(4900ms);
    EXPECT_EQ(ok("movil_estado")["direccion"], fmt::format("http://192.168.1.35:{}", base));
    EXPECT_EQ(red->preguntas(), antes);
    reloj->avanzar(200ms);
    EXPECT_EQ(ok("movil_estado")["direccion"], fmt::format("http://10.0.0.7:{}", base));
}

TEST_F(PaginaMovil, moviles_conectados_renombrar_y_quitar) {
    ok("movil_vincular", {{"tipo", "navegador"}});
    const std::string cod = vincular_movil("Pixel 8");
    const std::string id = movil::id_de(cod);
    Json s = ok("movil_estado");
    EXPECT_EQ(s["vinculado"], "Pixel 8");
    ASSERT_EQ(s["moviles"].size(), 1u);
    EXPECT_EQ(s["moviles"][0]["conectado"], false);  // paired, but no request yet

    {
        std::lock_guard g(e->cerrojo_vistos);
        e->vistos[id] = nucleo::reloj::ahora();
    }
    reloj->avanzar(9000ms);
    s = ok("movil_estado");
    EXPECT_EQ(s["moviles"][0]["conectado"], true);
    reloj->avanzar(1000ms);
    s = ok("movil_estado");
    EXPECT_EQ(s["moviles"][0]["conectado"], false);
    reloj->avanzar(9000ms);
    EXPECT_EQ(ok("movil_estado")["vinculado"], "Pixel 8");  // 19 s after the pairing
    reloj->avanzar(1000ms);
    EXPECT_EQ(ok("movil_estado")["vinculado"], nullptr);

    struct Caso {
        std::string pedido, guardado;
    } nombres[] = {{"Tablet", "Tablet"}, {"   ", "Móvil"}, {"  Mi\x01 móvil  ", "Mi móvil"}, {std::string(60, 'x'), std::string(40, 'x')}};
    for (const auto& n : nombres) {
        s = ok("movil_renombrar", {{"id", id}, {"nombre", n.pedido}});
        EXPECT_EQ(s["moviles"][0]["nombre"], n.guardado) << n.pedido;
    }
    // An id no phone has writes nothing.
    const auto antes = fs::last_write_time(archivo());
    const std::string texto = texto_archivo();
    reloj->avanzar(1000ms);
    ok("movil_renombrar", {{"id", "0000000000000000"}, {"nombre", "Otro"}});
    EXPECT_EQ(texto_archivo(), texto);
    EXPECT_EQ(fs::last_write_time(archivo()), antes);

    // The phone signs a request, as it does while paired...
    auto firmar = [&](const std::string& nonce) {
        const std::string ts = std::to_string(movil::ahora_ms());
        return "GET /api/estado HTTP/1.1\r\nx-vornelle: " + id + "." + ts + "." + nonce + "." +
               movil::marca_peticion(movil::llave_de(cod), "GET", "/api/estado", ts, nonce, "") + "\r\n\r\n";
    };
    e->vinculo.arranque = movil::ahora_ms() - 1000;
    EXPECT_TRUE(std::holds_alternative<movil::Autorizado>(
        movil::comprobar_firma(e->vinculo, firmar("0000000000000001"), "GET", "/api/estado", "")));
    // ...removing an unknown id keeps it but still writes and moves the phones' version...
    const auto version = e->vinculo.ajustes.version_moviles.load();
    s = ok("movil_quitar", {{"id", "ffffffffffffffff"}});
    EXPECT_EQ(s["moviles"].size(), 1u);
    EXPECT_EQ(e->vinculo.ajustes.version_moviles.load(), version + 1);
    // ...and removing it refuses its next request at once, with its key still cached a moment ago.
    s = ok("movil_quitar", {{"id", id}});
    EXPECT_TRUE(s["moviles"].empty());
    EXPECT_EQ(e->vinculo.ajustes.version_moviles.load(), version + 2);
    EXPECT_TRUE(std::holds_alternative<movil::Rechazo>(
        movil::comprobar_firma(e->vinculo, firmar("0000000000000002"), "GET", "/api/estado", "")));
}

TEST_F(PaginaMovil, interruptores_guardados) {
    Json s = ok("movil_raton", {{"si", true}});
    EXPECT_EQ(s["raton"], true);
    EXPECT_TRUE(e->pagina.raton_activo.load());
    s = ok("movil_vibracion", {{"si", false}});
    EXPECT_FALSE(e->pagina.vibracion_activa.load());
    EXPECT_TRUE(movil::leer_ajustes(e->vinculo.ajustes).sin_vibracion);
    // The gamepad switch is stored while the server is off; nothing runs.
    s = ok("movil_mando", {{"si", true}});
    EXPECT_EQ(s["mando"], false);
    EXPECT_TRUE(movil::leer_ajustes(e->vinculo.ajustes).mando);
    s = ok("movil_encender", {{"si", true}});
    EXPECT_EQ(s["vibracion"], false);
    EXPECT_EQ(s["raton"], true);
    EXPECT_EQ(texto_archivo(), R"({"encendido":true,"moviles":[],"raton":true,"botones":[],"sin_vibracion":true,"mando":true})");
    // The start-up takes the mouse switch as stored.
    movil::Estado otro;
    otro.opciones.primer_puerto = base;  // taken: the start-up only logs it
    movil::iniciar(otro);
    EXPECT_TRUE(otro.pagina.raton_activo.load());
}
