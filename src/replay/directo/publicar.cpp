/*
 * Sends one live output to its RTMP server and keeps it going through cuts. publicar runs the loop
 * on the calling thread: it connects, waiting between tries, then hands over to emitir, which
 * moves packets from the channel through Empaquetado to the socket until something ends it. A
 * network cut goes back to connecting; a removed output or a finished channel returns. Progress is
 * shared through EstadoDestino, under its lock, and the counters in EstadisticasSalida.
 */
#include "replay/directo/publicar.hpp"

#include <algorithm>
#include <chrono>
#include <variant>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "replay/directo/empaquetado.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"

namespace replay::directo {

namespace {

using std::chrono::milliseconds;

std::int64_t mono_ms() {
    return std::chrono::duration_cast<milliseconds>(nucleo::reloj::monotono().time_since_epoch()).count();
}

bool sigue(Grabador& g, const EntradaPublicador& e) {
    return e.retrasada ? salida_presente(g, e.plataforma, e.id) : salida_registrada(g, e.plataforma, e.id);
}

void anotar(const std::string& linea) {
    nucleo::diag("replayvyr", "{}", linea);
    registrar(linea);
}

// The lock is released before avisar_interfaz, so whoever is told of the change can read the state
// without waiting on this call.
template <class F>
void cambiar_estado(EntradaPublicador& e, F&& f, bool avisar = true) {
    {
        auto l = e.estado->bloquear();
        f(*l);
    }
    if (avisar) avisar_interfaz();
}

// An output that has already been ended gets no error. The state is written without a notice
// because avisar_directo_parado follows with the same sentence.
void parar(Grabador& g, EntradaPublicador& e, const nucleo::Fallo& frase) {
    if (!sigue(g, e)) return;
    cambiar_estado(e, [&](EstadoDestino& s) { s.error = frase; }, false);
    avisar_directo_parado(g, e.plataforma, e.id, frase);
}

void notificar(const std::string& texto) {
    // A notice that cannot be shown changes nothing for the stream.
    (void)plataforma::notificaciones()->mostrar("Replayvyr", texto);
}

void formato_de(EntradaPublicador& e, const MensajeDirecto& m) {
    const auto* h = std::get_if<Cabecera>(&m);
    if (!h) return;
    const std::string f = h->etiqueta == "hvc1" ? "HEVC" : h->etiqueta == "av01" ? "AV1" : "H.264";
    cambiar_estado(e, [&](EstadoDestino& s) { s.formato = f; }, false);
}

// Waits between attempts, still taking the channel's packets so the encoders never wait on a
// dead connection. False when the output left the registry meanwhile.
bool esperar_reintento(Grabador& g, EntradaPublicador& e, Empaquetado& emp, milliseconds espera) {
    const auto fin = nucleo::reloj::monotono() + espera;
    while (nucleo::reloj::monotono() < fin) {
        if (!sigue(g, e)) return false;
        bool alguno = false;
        while (auto m = e.canal->recibir(milliseconds(0))) {
            alguno = true;
            formato_de(e, *m);
            // A frame dropped here is counted as the gap it leaves once the stream goes on.
            (void)emp.tomar_sin_conexion(*m);
        }
        // Sleeps when a pass found the channel empty, so a backlog is drained without pauses and
        // an ended output is noticed within about 100 ms.
        if (!alguno) nucleo::reloj::dormir(milliseconds(100));
    }
    return sigue(g, e);
}

// Why emitir came back: the output is no longer to be sent, its channel is exhausted, or the
// connection failed. The last makes publicar connect again, with the reason in `texto`.
enum class Fin { registro, canal, corte };

struct Salida {
    Fin fin = Fin::registro;
    std::string texto;
};

bool es_corte_en_directo(const std::string& code) {
    for (const char* c : {"Failed", "BadName", "Unpublish", "Rejected"})
        if (code.find(c) != std::string::npos) return true;
    return false;
}

Salida emitir(Grabador& g, EntradaPublicador& e, ConexionRtmp& c, Empaquetado& emp) {
    Salud salud;
    auto ultima_lectura = mono_ms();
    auto ultima_muestra = mono_ms();
    // conectar_rtmp has already sent its commands on this connection, so the first sample starts
    // from the bytes counted so far and not from 0.
    std::uint64_t bytes_muestra = c.enviados;
    std::string salud_texto;
    Causa causa = Causa::Subida;
    {
        auto l = e.estado->bloquear();
        salud_texto = l->salud;
    }
    while (true) {
        if (!sigue(g, e)) return {Fin::registro, {}};
        if (auto m = e.canal->recibir(milliseconds(50))) {
            formato_de(e, *m);
            (void)emp.tomar(*m, e.canal->pendientes(), mono_ms());
        } else if (e.canal->agotado()) {
            return {Fin::canal, {}};
        }
        while (auto entrada = emp.siguiente(mono_ms())) {
            // Non-zero while an entry is being written, holding when that began. It goes back to 0
            // on failure too, or a lost connection would go on looking like a blocked write.
            e.estadisticas->atasco = ahora_ms();
            for (const auto& t : emp.preparar(*entrada)) {
                if (auto error = enviar_mensaje(c, t.id_chunk, t.tipo, c.id_flujo, t.tiempo, t.datos)) {
                    e.estadisticas->atasco = 0;
                    return {Fin::corte, *error};
                }
                if (t.fotograma) ++e.estadisticas->enviadas;
            }
            e.estadisticas->perdidas = emp.huecos();
            e.estadisticas->atasco = 0;
        }
        // Sending and reading share this thread, so the server is read about twice a second at
        // most. leer_mensaje works on what recibir has buffered, and its loop ends when no whole
        // message is left.
        if (mono_ms() - ultima_lectura > 500) {
            ultima_lectura = mono_ms();
            if (auto r = recibir(c, 16 * 1024); !r) return {Fin::corte, r.mensaje()};
            while (true) {
                auto m = leer_mensaje(c);
                if (!m) return {Fin::corte, m.mensaje()};
                if (!*m) break;
                if ((*m)->tipo != 20) continue;
                const auto v = decodificar_amf((*m)->datos);
                if (!v) continue;
                if (const auto code = codigo_estado(*v); code && es_corte_en_directo(*code))
                    return {Fin::corte, ocultar_clave(*code, e.clave)};
            }
        }
        // Salud gets the time that really passed, since a slow write can stretch the interval: a
        // sample taken after 1250 ms uses 1.25 s.
        if (const auto ahora = mono_ms(); ahora - ultima_muestra >= 1000) {
            const double segundos = static_cast<double>(ahora - ultima_muestra) / 1000.0;
            ultima_muestra = ahora;
            const auto fps = emp.configuracion() ? std::optional(emp.configuracion()->fps) : std::nullopt;
            const auto enviadas = e.estadisticas->enviadas.load();
            const auto perdidas = e.estadisticas->perdidas.load();
            const auto medida = salud.muestra(c.enviados - bytes_muestra, segundos, e.canal->pendientes(), fps, enviadas, perdidas);
            bytes_muestra = c.enviados;
            const std::string texto = texto_salud(medida.nivel);
            // The figures are stored with each sample, but the interface is told when the health
            // text or its cause changes.
            const bool cambia = texto != salud_texto || medida.causa != causa;
            causa = medida.causa;
            salud_texto = texto;
            cambiar_estado(e, [&](EstadoDestino& s) {
                s.kbps = medida.kbps;
                s.cola = medida.cola;
                s.enviadas = enviadas;
                s.perdidas = perdidas;
                if (cambia) {
                    s.salud = texto;
                    // The user may turn the upload warning off during the stream.
                    s.aviso = g.aviso_subida.load() ? texto_aviso_subida(medida.nivel, medida.causa) : std::nullopt;
                }
            }, cambia);
        }
    }
}

}  // namespace

// A poisoned lock counts as the output being gone, here and in salida_presente, so the publisher
// ends instead of relying on that list.
bool salida_registrada(Grabador& g, const std::string& plataforma, std::uint64_t id) {
    auto s = g.salidas_directo.bloquear();
    if (s.envenenado()) return false;
    return std::any_of(s->begin(), s->end(), [&](const std::shared_ptr<SalidaDirecto>& x) {
        return x->plataforma == plataforma && x->id == id && !x->terminada->load();
    });
}

bool salida_presente(Grabador& g, const std::string& plataforma, std::uint64_t id) {
    auto s = g.salidas_directo.bloquear();
    if (s.envenenado()) return false;
    return std::any_of(s->begin(), s->end(),
                       [&](const std::shared_ptr<SalidaDirecto>& x) { return x->plataforma == plataforma && x->id == id; });
}

void publicar(Grabador& g, EntradaPublicador e) {
    // Outlives the connections: packets taken while disconnected go through this same object, so
    // the gap they leave is known when the stream resumes.
    Empaquetado emp(e.bitrate);
    bool primera = true;
    while (true) {
        ConexionRtmp c;
        std::uint32_t intento = 0;
        while (true) {
            if (!sigue(g, e)) return;
            if (!primera)
                cambiar_estado(e, [](EstadoDestino& s) {
                    s.fase = "reconectando";
                    s.kbps = 0;
                    s.cola = 0;
                    s.salud.clear();
                    s.aviso.reset();
                });
            const auto fallo = conectar_rtmp(e.destino, e.clave, e.no_h264, c);
            if (!fallo) break;
            const std::string error = ocultar_clave(fallo->texto, e.clave);
            if (fallo->rechazo) {
                parar(g, e, nucleo::fallo_traducible("{plataforma} no acepta la clave de emisión ({error}). Cópiala otra vez de su panel.",
                                                     {{"plataforma", e.nombre}}, {{"error", nucleo::fallo(error)}}));
                return;
            }
            anotar("directo: no conecta (" + error + ")");
            // Before the first success there are three tries: the failures at intento 0 and 1 wait
            // 4 s and 8 s, and the one at 2 gives up whatever `reintentos` says.
            if (primera && intento >= 2) {
                parar(g, e, nucleo::fallo_traducible("No se pudo conectar con el servidor ({error}).", {}, {{"error", nucleo::fallo(error)}}));
                return;
            }
            // With `reintentos` at 1, the failure at intento 0 waits 4 s and the next one stops.
            // `intento` starts from 0 after each cut, so the limit is per outage.
            if (!primera && e.reintentos != 0 && intento >= e.reintentos) {
                parar(g, e, nucleo::fallo_traducible("No se pudo volver a conectar con {plataforma} ({error}).",
                                                     {{"plataforma", e.nombre}}, {{"error", nucleo::fallo(error)}}));
                return;
            }
            ++intento;
            // Waits 4, 8, 16 and then 30 s. The shift is capped at 4, where 32 is brought down to
            // 30, so a long outage cannot shift out of range.
            const auto segundos = std::min<std::uint32_t>(2u << std::min<std::uint32_t>(intento, 4), 30);
            if (!esperar_reintento(g, e, emp, std::chrono::seconds(segundos))) return;
        }

        const bool inicio = primera;
        cambiar_estado(e, [&](EstadoDestino& s) {
            s.fase = "directo";
            if (inicio) {
                s.desde = ahora_ms();
                s.error = {};
                std::int64_t cero = 0;
                // Stored when the value is still 0, so a start time already in this shared counter
                // is kept.
                e.en_directo_desde->compare_exchange_strong(cero, s.desde);
            }
        });
        emp.nueva_conexion();
        const auto salida = emitir(g, e, c, emp);
        cerrar_publicacion(c);
        if (salida.fin != Fin::corte) return;

        anotar("directo cortado: " + ocultar_clave(salida.texto, e.clave));
        // A cut that comes with the output's removal is neither counted nor announced; the next
        // pass returns.
        if (sigue(g, e)) {
            cambiar_estado(e, [](EstadoDestino& s) { ++s.cortes; }, false);
            if (e.avisar_corte)
                notificar(idioma::traducir("Se ha cortado: volviendo a conectar con {plataforma}…", {{"plataforma", e.nombre}}));
        }
        primera = false;
    }
}

}  // namespace replay::directo
