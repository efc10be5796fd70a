// The native side for the front end's browser tests: the real application object on the headless
// shell and a fixture machine, reached by the page through a loopback channel that checks a
// per-run token. It lives in a test program on purpose (no build of the program carries it), and
// serves only when the browser tests start it:
//
//   KESTRUN_CANAL_PRUEBAS=1 test_app --gtest_filter=CanalPruebas.servir
//
// KESTRUN_CANAL_ESCENARIO may hold words that change the fixture machine (see preparar_maquina).
// It prints "CANAL <port> <token>" once ready, then serves until POST /parar (or ten minutes):
//   POST /invocar  {cmd, args}   → {exito, valor}: the command's answer, or its error text
//   GET  /eventos?desde=N        → [[n, name, payload], ...]: the events sent since the n-th
//   GET  /estado                 → {ventanas, vistas, raiz, ahora}: what the headless shell holds,
//                                  the machine's root folder and its clock (Unix milliseconds)
//   POST /emitir   {nombre, carga}  sends an event as the native side would
//   POST /dialogo  {ruta}        the next file dialog's answer: a path under the machine's root,
//                                  or null for a cancelled dialog (with none queued, dialogs cancel)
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
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "apoyo/aplicacion.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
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

std::set<std::string> palabras_escenario() {
    std::set<std::string> r;
    const char* e = std::getenv("KESTRUN_CANAL_ESCENARIO");
    std::istringstream s(e ? e : "");
    for (std::string p; s >> p;) r.insert(p);
    return r;
}

// A Steam game's manifest; `jugado` is when it was last played (0: never).
std::string manifiesto_steam(const std::string& id, const std::string& nombre, const std::string& dir, std::int64_t jugado) {
    std::string t = "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"name\"\t\t\"" + nombre +
                    "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + dir +
                    "\"\n\t\"SizeOnDisk\"\t\t\"12000000000\"\n";
    if (jugado > 0) t += "\t\"LastPlayed\"\t\t\"" + std::to_string(jugado) + "\"\n";
    return t + "}\n";
}

// The machine the walks find: a Steam library with three games and a program the user hid from
// the library, an Epic game, two of the Steam games played (two and forty days before the
// machine's clock) with saves in folders the save settings name, one of which cannot be backed
// up; and a stick to copy saves to. The welcome is over unless the scenario says "bienvenida";
// "windows" makes it a Windows machine.
void preparar_maquina(plataforma::prueba::Maquina& m, const std::set<std::string>& escenario) {
    if (escenario.count("windows")) m.entorno().fijar_sistema("windows");
    const std::int64_t ahora = std::chrono::duration_cast<std::chrono::seconds>(m.reloj().ahora().time_since_epoch()).count();
    const fs::path steam = m.ruta("C:\\Steam");
    m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    const std::tuple<const char*, const char*, std::int64_t> juegos[] = {
        {"570", "Dota 2", 0}, {"730", "Counter-Strike 2", ahora - 40 * 86400}, {"1245620", "Elden Ring", ahora - 2 * 86400},
        {"431960", "Wallpaper Engine", 0}};
    for (const auto& [id, nombre, jugado] : juegos) {
        const std::string dir = std::string("Juego") + id;
        apoyo::escribir(steam / "steamapps" / ("appmanifest_" + std::string(id) + ".acf"), manifiesto_steam(id, nombre, dir, jugado));
        apoyo::escribir(steam / "steamapps" / "common" / dir / "juego.exe", "MZ");
    }
    const fs::path fortnite = m.ruta("D:\\Epic\\Fortnite");
    apoyo::escribir(fortnite / "FortniteLauncher.exe", "MZ");
    Json item = {{"AppName", "Fortnite"}, {"DisplayName", "Fortnite"}, {"InstallLocation", fortnite.string()},
                 {"LaunchExecutable", "FortniteLauncher.exe"}, {"CatalogNamespace", "fn"}, {"CatalogItemId", "4fe75bbc"},
                 {"bIsIncompleteInstall", false}};
    apoyo::escribir(m.ruta("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests\\fortnite.item"),
                    nucleo::json::escribir(item));
    const fs::path elden = m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\EldenRing");
    apoyo::escribir(elden / "ER0000.sl2", std::string(64 * 1024, 'e'));
    apoyo::escribir(elden / "steam_autocloud.vdf", "\"autocloud\" {}");
    const fs::path cs2 = m.ruta("C:\\Users\\jugador\\Documents\\Counter-Strike 2");
    apoyo::escribir(cs2 / "config.cfg", "sensitivity 1.2");
    const fs::path datos = *nucleo::carpeta_datos();
    Json manuales = {{"steam:1245620", Json::array({elden.string()})}, {"steam:730", Json::array({cs2.string()})}};
    apoyo::escribir(datos / "savevyr.json", nucleo::json::escribir(Json{{"manuales", manuales}}));
    // A file where Counter-Strike 2's folder of copies belongs: its backups fail, as on a full disk.
    apoyo::escribir(m.ruta("C:\\Users\\jugador\\Documents\\Vornelle Kestrun\\Copias\\Counter-Strike 2"), "");
    fs::create_directories(m.raiz() / "pendrive");
}

struct PedidoCanal {
    std::string comando;
    Json argumentos;
    std::promise<puente::Respuesta> respuesta;
};

TEST(CanalPruebas, servir) {
    const char* activo = std::getenv("KESTRUN_CANAL_PRUEBAS");
    if (!activo || std::string(activo) != "1") GTEST_SKIP() << "only for the front end's browser tests";

    const auto escenario = palabras_escenario();
    plataforma::prueba::Maquina maquina;
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
    plataforma::fijar_monitores(monitores);
    fs::create_directories(*nucleo::carpeta_datos());
    preparar_maquina(maquina, escenario);
    configuracion::olvidar_para_prueba();
    supabase::olvidar_para_prueba();

    std::mutex m;
    std::condition_variable cv;
    std::deque<std::shared_ptr<PedidoCanal>> pedidos;
    std::vector<std::pair<std::string, Json>> eventos;
    bool parar = false;

    {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(a.aplicacion);
        // Made while the application's state is this thread's, so it hears the application's
        // events (a subscription made before would hear only the test's own), and gone before it.
        nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
            std::lock_guard g(m);
            eventos.emplace_back(n, c);
        });
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        // The set-up routine opens the main window; its page is the one the browser shows.
        ASSERT_TRUE(a.shell->existe_ventana("main"));
        if (!escenario.count("bienvenida")) {
            auto fin = a.llamar("bienvenida_terminar", Json{{"conWindows", false}, {"contribuir", false}});
            ASSERT_TRUE(fin.exito) << fin.error;
        }
        // The library is read first, as the page's first listing would. The user told it
        // Wallpaper Engine is no game; Elden Ring keeps a second, empty save slot, the first one in
        // use.
        ASSERT_TRUE(a.llamar("listar_juegos", Json::object()).exito);
        auto oculto = a.llamar("clasificar_quitar", Json{{"id", "steam:431960"}, {"esJuego", false}});
        ASSERT_TRUE(oculto.exito) << oculto.error;
        for (const auto& [n, modo] : {std::pair{2, "vacio"}, std::pair{1, "cargar"}}) {
            auto r = a.llamar("huecos_cambiar", Json{{"id", "steam:1245620"}, {"n", n}, {"modo", modo}});
            ASSERT_TRUE(r.exito) << r.error;
        }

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
            if (p.metodo == "POST" && (p.camino == "/emitir" || p.camino == "/dialogo")) {
                auto cuerpo = nucleo::json::analizar(p.cuerpo);
                if (!cuerpo || !cuerpo->is_object()) return json(400, "cuerpo");
                auto pedido = std::make_shared<PedidoCanal>();
                pedido->comando = p.camino;  // run on the interface thread, as the rest
                pedido->argumentos = *cuerpo;
                auto futuro = pedido->respuesta.get_future();
                {
                    std::lock_guard g(m);
                    pedidos.push_back(pedido);
                }
                cv.notify_all();
                if (futuro.wait_for(30s) != std::future_status::ready) return json(504, "sin respuesta");
                auto r = futuro.get();
                return json(r.exito ? 200 : 400, r.exito ? Json(nullptr) : Json(r.error));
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
            if (pedido->comando.empty()) {
                Json vistas = a.shell->vistas();
                const auto ahora = std::chrono::duration_cast<std::chrono::milliseconds>(
                    maquina.reloj().ahora().time_since_epoch());
                puente::Respuesta r;
                r.exito = true;
                r.json = nucleo::json::escribir(Json{{"ventanas", a.shell->ventanas()}, {"vistas", vistas},
                                                     {"raiz", maquina.raiz().string()}, {"ahora", ahora.count()}});
                pedido->respuesta.set_value(std::move(r));
            } else if (pedido->comando == "/emitir") {
                const Json& c = pedido->argumentos;
                puente::Respuesta r;
                r.exito = c.contains("nombre") && c["nombre"].is_string();
                if (r.exito) nucleo::emitir(c["nombre"].get<std::string>(), c.value("carga", Json()));
                else r.error = "nombre";
                pedido->respuesta.set_value(std::move(r));
                a.shell->procesar_pendientes();
            } else if (pedido->comando == "/dialogo") {
                const Json& ruta = pedido->argumentos.value("ruta", Json());
                puente::Respuesta r;
                // Only paths inside the fixture machine: the page's tests must not reach the host.
                r.exito = ruta.is_null() || (ruta.is_string() && ruta.get<std::string>().find("..") == std::string::npos &&
                                              !fs::path(ruta.get<std::string>()).is_absolute());
                if (!r.exito) r.error = "ruta";
                else if (ruta.is_null()) a.shell->respuestas_dialogo.push_back(std::optional<std::string>{});
                else a.shell->respuestas_dialogo.push_back(std::optional<std::string>((maquina.raiz() / ruta.get<std::string>()).string()));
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
