// The phone remote through the real start-up: switched on in remotevyr.json, its server answers on
// loopback, a phone pairs and signs, and the application's exit ends its connections.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "apoyo/dbusmock.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/telefono_prueba.hpp"
#include "plataforma/energia.hpp"
#include "app/aplicacion.hpp"
#include "idioma/idioma.hpp"
#include "biblioteca/biblioteca.hpp"
#include "fps/bateria.hpp"
#include "movil/instalar_mando.hpp"
#include "movil/mando.hpp"
#include "movil/sello.hpp"
#include "supabase/supabase.hpp"
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "movil/servidor.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/estado.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test picks its own remotevyr.json through arrancar(). The member order matters: the fake
// machine exists before datos asks for the data folder, and the application, declared last, goes
// before the machine it runs on.
class MovilArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    // First port of a free run of movil::kPuertos; the tests check it is not 0 before using it.
    std::uint16_t base = apoyo::puertos_libres(movil::kPuertos);
    std::optional<apoyo::AplicacionPrueba> a;

    // The settings must be on disk before the application is built, since the server is switched
    // on from them. The temporary ofstream closes the file at the end of its own statement.
    void arrancar(std::string_view ajustes) {
        fs::create_directories(datos);
        std::ofstream(datos / "remotevyr.json") << ajustes;
        maquina.variable("KESTRUN_REMOTEVYR_PUERTO", std::to_string(base));
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
    // Does nothing in the tests that already reset the application themselves.
    void TearDown() override { a.reset(); }
};

}  // namespace

TEST_F(MovilArranque, encendido_sirve_empareja_y_se_cierra_con_la_aplicacion) {
    ASSERT_NE(base, 0);
    arrancar(R"({"encendido":true})");
    // The server took the first port of the run, so the connections below can go straight to base.
    ASSERT_EQ(movil::puerto((*a)->movil()), base);

    apoyo::Conexion c(base, "127.0.0.1");
    ASSERT_TRUE(c.conectada());
    // The second argument tells the two kinds of phone apart: false pairs a browser, true the app,
    // which may give more orders.
    std::string codigo = movil::nuevo_codigo((*a)->movil().vinculo, false);
    // The phone sends a proof derived from the code, not the code itself. The doubled braces are
    // fmt's way of writing a literal one.
    std::string cuerpo = fmt::format(R"({{"prueba":"{}","nombre":"Pixel"}})", movil::prueba_de(codigo));
    c.enviar(fmt::format("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\n"
                         "Content-Length: {}\r\n\r\n{}", base, cuerpo.size(), cuerpo));
    auto r = c.respuesta();
    ASSERT_TRUE(r);
    // Fifteen characters are exactly "HTTP/1.1 200 OK", so the rest of the headers does not
    // matter.
    EXPECT_EQ(r->substr(0, 15), "HTTP/1.1 200 OK");

    // The pairing is in the data folder, its key protected.
    std::ifstream f(datos / "remotevyr.json");
    std::string texto(std::istreambuf_iterator<char>(f), {});
    EXPECT_NE(texto.find(movil::id_de(codigo)), std::string::npos);
    // The id may be read in the file, but the key must not appear there as plain text.
    EXPECT_EQ(texto.find(movil::llave_de(codigo)), std::string::npos);

    // Phone and PC each derive the key from the code, so the pairing request had no need to carry
    // it.
    std::string llave = movil::llave_de(codigo), ts = std::to_string(movil::ahora_ms()), nonce = "0102030405060708";
    // The header joins id, time, nonce and mark with dots. The mark covers method, path, time,
    // nonce and body (empty here), so the values signed must be the same ones sent.
    c.enviar(fmt::format("GET /api/estado HTTP/1.1\r\nHost: 127.0.0.1\r\nx-vornelle: {}.{}.{}.{}\r\n\r\n", movil::id_de(codigo), ts,
                         nonce, movil::marca_peticion(llave, "GET", "/api/estado", ts, nonce, "")));
    r = c.respuesta();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(r->find("X-Vornelle-R: "), std::string::npos);

    a.reset();  // the application's exit
    // The connection was left open on purpose: the exit has to end it, not just stop taking new
    // ones.
    c.enviar("GET /api/hora HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(c.cerrada());
}

// Switched off, the application starts normally but reports no port, and a connection to base is
// refused.
TEST_F(MovilArranque, apagado_no_escucha) {
    ASSERT_NE(base, 0);
    arrancar(R"({"encendido":false})");
    EXPECT_FALSE(movil::puerto((*a)->movil()));
    apoyo::Conexion c(base, "127.0.0.1");
    EXPECT_FALSE(c.conectada());
}

// The data routes read the application's own library, preview, chat and battery list.
TEST_F(MovilArranque, las_rutas_de_datos_leen_la_biblioteca_la_previa_el_chat_y_anotan_la_bateria) {
    using namespace std::chrono_literals;
    ASSERT_NE(base, 0);
    arrancar(R"({"encendido":true})");
    // 600 games, more than the 500 the route gives, so the cut can be seen.
    std::vector<biblioteca::Juego> juegos;
    for (int i = 0; i < 600; ++i) {
        biblioteca::Juego j;
        // Padded to three digits so that the order by text is also the order by number.
        j.id = fmt::format("steam:{:03}", i);
        j.nombre = fmt::format("Juego {:03}", i);
        j.instalado = true;
        juegos.push_back(j);
    }
    juegos[599].ultima_vez = 1'700'000'000;  // the one played comes first
    // Not installed, so it is left out. The answer is then steam:599 followed by steam:001 to
    // steam:499, which makes 1 + 499 = 500.
    juegos[0].instalado = false;
    (*a)->biblioteca().reemplazar(juegos);
    // 60 messages for an answer of 50: the oldest ten drop out, so the first is a10 and the last
    // t59.
    for (int i = 0; i < 60; ++i)
        replay::chat::guardar_mensaje((*a)->grabador(), {"twitch", fmt::format("a{}", i), "#12ab3F", fmt::format("t{}", i), {}});

    apoyo::Conexion c(base, "127.0.0.1");
    std::string codigo = movil::nuevo_codigo((*a)->movil().vinculo, false);
    std::string cuerpo = fmt::format(R"({{"prueba":"{}","nombre":"Pixel"}})", movil::prueba_de(codigo));
    c.enviar(fmt::format("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Content-Length: {}\r\n\r\n{}", cuerpo.size(), cuerpo));
    ASSERT_TRUE(c.respuesta());
    const std::string llave = movil::llave_de(codigo), id = movil::id_de(codigo);
    // Gives each request a nonce of its own; the first is "0000000000000001".
    int n = 0;
    // Sends a signed GET on the same connection and returns the status and the readable body, or
    // two empty strings if no answer comes. The target is signed whole, query included.
    auto pedir = [&](const std::string& objetivo) -> std::pair<std::string, std::string> {
        std::string nonce = fmt::format("{:016x}", ++n), ts = std::to_string(movil::ahora_ms());
        c.enviar(fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1\r\nx-vornelle: {}.{}.{}.{}\r\n\r\n", objetivo, id, ts, nonce,
                             movil::marca_peticion(llave, "GET", objetivo, ts, nonce, "")));
        auto r = c.respuesta();
        if (!r) return {};
        std::string cuerpo = r->substr(r->find("\r\n\r\n") + 4);
        // An answer with this header has its body enciphered with the phone's key and the
        // request's nonce; flujo turns it back in place.
        if (r->find("X-Vornelle-R: ") != std::string::npos) movil::flujo(llave, 'r', nonce, cuerpo);
        // Skips the nine characters of "HTTP/1.1 " and stops at the end of the line, leaving for
        // example "204 No Content".
        return {r->substr(9, r->find("\r\n") - 9), cuerpo};
    };

    auto [estado, texto] = pedir("/api/juegos");
    ASSERT_EQ(estado, "200 OK");
    auto lista = Json::parse(texto);
    ASSERT_EQ(lista.size(), 500u);
    EXPECT_EQ(lista[0]["id"], "steam:599");
    EXPECT_EQ(lista[1]["id"], "steam:001");
    EXPECT_EQ(lista[499]["id"], "steam:499");

    auto chat = Json::parse(pedir("/api/chat").second)["lista"];
    ASSERT_EQ(chat.size(), 50u);
    EXPECT_EQ(chat[0]["autor"], "a10");
    EXPECT_EQ(chat[49]["texto"], "t59");

    // Without a stored preview there is no content to send, which is not an error.
    EXPECT_EQ(pedir("/api/previa").first, "204 No Content");
    *(*a)->grabador().previa.bloquear() = {static_cast<std::int64_t>(movil::ahora_ms()), std::string("data:image/jpeg;base64,SlBFRw==")};
    // A preview lives three seconds: at 2,999 ms it is still served, and one millisecond later it
    // is gone. The fake clock makes the edge exact.
    maquina.reloj().avanzar(2999ms);
    EXPECT_EQ(pedir("/api/previa"), (std::pair<std::string, std::string>{"200 OK", "data:image/jpeg;base64,SlBFRw=="}));
    maquina.reloj().avanzar(1ms);
    EXPECT_EQ(pedir("/api/previa").first, "204 No Content");

    // The phone reports its own battery in the query: m is the level and mc=1 says it is charging.
    EXPECT_EQ(pedir("/api/mando?m=85&mc=1").first, "200 OK");
    auto baterias = bateria::baterias((*a)->baterias());
    auto es = std::find_if(baterias.begin(), baterias.end(), [&](const bateria::Bateria& b) { return b.id == "movil:" + id; });
    ASSERT_NE(es, baterias.end());
    EXPECT_EQ(es->nombre, "Pixel");
    EXPECT_EQ(es->nivel, std::optional<std::uint8_t>(85));
    EXPECT_TRUE(es->cargando);
    // The same route without a level removes the phone from the battery list instead of keeping
    // the old figure.
    pedir("/api/mando");
    baterias = bateria::baterias((*a)->baterias());
    EXPECT_TRUE(std::none_of(baterias.begin(), baterias.end(), [&](const bateria::Bateria& b) { return b.id == "movil:" + id; }));
}

// Power and game orders through the real start-up: the browser's phone may do neither; the app's
// suspends the PC through logind (a mock on a private bus) 300 ms after its answer, and a game
// start waits for the main thread, which this test never lets run, for 20 s.
TEST_F(MovilArranque, la_energia_llega_a_logind_y_el_juego_espera_al_hilo_principal) {
    ASSERT_NE(base, 0);
    apoyo::MockDbus logind("logind", "org.freedesktop.login1");
    ASSERT_TRUE(logind.listo());
    // Set before the application starts, so that the suspend order goes to the mock and not to
    // this computer's logind.
    plataforma::fijar_energia(plataforma::energia_linux("/", logind.direccion()));
    // Takes the mock away on every way out, including a failed ASSERT. Declared after logind, it
    // is destroyed before it.
    struct Devolver {
        ~Devolver() { plataforma::fijar_energia(nullptr); }
    } devolver;
    arrancar(R"({"encendido":true})");
    idioma::poner_idioma("es");
    auto& e = (*a)->movil();
    // The browser's phone connects from another loopback address, so the server sees two separate
    // devices.
    apoyo::TelefonoPrueba navegador(base, movil::nuevo_codigo(e.vinculo, false), "127.0.0.8");
    apoyo::TelefonoPrueba app(base, movil::nuevo_codigo(e.vinculo, true));
    ASSERT_TRUE(navegador.vinculado());
    ASSERT_TRUE(app.vinculado());
    auto suspensiones = [&] {
        auto l = logind.llamadas("/org/freedesktop/login1");
        return std::count(l.begin(), l.end(), "Suspend");
    };

    const auto solo_app = Json{{"error", "Por seguridad, el ratón, el teclado y apagar el PC solo funcionan en la app de Android, "
                                         "vinculada con un QR nuevo."}}.dump();
    EXPECT_EQ(navegador.orden(R"({"orden":"energia","id":"suspender"})"), apoyo::TelefonoPrueba::Respuesta("400 Bad Request", solo_app));
    // An unknown power action gets the answer of an unknown order, not the one about needing the
    // app.
    EXPECT_EQ(navegador.orden(R"({"orden":"energia","id":"hibernar"})").second, R"({"error":"Esta orden no existe."})");
    // Time slept so far on the fake clock; the difference taken after the suspend measures the
    // pause before it.
    const auto dormido = maquina.reloj().dormido();
    EXPECT_EQ(app.orden(R"({"orden":"energia","id":"suspender"})"), apoyo::TelefonoPrueba::Respuesta("200 OK", "{}"));
    // The answer arrives before the suspend happens, so the call has to be awaited.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return suspensiones() == 1; }, 30s));
    EXPECT_GE(maquina.reloj().dormido() - dormido, 300ms);
    EXPECT_EQ(suspensiones(), 1);  // the browser's orders did nothing

    biblioteca::Juego j;
    j.id = "steam_620";
    j.nombre = "Portal 2";
    j.instalado = true;
    (*a)->biblioteca().reemplazar({j});
    // Other threads of the application may wait 20 s too: the order's wait is the one that comes.
    int antes = 0;
    while (maquina.reloj().aguardar_esperas_de(20s, antes + 1, 0ms)) ++antes;
    // On another thread because the order does not return until the PC answers, and this thread
    // has to move the clock.
    auto contestacion = std::async(std::launch::async, [&] { return app.orden(R"({"orden":"juego","id":"steam_620"})"); });
    // The clock may advance only once the order is waiting; moved earlier, the advance would not
    // count towards its 20 s.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(20s, antes + 1, 30s));
    // One millisecond short of the limit there must be no answer yet; the next millisecond brings
    // the refusal.
    maquina.reloj().avanzar(19'999ms);
    EXPECT_EQ(contestacion.wait_for(100ms), std::future_status::timeout);
    maquina.reloj().avanzar(1ms);
    EXPECT_EQ(contestacion.get(), apoyo::TelefonoPrueba::Respuesta("400 Bad Request", R"({"error":"Kestrun no ha contestado."})"));

    // Let through, the main thread answers with the library's sentence.
    auto otra = std::async(std::launch::async, [&] { return app.orden(R"({"orden":"juego","id":"nada"})"); });
    while (otra.wait_for(10ms) != std::future_status::ready) (*a).shell->procesar_pendientes();
    EXPECT_EQ(otra.get().second, R"({"error":"No se encuentra el juego nada"})");

    // A destination's rate is clamped by the streaming settings, and the chosen platforms stored.
    EXPECT_EQ(app.orden(R"({"orden":"directo_calidad","id":"kick","valor":500,"resolucion":"720","fps":30})").first, "200 OK");
    EXPECT_EQ(app.orden(R"({"orden":"directo_elegir","id":"kick","valor":1})").first, "200 OK");
    // A platform that is not among the known ones is answered like an order that does not exist.
    EXPECT_EQ(app.orden(R"({"orden":"directo_calidad","id":"mixer","valor":5})").second, R"({"error":"Esta orden no existe."})");

    // The other orders reach their areas: each answers as that area does on this idle PC.
    struct Caso {
        const char* orden;
        const char* estado;
    };
    // The preview is switched on and then off, in that order, so the flag checked after the loop
    // must end up false.
    for (const auto& c : std::initializer_list<Caso>{
             {R"({"orden":"micro"})", "200 OK"},
             {R"({"orden":"escena","id":"juego"})", "200 OK"},
             {R"({"orden":"escena","id":"no_existe"})", "400 Bad Request"},
             {R"({"orden":"previa","valor":1})", "200 OK"},
             {R"({"orden":"previa","valor":0})", "200 OK"},
             {R"({"orden":"directo_parar"})", "200 OK"},
             {R"({"orden":"directo_empezar"})", "400 Bad Request"},  // Kick has no key
             {R"({"orden":"chat_enviar","texto":"hola"})", "400 Bad Request"},
             {R"({"orden":"tecla","id":"intro"})", "400 Bad Request"},
             {R"({"orden":"clip"})", "400 Bad Request"},
         })
        EXPECT_EQ(app.orden(c.orden).first, c.estado) << c.orden;
    EXPECT_EQ(app.orden(R"({"orden":"tecla","id":"intro"})").second,
              R"({"error":"Activa «Ratón y teclado» en Remotevyr, dentro de Kestrun."})");
    EXPECT_FALSE(e.previa_activa.load());

    // Read back as the phone sees it, so the changes made by the orders above are checked through
    // the whole path.
    const Json estado = app.estado();
    Json kick;
    // If the platform were not listed, kick would stay null and the checks below would fail, the
    // first one printing the list received.
    for (const auto& p : estado["plataformas"])
        if (p["id"] == "kick") kick = p;
    EXPECT_EQ(kick["mbps"], 100.0) << estado["plataformas"].dump();
    EXPECT_EQ(kick["resolucion"], "720");
    EXPECT_EQ(kick["fps"], 30);
    EXPECT_EQ(kick["elegida"], true);
    EXPECT_EQ(estado["sinapp"], false);
    EXPECT_TRUE(estado["pc"].is_object());
    EXPECT_EQ(estado["directo"]["activo"], false);
    EXPECT_TRUE(estado["grabacion"].is_null());
    EXPECT_EQ(estado["plataformas"].size(), 5u);
}

namespace {

// A virtual pad that counts the reports it is sent and answers with a fixed vibration, which the
// test looks for at the phone's end.
class PadContado final : public plataforma::MandoVirtual {
public:
    explicit PadContado(std::shared_ptr<std::atomic<int>> n) : n_(std::move(n)) {}
    bool enviar(const plataforma::InformeMando&) override {
        ++*n_;
        return true;
    }
    plataforma::Vibracion vibracion() override { return {120, 0}; }

private:
    // Shared with the bus, so the count can be read without reaching the pad, which belongs to the
    // application.
    std::shared_ptr<std::atomic<int>> n_;
};

class BusContado final : public plataforma::BusMandos {
public:
    std::shared_ptr<std::atomic<int>> informes = std::make_shared<std::atomic<int>>(0);
    bool disponible() override { return true; }
    // Every pad plugged in adds to the same counter.
    nucleo::Resultado<std::unique_ptr<plataforma::MandoVirtual>> enchufar() override {
        return std::unique_ptr<plataforma::MandoVirtual>(std::make_unique<PadContado>(informes));
    }
};

}  // namespace

// No pad bus is set here. The installer's refusal is compared through its translation, so the test
// holds in whichever language is current, and the state reports "vigem" as false.
TEST_F(MovilArranque, sin_uinput_el_instalador_dice_lo_que_hace_falta_en_linux) {
    ASSERT_NE(base, 0);
    arrancar(R"({"encendido":true})");
    auto r = a->llamar("movil_vigem_instalar");
    ASSERT_FALSE(r.exito);
    EXPECT_EQ(r.error, idioma::traducir(movil::instalar::kSinInstalar));
    auto e = a->llamar("movil_estado");
    ASSERT_TRUE(e.exito) << e.error;
    EXPECT_FALSE(Json::parse(e.json).at("vigem").get<bool>());
}

TEST_F(MovilArranque, el_mando_del_movil_llega_al_bus_y_vibra) {
    ASSERT_NE(base, 0);
    auto bus = std::make_shared<BusContado>();
    // Set before the start so that the application finds this bus and not the system's.
    plataforma::fijar_bus_mandos(bus);
    const std::string id = "movilprueba00001", llave = "llave-del-movil";
    // The phone is written into the settings as already paired, its key protected as the
    // application stores it, so no pairing exchange is needed.
    arrancar(fmt::format(R"({{"encendido":true,"moviles":[{{"id":"{}","nombre":"Pixel","llave":"{}","desde":0,"app":true}}]}})",
                         id, *supabase::proteger(llave)));
    auto r = a->llamar("movil_mando", {{"si", true}});
    ASSERT_TRUE(r.exito) << r.error;
    auto estado = Json::parse(r.json);
    EXPECT_TRUE(estado.at("mando").get<bool>());
    // Here "vigem" tells that the pad bus is available, as BusContado answers.
    EXPECT_TRUE(estado.at("vigem").get<bool>());

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in pc{};
    pc.sin_family = AF_INET;
    // Pad reports go by UDP to the same port number that serves HTTP over TCP.
    pc.sin_port = htons(base);
    ::inet_pton(AF_INET, "127.0.0.1", &pc.sin_addr);
    movil::mando::Paquete p;
    p.id = id;
    p.hora = movil::ahora_ms() + 1;
    // One button held down. The packet is then written with the phone's key, which is how the
    // server accepts it as coming from that phone.
    p.informe.botones = plataforma::kBotonA;
    auto d = movil::mando::escribir_paquete(llave, p);
    ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&pc), sizeof pc);
    // Waits up to five seconds for the reply, so that recv cannot block the test if none comes.
    pollfd espera{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&espera, 1, 5000), 1);
    std::array<std::uint8_t, 128> b{};
    const auto n = ::recv(fd, b.data(), b.size(), 0);
    ::close(fd);
    // recv gives -1 on failure; max turns it into an empty span instead of a huge length.
    auto v = movil::mando::leer_vibracion(llave, std::span(b.data(), static_cast<std::size_t>(std::max<ssize_t>(n, 0))));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->vibracion, (plataforma::Vibracion{120, 0}));
    // One packet sent, exactly one report delivered to the pad.
    EXPECT_EQ(bus->informes->load(), 1);

    r = a->llamar("movil_mando", {{"si", false}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_FALSE(Json::parse(r.json).at("mando").get<bool>());
    // The application lets go of its pad before the bus is taken away.
    a.reset();
    plataforma::fijar_bus_mandos(nullptr);
}

// Neighbours holding every connection they can, each asking the time every few seconds, cannot
// keep the paired phone out: a phone's connection gets in, proves itself and is answered while
// the abuse goes on, and the neighbours' connections end with their life.
TEST_F(MovilArranque, los_vecinos_no_dejan_fuera_al_movil_vinculado) {
    ASSERT_NE(base, 0);
    arrancar(R"({"encendido":true})");
    auto& e = (*a)->movil();
    const char* vecindario[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    std::vector<std::unique_ptr<apoyo::Conexion>> vecinos;
    // i / 6 shares the 18 connections out, six to each of the three addresses.
    for (int i = 0; i < 18; ++i) vecinos.push_back(std::make_unique<apoyo::Conexion>(base, vecindario[i / 6]));
    const std::string hora = "GET /api/hora HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Each neighbour asks the time, which needs no pairing, and waits up to 300 ms. Returns how
    // many were answered.
    auto abusar = [&] {
        int contestadas = 0;
        for (auto& v : vecinos) {
            v->enviar(hora);
            contestadas += v->respuesta(300ms).has_value();
        }
        return contestadas;
    };
    abusar();  // by its end every connection was taken in or turned away
    // Of the 18 connections 16 are held and two were turned away, so the neighbours have filled
    // the room open to them.
    EXPECT_EQ(abusar(), 16);

    apoyo::TelefonoPrueba movil(base, movil::nuevo_codigo(e.vinculo, false), "127.0.0.9");
    ASSERT_TRUE(movil.vinculado());
    // The abuse goes on between requests, so the paired phone is checked against neighbours that
    // stay active.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(movil.pedir("GET", "/api/estado").first, "200 OK");
        abusar();
    }
    // A second phone, from an address of its own, opens its connection in the middle of it all.
    apoyo::TelefonoPrueba otro(base, movil::nuevo_codigo(e.vinculo, true), "127.0.0.8");
    ASSERT_TRUE(otro.vinculado());
    EXPECT_EQ(otro.pedir("GET", "/api/juegos").first, "200 OK");

    // Jumps the clock by the life allowed to a connection that has not proved itself. Asking the
    // time did not count as proof, so all the neighbours are closed, while both phones are still
    // answered.
    maquina.reloj().avanzar(movil::kVidaSinProbar);
    for (auto& v : vecinos) EXPECT_TRUE(v->cerrada());
    EXPECT_EQ(movil.pedir("GET", "/api/estado").first, "200 OK");
    EXPECT_EQ(otro.pedir("GET", "/api/chat").first, "200 OK");
}

// The game order's refusal reaches the phone in the PC's language, with what the phone sent
// cleaned of control characters.
TEST_F(MovilArranque, la_orden_juego_contesta_en_el_idioma_del_pc_y_sin_controles) {
    ASSERT_NE(base, 0);
    arrancar(R"({"encendido":true})");
    // Changed after the start, so the sentence has to be translated when the order is refused.
    idioma::poner_idioma("en");
    apoyo::TelefonoPrueba app(base, movil::nuevo_codigo((*a)->movil().vinculo, true));
    ASSERT_TRUE(app.vinculado());
    auto respuesta = std::async(std::launch::async, [&] {
        // The literal is split because "\x07da" would read d and a as more hex digits. The bell,
        // the escape, the line break and U+0085 (bytes c2 85) are removed; "[2J" is printable and
        // stays, which gives "nada[2JX".
        return app.orden(nucleo::json::escribir(Json{{"orden", "juego"}, {"id", "na\x07" "da\x1b[2J\r\n\xc2\x85X"}}));
    });
    while (respuesta.wait_for(10ms) != std::future_status::ready) (*a).shell->procesar_pendientes();
    EXPECT_EQ(respuesta.get(), apoyo::TelefonoPrueba::Respuesta("400 Bad Request", R"({"error":"Game nada[2JX not found"})"));
}
