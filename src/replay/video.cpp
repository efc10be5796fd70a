#include "replay/video.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/captura_pantalla.hpp"
#include "replay/estado.hpp"
#include "replay/puntero.hpp"
#include "replay/registro.hpp"
#include "replay/superficies.hpp"
#include "replay/vigia.hpp"

namespace replay {

std::uint64_t clave_monitor(const plataforma::Rectangulo& r) {
    auto u16 = [](std::int32_t v) { return std::uint64_t(std::uint16_t(v)); };
    return u16(r.x) << 48 | u16(r.y) << 32 | u16(r.ancho) << 16 | u16(r.alto);
}

plataforma::Rectangulo monitor_de_clave(std::uint64_t k) {
    return {std::int16_t(k >> 48), std::int16_t(k >> 32), std::int32_t(std::uint16_t(k >> 16)),
            std::int32_t(std::uint16_t(k))};
}

CapturaEnMarcha::~CapturaEnMarcha() { parar_captura(*this); }

void parar_captura(CapturaEnMarcha& c) {
    if (c.celdas) c.celdas->parar = true;
    for (auto& h : c.hilos) h.parar();
    c.hilos.clear();
}

nucleo::Resultado<std::unique_ptr<CapturaEnMarcha>> arrancar_grabador(const ArranqueCaptura& a,
                                                                     std::shared_ptr<ObjetivoCaptura> objetivo) {
    if (a.peticion.fps == 0) return nucleo::fallo("petición de captura sin fotogramas por segundo");
    if (!objetivo) return nucleo::fallo("petición de captura sin objetivo");
    const std::int64_t inicio = tiempo_mf();
    auto alm = almacen::crear(a.carpeta_temporal, (std::int64_t(a.segundos) + 2) * 10'000'000);
    if (!alm) return alm.error();
    const RespuestaObjetivo primera = objetivo->preguntar();
    auto h = std::make_unique<CapturaEnMarcha>();
    h->fuentes = a.fuentes;
    h->pistas = nombres_pistas(a.fuentes, a.mezclar);
    h->celdas = std::make_shared<CeldasVideo>();
    h->celdas->almacen = almacen::compartir(std::move(*alm));
    h->celdas->monitor = clave_monitor(primera.monitor);
    h->celdas->inicio = inicio;
    // The threads share the one stop flag the handle sets.
    const std::shared_ptr<std::atomic<bool>> parar(h->celdas, &h->celdas->parar);

    std::vector<std::pair<audio::FuenteAudio, std::shared_ptr<audio::BufferFuente>>> buffers;
    for (auto f : a.fuentes)
        buffers.emplace_back(static_cast<audio::FuenteAudio>(std::min<std::uint8_t>(f, 3)),
                             std::make_shared<audio::BufferFuente>());
    audio::ArranqueAudio au;
    if (a.mezclar && !buffers.empty()) au.pistas.emplace_back();
    for (const auto& [tipo, buffer] : buffers) {
        if (!a.mezclar) au.pistas.emplace_back();
        au.pistas.back().push_back({tipo, buffer});
    }
    h->tipos_audio = std::make_shared<audio::InfoCodecs>(
        std::vector<std::optional<std::vector<std::uint8_t>>>(au.pistas.size()));
    h->error_audio = std::make_shared<nucleo::Cerrojo<std::optional<std::string>>>();
    if (a.peticion.tv && !buffers.empty()) h->audio_tv = std::make_shared<audio::ColaPcm>();
    au.parar = parar;
    au.almacen = h->celdas->almacen;
    au.info_codecs = h->tipos_audio;
    au.error_audio = h->error_audio;
    au.cola = h->audio_tv;
    au.retraso = a.peticion.tv ? 1'000'000 : 2'500'000;
    au.inicio = inicio;
    au.grabador = &grabador();

    Vigilancia v;
    v.fuentes = std::move(buffers);
    v.carpeta_temporal = a.carpeta_temporal;
    v.primera = primera;
    v.parar = parar;
    v.objetivo = std::move(objetivo);
    v.celdas = h->celdas;
    v.inicio = inicio;
    v.escritorio = a.escritorio;
    v.micro_limpio = a.micro_limpio;
    v.grabador = a.peticion.grabador;

    // The threads that did start are stopped and joined when a later one cannot start, so a
    // failed start leaves nothing running.
    try {
        h->hilos.emplace_back("replayvyr-video", [p = a.peticion, c = h->celdas](std::stop_token) {
            video::hilo_video(p, c);
        });
        if (!au.pistas.empty())
            h->hilos.emplace_back("replayvyr-audio", [au = std::move(au)](std::stop_token) { audio::hilo_audio(au); });
        h->hilos.emplace_back("replayvyr-vigia", [v = std::move(v)](std::stop_token parada) mutable {
            vigilar(std::move(v), std::move(parada));
        });
    } catch (const std::system_error& e) {
        parar_captura(*h);
        return nucleo::fallo(e.what());
    }
    return h;
}

}  // namespace replay

namespace replay::video {

void poner_bitrate(codificador::EstadoCodificador& e, std::uint32_t bitrate) {
    if (e.motor) e.motor->poner_bitrate(bitrate);
}

void seguir_bitrate_tv(codificador::EstadoCodificador& e, std::uint32_t& actual, std::uint32_t pedido) {
    if (pedido == 0 || pedido == actual) return;
    poner_bitrate(e, pedido);
    actual = pedido;
}

namespace {

void anotar(const std::string& linea) {
    registrar(linea);
    nucleo::diag("replayvyr", "{}", linea);
}

codificador::AjustesCodificador ajustes_de(const PeticionCaptura& p) {
    codificador::AjustesCodificador a;
    a.qp_constante = p.qp_constante;
    a.qp = p.qp;
    a.ancho = p.ancho;
    a.alto = p.alto;
    a.fps = p.fps;
    a.bitrate = p.bitrate;
    a.baja_latencia = p.tv;
    a.codec = p.codec;
    return a;
}

// How a run ended.
struct Fin {
    enum Tipo { Parada, Error, Relevo } tipo = Parada;  // Relevo: a TV capture gives way, at once
    std::string error;
};
Fin con_error(std::string e) { return {Fin::Error, std::move(e)}; }

// The TV encoder the recorder's capture runs for a handed-over request.
struct ServicioTv {
    std::shared_ptr<RelevoCaptura> pedido;
    std::optional<codificador::EstadoCodificador> enc;
    bool corriendo = false;
    std::int64_t esperado = 0;
    std::uint32_t bitrate = 0;

    void cerrar() {
        if (enc) editor::cerrar_codificador(*enc);
        enc.reset();
        pedido.reset();
        corriendo = false;
    }
    void fallar(const std::string& error) {
        registrar("TVvyr dentro de la captura: " + error);
        nucleo::diag("replayvyr", "TVvyr dentro de la captura: {}", error);
        if (pedido) pedido->fallido = true;
        cerrar();
    }
    // The slot's request, served, replaced or dropped.
    void atender(Grabador& g, std::uint64_t monitor) {
        std::shared_ptr<RelevoCaptura> r;
        {
            auto s = g.relevo.bloquear();
            if (!s.envenenado()) r = *s;
        }
        if (!r || r->monitor != monitor || r->fallido) {
            if (enc) cerrar();
            return;
        }
        if (r != pedido) {
            cerrar();
            pedido = r;
            auto e = codificador::crear(ajustes_de(r->peticion));
            if (!e) return fallar(e.mensaje());
            enc = std::move(*e);
            bitrate = r->peticion.bitrate;
            auto est = r->celdas->estado.bloquear();
            if (!est.envenenado()) {
                est->codificador = enc->nombre;
                est->codec = r->peticion.codec;
            }
        }
        seguir_bitrate_tv(*enc, bitrate, g.bitrate_tv.load());
        if (auto d = codificador::atender_eventos(*enc, *r->celdas->almacen, r->celdas->salida); !d) fallar(d.mensaje());
    }
};

// A TV capture of the monitor the recorder copies hands its request over and waits. Nothing
// when it must go on with a capture of its own.
std::optional<Fin> esperar_relevo(const PeticionCaptura& p, const std::shared_ptr<CeldasVideo>& c, Grabador& g) {
    const std::uint64_t quiere = c->monitor.load();
    if (!p.tv || g.monitor_reclamado.load() != quiere) return std::nullopt;
    auto r = std::make_shared<RelevoCaptura>();
    r->peticion = p;
    r->celdas = c;
    r->monitor = quiere;
    r->base = -c->inicio;
    {
        auto s = g.relevo.bloquear();
        if (!s.envenenado()) *s = r;
    }
    auto retirar = [&] {
        auto s = g.relevo.bloquear();
        if (!s.envenenado() && *s == r) s->reset();
    };
    for (;;) {
        if (c->parar) {
            retirar();
            return Fin{};
        }
        if (r->fallido) {
            retirar();
            return con_error("la captura que servía a la TV falló");
        }
        if (g.monitor_reclamado.load() != quiere || c->monitor.load() != quiere) {
            retirar();
            return std::nullopt;
        }
        nucleo::reloj::dormir(std::chrono::milliseconds(20));
    }
}

// One run: set-up, then passes until a stop, a failure or a TV capture giving way.
Fin capturar(PeticionCaptura& p, const std::shared_ptr<CeldasVideo>& celdas) {
    CeldasVideo& c = *celdas;
    Grabador& g = grabador();
    if (auto fin = esperar_relevo(p, celdas, g)) return *fin;
    std::optional<codificador::EstadoCodificador> enc;
    for (;;) {
        auto e = codificador::crear(ajustes_de(p));
        if (e) {
            enc = std::move(*e);
            break;
        }
        if (p.codec == Codec::H264) return con_error(e.mensaje());
        anotar(fmt::format("{} no arranca ({}): con H264", nombre_codec(p.codec), e.mensaje()));
        p.bitrate = bitrate_h264(p.codec, p.bitrate);
        p.codec = Codec::H264;
    }
    {
        auto e = c.estado.bloquear();
        if (!e.envenenado()) {
            e->codificador = enc->nombre;
            e->codec = p.codec;
        }
    }
    std::uint64_t monitor = c.monitor.load();
    if (p.grabador) g.monitor_reclamado = monitor;
    ServicioTv tv;
    struct AlFinal {
        Grabador& g;
        bool grabador;
        codificador::EstadoCodificador& enc;
        ServicioTv& tv;
        ~AlFinal() {
            tv.cerrar();
            editor::cerrar_codificador(enc);
            if (grabador) g.monitor_reclamado = 0;
        }
    } al_final{g, p.grabador, *enc, tv};

    auto captura = plataforma::captura_pantalla();
    std::unique_ptr<plataforma::DuplicadoPantalla> dup;
    if (auto d = captura->duplicar(monitor_de_clave(monitor)); d) dup = std::move(*d);
    else return con_error(d.mensaje());

    Programa prog = programa_inicial(tiempo_mf() - c.inicio, p.fps);
    const std::int64_t duracion = 10'000'000 / p.fps;
    Pool pool;
    std::vector<std::uint8_t> limpio, cuadro;  // the last picture, and it with the pointer
    plataforma::ImagenPantalla forma;
    std::int64_t revisado = tiempo_mf();
    std::uint32_t fps_bucle = p.fps;
    bool imagen_nueva = false, puntero_nuevo = false;
    while (!c.parar) {
        if (p.tv && g.monitor_reclamado.load() == monitor) return {Fin::Relevo, {}};
        if (p.grabador) tv.atender(g, monitor);
        const std::uint32_t fps_tv = tv.enc && tv.pedido ? tv.pedido->peticion.fps : 0;
        if (const std::uint32_t f = std::max(p.fps, fps_tv); f != fps_bucle) {
            fps_bucle = f;
            cambiar_fps(prog, f);
        }
        if (tiempo_mf() - revisado >= 20'000'000) {
            revisado = tiempo_mf();
            if (const std::uint64_t m = c.monitor.load(); m != monitor) {
                monitor = m;
                dup.reset();
                if (p.grabador) g.monitor_reclamado = monitor;
            }
        }
        if (!dup) {
            auto d = captura->duplicar(monitor_de_clave(monitor));
            if (!d) {
                nucleo::reloj::dormir(std::chrono::milliseconds(100));
                if (auto r = codificador::atender_eventos(*enc, *c.almacen, c.salida); !r) return con_error(r.mensaje());
                continue;
            }
            dup = std::move(*d);
        }
        if (p.tv) seguir_bitrate_tv(*enc, p.bitrate, g.bitrate_tv.load());
        const std::int64_t antes = tiempo_mf() - c.inicio;
        const int espera = static_cast<int>(std::clamp<std::int64_t>((prog.plazo - antes) / 10'000, 0, 20));
        const auto adq = dup->adquirir(espera);
        if (adq.perdido) return con_error("se perdió el acceso a la pantalla");
        imagen_nueva |= adq.imagen;
        puntero_nuevo |= adq.puntero;
        if (auto r = codificador::atender_eventos(*enc, *c.almacen, c.salida); !r) return con_error(r.mensaje());
        const std::int64_t ahora = tiempo_mf() - c.inicio;
        if (ahora < prog.plazo) continue;
        // Copied once per deadline at most, however often the screen changed since the last one.
        if (imagen_nueva) {
            const auto im = dup->imagen();
            if (!im.datos) return con_error("se perdió el acceso a la pantalla");
            forma = {nullptr, static_cast<int>(im.ancho) * 4, im.ancho, im.alto};
            limpio.resize(std::size_t(forma.paso) * im.alto);
            for (std::uint32_t f = 0; f < im.alto; ++f)
                std::copy_n(im.datos + std::size_t(f) * im.paso, forma.paso, limpio.data() + std::size_t(f) * forma.paso);
        }
        if ((imagen_nueva || puntero_nuevo) && !limpio.empty()) {
            cuadro = limpio;
            escena::preparar_fotograma(dup->puntero(), cuadro.data(), forma.paso, forma.ancho, forma.alto,
                                       escena::kFormatoBgrx);
        }
        imagen_nueva = puntero_nuevo = false;
        if (!cuadro.empty()) {
            const video::FuenteBgra fuente{cuadro.data(), forma.paso, forma.ancho, forma.alto, escena::kFormatoBgra};
            if (toca_cuadro(prog, fps_bucle, p.fps)) {
                auto nv = copia_escalada(pool, fuente, p.ancho, p.alto);
                if (!nv) return con_error(nv.mensaje());
                nv->tiempo = prog.plazo;
                nv->duracion = duracion;
                if (p.tv) nv->forzar_clave = g.pedir_clave_tv.exchange(false);
                if (auto r = editor::procesar_muestra(*enc, *nv, *c.almacen, c.salida); !r) return con_error(r.mensaje());
            }
            if (tv.enc && tv.enc->entradas > 0 && toca_cuadro(prog, fps_bucle, tv.pedido->peticion.fps)) {
                const auto& q = tv.pedido->peticion;
                const std::int64_t intervalo = 10'000'000 / std::max<std::uint32_t>(q.fps, 1);
                std::int64_t t = tiempo_mf() + tv.pedido->base;
                // Small jitter is taken out so the TV stream's times stay on its frame grid.
                if (tv.corriendo && std::abs(t - tv.esperado) <= 4 * intervalo) t = tv.esperado;
                tv.esperado = t + intervalo;
                tv.corriendo = true;
                auto nv = copia_escalada(pool, fuente, q.ancho, q.alto);
                if (!nv) {
                    tv.fallar(nv.mensaje());
                } else {
                    nv->tiempo = t;
                    nv->duracion = intervalo;
                    nv->forzar_clave = g.pedir_clave_tv.exchange(false);
                    auto& destino = *tv.pedido->celdas;
                    if (auto r = editor::procesar_muestra(*tv.enc, *nv, *destino.almacen, destino.salida); !r)
                        tv.fallar(r.mensaje());
                }
            }
        }
        avanzar_plazo(prog, ahora);
    }
    return Fin{};
}

void rendirse(CeldasVideo& c, const std::string& error) {
    anotar("vídeo: " + error);
    auto f = c.error_final.bloquear();
    if (!f.envenenado())
        *f = idioma::traducir("No se pudo grabar la pantalla con la gráfica") + " (" + error + ")";
}

}  // namespace

void hilo_video(PeticionCaptura p, std::shared_ptr<CeldasVideo> c) {
    Reintentos r{p.codec, p.bitrate, 0};
    for (;;) {
        p.codec = r.codec;
        p.bitrate = r.bitrate;
        const Fin fin = capturar(p, c);
        r.codec = p.codec;
        r.bitrate = p.bitrate;
        if (fin.tipo == Fin::Parada) return;
        if (fin.tipo == Fin::Relevo) continue;
        const std::optional<std::string> error = fin.error;
        if (c->parar) return rendirse(*c, *error);
        bool hubo_salida = false;
        {
            auto s = c->salida.bloquear();
            hubo_salida = !s.envenenado() && s->descripcion.has_value();
        }
        const Codec antes = r.codec;
        switch (tras_fallo(r, hubo_salida)) {
            case TrasFallo::CambiarAH264:
                anotar(fmt::format("{} falla al empezar ({}): con H264", nombre_codec(antes), *error));
                continue;
            case TrasFallo::Rendirse: return rendirse(*c, *error);
            case TrasFallo::Reintentar: break;
        }
        anotar(fmt::format("vídeo parado ({}): se vuelve a crear la captura", *error));
        {
            auto s = c->salida.bloquear();
            if (!s.envenenado()) s->descripcion.reset();
        }
        {
            auto e = c->estado.bloquear();
            if (!e.envenenado()) e->ultimo_error = *error;
        }
        {
            auto a = c->almacen->cerrojo.bloquear();
            if (!a.envenenado()) {
                ++a->epoca;
                almacen::vaciar(*a);
            }
        }
        for (int i = 0; i < 30 && !c->parar; ++i) nucleo::reloj::dormir(std::chrono::milliseconds(100));
    }
}

}  // namespace replay::video
