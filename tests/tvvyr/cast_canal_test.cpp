// The Cast V2 channel against a receiver written here (TLS on loopback): the messages both ways,
// the heartbeat, the pinned certificate of a receiver that comes back with another, the frames
// that lose the connection, and the peers that never make one.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "apoyo/espacios_red.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "receptor_falso.hpp"
#include "tvvyr/cast/canal.hpp"

namespace {

using namespace std::chrono_literals;
namespace cast = tvvyr::cast;

const std::string kPerdida = "Se ha perdido la conexión con el Chromecast.";
const std::string kNoConecta = "No se puede conectar con el Chromecast. ¿Está encendido y en la misma red?";

class CanalCast : public ::testing::Test {
protected:
    prueba::Maquina maquina;  // fake clock and data folder
    apoyo::CarpetaTemporal carpeta;
    std::string huella_a = prueba_cast::certificado(carpeta.ruta(), "a");

    void SetUp() override {
        // The fake receiver's own writes to a PC that hung up.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(huella_a.size(), 64u) << "openssl could not make a certificate";
    }

    tvvyr::Equipo equipo(std::uint16_t puerto, std::string huella = {}) {
        return {"sala-id", "Sala", "Chromecast", "127.0.0.1", puerto, std::move(huella)};
    }

    // Turns of the session loop until `n` messages came back (each turn waits at most 400 ms).
    static std::vector<cast::Mensaje> turnos(cast::Canal& c, std::size_t n) {
        std::vector<cast::Mensaje> todos;
        for (int i = 0; i < 50 && todos.size() < n; ++i) {
            auto r = c.turno();
            EXPECT_TRUE(r.ok()) << r.mensaje();
            if (!r) break;
            for (auto& m : *r) todos.push_back(std::move(m));
        }
        return todos;
    }
};

TEST_F(CanalCast, conecta_manda_y_contesta_al_ping_del_receptor) {
    prueba_cast::Receptor receptor(carpeta.ruta(), "a");
    auto canal = cast::Canal::abrir(equipo(receptor.puerto()));
    ASSERT_TRUE(canal.ok()) << canal.mensaje();
    EXPECT_EQ((*canal)->huella(), huella_a);

    Json connect = Json::object();
    connect["type"] = "CONNECT";
    ASSERT_TRUE((*canal)->enviar_mensaje("receiver-0", cast::kEspacioConexion, connect).ok());
    auto llegado = receptor.esperar(1);
    ASSERT_EQ(llegado.size(), 1u);
    EXPECT_EQ(llegado[0].origen, "sender-0");
    EXPECT_EQ(llegado[0].destino, "receiver-0");
    EXPECT_EQ(llegado[0].espacio, cast::kEspacioConexion);
    EXPECT_EQ(llegado[0].carga, connect);

    // The receiver's PING is answered to whoever sent it; its status comes out of the turn.
    receptor.enviar("Tr@n5p0rt-0", cast::kEspacioLatido, {{"type", "PING"}});
    receptor.enviar("receiver-0", cast::kEspacioReceptor, {{"type", "RECEIVER_STATUS"}, {"requestId", 1}});
    auto vistos = turnos(**canal, 2);
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(vistos[1].carga["type"], "RECEIVER_STATUS");
    llegado = receptor.esperar(2);
    ASSERT_EQ(llegado.size(), 2u);
    EXPECT_EQ(llegado[1].destino, "Tr@n5p0rt-0");
    EXPECT_EQ(llegado[1].espacio, cast::kEspacioLatido);
    EXPECT_EQ(nucleo::json::escribir(llegado[1].carga), R"({"type":"PONG"})");
}

TEST_F(CanalCast, latido_cada_cinco_segundos_y_perdida_tras_veinte_sin_nada) {
    prueba_cast::Receptor receptor(carpeta.ruta(), "a");
    auto canal = cast::Canal::abrir(equipo(receptor.puerto()));
    ASSERT_TRUE(canal.ok()) << canal.mensaje();
    auto& c = **canal;
    c.empezar_latido();
    maquina.reloj().avanzar(5000ms);
    ASSERT_TRUE(c.turno().ok());  // exactly 5 s: not yet
    maquina.reloj().avanzar(1ms);
    ASSERT_TRUE(c.turno().ok());
    auto llegado = receptor.esperar(1);
    ASSERT_EQ(llegado.size(), 1u);
    EXPECT_EQ(llegado[0].destino, "receiver-0");
    EXPECT_EQ(nucleo::json::escribir(llegado[0].carga), R"({"type":"PING"})");

    // A message at 19 s restarts the silence clock: 20 s after it the channel still stands,
    // 1 ms later it is lost.
    maquina.reloj().avanzar(13999ms);  // 19 s
    receptor.enviar("receiver-0", cast::kEspacioLatido, {{"type", "PONG"}});
    ASSERT_EQ(turnos(c, 1).size(), 1u);
    maquina.reloj().avanzar(20000ms);
    EXPECT_TRUE(c.turno().ok());
    maquina.reloj().avanzar(1ms);
    auto r = c.turno();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), kPerdida);
}

TEST_F(CanalCast, un_receptor_con_otro_certificado_se_rechaza_hasta_elegirlo_de_nuevo) {
    const std::string huella_b = prueba_cast::certificado(carpeta.ruta(), "b");
    std::uint16_t puerto = 0;
    {
        prueba_cast::Receptor receptor(carpeta.ruta(), "a");
        puerto = receptor.puerto();
        // The pinned certificate, in either case, is accepted.
        std::string mayusculas = huella_a;
        for (auto& ch : mayusculas) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        auto canal = cast::Canal::abrir(equipo(puerto, mayusculas));
        ASSERT_TRUE(canal.ok()) << canal.mensaje();
    }
    // Restarted on the same address with a new certificate.
    prueba_cast::Receptor otro(carpeta.ruta(), "b", puerto);
    auto rechazo = cast::Canal::abrir(equipo(puerto, huella_a));
    ASSERT_FALSE(rechazo.ok());
    EXPECT_EQ(rechazo.mensaje(), idioma::traducir("«{n}» no se identifica como la última vez, así que no se le envía nada: podría ser "
                                                  "otro aparato en su lugar. Si lo has restablecido o cambiado, vuelve a elegirlo en la lista.",
                                                  {{"n", "Sala"}}));
    EXPECT_NE(rechazo.mensaje().find("«Sala»"), std::string::npos);
    EXPECT_TRUE(otro.esperar(0).empty());  // nothing was sent to it

    // Chosen again from a search: no fingerprint yet, and the new one is what it shows.
    auto de_nuevo = cast::Canal::abrir(equipo(puerto));
    ASSERT_TRUE(de_nuevo.ok()) << de_nuevo.mensaje();
    EXPECT_EQ((*de_nuevo)->huella(), huella_b);
}

TEST_F(CanalCast, la_huella_se_guarda_en_el_equipo_elegido_solo_la_primera_vez) {
    const auto ruta = *tvvyr::ruta_ajustes();
    tvvyr::Ajustes a;
    a.cast = tvvyr::Equipo{"Sala-ID", "Sala", "Chromecast", "192.168.77.2", 8009, ""};
    tvvyr::guardar_ajustes(a);

    cast::guardar_huella(equipo(8009), "ab01");  // id in other case: the same device
    cast::guardar_huella(equipo(8009), "ffff");  // a second cast keeps the first
    tvvyr::Equipo otro = equipo(8009);
    otro.id = "otro";
    a = tvvyr::leer_ajustes();
    cast::guardar_huella(otro, "eeee");
    std::ifstream f(ruta);
    std::string texto((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(texto.find(R"("cast":{"id":"Sala-ID","nombre":"Sala","modelo":"Chromecast","ip":"192.168.77.2","puerto":8009,"huella":"ab01"})"),
              std::string::npos)
        << texto;
    EXPECT_EQ(tvvyr::leer_ajustes().cast->huella, "ab01");

    // No saved device: nothing is written.
    tvvyr::guardar_ajustes({});
    cast::guardar_huella(equipo(8009), "ab01");
    EXPECT_FALSE(tvvyr::leer_ajustes().cast);
}

TEST_F(CanalCast, tramas_que_pierden_la_conexion) {
    struct Caso {
        const char* que;
        std::vector<std::uint8_t> bytes;
        bool cerrar;
    } casos[] = {
        {"a length of 1 MiB + 1", {0x00, 0x10, 0x00, 0x01, 0x08, 0x00}, false},
        {"the receiver goes away", {}, true},
    };
    for (const auto& c : casos) {
        prueba_cast::Receptor receptor(carpeta.ruta(), "a");
        auto canal = cast::Canal::abrir(equipo(receptor.puerto()));
        ASSERT_TRUE(canal.ok()) << c.que << ": " << canal.mensaje();
        if (!c.bytes.empty()) receptor.enviar_crudo(c.bytes);
        if (c.cerrar) receptor.cerrar_conexion();
        nucleo::Resultado<std::vector<cast::Mensaje>> r = std::vector<cast::Mensaje>{};
        for (int i = 0; i < 50 && r.ok(); ++i) r = (*canal)->recibir();
        ASSERT_FALSE(r.ok()) << c.que;
        EXPECT_EQ(r.mensaje(), kPerdida) << c.que;
    }
}

TEST_F(CanalCast, sin_receptor_o_sin_tls_no_conecta) {
    // A port nobody listens on.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    auto cerrado = cast::Canal::abrir(equipo(ntohs(a.sin_port)));
    ASSERT_FALSE(cerrado.ok());
    EXPECT_EQ(cerrado.mensaje(), kNoConecta);

    // Listening, but it answers the handshake with plain text and hangs up.
    ::listen(s, 1);
    std::thread par([s] {
        int c = ::accept(s, nullptr, nullptr);
        const char texto[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
        (void)!::write(c, texto, sizeof texto - 1);
        ::close(c);
    });
    auto sin_tls = cast::Canal::abrir(equipo(ntohs(a.sin_port)));
    par.join();
    ::close(s);
    ASSERT_FALSE(sin_tls.ok());
    EXPECT_EQ(sin_tls.mensaje(), kNoConecta);

    tvvyr::Equipo mala = equipo(8009);
    mala.ip = "sala.local";
    EXPECT_EQ(cast::Canal::abrir(mala).mensaje(), kNoConecta);
}

TEST_F(CanalCast, puerto_cero_es_el_8009) {
    // Port 8009 of a namespace of its own is surely free.
    apoyo::CasaConTv casa("cz");
    if (!casa.posible()) GTEST_SKIP() << "no network namespaces here";
    ASSERT_TRUE(casa.lista());
    auto r = apoyo::en_espacio(casa.tv, [&] {
        prueba_cast::Receptor receptor(carpeta.ruta(), "a", 8009);
        auto canal = cast::Canal::abrir(equipo(0));
        return canal ? (*canal)->huella() : canal.mensaje();
    }).get();
    EXPECT_EQ(r, huella_a);
}

}  // namespace
