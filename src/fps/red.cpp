#include "fps/red.hpp"

#include <curl/curl.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hw/estado.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/red.hpp"
#include "puente/despachador.hpp"

namespace red {

namespace {

using namespace std::chrono_literals;
using Muestras = std::vector<std::pair<double, std::uint64_t>>;

constexpr const char* kCierraElJuego = "Cierra el juego para medir la velocidad (así no le quita conexión)";
constexpr const char* kSinHardware = "Aún no se ha mirado el hardware";
constexpr const char* kYaMidiendo = "Ya se está midiendo la velocidad";
constexpr const char* kSinConexion = "Sin conexión a internet";
constexpr const char* kParada = "Prueba parada";
constexpr const char* kSinMedida = "No se ha podido medir: comprueba tu conexión";
constexpr const char* kDirecto = "Para el directo antes de medir la subida.";

constexpr double kDuracionFase = 10.0;  // s
constexpr double kArranqueFase = 2.5;   // s left out of a phase's result
constexpr auto kTick = 250ms;
constexpr std::uint64_t kLimiteFallos = 48;  // a worker ends at the failure after this many
constexpr std::size_t kBuferBajada = 131072;
constexpr std::size_t kTrozoSubida = 65536;
constexpr int kSondeos = 11;

nucleo::Fallo fallo(const char* texto) { return nucleo::fallo_traducible(texto, {}); }

float un_decimal(double v) { return static_cast<float>(std::round(v * 10.0) / 10.0); }

Json flotante(float f) {
    if (!std::isfinite(f)) return nullptr;
    return std::strtod(fmt::format("{}", f).c_str(), nullptr);
}
Json flotante(const std::optional<float>& f) { return f ? flotante(*f) : Json(nullptr); }

bool juego_o_prueba(const Vecinos& v) {
    return !v.juegos->juegos_en_marcha().empty() || v.prueba->prueba_en_curso();
}

void emitir_progreso(const Progreso& p) {
    try {
        nucleo::emitir("red_progreso", Json(p));
    } catch (const std::exception&) {
        // A progress line that cannot be sent changes nothing of the test.
    }
}

// What the sampler and its workers share during one phase.
struct Fase {
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<bool> hecho{false};
    std::atomic<std::uint64_t> fallos{0};
    std::mutex m;
    std::condition_variable cv;
    int vivos = 0;
    std::string url;
    std::string ca;
    bool subida = false;
};

struct Trabajo {
    Fase* fase;
    std::stop_token parada;
    std::uint64_t enviados = 0;  // of the current upload body
};

bool cortar(const Trabajo& t) {
    return t.fase->hecho.load() || t.parada.stop_requested() || nucleo::http::todo_cancelado();
}

std::size_t al_recibir(char*, std::size_t tam, std::size_t n, void* p) {
    auto& t = *static_cast<Trabajo*>(p);
    t.fase->bytes.fetch_add(tam * n);
    if (cortar(t)) return 0;  // curl takes a short count as the end of the transfer
    return tam * n;
}

std::size_t descartar(char*, std::size_t tam, std::size_t n, void*) { return tam * n; }

// The upload body: zero bytes made on demand, never held whole.
std::size_t al_enviar(char* destino, std::size_t tam, std::size_t n, void* p) {
    auto& t = *static_cast<Trabajo*>(p);
    if (cortar(t)) return 0;
    const std::size_t quedan = static_cast<std::size_t>(kBytesPorSubida - t.enviados);
    const std::size_t k = std::min({tam * n, kTrozoSubida, quedan});
    std::memset(destino, 0, k);
    t.enviados += k;
    t.fase->bytes.fetch_add(k);
    return k;
}

int al_avanzar(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return cortar(*static_cast<Trabajo*>(p)) ? 1 : 0;
}

// One worker: its own handle, so its connection is reused from request to request.
void trabajar(Fase& f, std::stop_token parada) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> cabeceras(nullptr, &curl_slist_free_all);
    Trabajo t{&f, parada};
    if (h) {
        CURL* c = h.get();
        curl_easy_setopt(c, CURLOPT_URL, f.url.c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
        // No overall bound; a transfer that stalls for 10 s fails.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 10L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        if (!f.ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, f.ca.c_str());
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &al_avanzar);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        if (f.subida) {
            curl_slist* l = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
            // No wait for a "100 Continue" before each body.
            if (l) l = curl_slist_append(l, "Expect:");
            cabeceras.reset(l);
            curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabeceras.get());
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(kBytesPorSubida));
            curl_easy_setopt(c, CURLOPT_READFUNCTION, &al_enviar);
            curl_easy_setopt(c, CURLOPT_READDATA, &t);
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &descartar);
        } else {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kBuferBajada));
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &al_recibir);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        }
    }
    while (!cortar(t)) {
        bool bien = false;
        if (h) {
            t.enviados = 0;
            const CURLcode r = curl_easy_perform(h.get());
            long estado = 0;
            curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &estado);
            bien = r == CURLE_OK && estado < 400;
        }
        if (cortar(t)) break;
        if (bien) continue;
        if (f.fallos.fetch_add(1) > kLimiteFallos) break;
        std::unique_lock g(f.m);
        f.cv.wait_for(g, 200ms, [&] { return f.hecho.load(); });
    }
}

using Direccion = asio::ip::tcp::endpoint;

std::optional<float> sondear(const Direccion& d) {
    const auto inicio = nucleo::reloj::monotono();
    if (!plataforma::red::probar_conexion(d, 2000ms)) return std::nullopt;
    const auto pasado = nucleo::reloj::monotono() - inicio;
    return static_cast<float>(std::chrono::duration<double, std::milli>(pasado).count());
}

// The configured service; each part may be replaced by an environment variable of its name, read
// when a test starts, so tests point it at a loopback fake.
Servicio servicio_actual(const Servicio& configurado) {
    Servicio s = configurado;
    auto entorno = plataforma::entorno();
    if (auto v = entorno->variable("KESTRUN_RED_HOST")) s.host = *v;
    if (auto v = entorno->variable("KESTRUN_RED_PUERTO")) {
        char* fin = nullptr;
        const unsigned long puerto = std::strtoul(v->c_str(), &fin, 10);
        if (!v->empty() && fin && *fin == '\0' && puerto > 0 && puerto <= 65535)
            s.puerto = static_cast<std::uint16_t>(puerto);
    }
    if (auto v = entorno->variable("KESTRUN_RED_CA")) s.ca = *v;
    return s;
}

std::string url(const Servicio& s, bool subida) {
    std::string host = s.host;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::string camino = subida ? s.camino_subida : s.camino_bajada + std::to_string(kBytesPorBajada);
    return fmt::format("https://{}:{}{}", host, s.puerto, camino);
}

// Clears the measuring flag however the test ends.
struct Midiendo {
    Estado& e;
    ~Midiendo() { e.midiendo = false; }
};

}  // namespace

void to_json(Json& j, const Progreso& p) {
    j = Json::object();
    j["fase"] = p.fase;
    j["mbps"] = flotante(p.mbps);
    j["avance"] = flotante(p.avance);
    j["ping"] = flotante(p.ping);
    j["bajada"] = flotante(p.bajada);
    j["subida"] = flotante(p.subida);
}

std::shared_ptr<Estado> conectar(Servicio s, Vecinos v) {
    auto e = std::make_shared<Estado>();
    e->servicio = std::move(s);
    e->vecinos = std::move(v);
    return e;
}

std::optional<float> mediana_ping(const std::vector<std::optional<float>>& sondeos) {
    std::vector<float> guardados;
    bool calentado = false;
    for (const auto& s : sondeos) {
        if (!s) continue;
        if (!calentado) {
            calentado = true;
            continue;
        }
        guardados.push_back(*s);
    }
    if (guardados.empty()) return std::nullopt;
    std::sort(guardados.begin(), guardados.end());
    return un_decimal(guardados[guardados.size() / 2]);
}

float tasa_actual(const Muestras& muestras) {
    if (muestras.empty()) return 0;
    const auto [t, b] = muestras.back();
    double ti = 0;
    std::uint64_t bi = 0;
    for (auto it = muestras.rbegin(); it != muestras.rend(); ++it) {
        if (t - it->first >= 1.0) {
            ti = it->first;
            bi = it->second;
            break;
        }
    }
    if (t <= ti) return 0;
    return un_decimal(static_cast<double>(b - bi) * 8.0 / (t - ti) / 1'000'000.0);
}

nucleo::Resultado<float> resultado_fase(const Muestras& muestras) {
    if (muestras.empty()) return fallo(kSinMedida);
    const auto [p, q] = muestras.back();
    double o = 0;
    std::uint64_t g = 0;
    for (const auto& [ti, bi] : muestras) {
        if (ti >= kArranqueFase) {
            o = ti;
            g = bi;
            break;
        }
    }
    if (o >= p || q <= g) return fallo(kSinMedida);
    return un_decimal(static_cast<double>(q - g) * 8.0 / (p - o) / 1'000'000.0);
}

std::optional<float> tiempo_conexion(const std::string& direccion, std::uint16_t puerto) {
    auto d = plataforma::red::resolver(direccion, puerto, true);
    if (d.empty()) return std::nullopt;
    return sondear(d.front());
}

nucleo::Resultado<void> comprobar_parada(Estado& e) {
    if (e.parar.load()) return fallo(kParada);
    return nucleo::hecho();
}

nucleo::Resultado<float> medir_fase(Estado& p, bool subida, const std::function<void(float, float)>& progreso) {
    auto fase = std::make_shared<Fase>();
    const Servicio servicio = servicio_actual(p.servicio);
    fase->url = url(servicio, subida);
    fase->ca = servicio.ca;
    fase->subida = subida;
    std::vector<nucleo::Hilo> hilos;
    hilos.reserve(kHilosPorFase);
    for (int i = 0; i < kHilosPorFase; ++i) {
        {
            std::lock_guard g(fase->m);
            ++fase->vivos;
        }
        hilos.emplace_back(subida ? "red_subida" : "red_bajada", [fase](std::stop_token parada) {
            trabajar(*fase, parada);
            std::lock_guard g(fase->m);
            --fase->vivos;
            fase->cv.notify_all();
        });
    }

    Muestras muestras{{0.0, 0}};
    const auto inicio = nucleo::reloj::monotono();
    std::stop_source nunca;
    for (;;) {
        nucleo::reloj::esperar(nunca.get_token(), kTick);
        const double t = std::chrono::duration<double>(nucleo::reloj::monotono() - inicio).count();
        muestras.emplace_back(t, fase->bytes.load());
        progreso(tasa_actual(muestras), static_cast<float>(std::min(t / kDuracionFase, 1.0)));
        if (muestras.size() % 4 == 0 && juego_o_prueba(p.vecinos)) p.parar = true;
        if (t >= kDuracionFase || p.parar.load()) break;
    }

    {
        std::unique_lock g(fase->m);
        fase->hecho = true;
        fase->cv.notify_all();
        fase->cv.wait_for(g, 1s, [&] { return fase->vivos == 0; });
    }
    {
        std::lock_guard g(p.m);
        for (auto& h : hilos)
            if (h.en_marcha()) p.rezagados.push_back(std::move(h));
    }
    hilos.clear();

    if (auto r = comprobar_parada(p); !r) return r.error();
    return resultado_fase(muestras);
}

nucleo::Resultado<hw::Hw> medir_velocidad(Estado& p) {
    if (juego_o_prueba(p.vecinos)) return fallo(kCierraElJuego);
    if (!hw::leer_hw(*p.vecinos.hw)) return fallo(kSinHardware);
    if (p.midiendo.exchange(true)) return fallo(kYaMidiendo);
    Midiendo limpiar{p};
    p.parar = false;

    Progreso pr{"ping", 0, 0, std::nullopt, std::nullopt, std::nullopt};
    emitir_progreso(pr);

    const Servicio servicio = servicio_actual(p.servicio);
    auto direcciones = plataforma::red::resolver(servicio.host, servicio.puerto, false);
    if (direcciones.empty()) return fallo(kSinConexion);
    const Direccion* elegida = &direcciones.front();
    for (const auto& d : direcciones) {
        if (sondear(d)) {
            elegida = &d;
            break;
        }
    }
    std::vector<std::optional<float>> sondeos;
    for (int i = 0; i < kSondeos && !p.parar.load(); ++i) sondeos.push_back(sondear(*elegida));
    pr.ping = mediana_ping(sondeos);
    if (auto r = comprobar_parada(p); !r) return r.error();

    auto bajada = medir_fase(p, false, [&](float mbps, float parte) {
        emitir_progreso({"bajada", mbps, 0.05f + 0.45f * parte, pr.ping, std::nullopt, std::nullopt});
    });
    if (!bajada) return bajada.error();
    pr.bajada = *bajada;
    auto subida = medir_fase(p, true, [&](float mbps, float parte) {
        emitir_progreso({"subida", mbps, 0.5f + 0.5f * parte, pr.ping, pr.bajada, std::nullopt});
    });
    if (!subida) return subida.error();
    pr.subida = *subida;
    emitir_progreso({"fin", 0, 1, pr.ping, pr.bajada, pr.subida});

    if (!hw::leer_hw(*p.vecinos.hw)) return fallo(kSinHardware);
    auto g = hw::bloquear_hw(*p.vecinos.hw);
    if (!*g) return fallo(kSinHardware);
    auto& h = **g;
    h.red_bajada_mbps = *bajada;
    h.red_subida_mbps = *subida;
    h.red_ping_ms = pr.ping;
    h.red_fecha = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    hw::guardar_hw(h);
    return h;
}

nucleo::Resultado<double> medir_subida(Estado& p) {
    if (p.vecinos.directo->directo_activo()) return fallo(kDirecto);
    if (juego_o_prueba(p.vecinos)) return fallo(kCierraElJuego);
    if (p.midiendo.exchange(true)) return fallo(kYaMidiendo);
    Midiendo limpiar{p};
    // No service to reach answers at once, as the full test does, instead of timing a phase.
    const Servicio servicio = servicio_actual(p.servicio);
    if (plataforma::red::resolver(servicio.host, servicio.puerto, false).empty()) return fallo(kSinConexion);
    p.parar = false;
    auto r = medir_fase(p, true, [](float, float) {});
    if (!r) return r.error();
    return static_cast<double>(*r);
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e) {
    d.asincrono("red_medir", [e](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto h = medir_velocidad(*e);
        if (!h) return h.error();
        return Json(*h);
    });
    // The stream page's upload measurement: the same checks and flag as the network test's.
    d.asincrono("replay_directo_medir_subida", [e](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto r = medir_subida(*e);
        if (!r) return r.error();
        return Json(*r);
    });
    d.sincrono("red_parar", [e](puente::Llamada&) -> nucleo::Resultado<Json> {
        e->parar = true;
        return Json(nullptr);
    });
}

}  // namespace red
