/*
 * Turns the saved destinations into running live outputs and takes them down again. A start first
 * builds a plan per chosen platform, may level their quality, then puts each output in the
 * registry and launches its thread, which runs the publisher directly or behind the delay relay.
 * Registry, status list and thread list live in the shared recorder object, each behind its own
 * lock; an output is found by platform and id, and its thread goes by its presence there. A stop
 * removes outputs from the registry, or marks the delayed ones as finished so that they drain. The
 * rest reads addresses, normalises settings, saves keys and polls viewer counts.
 */
#include "replay/directo/sesion.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <system_error>

#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "replay/alertas.hpp"
#include "replay/calculo.hpp"
#include "replay/directo/alertas_vivo.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/directo/grabar.hpp"
#include "replay/directo/kick.hpp"
#include "replay/directo/publicar.hpp"
#include "replay/directo/salida.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/directo_plataformas.hpp"
#include "replay/escena.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"
#include "replay/video.hpp"
#include "supabase/supabase.hpp"

namespace replay::directo {

namespace {

// Incremented before use, so the first output gets id 1. The id tells a platform's new output from
// an earlier one whose thread is still winding down.
std::atomic<std::uint64_t> siguiente_salida{0};

// Any white space, Unicode's included, as UTF-8.
bool tiene_blanco(std::string_view s) {
    // Each position is tried as the start of a white-space sequence, so multi-byte blanks are
    // found without decoding the text.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
        const auto resto = s.substr(i);
        for (const std::string_view b : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                                         "\xE2\x81\x9F", "\xE3\x80\x80"})
            if (resto.starts_with(b)) return true;
        // U+2000 .. U+200A
        if (resto.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(resto[1]) == 0x80 &&
            static_cast<unsigned char>(resto[2]) >= 0x80 && static_cast<unsigned char>(resto[2]) <= 0x8A)
            return true;
    }
    return false;
}

// Decimal port with an optional single plus sign. Empty text, a sixth character, a non-digit or a
// value over 65535 gives nothing; "0" is accepted.
std::optional<std::uint16_t> leer_puerto(std::string_view t) {
    if (t.starts_with('+')) t.remove_prefix(1);
    // Five digits at most keep the sum below 100000, so it cannot overflow; "70000" passes here
    // and falls at the range check below.
    if (t.empty() || t.size() > 5) return std::nullopt;
    std::uint32_t n = 0;
    for (const char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (n > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

// What one platform needs before its output exists. The key is held here already unprotected, as
// plain text.
struct Plan {
    std::string id;
    std::string nombre;
    DestinoRtmp destino;
    std::string clave;
    CalidadPlan calidad;
};

// Ranks by shrinking size, so a higher rank means a smaller picture. Any other text ranks 0 and
// gives way to the three known sizes in calidad_comun.
int rango_resolucion(std::string_view r) {
    if (r == "1440") return 1;
    if (r == "1080") return 2;
    if (r == "720") return 3;
    return 0;
}

std::string frase(std::string_view texto, std::string_view plataforma = {}) {
    return idioma::traducir(texto, {{"plataforma", std::string(plataforma)}});
}

// Checks one destination and resolves its settings without starting anything, so a missing address
// or key is reported while nothing has changed yet.
Resultado<Plan> planear(const ajustes::Guardado& guardado, const std::string& id) {
    const auto* p = buscar_plataforma(id);
    if (!p) return nucleo::fallo(frase("plataforma desconocida"));
    const auto it = guardado.destinos.find(id);
    // A platform with no saved entry is planned from default values instead of being an error
    // here.
    const ajustes::Destino d = it == guardado.destinos.end() ? ajustes::Destino{} : it->second;
    Plan plan;
    plan.id = id;
    plan.nombre = nombre_servidor(id);
    std::string servidor(nucleo::texto::recortar(d.servidor));
    // guardar_destino stores an empty server when the text equals the platform's own, so empty
    // means "use the built-in one".
    if (servidor.empty()) servidor = p->servidor;
    if (servidor.empty()) return nucleo::fallo(frase("Falta la dirección del servidor: cópiala del panel de {plataforma}.", plan.nombre));
    const auto destino = leer_direccion(servidor);
    if (!destino) return nucleo::fallo(frase("La dirección del servidor no vale: tiene que empezar por rtmp:// o rtmps://"));
    plan.destino = *destino;
    // A key that cannot be unprotected ends like an absent one: the user is told that it is
    // missing.
    const auto clave = d.clave.empty() ? std::nullopt : supabase::desproteger(d.clave);
    if (!clave || clave->empty()) return nucleo::fallo(frase("Falta la clave de emisión de {plataforma}.", plan.nombre));
    plan.clave = *clave;
    // Saved figures pass through the same normalisers as on saving, so an odd value in the
    // settings still gives a usable plan.
    plan.calidad.mbps = mbps_de(id, d.mbps);
    plan.calidad.formato = formato_elegido(id, d.formato);
    plan.calidad.resolucion = calidad_por_defecto(id, d.resolucion);
    plan.calidad.fps = fps_de(d.fps);
    return plan;
}

// Megabits to bits a second: 6.0 becomes 6000000. The clamp comes before the cast because
// converting a double outside the target's range is undefined.
std::uint32_t bitrate_de(double mbps) {
    return static_cast<std::uint32_t>(std::clamp(std::round(mbps * 1'000'000.0), 0.0, 4294967295.0));
}

// A "cpu" or "gpu:" choice stands only if codificador_elegido gives it back unchanged; otherwise
// the result is empty and no device is named.
std::string dispositivo_de(const std::string& codificador) {
    if (codificador == "grafica") return codificador;
    if ((codificador == "cpu" || codificador.starts_with("gpu:")) && codificador_elegido(codificador) == codificador)
        return codificador;
    return {};
}

// The status entry of a platform's new output; what an earlier start of it counted carries over.
std::shared_ptr<nucleo::Cerrojo<EstadoDestino>> estado_nuevo(Grabador& g, const Plan& p, std::uint64_t id) {
    // Filled in before it is listed, so a reader of the list does not meet a half-made entry.
    auto nuevo = std::make_shared<nucleo::Cerrojo<EstadoDestino>>();
    {
        auto e = nuevo->bloquear();
        e->plataforma = p.id;
        e->salida = id;
        e->nombre = p.nombre;
        e->mbps = p.calidad.mbps;
    }
    auto l = g.destinos_directo.bloquear();
    // With a poisoned list the publisher still gets an entry to write to, though it is not listed.
    if (l.envenenado()) return nuevo;
    for (const auto& d : *l) {
        // Copied out with the old entry's lock held just for this statement; the new entry is
        // locked afterwards, so the two locks are not held together.
        const auto viejo = *d->bloquear();
        if (viejo.plataforma != p.id) continue;
        auto e = nuevo->bloquear();
        e->enviadas = viejo.enviadas;
        e->perdidas = viejo.perdidas;
        e->cortes = viejo.cortes;
        e->pico = viejo.pico;
        break;
    }
    // The old entry goes after its counts were taken and before the new one is added, leaving one
    // entry per platform.
    std::erase_if(*l, [&](const auto& d) { return d->bloquear()->plataforma == p.id; });
    l->push_back(nuevo);
    return nuevo;
}

// Starts one of the stream's threads; false with the reason when the system refuses it.
Resultado<void> lanzar(Grabador& g, const std::string& nombre, std::function<void()> cuerpo) {
    // The lock is held until the new thread is in the list, so concurrent starts cannot disturb
    // the vector.
    auto l = g.hilos_directo.bloquear();
    if (l.envenenado()) return nucleo::fallo("hilos envenenados");
    // Threads that have ended are cleared at each launch, which keeps the list from growing over
    // many starts and stops.
    std::erase_if(*l, [](const nucleo::Hilo& h) { return !h.en_marcha(); });
    try {
        // The stop token is not passed on: the body has to end by itself, as an output's relay
        // does when its output leaves the registry.
        l->emplace_back(nombre, [cuerpo = std::move(cuerpo)](std::stop_token) { cuerpo(); });
    } catch (const std::system_error& e) {
        return nucleo::fallo(e.what());
    }
    return {};
}

void lanzar_espectadores(Grabador& g) {
    // The exchange lets a single caller through while the flag is set, so repeated starts do not
    // add a second polling thread.
    if (g.espectadores_en_marcha.exchange(true)) return;
    auto l = g.hilos_directo.bloquear();
    try {
        if (!l.envenenado()) {
            l->emplace_back("replayvyr-espectadores", [&g](std::stop_token parada) { hilo_espectadores(g, parada); });
            return;
        }
    } catch (const std::system_error&) {
        // Without the thread the stream goes on; no counts are shown.
    }
    // Reached when the thread did not start; clearing the flag lets a later start try again.
    g.espectadores_en_marcha = false;
}

}  // namespace

// The first count sets the peak, even when it is 0; after that only a higher one moves it. Counts
// of 5, 9 and 7 leave a peak of 9.
void anotar_espectadores(EstadoDestino& e, std::uint32_t n) {
    e.espectadores = n;
    if (!e.pico || n > *e.pico) e.pico = n;
}

// Polls the viewer counts while the stream is active. Entries are picked under the list's lock,
// but the platforms are asked with no lock held, so a slow answer does not block the publishers or
// the page.
void hilo_espectadores(Grabador& g, std::stop_token parada) {
    using namespace std::chrono_literals;
    std::uint64_t segundos = 0;
    while (g.directo_activo.load()) {
        if (!nucleo::reloj::esperar(parada, 1s)) break;
        // Waiting in one-second steps notices the stream's end soon, while the counts are asked
        // for on every 30th step, the first about 30 seconds in.
        if (++segundos % 30 != 0) continue;
        std::vector<std::shared_ptr<nucleo::Cerrojo<EstadoDestino>>> vivos;
        {
            auto l = g.destinos_directo.bloquear();
            if (l.envenenado()) continue;
            for (const auto& d : *l) {
                auto e = d->bloquear();
                if (!e.envenenado() && e->activo && e->fase == "directo") vivos.push_back(d);
            }
        }
        for (const auto& d : vivos) {
            std::string plataforma;
            {
                auto e = d->bloquear();
                if (e.envenenado()) continue;
                plataforma = e->plataforma;
            }
            std::optional<std::uint32_t> n;
            if (plataforma == "twitch") n = twitch::pedir_espectadores(g.sesion_twitch);
            else if (plataforma == "kick") n = kick::pedir_espectadores(g.sesion_kick);
            // No answer, or a platform without a count here, leaves the last figure as it was.
            if (!n) continue;
            // Locked and checked again because the output may have ended during the request.
            auto e = d->bloquear();
            if (!e.envenenado() && e->activo) anotar_espectadores(*e, *n);
        }
    }
    // Given back on the way out so that lanzar_espectadores can start a new thread for the next
    // stream.
    g.espectadores_en_marcha = false;
}

// Splits an address into scheme, host, port and application. After the scheme, "host:1936//live/"
// gives host "host", port 1936 and app "live". The scheme is matched in lower case, and a port
// that does not parse rejects the whole address.
std::optional<DestinoRtmp> leer_direccion(std::string_view texto) {
    DestinoRtmp d;
    std::string_view esquema;
    if (texto.starts_with("rtmps://")) {
        esquema = "rtmps://";
        d.tls = true;
        d.puerto = 443;
    } else if (texto.starts_with("rtmp://")) {
        esquema = "rtmp://";
        d.puerto = 1935;
    } else {
        return std::nullopt;
    }
    const auto resto = texto.substr(esquema.size());
    const auto barra = resto.find('/');
    const auto autoridad = resto.substr(0, barra);
    // Without a slash the whole rest is the authority and the path is empty, which later becomes
    // "app".
    auto camino = barra == std::string_view::npos ? std::string_view{} : resto.substr(barra + 1);
    auto host = autoridad;
    if (const auto dos = autoridad.rfind(':'); dos != std::string_view::npos) {
        const auto puerto = leer_puerto(autoridad.substr(dos + 1));
        if (!puerto) return std::nullopt;
        d.puerto = *puerto;
        host = autoridad.substr(0, dos);
    }
    if (host.empty() || tiene_blanco(host)) return std::nullopt;
    while (camino.starts_with('/')) camino.remove_prefix(1);
    while (camino.ends_with('/')) camino.remove_suffix(1);
    d.host = std::string(host);
    d.app = camino.empty() ? "app" : std::string(camino);
    // Rebuilt from the authority as typed, so an explicit port stays in the text and an implied
    // one is not added.
    d.direccion = std::string(esquema) + std::string(autoridad) + "/" + d.app;
    return d;
}

// Zero, negative, NaN and infinite values mean "not set" and take the platform's default, or 6 for
// an unknown platform. Others are held to 1 to 100, so 0.5 becomes 1.
double mbps_de(std::string_view plataforma, double guardado) {
    if (guardado > 0 && std::isfinite(guardado)) return std::clamp(guardado, 1.0, 100.0);
    const auto* p = buscar_plataforma(plataforma);
    return p ? p->mbps_de_serie : 6.0;
}

std::uint32_t fps_de(std::uint32_t guardado) { return guardado == 30 ? 30 : 60; }

// The quality that all the outputs can share: lowest rate, smallest picture, 30 fps if any asks
// for it, and h264 once formats differ. 8 Mbps hevc 1440 at 60 with 6 Mbps h264 1080 at 30 gives 6
// Mbps h264 1080 at 30. Fewer than two entries have nothing to level.
std::optional<CalidadPlan> calidad_comun(const std::vector<CalidadPlan>& lista) {
    if (lista.size() < 2) return std::nullopt;
    CalidadPlan r = lista.front();
    for (const auto& c : lista) {
        r.mbps = std::min(r.mbps, c.mbps);
        if (c.formato != lista.front().formato) r.formato = "h264";
        if (rango_resolucion(c.resolucion) > rango_resolucion(r.resolucion)) r.resolucion = c.resolucion;
        if (c.fps == 30) r.fps = 30;
    }
    if (r.fps != 30) r.fps = 60;
    return r;
}

// Starts the chosen platforms that are not yet running. All plans are made first, so one bad
// destination returns its error before any output, setting or scene is touched.
Resultado<void> empezar(Grabador& g, const std::vector<std::string>& plataformas) {
    const auto elegidas = plataformas_elegidas(plataformas);
    if (elegidas.empty()) return nucleo::fallo(frase("Elige dónde emitir."));
    std::vector<std::string> en_marcha;
    std::vector<CalidadPlan> corriendo;
    {
        auto s = g.salidas_directo.bloquear();
        if (!s.envenenado())
            for (const auto& salida : *s) en_marcha.push_back(salida->plataforma);
    }
    // Running outputs keep their rate in bits a second; it is turned back to megabits to compare
    // with the plans.
    for (const auto& c : calidades_pedidas(g))
        corriendo.push_back({static_cast<double>(c.bitrate) / 1'000'000.0, c.formato, c.resolucion, c.fps});
    const auto guardado = ajustes::leer_directo();
    std::vector<Plan> planes;
    for (const auto& id : elegidas) {
        if (std::find(en_marcha.begin(), en_marcha.end(), id) != en_marcha.end()) continue;
        auto plan = planear(guardado, id);
        if (!plan) return plan.error();
        planes.push_back(std::move(*plan));
    }
    // Everything chosen is already running, which counts as success.
    if (planes.empty()) return {};

    const auto& general = guardado.general;
    // Running outputs weigh in the common quality, but just the new plans are changed to it.
    if (general.igualar_calidad) {
        auto lista = corriendo;
        for (const auto& p : planes) lista.push_back(p.calidad);
        if (const auto comun = calidad_comun(lista)) {
            for (auto& p : planes) {
                p.calidad.mbps = comun->mbps;
                // The common format and size go through the platform's own selection again, which
                // has the last word.
                p.calidad.formato = formato_elegido(p.id, comun->formato);
                p.calidad.resolucion = calidad_por_defecto(p.id, comun->resolucion);
                p.calidad.fps = comun->fps;
            }
        }
    }
    g.aviso_subida = general.aviso_subida;
    g.clips_en_directo = general.clips_en_directo;
    g.repeticion_en_escena = general.repeticion_en_escena;

    const auto escenas = escena::normalizar_escenas(guardado.escenas);
    // Only the first outputs of a stream reset the shared state. Adding a platform to a running
    // stream must keep its chat, alerts, counts and start time.
    if (en_marcha.empty()) {
        if (auto n = g.escena_directo.bloquear(); !n.envenenado()) n->clear();
        chat::aplicar_escenas(g, escenas);
        alertas::vaciar_cola(g);
        chat::vaciar_mensajes(g);
        if (auto l = g.destinos_directo.bloquear(); !l.envenenado()) l->clear();
        g.directo_desde->store(0);
        if (auto r = g.resumen_directo.bloquear(); !r.envenenado()) r->reset();
    }

    // Seconds, at most 600: a saved 900 gives a delay of ten minutes.
    const auto retraso = std::min<std::uint32_t>(general.retraso, 600);
    for (const auto& p : planes) {
        auto salida = std::make_shared<SalidaDirecto>();
        salida->plataforma = p.id;
        salida->id = ++siguiente_salida;
        salida->canal = std::make_shared<CanalDirecto>(capacidad_canal_salida);
        // parar reads this to choose between draining the output and removing it at once.
        salida->retrasada = retraso > 0;
        auto& c = salida->calidad;
        c.formato = p.calidad.formato;
        c.resolucion = p.calidad.resolucion;
        c.bitrate = bitrate_de(p.calidad.mbps);
        c.fps = p.calidad.fps;
        c.dispositivo = dispositivo_de(general.codificador);
        if (const auto e = escenas.por_plataforma.find(p.id); e != escenas.por_plataforma.end()) {
            // Own scenes are searched before copies, and the first match wins because c.escena is
            // no longer empty after it.
            const auto todas = {&escenas.propias, &escenas.copias};
            for (const auto* lista : todas)
                for (const auto& s : *lista)
                    if (!e->second.empty() && s.id == e->second && c.escena.empty()) {
                        c.escena = s.id;
                        c.vertical = s.vertical;
                    }
        }
        if (const auto e = escenas.conjuntos.find(p.id); e != escenas.conjuntos.end()) c.conjunto = e->second;

        EntradaSalida entrada;
        auto& pub = entrada.publicador;
        pub.plataforma = p.id;
        pub.id = salida->id;
        pub.nombre = p.nombre;
        pub.bitrate = c.bitrate;
        pub.no_h264 = c.formato != "h264";
        pub.estadisticas = salida->estadisticas;
        pub.estado = estado_nuevo(g, p, salida->id);
        pub.en_directo_desde = g.directo_desde;
        pub.destino = p.destino;
        pub.clave = p.clave;
        // The same channel object as in the registry entry, so packets put in there reach this
        // publisher or its relay.
        pub.canal = salida->canal;
        pub.reintentos = general.reintentos;
        pub.avisar_corte = general.avisar_corte;
        entrada.retraso = std::chrono::seconds(retraso);

        // Must come before the thread starts: the relay runs while its output is in the registry
        // and would end at once if it were not there yet.
        anadir_salida(g, salida);
        g.directo_activo = true;
        const auto id = salida->id;
        const auto hilo = lanzar(g, "replayvyr-directo-" + p.id, [&g, entrada = std::move(entrada)] { hilo_salida(g, entrada); });
        // A refused thread takes its own output back out with the reason; the other platforms go
        // on and the call still succeeds.
        if (!hilo) quitar_salida(g, p.id, id, hilo.error());
    }

    // Recording begins with the first outputs, not when a platform joins later. The active flag is
    // read again because launches above may have failed.
    if (en_marcha.empty() && general.grabar_directo && g.directo_activo.load()) empezar_grabacion(g);
    if (g.directo_activo.load()) lanzar_espectadores(g);
    chat::sincronizar_chats(g);
    alertas::lanzar_alertas(g);
    avisar_interfaz();
    enviar_orden(g, orden::Revisar{});
    return {};
}

// Saves one destination's form. An absent optional leaves the stored value alone, while a key that
// is present but blank clears the stored one.
Resultado<DirectoPreparado> guardar_destino(const std::string& plataforma, const std::string& servidor,
                                            const std::optional<std::string>& clave, double mbps,
                                            const std::optional<std::string>& formato,
                                            const std::optional<std::string>& resolucion,
                                            const std::optional<std::uint32_t>& fps) {
    const auto* p = buscar_plataforma(plataforma);
    if (!p) return nucleo::fallo(frase("plataforma desconocida"));
    // Protected before the file's lock: a key that cannot be protected saves nothing.
    std::optional<std::string> protegida;
    if (clave) {
        const std::string limpia(nucleo::texto::recortar(*clave));
        if (!limpia.empty()) {
            auto r = supabase::proteger(limpia);
            if (!r) return r.error();
            protegida = std::move(*r);
        } else {
            protegida = std::string{};
        }
    }
    auto r = ajustes::cambiar_directo([&](ajustes::Guardado& gu) -> Resultado<void> {
        auto& d = gu.destinos[plataforma];
        const std::string s(nucleo::texto::recortar(servidor));
        d.servidor = s == p->servidor ? std::string{} : s;
        d.mbps = mbps_de(plataforma, mbps);
        if (protegida) {
            d.clave = *protegida;
            // Marks the key as typed by the user, which keeps poner_clave_sesion from removing it
            // on a sign-out.
            d.de_sesion = false;
        }
        if (formato) d.formato = formato_elegido(plataforma, *formato);
        if (resolucion) d.resolucion = calidad_por_defecto(plataforma, *resolucion);
        if (fps) d.fps = fps_de(*fps);
        return {};
    });
    if (!r) return r.error();
    return preparar(*r);
}

}  // namespace replay::directo

namespace replay::ajustes {

// Stores the key obtained by a sign-in, or withdraws it when no key is given. The de_sesion mark
// separates such keys from typed ones.
Resultado<void> poner_clave_sesion(const std::string& plataforma, const std::optional<std::string>& clave,
                                   const std::optional<std::string>& servidor) {
    // Protected before the file's lock: a key that cannot be protected writes nothing.
    std::optional<std::string> protegida;
    if (clave) {
        auto r = supabase::proteger(nucleo::texto::recortar(*clave));
        if (!r) return r.error();
        protegida = std::move(*r);
    }
    bool sin_cambio = false;
    auto r = cambiar_directo([&](Guardado& gu) -> Resultado<void> {
        auto& d = gu.destinos[plataforma];
        if (protegida) {
            d.clave = *protegida;
            d.de_sesion = true;
            if (servidor) {
                const std::string s(nucleo::texto::recortar(*servidor));
                // A server without one of the two schemes is ignored and the saved one stays,
                // while the key is still stored.
                if (s.size() >= 7 && (s.starts_with("rtmp://") || s.starts_with("rtmps://"))) d.servidor = s;
            }
            return {};
        }
        // A key the user typed is never removed by a sign-in's withdrawal.
        if (!d.de_sesion) {
            // The empty failure leaves the change early, and this flag turns it back into success
            // below, so having nothing to withdraw is no error.
            sin_cambio = true;
            return nucleo::fallo("");
        }
        d.clave.clear();
        d.de_sesion = false;
        // Empty makes planear fall back to the platform's built-in server.
        if (plataforma == "kick" && !servidor) d.servidor.clear();
        return {};
    });
    if (sin_cambio) return {};
    if (!r) return r.error();
    return {};
}

}  // namespace replay::ajustes

namespace replay::directo {

// Stops one platform, or all of them when none is named. With "ya" false, a delayed output stays
// registered and its relay sends what it holds: with a 30 second delay it gives up about 90
// seconds after noticing the stop.
void parar(Grabador& g, const std::optional<std::string>& plataforma, bool ya) {
    std::vector<std::pair<std::string, std::uint64_t>> quitar;
    {
        auto s = g.salidas_directo.bloquear();
        if (s.envenenado()) return;
        for (const auto& salida : *s) {
            if (plataforma && salida->plataforma != *plataforma) continue;
            if (!ya && salida->retrasada) {
                // The exchange logs the stop once, however often it is asked for.
                if (!salida->terminada->exchange(true))
                    registrar("parar con retraso en " + salida->plataforma + ": se acaba de mandar lo retenido");
                continue;
            }
            quitar.emplace_back(salida->plataforma, salida->id);
        }
    }
    // Removed after the lock is released, so the list is not changed while it is being walked.
    for (const auto& [p, id] : quitar) quitar_salida(g, p, id);
    ajustar_calidad(g);
}

}  // namespace replay::directo
