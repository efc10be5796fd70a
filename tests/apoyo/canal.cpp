/*
 * Puts a test application behind a small HTTP server, so a page outside the shell can call it as
 * it would call the shell. Server threads check the token, turn a request into a PedidoCanal,
 * queue it and wait on its promise. The thread that called servir_canal takes the requests one at
 * a time, runs them and fulfils the promises. One mutex guards the queue, the event log, the held
 * command names and the stop flag. The loop ends on /parar or at its time limit; then the
 * application closes and queued requests are answered before the server is destroyed.
 */
#include "apoyo/canal.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "app/shell_sin_ventana.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"

namespace apoyo {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string token_canal() {
    std::random_device azar;
    std::string t;
    // 32 hexadecimal digits of 4 bits each. random_device spans the whole unsigned range, a
    // multiple of 16, so the remainder favours no digit.
    for (int i = 0; i < 32; ++i) t += "0123456789abcdef"[azar() % 16];
    return t;
}

// One request on its way from a server thread to the loop. It is held by shared_ptr because the
// server thread may give up waiting while the loop still has to answer. The promise takes one
// value only: a second set_value throws.
struct PedidoCanal {
    enum class Tipo { comando, estado, fixture, emitir, dialogo } tipo = Tipo::comando;
    std::string nombre;
    Json argumentos;
    std::promise<puente::Respuesta> respuesta;
};

// A dialog's answer the page's tests may queue: only paths inside the fixture machine, so a walk
// never reaches the host's own files.
std::optional<fs::path> ruta_en_maquina(const fs::path& raiz, const std::string& ruta) {
    const fs::path r = fs::path(ruta).is_absolute() ? fs::path(ruta) : raiz / ruta;
    // The check is on the text of the path, so the file need not exist. With the root /tmp/m,
    // "a/b" becomes /tmp/m/a/b and passes, while "a/../../x" becomes /tmp/x, whose relative form
    // "../x" starts with ".." and is refused.
    const fs::path normal = r.lexically_normal();
    const auto rel = normal.lexically_relative(raiz.lexically_normal());
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return normal;
}

}  // namespace

void servir_canal(AplicacionPrueba& a, plataforma::prueba::Maquina& maquina, const PasoFixture& paso,
                  std::set<std::string> retenidos, int espacio_red) {
    // The server's handler uses these locals by reference. They are declared before servidor so
    // that they are destroyed after it.
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::shared_ptr<PedidoCanal>> pedidos;
    std::vector<std::pair<std::string, Json>> eventos;
    bool parar = false;
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        eventos.emplace_back(n, c);
    });

    const std::string token = token_canal();
    const std::vector<std::pair<std::string, std::string>> cors = {
        {"Access-Control-Allow-Origin", "*"},
        {"Access-Control-Allow-Headers", "content-type, x-kestrun-token"},
        {"Access-Control-Allow-Methods", "GET, POST"},
    };
    // Error replies carry the CORS headers too; without them the browser would hide the status and
    // body from the page.
    auto json = [&](int estado, const Json& cuerpo) {
        auto cab = cors;
        cab.emplace_back("Content-Type", "application/json");
        return RespuestaFalsa{estado, cab, nucleo::json::escribir(cuerpo)};
    };
    // Hands a request to the interface thread and waits for its answer. A command may be real work
    // that answers when it ends (the lab's processor part is over a minute on some machines), so it
    // waits as long as the channel lives: the walk's own bound decides, and closing answers it.
    auto en_hilo = [&](std::shared_ptr<PedidoCanal> pedido) -> std::optional<puente::Respuesta> {
        const auto espera = pedido->tipo == PedidoCanal::Tipo::comando ? std::chrono::seconds(10min) : 60s;
        // Taken before the push, which moves the pointer away. After a timeout the request stays
        // queued, and the loop may still fulfil its promise with nobody waiting.
        auto futuro = pedido->respuesta.get_future();
        {
            std::lock_guard g(m);
            pedidos.push_back(std::move(pedido));
        }
        cv.notify_all();
        if (futuro.wait_for(espera) != std::future_status::ready) return std::nullopt;
        return futuro.get();
    };
    auto respuesta = [&](const std::optional<puente::Respuesta>& r) {
        if (!r) return json(504, "sin respuesta");
        auto valor = nucleo::json::analizar(r->json);
        // A command that fails still gets status 200, with exito false and its error text as
        // valor; 504 means that no answer came in time.
        return json(200, Json{{"exito", r->exito}, {"valor", r->exito && valor ? *valor : Json(r->error)}});
    };

    // The page sends its calls at once, as to the shell: one waiting for its answer must not hold
    // the next (a link waits for its cancellation).
    // The listening socket belongs to the namespace it is made in, whatever thread serves it.
    int propio = -1;
    if (espacio_red >= 0) {
        // Kept open as the way back: setns moves the calling thread, which is also the one that
        // runs the application.
        propio = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (propio < 0 || ::setns(espacio_red, CLONE_NEWNET) != 0) throw std::runtime_error("setns");
    }
    ServidorHttp servidor(8);
    if (propio >= 0) {
        const bool vuelto = ::setns(propio, CLONE_NEWNET) == 0;
        ::close(propio);
        if (!vuelto) throw std::runtime_error("setns");
    }
    servidor.prefijo("*", "/", [&](const PeticionRecibida& p) -> RespuestaFalsa {
        // Answered ahead of the token check because a browser's preflight request does not carry
        // the custom header's value.
        if (p.metodo == "OPTIONS") return RespuestaFalsa{204, cors, ""};
        if (p.cabecera("x-kestrun-token") != token) return json(403, "token");
        if (p.metodo == "POST" && (p.camino == "/invocar" || p.camino.rfind("/prueba/", 0) == 0)) {
            auto cuerpo = nucleo::json::analizar(p.cuerpo.empty() ? "{}" : p.cuerpo);
            if (!cuerpo || !cuerpo->is_object()) return json(400, "cuerpo");
            auto pedido = std::make_shared<PedidoCanal>();
            if (p.camino == "/invocar") {
                // On a non-const object [] adds a missing key as null, so an absent cmd is refused
                // like one of the wrong type.
                if (!(*cuerpo)["cmd"].is_string()) return json(400, "cuerpo");
                pedido->nombre = (*cuerpo)["cmd"].get<std::string>();
                pedido->argumentos = cuerpo->value("args", Json::object());
                // Held on this server thread: the interface thread and the other calls go on.
                std::unique_lock g(m);
                // A name that is not held passes at once. The lock ends with this block, before
                // en_hilo takes the same mutex.
                if (!cv.wait_for(g, 60s, [&] { return parar || !retenidos.count(pedido->nombre); })) return json(504, "retenido");
                if (parar) return json(503, "cerrando");
            } else {
                if (!paso) return json(404, "ruta");
                pedido->tipo = PedidoCanal::Tipo::fixture;
                // Drops the 8 characters of "/prueba/": "/prueba/avanzar" asks for the step
                // "avanzar".
                pedido->nombre = p.camino.substr(8);
                pedido->argumentos = *cuerpo;
            }
            return respuesta(en_hilo(pedido));
        }
        if (p.metodo == "POST" && (p.camino == "/emitir" || p.camino == "/dialogo")) {
            auto cuerpo = nucleo::json::analizar(p.cuerpo);
            if (!cuerpo || !cuerpo->is_object()) return json(400, "cuerpo");
            auto pedido = std::make_shared<PedidoCanal>();
            pedido->tipo = p.camino == "/emitir" ? PedidoCanal::Tipo::emitir : PedidoCanal::Tipo::dialogo;
            pedido->argumentos = *cuerpo;
            auto r = en_hilo(pedido);
            if (!r) return json(504, "sin respuesta");
            return json(r->exito ? 200 : 400, r->exito ? Json(nullptr) : Json(r->error));
        }
        if (p.metodo == "GET" && p.camino == "/eventos") {
            std::size_t desde = 0;
            // desde is the number of the last event already seen. With three events logged,
            // desde=2 skips indexes 0 and 1 and returns the third, numbered 3; a value past the
            // end gives an empty list.
            if (p.consulta.rfind("desde=", 0) == 0) desde = std::strtoull(p.consulta.c_str() + 6, nullptr, 10);
            Json lista = Json::array();
            std::lock_guard g(m);
            for (std::size_t i = desde; i < eventos.size(); ++i)
                lista.push_back(Json::array({i + 1, eventos[i].first, eventos[i].second}));
            return json(200, lista);
        }
        if (p.metodo == "GET" && p.camino == "/estado") {
            auto pedido = std::make_shared<PedidoCanal>();
            pedido->tipo = PedidoCanal::Tipo::estado;
            auto r = en_hilo(pedido);
            if (!r) return json(504, "sin respuesta");
            return json(200, Json::parse(r->json));
        }
        if (p.metodo == "POST" && p.camino == "/soltar") {
            {
                std::lock_guard g(m);
                // Releases all the held names for the rest of the run, not just the calls waiting
                // now.
                retenidos.clear();
            }
            cv.notify_all();
            return json(200, nullptr);
        }
        if (p.metodo == "POST" && p.camino == "/parar") {
            {
                std::lock_guard g(m);
                parar = true;
            }
            // Wakes the held calls, which answer 503, as well as the loop.
            cv.notify_all();
            return json(200, nullptr);
        }
        return json(404, "ruta");
    });

    std::printf("CANAL %u %s\n", static_cast<unsigned>(servidor.puerto()), token.c_str());
    // Standard output to a pipe is buffered in full, so without the flush a reader would not get
    // the port and token while the loop runs.
    std::fflush(stdout);

    const auto limite = std::chrono::steady_clock::now() + 10min;
    for (;;) {
        std::shared_ptr<PedidoCanal> pedido;
        {
            std::unique_lock g(m);
            // Wakes every 50 ms even with no request, so the shell's pending work keeps moving and
            // the time limit is noticed.
            cv.wait_for(g, 50ms, [&] { return parar || !pedidos.empty(); });
            if (parar || std::chrono::steady_clock::now() > limite) break;
            if (!pedidos.empty()) {
                pedido = pedidos.front();
                pedidos.pop_front();
            }
        }
        // The mutex is free by now: the event subscription locks it too, so an event emitted on
        // this thread while holding it could block for good.
        a.shell->procesar_pendientes();
        if (!pedido) continue;
        switch (pedido->tipo) {
            case PedidoCanal::Tipo::estado: {
                puente::Respuesta r;
                r.exito = true;
                // The fixture machine's clock in milliseconds, not the host's.
                const auto ahora =
                    std::chrono::duration_cast<std::chrono::milliseconds>(maquina.reloj().ahora().time_since_epoch());
                r.json = nucleo::json::escribir(Json{{"ventanas", a.shell->ventanas()},
                                                     {"vistas", a.shell->vistas()},
                                                     {"raiz", maquina.raiz().string()},
                                                     {"datos", nucleo::carpeta_datos()->string()},
                                                     {"idioma", idioma::codigo_actual()},
                                                     {"ahora", ahora.count()}});
                pedido->respuesta.set_value(std::move(r));
                break;
            }
            case PedidoCanal::Tipo::emitir: {
                const Json& c = pedido->argumentos;
                puente::Respuesta r;
                // Checked first because c is const, and [] on a const object needs the key to be
                // there.
                r.exito = c.contains("nombre") && c["nombre"].is_string();
                if (r.exito) nucleo::emitir(c["nombre"].get<std::string>(), c.value("carga", Json()));
                else r.error = "nombre";
                pedido->respuesta.set_value(std::move(r));
                a.shell->procesar_pendientes();
                break;
            }
            case PedidoCanal::Tipo::dialogo: {
                const Json ruta = pedido->argumentos.value("ruta", Json());
                puente::Respuesta r;
                // A null or absent ruta queues an answer without a path; a path outside the
                // machine queues nothing and is reported as an error.
                if (ruta.is_null()) {
                    r.exito = true;
                    a.shell->respuestas_dialogo.push_back(std::optional<std::string>{});
                } else if (auto dentro = ruta.is_string() ? ruta_en_maquina(maquina.raiz(), ruta.get<std::string>()) : std::nullopt) {
                    r.exito = true;
                    a.shell->respuestas_dialogo.push_back(std::optional<std::string>(dentro->string()));
                } else {
                    r.error = "ruta";
                }
                pedido->respuesta.set_value(std::move(r));
                break;
            }
            case PedidoCanal::Tipo::fixture: {
                auto r = paso(pedido->nombre, pedido->argumentos);
                pedido->respuesta.set_value(r ? puente::Respuesta{true, nucleo::json::escribir(*r), ""}
                                              : puente::Respuesta{false, "", r.mensaje()});
                break;
            }
            case PedidoCanal::Tipo::comando: {
                // Posted as the page posts it: the loop goes on to the next request while an
                // asynchronous command works, so a command may wait on a later one.
                auto una = std::make_shared<std::once_flag>();
                // Both the shell and the fallback below may call this, and once_flag lets just the
                // first answer reach the promise. The copy of pedido keeps that promise alive
                // after the loop has moved on.
                puente::Contestar contestar = [pedido, una](puente::Respuesta r) {
                    std::call_once(*una, [&] { pedido->respuesta.set_value(std::move(r)); });
                };
                const Json mensaje{{"cmd", pedido->nombre}, {"args", pedido->argumentos}};
                if (!a.shell->publicar(*a.aplicacion, "main", nucleo::json::escribir(mensaje), contestar))
                    contestar(puente::Respuesta{false, "", "no main view"});
                a.shell->procesar_pendientes();
                break;
            }
        }
    }
    // The application closes before the server goes, as the program's exit would: a command still
    // working (a sign-in waiting for the browser) is cancelled and answers, instead of holding the
    // server's thread that waits for it.
    a->cerrar();
    // Whatever is still waiting gets an answer before the server goes.
    std::lock_guard g(m);
    // The quotes make the text valid JSON, which /estado needs: it parses the answer without
    // looking at exito.
    for (auto& p : pedidos) p->respuesta.set_value(puente::Respuesta{false, "\"cerrando\"", "cerrando"});
    pedidos.clear();
}

}  // namespace apoyo
