#include "replay/grabacion.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "replay/marcas.hpp"
#include "replay/registro.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"

namespace replay {

namespace {

using almacen::Muestra;
constexpr std::int64_t kDiezSegundos = 100'000'000;
constexpr std::uint64_t kPocoDisco = 10'000'000'000;
constexpr std::uint64_t kSinDisco = 1'999'999'999;

std::int64_t desfase_ultimo(const LineaGrabacion& l) { return l.tramos.empty() ? 0 : l.tramos.back().desfase; }

}  // namespace

LineaGrabacion linea_nueva(std::size_t pistas) {
    LineaGrabacion l;
    l.audio.resize(pistas);
    l.audio_hasta.resize(pistas);
    l.audio_tramo.resize(pistas);
    return l;
}

void linea_pausa(LineaGrabacion& l, bool pausa) {
    if (pausa == l.pausada) return;
    l.pausada = pausa;
    if (pausa) {
        if (!l.tramos.empty() && l.tramos.back().fin == kAbierto) l.tramos.back().fin = l.fin_video;
    } else {
        l.esperar_clave = true;
    }
}

namespace {

void filtrar_audio(LineaGrabacion& l, Muestra m) {
    const std::size_t pista = m.pista - 1u;
    if (pista >= l.audio.size()) return;
    // Past every stretch while the next one waits for its key frame: that key frame decides.
    const bool despues = l.tramos.empty() || (l.tramos.back().fin != kAbierto && m.tiempo >= l.tramos.back().fin);
    if (l.esperar_clave && !l.pausada && despues) {
        l.audio_espera.push_back(std::move(m));
        const std::int64_t nuevo = l.audio_espera.back().tiempo;
        std::erase_if(l.audio_espera, [&](const Muestra& a) { return a.tiempo < nuevo - kDiezSegundos; });
        return;
    }
    for (std::size_t k = 0; k < l.tramos.size(); ++k) {
        const Tramo& t = l.tramos[k];
        if (t.inicio <= m.tiempo && m.tiempo < t.fin) {
            m.tiempo -= t.desfase;
            // Around an encoder's restart two runs of one source can overlap in the store; a
            // track that goes back in time is refused by players, so such a sample stays out.
            if (l.audio[pista] && m.tiempo <= *l.audio[pista]) return;
            // A stretch ends with the picture, but its last sound sample may run past that end:
            // the next stretch's first sample, moved back over the pause, could start inside it.
            if (l.audio[pista] && k != l.audio_tramo[pista] && m.tiempo < l.audio_hasta[pista]) return;
            l.audio[pista] = m.tiempo;
            l.audio_hasta[pista] = m.tiempo + m.duracion;
            l.audio_tramo[pista] = k;
            l.pendientes.push_back(std::move(m));
            return;
        }
    }
}

}  // namespace

void linea_filtrar(LineaGrabacion& l, Muestra m) {
    if (m.pista != 0) return filtrar_audio(l, std::move(m));
    if (l.pausada) return;
    if (l.esperar_clave) {
        if (!m.clave) return;
        std::int64_t desfase = 0;
        if (!l.tramos.empty()) {
            const Tramo& antes = l.tramos.back();
            // A stretch still open when the resume came was never paused.
            const std::int64_t fin = antes.fin == kAbierto ? m.tiempo : antes.fin;
            desfase = antes.desfase + std::max<std::int64_t>(0, m.tiempo - fin);
            l.tramos.back().fin = fin;
        }
        l.tramos.push_back(Tramo{m.tiempo, kAbierto, desfase});
        l.esperar_clave = false;
    }
    l.fin_video = std::max(l.fin_video, m.tiempo + m.duracion);
    m.tiempo -= desfase_ultimo(l);
    l.pendientes.push_back(std::move(m));
    // The sound held for this key frame now finds its stretch, or falls before it.
    for (auto& a : std::exchange(l.audio_espera, {})) filtrar_audio(l, std::move(a));
}

std::vector<Muestra> partir_pendientes(LineaGrabacion& l) {
    auto todo = [&] { return std::exchange(l.pendientes, {}); };
    const std::int64_t video_fin = l.fin_video - desfase_ultimo(l);
    if (!l.pausada)
        for (const auto& a : l.audio)
            if (a && *a > video_fin + kDiezSegundos) return todo();

    std::int64_t marca = std::numeric_limits<std::int64_t>::max();
    for (const auto& a : l.audio) marca = std::min(marca, a.value_or(std::numeric_limits<std::int64_t>::min()));

    std::vector<std::size_t> videos;
    for (std::size_t i = 0; i < l.pendientes.size(); ++i)
        if (l.pendientes[i].pista == 0) videos.push_back(i);
    if (videos.empty()) return {};
    std::int64_t mayor = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i : videos) mayor = std::max(mayor, l.pendientes[i].tiempo);
    if (l.pausada && mayor <= marca) return todo();

    std::optional<std::size_t> corte;
    for (std::size_t k = videos.size(); k-- > 1;) {
        const Muestra& v = l.pendientes[videos[k]];
        if (v.clave && v.tiempo <= marca) {
            corte = videos[k];
            break;
        }
    }
    if (!corte && mayor - l.pendientes[videos.front()].tiempo > kDiezSegundos) {
        for (std::size_t k = videos.size(); k-- > 1;)
            if (l.pendientes[videos[k]].clave) {
                corte = videos[k];
                break;
            }
    }
    if (!corte) return {};

    const std::int64_t t = l.pendientes[*corte].tiempo;
    std::vector<Muestra> ahora, quedan;
    for (std::size_t i = 0; i < l.pendientes.size(); ++i) {
        Muestra& m = l.pendientes[i];
        const bool va = m.pista == 0 ? i < *corte : m.tiempo < t;
        (va ? ahora : quedan).push_back(std::move(m));
    }
    l.pendientes = std::move(quedan);
    return ahora;
}

bool existe_archivo(const fs::path& ruta) {
    std::error_code ec;
    auto hay = [&](const fs::path& p) { return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec; };
    fs::path mkv = ruta, mp4 = ruta;
    return hay(ruta) || hay(mkv.replace_extension("mkv")) || hay(mp4.replace_extension("mp4"));
}

fs::path siguiente_archivo(const fs::path& primera, std::uint32_t& numero) {
    const std::string raiz = primera.stem().string();
    const std::string ext = primera.extension().string();
    for (;;) {
        ++numero;
        fs::path p = primera.parent_path() / fmt::format("{} ({}){}", raiz, numero, ext);
        if (!existe_archivo(p)) return p;
    }
}

namespace {
class DelSistema final : public EspacioDisco {
public:
    std::uint64_t libre(const fs::path& ruta) override { return espacio_libre(ruta); }
};
}  // namespace

std::shared_ptr<EspacioDisco> espacio_del_sistema() { return std::make_shared<DelSistema>(); }

std::optional<OrdenGrabador> revisar_disco(std::uint64_t libre, AvisosDisco& enviados) {
    if (enviados.parar) return std::nullopt;
    if (libre <= kSinDisco) {
        enviados.parar = true;
        return orden::Parar{};
    }
    if (libre < kPocoDisco && !enviados.poco) {
        enviados.poco = true;
        return orden::PocoDisco{};
    }
    return std::nullopt;
}

namespace {

// One file of the recording, opened with the first group that has its encoder's description.
struct Archivo {
    fs::path ruta;
    std::optional<fmp4::EscritorClip> escritor;
    std::optional<std::int64_t> desde;  // first written video time
    std::int64_t hasta = 0;            // written video end
    double segundos() const { return desde ? std::max<double>(0, static_cast<double>(hasta - *desde) / 1e7) : 0; }
};

nucleo::Resultado<void> escribir_grupo(Archivo& f, std::vector<Muestra> grupo, const std::optional<std::vector<std::uint8_t>>& descripcion,
                                       const PedidoGrabacion& p) {
    if (grupo.empty()) return {};
    if (!f.escritor) {
        // The caller keeps samples pending until their encoder has described its output.
        if (!descripcion) return nucleo::fallo("el codificador de vídeo no describió su salida");
        std::optional<Muestra> clave;
        for (const auto& m : grupo)
            if (m.pista == 0 && m.clave) {
                clave = m;
                break;
            }
        if (!clave) return {};
        std::vector<std::optional<std::vector<std::uint8_t>>> tipos;
        if (p.tipos_audio) {
            auto g = p.tipos_audio->bloquear();
            if (!g.envenenado()) tipos = *g;
        }
        std::vector<std::string> nombres;
        const std::size_t n = std::min(p.pistas.size(), tipos.size());
        for (std::size_t i = 0; i < n && tipos[i]; ++i) nombres.push_back(p.pistas[i]);
        std::error_code ec;
        fs::create_directories(f.ruta.parent_path(), ec);
        if (ec) return nucleo::fallo(fmt::format("{}: {}", f.ruta.parent_path().string(), ec.message()));
        // Audio from before the file's first key frame has no picture to go with.
        std::erase_if(grupo, [&](const Muestra& m) { return m.pista != 0 && m.tiempo < clave->tiempo; });
        std::erase_if(grupo, [&](const Muestra& m) { return m.pista > nombres.size(); });
        auto e = fmp4::abrir_escritor(f.ruta, *descripcion, nombres, &*clave, p.mkv);
        if (!e) return e.error();
        f.escritor = std::move(*e);
    }
    // The file's length counts only what reached it.
    if (auto r = fmp4::escribir_en_escritor(*f.escritor, grupo); !r) return r;
    for (const auto& m : grupo)
        if (m.pista == 0) {
            if (!f.desde) f.desde = m.tiempo;
            f.hasta = std::max(f.hasta, m.tiempo + m.duracion);
        }
    return nucleo::hecho();
}

// The mix runs a quarter second behind the picture and waits up to 3 s more for a source that
// delivers in bursts; a loaded machine's late ticks add to that.
constexpr auto kEsperaSonido = std::chrono::seconds(5);

// Every track that has sound has it up to the newest picture, within a tenth of a second.
bool sonido_al_dia(const LineaGrabacion& l) {
    if (l.tramos.empty() || l.pausada) return true;
    const std::int64_t fin = l.fin_video - desfase_ultimo(l);
    for (std::size_t k = 0; k < l.audio.size(); ++k)
        if (l.audio[k] && l.audio_hasta[k] < fin - 1'000'000) return false;
    return true;
}

void cortar_sonido_al_video(LineaGrabacion& l) {
    if (l.tramos.empty()) return;
    const std::int64_t fin = l.fin_video - desfase_ultimo(l);
    std::erase_if(l.pendientes, [&](const Muestra& a) { return a.pista != 0 && a.tiempo >= fin; });
}

void anotar_perdida(const std::string& que) {
    const std::string linea = "grabación: se pierden " + que;
    registrar(linea);
    nucleo::diag("replayvyr", "{}", linea);
}

std::uint64_t tamano(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::file_size(p, ec);
    return ec ? 0 : t;
}

}  // namespace

nucleo::Resultado<double> hilo_grabar(Grabador& g, PedidoGrabacion p, std::stop_token parada) {
    LineaGrabacion linea = linea_nueva(p.pistas.size());
    std::uint64_t pase = 0;
    double terminados = 0;
    std::uint32_t numero = 1;
    std::optional<std::uint32_t> epoca;
    std::optional<std::vector<std::uint8_t>> descripcion;
    Archivo f{p.ruta, std::nullopt, std::nullopt, 0};
    AvisosDisco avisos;
    std::optional<std::string> error;
    bool lleno = false;  // a write found the disk full
    auto fallo_de = [&](const nucleo::Resultado<void>& r) {
        error = r.mensaje();
        if (f.escritor && fmp4::sin_sitio(*f.escritor)) lleno = true;
    };

    auto cerrar = [&]() -> nucleo::Resultado<void> {
        if (!f.escritor) return {};
        auto e = std::move(*f.escritor);
        f.escritor.reset();
        terminados += f.segundos();
        return fmp4::terminar_escritor(std::move(e));
    };

    // The stop came when the newest picture ended here (before retiming); the sound, mixed a
    // little behind the picture, is waited for up to that point for a few seconds at most.
    std::optional<std::int64_t> corte;
    std::optional<nucleo::reloj::Mono::time_point> plazo_sonido;
    for (bool ultimo = false; !ultimo;) {
        const bool parando = p.parar->load() || parada.stop_requested();
        const bool estaba = linea.pausada;
        linea_pausa(linea, p.pausa->load());
        // The picture goes on at a key frame: one is asked for now rather than waited for.
        if (estaba && !linea.pausada) p.pedir_clave->store(true);

        std::vector<Muestra> tomadas;
        std::map<std::uint32_t, std::vector<std::uint8_t>> descripciones;
        {
            auto a = p.almacen->cerrojo.bloquear();
            if (!a.envenenado()) {
                tomadas = almacen::tomar_captura(*a);
                descripciones = a->descripciones;
            }
        }
        // The description is stored with the epoch's first video sample, which may come passes
        // after the epoch's first sound.
        auto describir = [&] {
            if (descripcion || !epoca) return;
            if (auto d = descripciones.find(*epoca); d != descripciones.end()) descripcion = d->second;
        };
        for (std::size_t i = 0; i < tomadas.size() && !error; ++i) {
            Muestra& m = tomadas[i];
            if (corte && m.tiempo >= *corte) continue;
            if (m.epoca != epoca) {
                if (epoca) {
                    describir();
                    if (!descripcion && !linea.pendientes.empty()) {
                        anotar_perdida(fmt::format("{} muestras de un codificador que no describió su salida",
                                                   linea.pendientes.size()));
                        linea.pendientes.clear();
                    }
                    // The old encoder's file ends with its last picture.
                    cortar_sonido_al_video(linea);
                    auto r = escribir_grupo(f, std::exchange(linea.pendientes, {}), descripcion, p);
                    if (!r) {
                        fallo_de(r);
                        break;
                    }
                    const bool habia = f.escritor.has_value();
                    if (auto c = cerrar(); !c) {
                        error = c.mensaje();
                        break;
                    }
                    // A file the encoder never described stays free for the next one.
                    if (habia) f = Archivo{siguiente_archivo(p.ruta, numero), std::nullopt, std::nullopt, 0};
                    const bool pausada = linea.pausada;
                    linea = linea_nueva(p.pistas.size());
                    linea.pausada = pausada;
                }
                epoca = m.epoca;
                descripcion.reset();
            }
            linea_filtrar(linea, std::move(m));
        }
        describir();
        if (parando && !plazo_sonido) plazo_sonido = nucleo::reloj::monotono() + kEsperaSonido;
        // Without a picture yet, the cut waits for the first ones: what the capture had at the
        // stop is kept rather than nothing. Pictures captured before the stop may still be inside
        // the encoder (its look-ahead holds a fraction of a second): the cut is past them, and the
        // stop waits for them below.
        if (parando && !corte && !linea.tramos.empty())
            corte = std::max(linea.fin_video, p.entregado_hasta ? p.entregado_hasta->load() : std::int64_t{-1});
        // Samples in hand still wait for their first key frame or their encoder's description (a
        // capture that just restarted gives them a moment later): a stop waits for those too.
        const bool esperan = !linea.pausada && (linea.tramos.empty() || !descripcion) &&
                             (!linea.pendientes.empty() || !linea.audio_espera.empty());
        const bool en_el_codificador = corte && !linea.pausada && linea.fin_video < *corte;
        ultimo = parando && ((sonido_al_dia(linea) && !esperan && !en_el_codificador) ||
                             nucleo::reloj::monotono() >= *plazo_sonido || error);
        if (!error && descripcion) {
            // Pictures the encoder did not give up in time never reach this file: its sound
            // ends with the last picture it has, so every track lasts as long as the video.
            if (ultimo) cortar_sonido_al_video(linea);
            auto grupo = ultimo ? std::exchange(linea.pendientes, {}) : partir_pendientes(linea);
            if (auto r = escribir_grupo(f, std::move(grupo), descripcion, p); !r) fallo_de(r);
        } else if (!error && ultimo && !linea.pendientes.empty()) {
            anotar_perdida(fmt::format("{} muestras de un codificador que no describió su salida", linea.pendientes.size()));
        }
        {
            auto pr = p.progreso->bloquear();
            if (!pr.envenenado()) {
                pr->segundos = terminados + f.segundos();
                pr->pausada = linea.pausada;
                pr->capturados = linea.tramos.empty()
                                     ? 0
                                     : std::max<double>(0, static_cast<double>(linea.fin_video - desfase_ultimo(linea) -
                                                                              linea.tramos.front().inicio) / 1e7);
                if (pase % 4 == 0) pr->bytes = f.escritor ? tamano(f.ruta) : 0;
            }
        }
        if (error) break;
        if (pase % 10 == 0 && !ultimo) {
            if (auto o = revisar_disco(p.disco->libre(f.ruta), avisos)) {
                if (avisos.parar) {
                    auto pr = p.progreso->bloquear();
                    if (!pr.envenenado()) pr->sin_disco = true;
                }
                enviar_orden(g, std::move(*o));
            }
        }
        ++pase;
        if (ultimo) break;
        if (parando && parada.stop_requested()) nucleo::reloj::dormir(std::chrono::milliseconds(100));
        else (void)nucleo::reloj::esperar(parada, std::chrono::milliseconds(500));
    }

    const bool abierto = f.escritor.has_value();
    auto fin = cerrar();
    {
        auto a = p.almacen->cerrojo.bloquear();
        if (!a.envenenado()) a->captura.reset();
    }
    if (!error && !fin) error = fin.mensaje();
    // A disk that filled leaves a whole, playable file of what came before: that much is kept
    // and the user is told the rest was lost, not that the recording was saved.
    if (lleno && fin && terminados > 0) {
        auto pr = p.progreso->bloquear();
        if (!pr.envenenado()) pr->disco_lleno = true;
        if (!p.parar->load()) enviar_orden(g, orden::Parar{});
        return terminados;
    }
    // Stopped for the disk before anything reached the file: that is what the user reads.
    if (!error && !abierto && terminados <= 0)
        error = idioma::traducir(avisos.parar ? "El disco está lleno" : "Todavía no hay nada grabado");
    if (error) {
        // The empty file taken for the recording's name is not a recording.
        std::error_code ec;
        if (!abierto && tamano(f.ruta) == 0) fs::remove(f.ruta, ec);
        if (!p.parar->load()) enviar_orden(g, orden::Parar{});
        return nucleo::fallo(*error);
    }
    return terminados;
}

nucleo::Resultado<GrabacionEnMarcha> empezar_grabacion(Grabador& g, PedidoGrabacion p, std::string nombre) {
    GrabacionEnMarcha r;
    r.ruta = p.ruta;
    r.nombre = std::move(nombre);
    r.parar = p.parar = std::make_shared<std::atomic<bool>>(false);
    r.pausa = p.pausa = std::make_shared<std::atomic<bool>>(false);
    r.progreso = p.progreso = std::make_shared<nucleo::Cerrojo<ProgresoGrabacion>>(ProgresoGrabacion{});
    r.resultado = std::make_shared<nucleo::Cerrojo<std::optional<nucleo::Resultado<double>>>>(std::nullopt);
    {
        auto a = p.almacen->cerrojo.bloquear();
        if (a.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
        a->captura.emplace();
    }
    // The file starts at a key frame: one is asked for now rather than waited for.
    p.pedir_clave->store(true);
    auto almacen = p.almacen;
    try {
        r.hilo = nucleo::Hilo("replayvyr-grabar", [&g, p = std::move(p), res = r.resultado](std::stop_token st) mutable {
            auto resultado = hilo_grabar(g, std::move(p), st);
            auto c = res->bloquear();
            if (!c.envenenado()) *c = std::move(resultado);
        });
    } catch (const std::system_error& e) {
        auto a = almacen->cerrojo.bloquear();
        if (!a.envenenado()) a->captura.reset();
        return nucleo::fallo(e.what());
    }
    return r;
}

void grabacion_terminada(Grabador& g, GrabacionEnMarcha r, CapturaEnMarcha* con_ella) {
    auto notificar = [](const std::string& texto) { (void)plataforma::notificaciones()->mostrar("Replayvyr", texto); };
    r.parar->store(true);
    if (con_ella) parar_captura(*con_ella);
    r.hilo.parar();
    nucleo::Resultado<double> resultado = nucleo::fallo("fallo");
    {
        auto c = r.resultado->bloquear();
        if (!c.envenenado() && *c) resultado = std::move(**c);
    }
    bool sin_disco = false, lleno = false;
    {
        auto pr = r.progreso->bloquear();
        if (!pr.envenenado()) {
            sin_disco = pr->sin_disco;
            lleno = pr->disco_lleno;
        }
    }
    std::optional<PerdidaCuadros> perdida;
    if (r.contadores) {
        const auto k = contar_cuadros(*r.contadores);
        PerdidaCuadros p{r.fps, k.perdidos - std::min(k.perdidos, r.perdidos_antes), k.total - std::min(k.total, r.total_antes), {}};
        if (perdida_visible(p.perdidos, p.total)) perdida = std::move(p);
    }
    {
        auto s = g.grabacion_actual.bloquear();
        if (!s.envenenado()) s->reset();
    }
    escribir_en_estado(g, [&](EstadoGrabador& e) {
        e.grabacion.reset();
        if (perdida && e.perdida) perdida->grafica = e.perdida->grafica;
    });
    const std::string lo_perdido = perdida ? " " + frase_perdida(*perdida, true) : std::string();
    if (resultado && lleno) {
        const std::string tiempo = formato_tiempo(*resultado);
        const std::string linea = "grabación: disco lleno, se guardan " + tiempo;
        std::fprintf(stderr, "[replayvyr] %s\n", linea.c_str());
        registrar(linea);
        // Known before it is announced, as a clip is.
        escribir_en_estado(g, [&](EstadoGrabador& e) { e.ultimo_clip = r.ruta.string(); });
        notificar(idioma::traducir("Grabación cortada: {juego} ({tiempo}). El disco se llenó y el resto no se pudo guardar.",
                                   {{"juego", r.nombre}, {"tiempo", tiempo}}) + lo_perdido);
        poner_aviso(g, idioma::traducir("Grabación cortada: el disco está lleno ({tiempo})", {{"tiempo", tiempo}}));
    } else if (resultado) {
        const std::string tiempo = formato_tiempo(*resultado);
        std::string cuerpo = idioma::traducir("Grabación guardada: {juego} ({tiempo})", {{"juego", r.nombre}, {"tiempo", tiempo}});
        if (sin_disco) cuerpo += ". " + idioma::traducir("Se ha parado porque se acababa el disco.");
        else if (perdida) cuerpo += '.';
        cuerpo += lo_perdido;
        escribir_en_estado(g, [&](EstadoGrabador& e) { e.ultimo_clip = r.ruta.string(); });
        notificar(cuerpo);
        poner_aviso(g, idioma::traducir("Grabación guardada ({tiempo})", {{"tiempo", tiempo}}));
    } else {
        const std::string linea = "grabación: " + resultado.mensaje();
        std::fprintf(stderr, "[replayvyr] %s\n", linea.c_str());
        registrar(linea);
        notificar(idioma::traducir("No se pudo guardar la grabación: {error}", {{"error", idioma::motivo(resultado.error())}}));
    }
    avisar_interfaz();
}

}  // namespace replay
