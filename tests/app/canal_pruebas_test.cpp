// The native side for the front end's browser tests: the real application object on the headless
// shell and a fixture machine, reached by the page through a loopback channel that checks a
// per-run token. It lives in a test program on purpose (no build of the program carries it), and
// serves only when the browser tests start it:
//
//   KESTRUN_CANAL_PRUEBAS=1 test_app --gtest_filter=CanalPruebas.servir
//
// It prints "CANAL <port> <token>" once ready, then serves until POST /parar (or ten minutes):
//   POST /invocar  {cmd, args}   → {exito, valor}: the command's answer, or its error text
//   GET  /eventos?desde=N        → [[n, name, payload], ...]: the events sent since the n-th
//   GET  /estado                 → {ventanas: [...], vistas: [...], raiz, datos}: what the headless
//                                  shell holds, the fixture machine's root and the data folder
//   POST /dialogo  {ruta}        → null: the next file or folder dialog answers that path (null: cancel)
//   POST /parar
// Every request carries the token in the "X-Kestrun-Token" header; any other gets 403. Calls are
// run on this test's thread, which stands in for the interface thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/servidor_http.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string token_canal() {
    std::random_device azar;
    std::string t;
    for (int i = 0; i < 32; ++i) t += "0123456789abcdef"[azar() % 16];
    return t;
}

struct PedidoCanal {
    std::string comando;
    Json argumentos;
    std::optional<std::optional<std::string>> dialogo;  // set: a dialog answer to queue
    std::promise<puente::Respuesta> respuesta;
};

TEST(CanalPruebas, servir) {
    const char* activo = std::getenv("KESTRUN_CANAL_PRUEBAS");
    if (!activo || std::string(activo) != "1") GTEST_SKIP() << "only for the front end's browser tests";

    plataforma::prueba::Maquina maquina;
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
    plataforma::fijar_monitores(monitores);
    fs::create_directories(*nucleo::carpeta_datos());
    configuracion::olvidar_para_prueba();
    supabase::olvidar_para_prueba();

    std::mutex m;
    std::condition_variable cv;
    std::deque<std::shared_ptr<PedidoCanal>> pedidos;
    std::vector<std::pair<std::string, Json>> eventos;
    bool parar = false;
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        eventos.emplace_back(n, c);
    });

    {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(a.aplicacion);
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        // The set-up routine opens the main window; its page is the one the browser shows.
        ASSERT_TRUE(a.shell->existe_ventana("main"));

        const std::string token = token_canal();
        const std::vector<std::pair<std::string, std::string>> cors = {
            {"Access-Control-Allow-Origin", "*"},
            {"Access-Control-Allow-Headers", "content-type, x-kestrun-token"},
            {"Access-Control-Allow-Methods", "GET, POST"},
        };
        auto json = [&](int estado, const Json& cuerpo) {
            auto cab = cors;
            cab.emplace_back("Content-Type", "application/json");
            return apoyo::RespuestaFalsa{estado, cab, nucleo::json::escribir(cuerpo)};
        };
        apoyo::ServidorHttp servidor;
        servidor.prefijo("*", "/", [&](const apoyo::PeticionRecibida& p) -> apoyo::RespuestaFalsa {
            if (p.metodo == "OPTIONS") return apoyo::RespuestaFalsa{204, cors, ""};
            if (p.cabecera("x-kestrun-token") != token) return json(403, "token");
            if (p.metodo == "POST" && p.camino == "/invocar") {
                auto cuerpo = nucleo::json::analizar(p.cuerpo);
                if (!cuerpo || !cuerpo->is_object() || !(*cuerpo)["cmd"].is_string()) return json(400, "cuerpo");
                auto pedido = std::make_shared<PedidoCanal>();
                pedido->comando = (*cuerpo)["cmd"].get<std::string>();
                pedido->argumentos = cuerpo->value("args", Json::object());
                auto futuro = pedido->respuesta.get_future();
                {
                    std::lock_guard g(m);
                    pedidos.push_back(pedido);
                }
                cv.notify_all();
                if (futuro.wait_for(30s) != std::future_status::ready) return json(504, "sin respuesta");
                auto r = futuro.get();
                auto valor = nucleo::json::analizar(r.json);
                return json(200, Json{{"exito", r.exito}, {"valor", r.exito && valor ? *valor : Json(r.error)}});
            }
            if (p.metodo == "GET" && p.camino == "/eventos") {
                std::size_t desde = 0;
                if (p.consulta.rfind("desde=", 0) == 0) desde = std::strtoull(p.consulta.c_str() + 6, nullptr, 10);
                Json lista = Json::array();
                std::lock_guard g(m);
                for (std::size_t i = desde; i < eventos.size(); ++i)
                    lista.push_back(Json::array({i + 1, eventos[i].first, eventos[i].second}));
                return json(200, lista);
            }
            if (p.metodo == "GET" && p.camino == "/estado") {
                auto pedido = std::make_shared<PedidoCanal>();
                pedido->comando = "";  // the state, read on the interface thread
                auto futuro = pedido->respuesta.get_future();
                {
                    std::lock_guard g(m);
                    pedidos.push_back(pedido);
                }
                cv.notify_all();
                if (futuro.wait_for(30s) != std::future_status::ready) return json(504, "sin respuesta");
                return json(200, Json::parse(futuro.get().json));
            }
            if (p.metodo == "POST" && p.camino == "/dialogo") {
                auto cuerpo = nucleo::json::analizar(p.cuerpo);
                if (!cuerpo || !cuerpo->is_object()) return json(400, "cuerpo");
                const Json ruta = cuerpo->value("ruta", Json());
                if (!ruta.is_null() && !ruta.is_string()) return json(400, "ruta");
                auto pedido = std::make_shared<PedidoCanal>();
                pedido->dialogo = ruta.is_string() ? std::optional<std::string>(ruta.get<std::string>()) : std::nullopt;
                auto futuro = pedido->respuesta.get_future();
                {
                    std::lock_guard g(m);
                    pedidos.push_back(pedido);
                }
                cv.notify_all();
                if (futuro.wait_for(30s) != std::future_status::ready) return json(504, "sin respuesta");
                return json(200, nullptr);
            }
            if (p.metodo == "POST" && p.camino == "/parar") {
                {
                    std::lock_guard g(m);
                    parar = true;
                }
                cv.notify_all();
                return json(200, nullptr);
            }
            return json(404, "ruta");
        });

        std::printf("CANAL %u %s\n", static_cast<unsigned>(servidor.puerto()), token.c_str());
        std::fflush(stdout);

        const auto limite = std::chrono::steady_clock::now() + 10min;
        for (;;) {
            std::shared_ptr<PedidoCanal> pedido;
            {
                std::unique_lock g(m);
                cv.wait_for(g, 50ms, [&] { return parar || !pedidos.empty(); });
                if (parar || std::chrono::steady_clock::now() > limite) break;
                if (!pedidos.empty()) {
                    pedido = pedidos.front();
                    pedidos.pop_front();
                }
            }
            a.shell->procesar_pendientes();
            if (!pedido) continue;
            if (pedido->dialogo) {
                a.shell->respuestas_dialogo.push_back(*pedido->dialogo);
                pedido->respuesta.set_value(puente::Respuesta{true, "null", ""});
            } else if (pedido->comando.empty()) {
                Json vistas = a.shell->vistas();
                puente::Respuesta r;
                r.exito = true;
                r.json = nucleo::json::escribir(Json{{"ventanas", a.shell->ventanas()},
                                                     {"vistas", vistas},
                                                     {"raiz", maquina.raiz().string()},
                                                     {"datos", nucleo::carpeta_datos()->string()}});
                pedido->respuesta.set_value(std::move(r));
            } else {
                pedido->respuesta.set_value(a.llamar(pedido->comando, pedido->argumentos));
                a.shell->procesar_pendientes();
            }
        }
        // Whatever is still waiting gets an answer before the server goes.
        std::lock_guard g(m);
        for (auto& p : pedidos) p->respuesta.set_value(puente::Respuesta{false, "\"cerrando\"", "cerrando"});
        pedidos.clear();
    }
    plataforma::fijar_monitores(nullptr);
    configuracion::olvidar_para_prueba();
    supabase::olvidar_para_prueba();
}

}  // namespace
