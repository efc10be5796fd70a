// The cast commands and the tray's Chromecast entry through the real start-up, against a receiver
// written here at 192.168.77.2:8009 in a namespace of the test's own, the application in the PC's
// at 192.168.77.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "apoyo/espacios_red.hpp"
#include "apoyo/temporal.hpp"
#include "app/bandeja.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tvvyr/receptor_falso.hpp"

namespace prueba_cast_arranque {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plataforma::prueba::AdaptadoresFijos;

std::string contenido(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Flattens a menu so that an entry can be found by its prefix: id "cast" with text "Parar" becomes
// "cast=Parar". An entry without an id becomes "-" and its text is dropped.
std::vector<std::string> textos(const std::vector<app::bandeja::Entrada>& menu) {
    std::vector<std::string> r;
    for (const auto& e : menu) r.push_back(e.id.empty() ? "-" : e.id + "=" + e.texto);
    return r;
}

// The steps build on each other: the tray entry is empty until the first cast saves "Sala", and
// the second cast can only prove that nothing is rewritten because the first one wrote the file.
TEST(CastArranque, enviar_seguir_y_parar_con_la_entrada_de_la_bandeja) {
    // A write to a socket whose other end has closed raises SIGPIPE, which ends the process by
    // default. Ignored, it becomes an ordinary write error, and connections are cut in the middle
    // of this test.
    std::signal(SIGPIPE, SIG_IGN);
    prueba::Maquina maquina;
    apoyo::CasaConTv casa{"cx"};
    // Asked before lista(), so a machine that cannot make namespaces skips the test, while a
    // failed set-up on one that can is a failure.
    if (!casa.posible()) GTEST_SKIP() << "no network namespaces here";
    ASSERT_TRUE(casa.lista());
    apoyo::CarpetaTemporal carpeta;
    ASSERT_EQ(prueba_cast::certificado(carpeta.ruta(), "a").size(), 64u);
    // A socket belongs to the network namespace of the thread that creates it, so the receiver is
    // built on a thread inside the TV's. The pointer is then used from other threads without
    // moving the socket.
    auto tv = apoyo::en_espacio(casa.tv, [&] {
                  return std::make_unique<prueba_cast::Receptor>(carpeta.ruta(), "a", 8009, AdaptadoresFijos::ipv4(192, 168, 77, 2));
              }).get();
    // The one adapter the application is told about. It shares its network with the receiver,
    // which is what lets "Sala" through below and refuses the device with the address from
    // elsewhere.
    auto red = std::make_shared<AdaptadoresFijos>(std::vector{AdaptadoresFijos::adaptador("veth", AdaptadoresFijos::ipv4(192, 168, 77, 1), true)});
    plataforma::fijar_adaptadores(red);
    // Set before the application is made, with ports found free at this moment, so the test does
    // not depend on a fixed port being unused.
    maquina.variable("KESTRUN_TVVYR_PUERTO", std::to_string(apoyo::puertos_libres(5)));
    const fs::path datos = *nucleo::carpeta_datos();

    apoyo::en_espacio(casa.pc, [&] {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        // The tray's Chromecast entry, "" when it has none.
        auto menu = [&] {
            // Queued work runs first; otherwise the menu read here could be the one from before
            // the last command.
            a.shell->procesar_pendientes();
            for (const auto& e : textos(a.icono->creado->menu))
                if (e.starts_with("cast=")) return e;
            // Written as std::string because the lambda's return type is deduced: a bare "" would
            // not agree with the return inside the loop.
            return std::string();
        };
        // A command that fails is reported with its name and gives a null Json, so the test goes
        // on and the comparisons that follow fail instead of an empty answer being parsed.
        auto json = [&](const std::string& c, Json args = Json::object()) {
            auto r = a.llamar(c, std::move(args));
            EXPECT_TRUE(r.exito) << c << ": " << r.error;
            return r.exito ? *nucleo::json::analizar(r.json) : Json();
        };
        // Polls up to 2000 times with 5 ms between, so it gives up after some 10 seconds of real
        // time. On giving up it returns the last state seen, and the caller's own checks report
        // the failure.
        auto esperar_estado = [&](auto prueba) {
            Json e;
            for (int i = 0; i < 2000; ++i) {
                e = json("tvvyr_cast_estado");
                if (prueba(e)) break;
                std::this_thread::sleep_for(5ms);
            }
            return e;
        };

        // Compared as text, so the order of the keys counts too, and so does the difference
        // between a null "error" and an empty "fase".
        EXPECT_EQ(nucleo::json::escribir(json("tvvyr_cast_estado")), R"({"activo":false,"equipo":null,"fase":"","error":null,"cortafuegos":false})");
        const auto t = [](const char* x) { return std::string(idioma::traducir(x)); };
        const std::string enviar = "cast=" + idioma::traducir("Enviar a «{tv}»", {{"tv", "Sala"}});
        EXPECT_EQ(menu(), "") << "no device saved yet";

        // Refusals come before anything is saved or started.
        EXPECT_EQ(a.error("tvvyr_cast_enviar", {{"reciente", true}}).empty(), false);
        // A well-formed device whose address is outside the only adapter's network: the refusal is
        // about where it is, not about a missing field.
        EXPECT_EQ(a.error("tvvyr_cast_enviar", {{"equipo", {{"id", "x"}, {"nombre", "X"}, {"modelo", ""}, {"ip", "10.1.1.1"}, {"puerto", 8009}}},
                                                {"reciente", true}}),
                  t("Ese Chromecast no está en la misma red de casa que el PC."));

        const Json sala = {{"id", "sala-id"}, {"nombre", "Sala"}, {"modelo", "Chromecast"}, {"ip", "192.168.77.2"}, {"puerto", 8009}};
        Json e = json("tvvyr_cast_enviar", {{"equipo", sala}, {"reciente", true}});
        EXPECT_EQ(e["activo"], true);
        // The command's answer is already the cast state, taken before the receiver has launched
        // anything.
        EXPECT_EQ(e["fase"], "conectando");
        EXPECT_EQ(e["equipo"], sala);
        // The closing brace right after the port matters: at this point the saved record has no
        // further field, so no pin has been written yet.
        EXPECT_NE(contenido(datos / "tvvyr.json").find(R"("cast":{"id":"sala-id","nombre":"Sala","modelo":"Chromecast","ip":"192.168.77.2","puerto":8009})"),
                  std::string::npos);
        EXPECT_EQ(json("tvvyr_web_estado")["activa"], true) << "the cast started the TV server";
        EXPECT_EQ(menu(), "cast=" + t("Parar el Chromecast"));

        // The receiver cannot open its player: the cast ends with the sentence, which stays readable.
        ASSERT_GE(tv->esperar(2).size(), 2u);
        // The two messages awaited above come first, so the error answers a launch that was really
        // asked for and cannot arrive ahead of it.
        tv->enviar("receiver-0", tvvyr::cast::kEspacioReceptor, {{"type", "LAUNCH_ERROR"}});
        // The end comes from the receiver's message and not from a command, so it has to be waited
        // for. The finished state keeps its phase and error until tvvyr_cast_parar clears them.
        e = esperar_estado([](const Json& j) { return j["activo"] == false; });
        EXPECT_EQ(e["fase"], "acabado");
        EXPECT_EQ(e["error"], t("El Chromecast no ha abierto el reproductor."));
        // Read after the user switches language, the sentence is said in the new one.
        const std::string idioma_antes = idioma::codigo_actual();
        // The expected sentence is looked up by language code, independently of the current
        // language. This shows that the state translates when it is read and does not keep the
        // text of the moment of failure.
        for (const char* codigo : {"en", "de"}) {
            json("idioma_cambiar", {{"idioma", codigo}});
            EXPECT_EQ(json("tvvyr_cast_estado")["error"], idioma::catalogo().traducir("El Chromecast no ha abierto el reproductor.", codigo))
                << codigo;
        }
        // The language is global, and `enviar` was built in the first one: without this the menu
        // comparison below would meet another translation.
        json("idioma_cambiar", {{"idioma", idioma_antes}});
        EXPECT_EQ(json("tvvyr_web_estado")["activa"], false) << "and the TV server it started stopped with it";
        EXPECT_EQ(menu(), enviar);

        // The tray sends to the saved device again; a search first, which finds nothing here.
        EXPECT_EQ(json("tvvyr_cast_parar"), Json(nullptr));
        // Stopping a cast that has already ended is accepted and wipes the "acabado" phase.
        EXPECT_EQ(json("tvvyr_cast_estado")["fase"], "");
        // The whole text is kept, so a change to any field of the file would show after the second
        // cast.
        const auto antes = contenido(datos / "tvvyr.json");
        tv->cerrar_conexion();
        e = json("tvvyr_cast_enviar", {{"equipo", sala}, {"reciente", true}});
        EXPECT_EQ(e["activo"], true);
        EXPECT_EQ(contenido(datos / "tvvyr.json"), antes) << "the same device is not saved again";
        EXPECT_EQ(json("tvvyr_cast_parar"), Json(nullptr));
        // The stop takes effect by the time its answer is back: no polling is needed, although the
        // cast was still starting.
        EXPECT_EQ(json("tvvyr_cast_estado")["activo"], false);
        EXPECT_EQ(menu(), enviar);
    }).get();
    // get() has returned, so the application is gone and nothing uses the adapters now. A failed
    // ASSERT inside the lambda leaves only the lambda, so this line still runs.
    plataforma::fijar_adaptadores(nullptr);
}

// The page keeps the device of the cast state, which carries no pin, and sends it back with
// "Enviar a «Sala»": the pin the first cast left stays, so another machine at that id with another
// certificate gets nothing, neither the LAUNCH nor the LOAD with the access code.
TEST(CastArranque, el_registro_de_la_pagina_no_quita_la_huella) {
    std::signal(SIGPIPE, SIG_IGN);
    prueba::Maquina maquina;
    apoyo::CasaConTv casa{"cy"};
    if (!casa.posible()) GTEST_SKIP() << "no network namespaces here";
    ASSERT_TRUE(casa.lista());
    apoyo::CarpetaTemporal carpeta;
    const std::string huella_a = prueba_cast::certificado(carpeta.ruta(), "a");
    ASSERT_EQ(huella_a.size(), 64u);
    ASSERT_EQ(prueba_cast::certificado(carpeta.ruta(), "b").size(), 64u);
    // Both receivers take the same address and port and differ just in their certificate, so the
    // first must be destroyed before the second is built.
    auto receptor = [&](const char* certificado) {
        return apoyo::en_espacio(casa.tv, [&] {
                   return std::make_unique<prueba_cast::Receptor>(carpeta.ruta(), certificado, 8009, AdaptadoresFijos::ipv4(192, 168, 77, 2));
               }).get();
    };
    auto tv = receptor("a");
    auto red = std::make_shared<AdaptadoresFijos>(std::vector{AdaptadoresFijos::adaptador("veth", AdaptadoresFijos::ipv4(192, 168, 77, 1), true)});
    plataforma::fijar_adaptadores(red);
    maquina.variable("KESTRUN_TVVYR_PUERTO", std::to_string(apoyo::puertos_libres(5)));
    const fs::path datos = *nucleo::carpeta_datos();

    apoyo::en_espacio(casa.pc, [&] {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        auto json = [&](const std::string& c, Json args = Json::object()) {
            auto r = a.llamar(c, std::move(args));
            EXPECT_TRUE(r.exito) << c << ": " << r.error;
            return r.exito ? *nucleo::json::analizar(r.json) : Json();
        };
        // The same polling as in the test above: it returns the last state even if the cast never
        // ended, and the check on "error" then fails.
        auto esperar_fin = [&] {
            Json e;
            for (int i = 0; i < 2000; ++i) {
                e = json("tvvyr_cast_estado");
                if (e["activo"] == false) break;
                std::this_thread::sleep_for(5ms);
            }
            return e;
        };
        const Json sala = {{"id", "sala-id"}, {"nombre", "Sala"}, {"modelo", "Chromecast"}, {"ip", "192.168.77.2"}, {"puerto", 8009}};

        // A first cast that the receiver launches: its certificate is pinned.
        Json e = json("tvvyr_cast_enviar", {{"equipo", sala}, {"reciente", true}});
        ASSERT_EQ(e["activo"], true);
        // What the page keeps as its saved device: the answer's.
        const Json guardado = e["equipo"];
        EXPECT_FALSE(guardado.contains("huella"));
        ASSERT_GE(tv->esperar(2).size(), 2u);
        // Answers the launch with a running application and its transport id, which is what the
        // sender needs before it can address a LOAD to it.
        tv->enviar("receiver-0", tvvyr::cast::kEspacioReceptor,
                   {{"type", "RECEIVER_STATUS"},
                    {"requestId", 1},
                    {"status", {{"applications", Json::array({{{"appId", "CC1AD845"}, {"transportId", "web-7"}, {"sessionId", "s-1"}}})}}}});
        // Payloads that are not objects are passed over first, because value() throws on them.
        tv->esperar_que([](const auto& r) {
            return std::any_of(r.begin(), r.end(), [](const auto& m) { return m.carga.is_object() && m.carga.value("type", "") == "LOAD"; });
        });
        EXPECT_EQ(json("tvvyr_cast_parar"), Json(nullptr));
        // The rest of the test means nothing without a stored pin, so this one is an ASSERT and
        // prints the file.
        ASSERT_NE(contenido(datos / "tvvyr.json").find(huella_a), std::string::npos) << contenido(datos / "tvvyr.json");
        EXPECT_FALSE(json("tvvyr_cast_estado")["equipo"].contains("huella")) << "the page never sees the pin";

        // Another machine takes the device's address and id, with a certificate of its own.
        tv.reset();
        auto otra = receptor("b");
        // "Enviar a «Sala»" with the record the page kept.
        json("tvvyr_cast_enviar", {{"equipo", guardado}, {"reciente", true}});
        e = esperar_fin();
        EXPECT_EQ(e["error"], idioma::traducir("«{n}» no se identifica como la última vez, así que no se le envía nada: podría ser "
                                               "otro aparato en su lugar. Si lo has restablecido o cambiado, vuelve a elegirlo en la lista.",
                                               {{"n", "Sala"}}));
        // Read after esperar_fin, when the attempt is over; an empty list taken earlier would not
        // prove that nothing was going to be sent.
        EXPECT_TRUE(otra->esperar(0).empty()) << otra->diario();
        EXPECT_NE(contenido(datos / "tvvyr.json").find(huella_a), std::string::npos) << "the pin is still the first device's";
        EXPECT_EQ(json("tvvyr_web_estado")["activa"], false) << "the TV server the cast started stopped with it";
    }).get();
    plataforma::fijar_adaptadores(nullptr);
}

// A Chromecast at an address cut off from the TV server would get 403 for every piece it fetches:
// the cast is refused with the reason, and the receiver is sent nothing.
TEST(CastArranque, a_una_direccion_cortada_no_se_manda) {
    std::signal(SIGPIPE, SIG_IGN);
    prueba::Maquina maquina;
    apoyo::CasaConTv casa{"cz"};
    if (!casa.posible()) GTEST_SKIP() << "no network namespaces here";
    ASSERT_TRUE(casa.lista());
    apoyo::CarpetaTemporal carpeta;
    ASSERT_EQ(prueba_cast::certificado(carpeta.ruta(), "a").size(), 64u);
    auto tv = apoyo::en_espacio(casa.tv, [&] {
                  return std::make_unique<prueba_cast::Receptor>(carpeta.ruta(), "a", 8009, AdaptadoresFijos::ipv4(192, 168, 77, 2));
              }).get();
    auto red = std::make_shared<AdaptadoresFijos>(std::vector{AdaptadoresFijos::adaptador("veth", AdaptadoresFijos::ipv4(192, 168, 77, 1), true)});
    plataforma::fijar_adaptadores(red);
    maquina.variable("KESTRUN_TVVYR_PUERTO", std::to_string(apoyo::puertos_libres(5)));

    apoyo::en_espacio(casa.pc, [&] {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        ASSERT_TRUE(a.llamar("tvvyr_web_empezar").exito);
        // The address is cut while the server is running, and before the cast is asked for, so the
        // refusal comes from the cut alone: the network and the device are the ones accepted in
        // the other tests.
        ASSERT_TRUE(a.llamar("tvvyr_web_echar", {{"ip", "192.168.77.2"}}).exito);
        const Json sala = {{"id", "sala-id"}, {"nombre", "Sala"}, {"modelo", "Chromecast"}, {"ip", "192.168.77.2"}, {"puerto", 8009}};
        EXPECT_EQ(a.error("tvvyr_cast_enviar", {{"equipo", sala}, {"reciente", true}}),
                  idioma::traducir("Se ha cortado «{n}» desde Kestrun y no puede traer el vídeo. Para mandarle algo otra vez, hay que "
                                   "cerrar Kestrun en el PC y volver a abrirlo.",
                                   {{"n", "Sala"}}));
        EXPECT_EQ((*nucleo::json::analizar(a.llamar("tvvyr_cast_estado").json))["activo"], false);
        // The opposite of a server started by the cast, which stops with it.
        EXPECT_EQ((*nucleo::json::analizar(a.llamar("tvvyr_web_estado").json))["activa"], true) << "the TV server the user started stays";
        (void)a.llamar("tvvyr_cast_parar");
    }).get();
    // Checked once the application has been destroyed, so no message can still be on its way.
    EXPECT_TRUE(tv->esperar(0).empty()) << tv->diario();
    plataforma::fijar_adaptadores(nullptr);
}

}  // namespace
}  // namespace prueba_cast_arranque
