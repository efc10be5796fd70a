#include "replay/video.hpp"

#include <algorithm>
#include <deque>
#include <cstring>
#include <tuple>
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
#include "replay/calculo.hpp"
#include "replay/decodificador.hpp"
#include "replay/eleccion_codificador.hpp"
#include "replay/vigia.hpp"
#include "replay/escena_video.hpp"
#include "replay/previa.hpp"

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

nucleo::Resultado<std::unique_ptr<CapturaEnMarcha>> arrancar_grabador(Grabador& g, const ArranqueCaptura& a,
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
    au.grabador = &g;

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
    v.estado_grabador = &g;

    // The threads that did start are stopped and joined when a later one cannot start, so a
    // failed start leaves nothing running.
    try {
        h->hilos.emplace_back("replayvyr-video", [&g, p = a.peticion, c = h->celdas](std::stop_token) {
            video::hilo_video(g, p, c);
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

CuentaCuadros contar_cuadros(const ContadoresVideo& k) {
    // A late loop's passed deadlines are not among the due ones; a frame the busy encoder gave up is.
    const std::uint64_t saltados = k.saltados.load();
    return {k.debidos.load() + saltados, saltados + k.ocupados.load()};
}

}  // namespace replay

namespace replay::video {

namespace {

int rango_resolucion(const std::string& r) {
    if (r == "720") return 1;
    if (r == "1080") return 2;
    if (r == "1440") return 3;
    return 4;
}

bool al_menos(const directo::CalidadPedida& a, const directo::CalidadPedida& b) {
    const auto clave = [](const directo::CalidadPedida& c) {
        return std::tuple(!c.vertical, rango_resolucion(c.resolucion), c.bitrate, c.fps);
    };
    return clave(a) >= clave(b);
}

void anotar_linea(const std::string& linea) {
    registrar(linea);
    nucleo::diag("replayvyr", "{}", linea);
}

}  // namespace

std::optional<directo::CalidadPedida> calidad_mayor(const std::vector<directo::CalidadPedida>& lista) {
    std::optional<directo::CalidadPedida> mejor;
    for (const auto& c : lista)
        if (!mejor || al_menos(c, *mejor)) mejor = c;
    return mejor;
}

std::vector<directo::CalidadPedida> calidades_nuevas(const std::vector<directo::CalidadPedida>& pedidas,
                                                     const std::vector<CodificadorDirecto>& lista) {
    std::vector<directo::CalidadPedida> r;
    for (const auto& c : pedidas)
        if (std::none_of(lista.begin(), lista.end(), [&](const CodificadorDirecto& d) { return d.calidad == c; }))
            r.push_back(c);
    return r;
}

void quitar_salidas_sobrantes(std::vector<CodificadorDirecto>& lista, const std::vector<directo::CalidadPedida>& pedidas) {
    std::erase_if(lista, [&](CodificadorDirecto& d) {
        if (std::find(pedidas.begin(), pedidas.end(), d.calidad) != pedidas.end()) return false;
        editor::cerrar_codificador(d.enc);
        return true;
    });
}

void avisar_video_parado(Grabador& g, const directo::CalidadPedida& calidad, const nucleo::Fallo& motivo) {
    for (const auto& [plataforma, id] : directo::salidas_de(g, calidad)) avisar_directo_parado(g, plataforma, id, motivo);
}

nucleo::Resultado<CodificadorDirecto> crear_directo(Grabador& g, const directo::CalidadPedida& c, const PeticionCaptura& p,
                                                    std::uint32_t fuente_ancho, std::uint32_t fuente_alto) {
    auto [ancho, alto] = tamano_salida(c.resolucion, fuente_ancho, fuente_alto);
    if (c.vertical) std::swap(ancho, alto);
    codificador::AjustesCodificador a;
    a.ancho = ancho;
    a.alto = alto;
    a.fps = c.fps ? c.fps : p.fps;
    a.bitrate = c.bitrate;
    a.calidad_directo = true;
    std::string error;
    for (const Codec codec : codecs_a_probar(codec_de_texto(c.formato))) {
        a.codec = codec;
        auto e = codificador::crear(a);
        if (e) {
            CodificadorDirecto d{std::move(*e), c, ancho, alto, a.fps, codec};
            d.enc.directo = c;
            d.enc.grabador = &g;
            return d;
        }
        error = e.mensaje();
        if (codec != Codec::H264)
            anotar_linea(fmt::format("directo en {} no arranca ({}): con el siguiente", nombre_codec(codec), error));
    }
    return nucleo::fallo(error);
}

CambioFuente decidir_fuente(FuenteAlmacen& f, bool hay_directos, bool clips_en_directo, bool grabacion_completa,
                            const std::vector<directo::CalidadPedida>& usables, bool fuente_con_codificador) {
    CambioFuente r;
    const bool pausada = hay_directos && !clips_en_directo && !grabacion_completa;
    if (pausada != f.pausada) {
        f.pausada = pausada;
        r.vaciar = true;
    }
    const auto candidata = pausada ? std::nullopt : calidad_mayor(usables);
    if (candidata == f.mayor) return r;
    // A recording mid-way would get another encoder's stream spliced in; the recording encoder
    // always exists, so it keeps the store until the recording ends.
    if (grabacion_completa && (!f.mayor || fuente_con_codificador)) return r;
    f.mayor = candidata;
    r.reemplazo = true;
    r.vaciar = true;
    return r;
}

CodecRepeticion decidir_codec_repeticion(bool reproducible, bool directo_en_almacen, bool grabacion_completa,
                                         bool hay_directos, bool pausada, bool con_repeticion, bool en_h264) {
    if (reproducible || directo_en_almacen || grabacion_completa) return CodecRepeticion::Igual;
    const bool quiere_h264 = hay_directos && !pausada && con_repeticion;
    if (quiere_h264 && !en_h264) return CodecRepeticion::H264;
    if (!quiere_h264 && en_h264) return CodecRepeticion::Configurado;
    return CodecRepeticion::Igual;
}

bool repeticion_en_directo(Grabador& g) {
    if (!g.repeticion_en_escena.load()) return false;
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e) return false;
    auto con_repeticion = [](const std::vector<directo::Escena>& escenas) {
        return std::any_of(escenas.begin(), escenas.end(), [](const directo::Escena& x) {
            return std::any_of(x.capas.begin(), x.capas.end(),
                               [](const directo::CapaEscena& c) { return c.on && c.tipo == "repeticion"; });
        });
    };
    return con_repeticion((*e)->propias) || con_repeticion((*e)->copias);
}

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

// A sentence of ours with the detail after it (the encoder's or system's words as given, ours
// through the tables), kept with its template: a stopped destination's reason is read by the live
// page long after, in whatever language then.
nucleo::Fallo con_detalle(const std::string& frase, std::string detalle) {
    return nucleo::fallo_traducible("{frase} ({detalle})", {},
                                    {{"frase", nucleo::fallo_traducible(frase, {})}, {"detalle", nucleo::fallo(std::move(detalle))}});
}

// The page states the loss of the last stretch that lost frames; nothing once the capture ends.
void publicar_perdida(Grabador& g, std::optional<PerdidaCuadros> perdida) {
    bool cambio = false;
    escribir_en_estado(g, [&](EstadoGrabador& e) {
        if (!e.perdida && !perdida) return;
        e.perdida = std::move(perdida);
        cambio = true;
    });
    if (cambio) avisar_interfaz();
}

// The recorder's status names the encoder that feeds the store now.
void anunciar_codificador(Grabador& g, const std::string& nombre, std::optional<Codec> codec) {
    escribir_en_estado(g, [&](EstadoGrabador& e) {
        if (!e.grabando) return;
        e.grabando->codificador = nombre;
        e.grabando->formato = !codec ? "" : *codec == Codec::Av1 ? "av1" : *codec == Codec::Hevc ? "hevc" : "h264";
    });
    avisar_interfaz();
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
    using Tipo = codificador::Dispositivo::Tipo;
    if (p.tipo_codificador == 1) a.dispositivo = {Tipo::Adaptador, p.adaptador};
    else if (p.tipo_codificador == 2) a.dispositivo = {Tipo::Cpu, 0};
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
Fin capturar(Grabador& g, PeticionCaptura& p, const std::shared_ptr<CeldasVideo>& celdas) {
    CeldasVideo& c = *celdas;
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
    // A machine whose cards encode nothing records with the processor: said once per start, so
    // the log tells why the processor is busy.
    if (p.grabador && p.tipo_codificador != 2 && !enc->nombre.ends_with("_vaapi"))
        anotar(fmt::format("ninguna gráfica codifica: comprime el procesador ({})", enc->nombre));
    if (p.grabador) c.codec_reproducible = editor::probar_decodificador(p.codec);
    std::uint64_t monitor = c.monitor.load();
    if (p.grabador) g.monitor_reclamado = monitor;
    ServicioTv tv;
    std::vector<CodificadorDirecto> directos;
    struct AlFinal {
        Grabador& g;
        bool grabador;
        codificador::EstadoCodificador& enc;
        ServicioTv& tv;
        std::vector<CodificadorDirecto>& directos;
        ~AlFinal() {
            tv.cerrar();
            for (auto& d : directos) editor::cerrar_codificador(d.enc);
            editor::cerrar_codificador(enc);
            if (grabador) g.monitor_reclamado = 0;
        }
    } al_final{g, p.grabador, *enc, tv, directos};
    // The recording's conversion and encoding run on a stage of their own, with scalers of their
    // own, so the next frame's copy overlaps them: at 1080p the three one after the other take
    // most of a 60 fps interval on a busy machine. Frames may wait there, as many as fit in 128 MB
    // (seven at 1080p), so a stretch where the encoder is slower, as in its first half second,
    // costs no frame; a picture is made only when that many are waiting. The copy writes a
    // picture no waiting frame reads. The stage is gone, its last frame done, before the encoder
    // closes.
    const auto pantalla_inicial = monitor_de_clave(monitor);
    const std::size_t bytes_cuadro = std::size_t(std::max<std::int32_t>(pantalla_inicial.ancho, 1)) *
                                     std::size_t(std::max<std::int32_t>(pantalla_inicial.alto, 1)) * 4;
    std::vector<std::vector<std::uint8_t>> cuadros(std::clamp<std::size_t>((std::size_t{128} << 20) / bytes_cuadro, 2, 8));
    std::size_t actual = 0;                            // the one shown now
    std::deque<std::pair<std::uint64_t, std::size_t>> en_etapa;  // each frame handed over, and its picture
    std::uint64_t entregados = 0;
    Pool pool_etapa;
    Etapa etapa(int(cuadros.size()) - 1);
    auto olvidar_hechos = [&] {
        const std::uint64_t hechos = etapa.hechos();
        while (!en_etapa.empty() && en_etapa.front().first < hechos) en_etapa.pop_front();
    };
    // The live outputs' source size: the monitor as the run found it.
    const auto area = monitor_de_clave(monitor);
    const std::uint32_t fuente_ancho = area.ancho > 0 ? std::uint32_t(area.ancho) : p.ancho;
    const std::uint32_t fuente_alto = area.alto > 0 ? std::uint32_t(area.alto) : p.alto;
    // Every encoder of a quality that failed goes, and its outputs are told why.
    auto quitar_calidad = [&](const directo::CalidadPedida& q, const std::string& frase, const std::string& error) {
        std::erase_if(directos, [&](CodificadorDirecto& d) {
            if (!(d.calidad == q)) return false;
            editor::cerrar_codificador(d.enc);
            return true;
        });
        avisar_video_parado(g, q, con_detalle(frase, error));
    };

    // While the stream runs the store may take a live encoder's output instead of the recording's.
    FuenteAlmacen origen_almacen;
    // The recording encoder's codec now, and whether it runs H.264 for the stream's replay.
    Codec codec_grabacion = p.codec;
    bool en_h264 = false, cambio_roto = false;
    auto grabacion_completa = [&] {
        auto a = c.almacen->cerrojo.bloquear();
        return !a.envenenado() && a->captura.has_value();
    };
    // The encoder that now feeds the store: the status names it and the clip writer waits for its
    // own description.
    auto anunciar_fuente = [&](const std::string& nombre, std::optional<Codec> codec) {
        {
            auto e = c.estado.bloquear();
            if (!e.envenenado()) {
                e->codificador = nombre;
                e->codec = codec;
            }
        }
        if (p.grabador) anunciar_codificador(g, nombre, codec);
        auto s = c.salida.bloquear();
        if (!s.envenenado()) s->descripcion.reset();
    };
    auto nueva_epoca = [&](const std::string& nombre, std::optional<Codec> codec) {
        anunciar_fuente(nombre, codec);
        auto a = c.almacen->cerrojo.bloquear();
        if (!a.envenenado()) {
            ++a->epoca;
            almacen::vaciar(*a);
        }
    };
    // A replay decodes what the store holds: a recording codec this machine cannot decode gives
    // way to H.264 while the stream can show one.
    auto elegir_codec_repeticion = [&] {
        if (cambio_roto) return;
        const auto paso = decidir_codec_repeticion(c.codec_reproducible.load(), origen_almacen.mayor.has_value(),
                                                   grabacion_completa(), !directos.empty(), origen_almacen.pausada,
                                                   repeticion_en_directo(g), en_h264);
        if (paso == CodecRepeticion::Igual) return;
        PeticionCaptura q = p;
        if (paso == CodecRepeticion::H264) {
            q.bitrate = bitrate_h264(p.codec, p.bitrate);
            q.codec = Codec::H264;
        }
        auto nuevo = codificador::crear(ajustes_de(q));
        if (!nuevo) {
            anotar(fmt::format("clips en {} para la repetición: {}", nombre_codec(q.codec), nuevo.mensaje()));
            cambio_roto = true;
            return;
        }
        etapa.esperar();
        editor::cerrar_codificador(*enc);
        *enc = std::move(*nuevo);
        codec_grabacion = q.codec;
        en_h264 = !en_h264;
        nueva_epoca(enc->nombre, codec_grabacion);
    };
    auto elegir_fuente = [&] {
        const bool completa = grabacion_completa();
        const bool solo_decodificables = repeticion_en_directo(g);
        std::vector<directo::CalidadPedida> usables;
        bool con_codificador = false;
        for (const auto& d : directos) {
            // The stream's instant replay decodes what the store holds.
            if (!solo_decodificables || editor::probar_decodificador(d.codec)) usables.push_back(d.calidad);
            if (origen_almacen.mayor && d.calidad == *origen_almacen.mayor) con_codificador = true;
        }
        const auto cambio =
            decidir_fuente(origen_almacen, !directos.empty(), g.clips_en_directo.load(), completa, usables, con_codificador);
        if (cambio.reemplazo) {
            std::string nombre = enc->nombre;
            std::optional<Codec> codec = codec_grabacion;
            for (auto& d : directos) {
                d.enc.tambien_almacen = origen_almacen.mayor && d.calidad == *origen_almacen.mayor;
                if (d.enc.tambien_almacen) {
                    nombre = d.enc.nombre;
                    codec = d.codec;
                }
            }
            anunciar_fuente(nombre, codec);
        }
        if (cambio.vaciar) {
            auto a = c.almacen->cerrojo.bloquear();
            if (!a.envenenado()) {
                if (cambio.reemplazo) ++a->epoca;
                almacen::vaciar(*a);
            }
        }
    };

    auto captura = plataforma::captura_pantalla();
    std::unique_ptr<plataforma::DuplicadoPantalla> dup;
    if (auto d = captura->duplicar(monitor_de_clave(monitor)); d) dup = std::move(*d);
    else return con_error(d.mensaje());

    Programa prog = programa_inicial(tiempo_mf() - c.inicio, p.fps);
    // The recorder's key frames come at least once a second of capture time: the encoder counts its
    // interval in frames, and a machine that cannot keep the rate would stretch it, and every clip
    // with it.
    std::optional<std::int64_t> ultima_clave;
    const std::int64_t duracion = 10'000'000 / p.fps;
    const int bandas = bandas_conversion(p.ancho, p.alto);
    const auto copia_en_bandas = bandas > 1 ? std::make_unique<Cuadrilla>(bandas - 1) : nullptr;
    // The scalers are made while the first frame is copied, not after it: making them takes
    // about two intervals at 1080p.
    if (pantalla_inicial.ancho > 0 && pantalla_inicial.alto > 0) {
        ++entregados;
        etapa.entregar([&pool_etapa, negro = std::vector<std::uint8_t>(bytes_cuadro), w = std::uint32_t(pantalla_inicial.ancho),
                        h = std::uint32_t(pantalla_inicial.alto), ancho = p.ancho, alto = p.alto, bandas]() -> nucleo::Resultado<void> {
            const video::FuenteBgra f{negro.data(), int(w * 4), w, h, escena::kFormatoBgra};
            (void)copia_escalada(pool_etapa, f, ancho, alto, bandas);
            return nucleo::hecho();
        });
    }
    Pool pool;
    Escenario escenario;
    // The preview picture: the time of the last one, and off for the run after a failure.
    std::int64_t ultima_previa = 0;
    bool previa_rota = false;
    std::optional<DestinoLienzo> destino_previa;
    plataforma::ImagenPantalla limpia, forma;  // the copy's last picture, and the shape of the picture shown now
    std::int64_t revisado = tiempo_mf();
    std::uint32_t fps_bucle = p.fps;
    bool imagen_nueva = false, puntero_nuevo = false;
    // The frames lost over each stretch of five seconds: a machine that cannot keep the rate is
    // told so once, rather than leaving a recording that stutters without a word.
    struct Tramo {
        std::int64_t desde = 0;
        std::uint64_t debidos = 0, saltados = 0, ocupados = 0;
    } tramo{tiempo_mf(), c.contadores.debidos.load(), c.contadores.saltados.load(), c.contadores.ocupados.load()};
    bool perdidas_avisadas = false;
    std::optional<std::string> grafica_que_codifica;  // looked up once, at the first loss
    std::optional<std::int64_t> copia_perdida_desde;  // when the screen copy was lost, until a new one gives a picture
    // A screen-size change ends the copy, not the run: the encoder and its file go on, the next
    // pass copies the screen again and the scaler follows its new size.
    const auto soltar_copia = [&] {
        anotar("vídeo: se perdió el acceso a la pantalla; se copia de nuevo");
        dup.reset();
        if (!copia_perdida_desde) copia_perdida_desde = tiempo_mf();
    };
    // The deadlines from `desde` up to the schedule's next one were passed: counted at the
    // recording's own rate, as its deadlines are (its slots among them, wherever the skip starts
    // on its grid).
    const auto contar_saltados = [&](std::uint64_t desde) {
        const std::uint64_t d = std::max<std::uint32_t>(1, fps_bucle / std::max<std::uint32_t>(1, p.fps));
        const auto hasta_aqui = [d](std::uint64_t k) { return (k + d - 1) / d; };  // multiples of d below k
        c.contadores.saltados.fetch_add(hasta_aqui(prog.contador) - hasta_aqui(desde), std::memory_order_relaxed);
    };
    while (!c.parar) {
        if (p.tv && g.monitor_reclamado.load() == monitor) return {Fin::Relevo, {}};
        if (etapa.libre())
            if (auto f = etapa.fallo()) return con_error(*f);
        if (p.grabador) tv.atender(g, monitor);
        if (p.grabador) {
            const auto pedidas = directo::calidades_pedidas(g);
            quitar_salidas_sobrantes(directos, pedidas);
            for (const auto& q : calidades_nuevas(pedidas, directos)) {
                auto d = crear_directo(g, q, p, fuente_ancho, fuente_alto);
                if (d) directos.push_back(std::move(*d));
                else avisar_video_parado(g, q, con_detalle("La gráfica no deja comprimir el vídeo del directo", d.mensaje()));
            }
            std::vector<std::pair<directo::CalidadPedida, std::string>> fallidas;
            for (auto& d : directos)
                if (auto r = codificador::atender_eventos(d.enc, *c.almacen, c.salida); !r) fallidas.emplace_back(d.calidad, r.mensaje());
            for (const auto& [q, error] : fallidas) quitar_calidad(q, "Se ha parado el vídeo del directo", error);
            elegir_fuente();
            elegir_codec_repeticion();
        }
        const std::uint32_t fps_tv = tv.enc && tv.pedido ? tv.pedido->peticion.fps : 0;
        std::uint32_t fps_directo = 0;
        for (const auto& d : directos) fps_directo = std::max(fps_directo, d.fps);
        // The recording's own rate counts while its encoder is fed: a capture that only serves a
        // 30 fps stream copies and converts 30 pictures a second, not the recorder's 60.
        const bool solo_otros = (fps_tv > 0 || fps_directo > 0) && !alimentar_grabacion(origen_almacen);
        if (const std::uint32_t f = std::max({solo_otros ? 0u : p.fps, fps_tv, fps_directo}); f != fps_bucle) {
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
            // After a size change the screen can be copied again at once; a screen that gives no
            // picture for long, whether no copy can be made or none it makes can copy, is gone
            // (the display server ended), and the run ends so its file is finished while the
            // program still can.
            if (copia_perdida_desde && tiempo_mf() - *copia_perdida_desde >= 10'000'000)
                return con_error("se perdió el acceso a la pantalla");
            auto d = captura->duplicar(monitor_de_clave(monitor));
            if (!d) {
                nucleo::reloj::dormir(std::chrono::milliseconds(100));
                if (etapa.libre())
                    if (auto r = codificador::atender_eventos(*enc, *c.almacen, c.salida); !r) return con_error(r.mensaje());
                continue;
            }
            dup = std::move(*d);
            limpia = {};  // it was the released copy's memory
        }
        if (p.tv && etapa.libre()) seguir_bitrate_tv(*enc, p.bitrate, g.bitrate_tv.load());
        const std::int64_t antes = tiempo_mf() - c.inicio;
        const int espera = static_cast<int>(std::clamp<std::int64_t>((prog.plazo - antes) / 10'000, 0, 20));
        const auto adq = dup->adquirir(espera);
        if (adq.perdido) {
            soltar_copia();
        } else {
            imagen_nueva |= adq.imagen;
            puntero_nuevo |= adq.puntero;
        }
        // While the stage holds the encoder it drains it itself, after each frame.
        if (etapa.libre())
            if (auto r = codificador::atender_eventos(*enc, *c.almacen, c.salida); !r) return con_error(r.mensaje());
        const std::int64_t ahora = tiempo_mf() - c.inicio;
        if (ahora < prog.plazo) continue;
        if (const std::uint64_t desde = prog.contador; saltar_pasados(prog, ahora)) contar_saltados(desde);
        // Copied once per deadline at most, however often the screen changed since the last one.
        // The copy's own picture stays clean (only a new copy writes it), so the pointer is drawn
        // on the one copy made from it for the encoders.
        const std::int64_t t_copia = tiempo_mf();
        if (dup && imagen_nueva) {
            limpia = dup->imagen();
            // The screen can shrink between the look for news and this copy, which then asks for
            // an area the screen no longer has: the copy is lost as the size change's own notice
            // would have told, one pass later.
            if (limpia.datos) copia_perdida_desde.reset();
            else soltar_copia();
        }
        if (dup && (imagen_nueva || puntero_nuevo) && limpia.datos) {
            olvidar_hechos();
            const auto leido = [&](std::size_t i) {
                return std::any_of(en_etapa.begin(), en_etapa.end(), [&](const auto& e) { return e.second == i; });
            };
            if (leido(actual))
                for (std::size_t i = 0; i < cuadros.size(); ++i)
                    if (!leido(i)) {
                        actual = i;
                        break;
                    }
            auto& cuadro = cuadros[actual];
            forma = {nullptr, static_cast<int>(limpia.ancho) * 4, limpia.ancho, limpia.alto};
            cuadro.resize(std::size_t(forma.paso) * limpia.alto);
            // A 1080p picture is 8 MB: copied in bands side by side, as it is converted.
            const int n = copia_en_bandas ? bandas : 1;
            const auto copiar = [&](int k) {
                const std::uint32_t desde = limpia.alto * std::uint32_t(k) / std::uint32_t(n);
                const std::uint32_t hasta = limpia.alto * std::uint32_t(k + 1) / std::uint32_t(n);
                for (std::uint32_t f = desde; f < hasta; ++f)
                    std::memcpy(cuadro.data() + std::size_t(f) * std::size_t(forma.paso),
                                limpia.datos + std::size_t(f) * std::size_t(limpia.paso), std::size_t(forma.paso));
            };
            if (n > 1) copia_en_bandas->repartir(n, copiar);
            else copiar(0);
            escena::preparar_fotograma(dup->puntero(), cuadro.data(), forma.paso, forma.ancho, forma.alto,
                                       escena::kFormatoBgrx);
        }
        const std::int64_t t_copiado = tiempo_mf();
        const auto& cuadro = cuadros[actual];
        imagen_nueva = puntero_nuevo = false;
        const bool debido = toca_cuadro(prog, fps_bucle, p.fps);
        if (debido) c.contadores.debidos.fetch_add(1, std::memory_order_relaxed);
        if (!cuadro.empty()) {
            const video::FuenteBgra fuente{cuadro.data(), forma.paso, forma.ancho, forma.alto, escena::kFormatoBgra};
            if (alimentar_grabacion(origen_almacen) && debido) {
                c.contadores.us_copia.fetch_add((t_copiado - t_copia) / 10, std::memory_order_relaxed);
                // The stage takes this frame once it has room, until the next frame is due; after
                // that the frame is given up, so a machine that cannot keep the rate loses single
                // frames spread evenly and the loop never falls behind its deadlines, which would
                // lose them in runs.
                const std::int64_t resto = prog.plazo + duracion - (tiempo_mf() - c.inicio);
                if (!etapa.esperar_hueco(std::chrono::microseconds(std::max<std::int64_t>(resto, 0) / 10))) {
                    c.contadores.ocupados.fetch_add(1, std::memory_order_relaxed);
                } else {
                    bool clave = false;
                    if (p.tv) clave = g.pedir_clave_tv.exchange(false);
                    if (c.pedir_clave->exchange(false)) clave = true;
                    if (!p.tv && (!ultima_clave || prog.plazo - *ultima_clave >= 10'000'000)) clave = true;
                    if (clave) ultima_clave = prog.plazo;
                    olvidar_hechos();
                    en_etapa.emplace_back(entregados++, actual);
                    etapa.entregar([&c, &enc, &pool_etapa, fuente, ancho = p.ancho, alto = p.alto, bandas,
                                    tiempo = prog.plazo, duracion, clave]() -> nucleo::Resultado<void> {
                        const std::int64_t t_conversion = tiempo_mf();
                        auto nv = copia_escalada(pool_etapa, fuente, ancho, alto, bandas);
                        if (!nv) return nv.error();
                        const std::int64_t t_codificador = tiempo_mf();
                        c.contadores.us_conversion.fetch_add((t_codificador - t_conversion) / 10, std::memory_order_relaxed);
                        nv->tiempo = tiempo;
                        nv->duracion = duracion;
                        nv->forzar_clave = clave;
                        const std::uint64_t rechazados = enc->rechazados;
                        if (auto r = editor::procesar_muestra(*enc, *nv, *c.almacen, c.salida); !r) return r;
                        if (enc->rechazados != rechazados) c.contadores.rechazados.fetch_add(1, std::memory_order_relaxed);
                        else c.contadores.codificados.fetch_add(1, std::memory_order_relaxed);
                        c.contadores.us_codificador.fetch_add((tiempo_mf() - t_codificador) / 10, std::memory_order_relaxed);
                        return nucleo::hecho();
                    });
                    c.entregado_hasta->store(prog.plazo + duracion);
                }
            }
            std::vector<std::pair<directo::CalidadPedida, std::string>> fallidas;
            // Each live encoder shows its scene, drawn at its size; a scene that is the bare
            // screen takes the captured frame as it is.
            const escena::Pixeles pantalla{cuadro.data(), forma.paso, forma.ancho, forma.alto, false};
            const auto destinos = lienzos_de_codificadores(g, directos);
            // A replay never goes back to what the viewers saw before the screen was on the air.
            if (p.grabador && !destinos_con_pantalla(g, destinos)) g.pantalla_desde = ahora;
            const std::int64_t ahora_previa = ahora_ms();
            const bool con_previa = p.grabador && !previa_rota && previa_a_tiempo(g, ultima_previa, ahora_previa);
            if (!directos.empty() || con_previa) escenario.empezar(g);
            for (std::size_t i = 0; i < directos.size(); ++i) {
                auto& d = directos[i];
                if (d.enc.entradas <= 0 || !toca_cuadro(prog, fps_bucle, d.fps)) continue;
                auto de_escena = escenario.cuadro(g, destinos[i], &pantalla);
                if (!de_escena) {
                    fallidas.emplace_back(d.calidad, de_escena.mensaje());
                    continue;
                }
                auto nv = *de_escena ? nucleo::Resultado<codificador::CuadroNv12>(**de_escena)
                                     : copia_escalada(pool, fuente, d.ancho, d.alto);
                if (!nv) {
                    fallidas.emplace_back(d.calidad, nv.mensaje());
                    continue;
                }
                nv->tiempo = prog.plazo;
                nv->duracion = 10'000'000 / std::max<std::uint32_t>(d.fps, 1);
                if (auto r = editor::procesar_muestra(d.enc, *nv, *c.almacen, c.salida); !r)
                    fallidas.emplace_back(d.calidad, r.mensaje());
            }
            for (const auto& [q, error] : fallidas) quitar_calidad(q, "Se ha parado el vídeo del directo", error);
            if (!previa_a_tiempo(g, 0, ahora_previa)) destino_previa.reset();
            if (con_previa) {
                ultima_previa = ahora_previa;
                // On the canvas of an encoder showing that scene, else on one of its own.
                const auto [id, vertical] = escena_previa(g);
                DestinoLienzo d{id, vertical, vertical ? forma.alto : forma.ancho, vertical ? forma.ancho : forma.alto};
                if (const auto* e = buscar_lienzo(destinos, id, vertical)) d = *e;
                destino_previa = d;
                auto pintada = escenario.pintura(g, d, &pantalla);
                nucleo::Resultado<std::string> jpeg = nucleo::fallo("");
                if (!pintada) jpeg = pintada.error();
                else if (!*pintada) jpeg = escena::captura_previa(cuadro.data(), forma.paso, forma.ancho, forma.alto);
                else if (**pintada) jpeg = escena::captura_previa((**pintada)->bgra.data(), int(d.ancho * 4), d.ancho, d.alto);
                else jpeg = escena::captura_previa(nullptr, 0, 0, 0);  // a scene that cannot be drawn: black
                if (jpeg) {
                    escena::guardar_previa(g, *jpeg);
                } else {
                    previa_rota = true;
                    registrar("vista previa: " + jpeg.mensaje());
                    nucleo::diag("replayvyr", "vista previa: {}", jpeg.mensaje());
                }
            }
            if (!directos.empty() || destino_previa) {
                // The preview's own canvas is kept between its pictures while they are asked for.
                auto en_uso = destinos;
                if (destino_previa) en_uso.push_back(*destino_previa);
                escenario.terminar(g, en_uso);
            } else {
                escenario.soltar(g);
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
        if (p.grabador && tiempo_mf() - tramo.desde >= 50'000'000) {
            const std::uint64_t debidos = c.contadores.debidos.load(), saltados = c.contadores.saltados.load();
            const std::uint64_t ocupados = c.contadores.ocupados.load();
            const std::uint64_t perdidos = saltados - tramo.saltados + ocupados - tramo.ocupados;
            const std::uint64_t total = debidos - tramo.debidos + saltados - tramo.saltados;
            // The counters keep the loop's rate when it runs below the recording's.
            const std::uint32_t fps = std::min(p.fps, fps_bucle);
            std::optional<PerdidaCuadros> perdida;
            if (perdida_visible(perdidos, total)) {
                if (!grafica_que_codifica) {
                    // Only a user who told the processor to compress has a card to turn to: the
                    // automatic choice already takes one that encodes.
                    grafica_que_codifica.emplace();
                    if (p.tipo_codificador == 2)
                        if (const auto cartas = editor::adaptadores(); !cartas.empty()) *grafica_que_codifica = cartas.front().second;
                }
                perdida = PerdidaCuadros{fps, perdidos, total, *grafica_que_codifica};
                if (!perdidas_avisadas) {
                    perdidas_avisadas = true;
                    anotar(fmt::format("vídeo: {} de {} cuadros perdidos en 5 s: el equipo no llega a {} fps", perdidos, total, fps));
                    poner_aviso(g, idioma::traducir("Este PC no llega a {fps} imágenes por segundo: la grabación pierde algunas",
                                                    {{"fps", std::to_string(fps)}}));
                }
            }
            // Kept until a later stretch's loss replaces it or the capture ends: a statement that
            // came and went with each stretch would move the page under the user's pointer.
            if (perdida) publicar_perdida(g, std::move(perdida));
            tramo = {tiempo_mf(), debidos, saltados, ocupados};
        }
        const std::uint64_t siguiente = prog.contador + 1;
        if (avanzar_plazo(prog, tiempo_mf() - c.inicio)) contar_saltados(siguiente);
    }
    // The pictures the encoder still holds were captured in time: they reach the store too.
    etapa.esperar();
    if (auto f = etapa.fallo()) return con_error(*f);
    if (enc->motor && enc->motor->fin_de_flujo() >= 0) (void)codificador::atender_eventos(*enc, *c.almacen, c.salida);
    return Fin{};
}

void rendirse(CeldasVideo& c, const std::string& error) {
    anotar("vídeo: " + error);
    auto f = c.error_final.bloquear();
    if (!f.envenenado())
        *f = con_detalle("No se pudo grabar la pantalla con la gráfica", error);
}

}  // namespace

std::string resumen_contadores(const ContadoresVideo& k) {
    const std::uint64_t hechos = std::max<std::uint64_t>(k.codificados.load() + k.rechazados.load(), 1);
    const auto ms = [&](const std::atomic<std::int64_t>& us) { return double(us.load()) / 1000.0 / double(hechos); };
    return fmt::format("vídeo: {} de {} cuadros grabados ({} saltados por retraso, {} dejados con el codificador ocupado, "
                       "{} rechazados por el codificador); por cuadro: copia {:.2f} ms, conversión {:.2f} ms, codificador {:.2f} ms",
                       k.codificados.load(), k.debidos.load() + k.saltados.load(), k.saltados.load(), k.ocupados.load(),
                       k.rechazados.load(),
                       ms(k.us_copia), ms(k.us_conversion), ms(k.us_codificador));
}

void hilo_video(Grabador& g, PeticionCaptura p, std::shared_ptr<CeldasVideo> c) {
    // Where the frames went, once per capture: the first thing to read when a recording stutters.
    struct AlAcabar {
        Grabador& g;
        const CeldasVideo& c;
        bool grabador;
        ~AlAcabar() {
            if (c.contadores.debidos.load() > 0) anotar(resumen_contadores(c.contadores));
            // What a stopped capture lost is no longer happening.
            if (grabador) publicar_perdida(g, std::nullopt);
        }
    } al_acabar{g, *c, p.grabador};
    Reintentos r{p.codec, p.bitrate, 0};
    for (;;) {
        p.codec = r.codec;
        p.bitrate = r.bitrate;
        const Fin fin = capturar(g, p, c);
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
