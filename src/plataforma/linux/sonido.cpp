#include "plataforma/sonido.hpp"

#include <algorithm>
#include <cmath>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "plataforma/instancia.hpp"

namespace plataforma {

PropiedadesEntrada leer_propiedades(std::string_view texto) {
    PropiedadesEntrada p;
    while (!texto.empty()) {
        auto fin = texto.find('\n');
        std::string_view linea = texto.substr(0, fin);
        texto = fin == std::string_view::npos ? std::string_view{} : texto.substr(fin + 1);

        auto igual = linea.find(" = \"");
        if (igual == std::string_view::npos) continue;  // binary values come as hex:, never quoted
        std::string_view clave = linea.substr(0, igual);
        std::string_view resto = linea.substr(igual + 4);
        std::string valor;
        bool cerrado = false;
        for (std::size_t i = 0; i < resto.size(); ++i) {
            char c = resto[i];
            if (c == '\\' && i + 1 < resto.size()) {
                valor.push_back(resto[++i]);
            } else if (c == '"') {
                cerrado = i + 1 == resto.size();
                break;
            } else {
                valor.push_back(c);
            }
        }
        if (!cerrado) continue;
        if (clave == "application.process.id") {
            std::uint32_t pid = 0;
            auto [ptr, ec] = std::from_chars(valor.data(), valor.data() + valor.size(), pid);
            if (ec == std::errc{} && ptr == valor.data() + valor.size() && pid != 0) p.pid = pid;
        } else if (clave == "application.name") {
            p.aplicacion = std::move(valor);
        } else if (clave == "application.process.binary") {
            p.binario = std::move(valor);
        }
    }
    return p;
}

namespace {

constexpr int kHzPulse = 48'000;
constexpr std::uint32_t kBytesCuadroPulse = 4;

std::string error_pulse(pa_context* c) { return pa_strerror(pa_context_errno(c)); }

// One server connection with its own loop thread. Every call into libpulse holds the loop's lock.
class ConexionPulse {
public:
    ~ConexionPulse() {
        if (!bucle_) return;
        pa_threaded_mainloop_stop(bucle_);
        if (ctx_) {
            pa_context_disconnect(ctx_);
            pa_context_unref(ctx_);
        }
        pa_threaded_mainloop_free(bucle_);
    }

    nucleo::Resultado<void> abrir() {
        bucle_ = pa_threaded_mainloop_new();
        if (!bucle_) return nucleo::fallo("PulseAudio: cannot create the main loop");
        ctx_ = pa_context_new(pa_threaded_mainloop_get_api(bucle_), "Vornelle Kestrun");
        if (!ctx_) return nucleo::fallo("PulseAudio: cannot create the context");
        pa_context_set_state_callback(
            ctx_, [](pa_context*, void* b) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(b), 0); },
            bucle_);
        if (pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return nucleo::fallo("PulseAudio: " + error_pulse(ctx_));
        if (pa_threaded_mainloop_start(bucle_) < 0) return nucleo::fallo("PulseAudio: the main loop does not start");
        Cierre c(bucle_);
        for (;;) {
            auto e = pa_context_get_state(ctx_);
            if (e == PA_CONTEXT_READY) return {};
            if (!PA_CONTEXT_IS_GOOD(e)) return nucleo::fallo("PulseAudio: " + error_pulse(ctx_));
            pa_threaded_mainloop_wait(bucle_);
        }
    }

    // Runs an operation to its end; the callbacks signal the loop.
    bool esperar(pa_operation* op) {
        if (!op) return false;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(bucle_);
        pa_operation_unref(op);
        return true;
    }

    // The default output's name, "" when the server names none. With the loop locked.
    std::string salida_por_defecto() {
        struct Pedido {
            pa_threaded_mainloop* bucle;
            std::string salida;
        } p{bucle_, {}};
        esperar(pa_context_get_server_info(
            ctx_,
            [](pa_context*, const pa_server_info* i, void* yo) {
                auto* p = static_cast<Pedido*>(yo);
                if (i && i->default_sink_name) p->salida = i->default_sink_name;
                pa_threaded_mainloop_signal(p->bucle, 0);
            },
            &p));
        return p.salida;
    }

    struct Cierre {
        explicit Cierre(pa_threaded_mainloop* b) : b(b) { pa_threaded_mainloop_lock(b); }
        ~Cierre() { pa_threaded_mainloop_unlock(b); }
        pa_threaded_mainloop* b;
    };

    pa_threaded_mainloop* bucle_ = nullptr;
    pa_context* ctx_ = nullptr;
};

nucleo::Resultado<std::unique_ptr<ConexionPulse>> conectar_pulse() {
    auto c = std::make_unique<ConexionPulse>();
    if (auto r = c->abrir(); !r) return r.error();
    return c;
}

class CapturaPulse : public CapturaSonido {
public:
    explicit CapturaPulse(std::unique_ptr<ConexionPulse> c) : c_(std::move(c)) {}
    ~CapturaPulse() override {
        if (!s_) return;
        {
            ConexionPulse::Cierre cierre(c_->bucle_);
            pa_stream_set_read_callback(s_, nullptr, nullptr);
            pa_stream_set_state_callback(s_, nullptr, nullptr);
            pa_stream_disconnect(s_);
            pa_stream_unref(s_);
        }
        c_.reset();  // stops the loop thread before `aviso_` goes
    }

    nucleo::Resultado<void> abrir(const char* fuente, std::optional<std::uint32_t> entrada) {
        ConexionPulse::Cierre cierre(c_->bucle_);
        pa_sample_spec formato{PA_SAMPLE_S16LE, kHzPulse, 2};
        s_ = pa_stream_new(c_->ctx_, "Kestrun", &formato, nullptr);
        if (!s_) return nucleo::fallo("PulseAudio: " + error_pulse(c_->ctx_));
        pa_stream_set_state_callback(s_, &CapturaPulse::al_cambiar, this);
        pa_stream_set_read_callback(s_, &CapturaPulse::al_leer, this);
        if (entrada && pa_stream_set_monitor_stream(s_, *entrada) < 0)
            return nucleo::fallo("PulseAudio: " + error_pulse(c_->ctx_));
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = kHzPulse / 100 * kBytesCuadroPulse;  // 10 ms blocks
        int banderas = PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE;
        if (entrada) banderas |= PA_STREAM_DONT_MOVE;
        if (pa_stream_connect_record(s_, fuente, &attr, static_cast<pa_stream_flags_t>(banderas)) < 0)
            return nucleo::fallo("PulseAudio: " + error_pulse(c_->ctx_));
        for (;;) {
            auto e = pa_stream_get_state(s_);
            if (e == PA_STREAM_READY) return {};
            if (!PA_STREAM_IS_GOOD(e)) return nucleo::fallo("PulseAudio: " + error_pulse(c_->ctx_));
            pa_threaded_mainloop_wait(c_->bucle_);
        }
    }

    nucleo::Resultado<std::vector<BloqueSonido>> leer(std::chrono::milliseconds espera) override {
        {
            std::unique_lock l(m_);
            cv_.wait_for(l, espera, [&] { return hay_ || cambio_; });
            hay_ = false;
            cambio_ = false;
        }
        std::vector<BloqueSonido> bloques;
        ConexionPulse::Cierre cierre(c_->bucle_);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s_)))
            return nucleo::fallo("PulseAudio: " + error_pulse(c_->ctx_));
        std::optional<std::int64_t> retraso;
        pa_usec_t us = 0;
        int negativo = 0;
        if (pa_stream_get_latency(s_, &us, &negativo) == 0) retraso = negativo ? 0 : static_cast<std::int64_t>(us) * 10;
        while (pa_stream_readable_size(s_) > 0) {
            const void* datos = nullptr;
            std::size_t n = 0;
            if (pa_stream_peek(s_, &datos, &n) < 0) return nucleo::fallo("PulseAudio: " + error_pulse(c_->ctx_));
            if (n == 0) break;
            BloqueSonido b;
            b.cuadros = static_cast<std::uint32_t>(n / kBytesCuadroPulse);
            if (datos) {
                b.muestras.resize(b.cuadros * 2);
                std::memcpy(b.muestras.data(), datos, b.cuadros * kBytesCuadroPulse);
            } else {
                b.hueco = true;
            }
            b.retraso = retraso;
            if (retraso) *retraso -= static_cast<std::int64_t>(b.cuadros) * 10'000'000 / kHzPulse;
            pa_stream_drop(s_);
            if (b.cuadros > 0) bloques.push_back(std::move(b));
        }
        return bloques;
    }

private:
    static void al_leer(pa_stream*, std::size_t, void* yo) {
        auto* c = static_cast<CapturaPulse*>(yo);
        {
            std::lock_guard l(c->m_);
            c->hay_ = true;
        }
        c->cv_.notify_one();
    }
    static void al_cambiar(pa_stream*, void* yo) {
        auto* c = static_cast<CapturaPulse*>(yo);
        {
            std::lock_guard l(c->m_);
            c->cambio_ = true;
        }
        c->cv_.notify_one();
        pa_threaded_mainloop_signal(c->c_->bucle_, 0);
    }

    std::unique_ptr<ConexionPulse> c_;
    pa_stream* s_ = nullptr;
    std::mutex m_;
    std::condition_variable cv_;
    bool hay_ = false;
    bool cambio_ = false;
};

class SonidoPulse : public Sonido {
public:
    nucleo::Resultado<std::unique_ptr<CapturaSonido>> abrir_micro() override {
        auto c = conectar_pulse();
        if (!c) return c.error();
        auto cap = std::make_unique<CapturaPulse>(std::move(*c));
        if (auto r = cap->abrir(nullptr, std::nullopt); !r) return r.error();
        return std::unique_ptr<CapturaSonido>(std::move(cap));
    }

    nucleo::Resultado<std::unique_ptr<CapturaSonido>> abrir_entrada(std::uint32_t indice) override {
        auto c = conectar_pulse();
        if (!c) return c.error();
        // The monitor of the output the stream plays into, narrowed to that one stream.
        struct Busqueda {
            pa_threaded_mainloop* bucle;
            std::optional<std::uint32_t> salida;
            std::string monitor;
        } b{(*c)->bucle_, {}, {}};
        {
            ConexionPulse::Cierre cierre((*c)->bucle_);
            (*c)->esperar(pa_context_get_sink_input_info(
                (*c)->ctx_, indice,
                [](pa_context*, const pa_sink_input_info* i, int fin, void* yo) {
                    auto* b = static_cast<Busqueda*>(yo);
                    if (!fin && i) b->salida = i->sink;
                    pa_threaded_mainloop_signal(b->bucle, 0);
                },
                &b));
            if (b.salida)
                (*c)->esperar(pa_context_get_sink_info_by_index(
                    (*c)->ctx_, *b.salida,
                    [](pa_context*, const pa_sink_info* i, int fin, void* yo) {
                        auto* b = static_cast<Busqueda*>(yo);
                        if (!fin && i && i->monitor_source_name) b->monitor = i->monitor_source_name;
                        pa_threaded_mainloop_signal(b->bucle, 0);
                    },
                    &b));
        }
        if (b.monitor.empty()) return nucleo::fallo("PulseAudio: stream " + std::to_string(indice) + " has ended");
        auto cap = std::make_unique<CapturaPulse>(std::move(*c));
        if (auto r = cap->abrir(b.monitor.c_str(), indice); !r) return r.error();
        return std::unique_ptr<CapturaSonido>(std::move(cap));
    }

    // The stream list is asked for several times a second by every program's capture: it keeps
    // one connection for that instead of a new one (with its loop thread) per question.
    nucleo::Resultado<std::vector<EntradaSonido>> entradas() override {
        std::lock_guard l(lista_m_);
        const char* v = std::getenv("PULSE_SERVER");
        const std::string servidor = v ? v : "";
        const bool vieja = lista_ && servidor == lista_servidor_;
        if (vieja && pa_context_get_state(lista_->ctx_) == PA_CONTEXT_READY)
            if (auto r = listar(*lista_)) return r;
        // A server that went away (or another one named since) gets a fresh connection, once.
        lista_.reset();
        auto c = conectar_pulse();
        if (!c) return c.error();
        auto r = listar(**c);
        if (r) {
            lista_ = std::move(*c);
            lista_servidor_ = servidor;
        }
        return r;
    }

    nucleo::Resultado<std::optional<bool>> silenciar_salida(bool silenciar) override {
        auto c = conectar_pulse();
        if (!c) return c.error();
        struct Estado {
            pa_threaded_mainloop* bucle;
            std::string salida;
            std::optional<bool> silenciada;
            bool hecho = false;
        } e{(*c)->bucle_, {}, {}, false};
        ConexionPulse::Cierre cierre((*c)->bucle_);
        auto* ctx = (*c)->ctx_;
        e.salida = (*c)->salida_por_defecto();
        if (e.salida.empty()) return std::optional<bool>{};
        (*c)->esperar(pa_context_get_sink_info_by_name(
            ctx, e.salida.c_str(),
            [](pa_context*, const pa_sink_info* i, int fin, void* yo) {
                auto* e = static_cast<Estado*>(yo);
                if (!fin && i) e->silenciada = i->mute != 0;
                pa_threaded_mainloop_signal(e->bucle, 0);
            },
            &e));
        if (!e.silenciada) return std::optional<bool>{};
        (*c)->esperar(pa_context_set_sink_mute_by_name(
            ctx, e.salida.c_str(), silenciar ? 1 : 0,
            [](pa_context*, int ok, void* yo) {
                auto* e = static_cast<Estado*>(yo);
                e->hecho = ok != 0;
                pa_threaded_mainloop_signal(e->bucle, 0);
            },
            &e));
        if (!e.hecho) return nucleo::fallo("PulseAudio: " + error_pulse(ctx));
        return e.silenciada;
    }

    nucleo::Resultado<std::optional<EstadoSalida>> leer_salida() override {
        auto c = conectar_pulse();
        if (!c) return c.error();
        struct Estado {
            pa_threaded_mainloop* bucle;
            std::string salida;
            std::optional<EstadoSalida> leida;
        } e{(*c)->bucle_, {}, {}};
        ConexionPulse::Cierre cierre((*c)->bucle_);
        auto* ctx = (*c)->ctx_;
        e.salida = (*c)->salida_por_defecto();
        if (e.salida.empty()) return std::optional<EstadoSalida>{};
        (*c)->esperar(pa_context_get_sink_info_by_name(
            ctx, e.salida.c_str(),
            [](pa_context*, const pa_sink_info* i, int fin, void* yo) {
                auto* e = static_cast<Estado*>(yo);
                if (!fin && i) {
                    // The channels' mean, as the server's own average takes it (no extra symbol to load).
                    double suma = 0;
                    for (unsigned k = 0; k < i->volume.channels; ++k) suma += i->volume.values[k];
                    const double media = i->volume.channels ? suma / i->volume.channels : 0;
                    const double v = std::round(100.0 * media / PA_VOLUME_NORM);
                    e->leida = EstadoSalida{static_cast<std::uint32_t>(std::clamp(v, 0.0, 4294967295.0)), i->mute != 0};
                }
                pa_threaded_mainloop_signal(e->bucle, 0);
            },
            &e));
        return e.leida;
    }

    nucleo::Resultado<bool> fijar_volumen_salida(double fraccion) override {
        auto c = conectar_pulse();
        if (!c) return c.error();
        struct Estado {
            pa_threaded_mainloop* bucle;
            std::string salida;
            unsigned canales = 0;
            bool hecho = false;
        } e{(*c)->bucle_, {}, 0, false};
        ConexionPulse::Cierre cierre((*c)->bucle_);
        auto* ctx = (*c)->ctx_;
        e.salida = (*c)->salida_por_defecto();
        if (e.salida.empty()) return false;
        (*c)->esperar(pa_context_get_sink_info_by_name(
            ctx, e.salida.c_str(),
            [](pa_context*, const pa_sink_info* i, int fin, void* yo) {
                auto* e = static_cast<Estado*>(yo);
                if (!fin && i) e->canales = i->volume.channels;
                pa_threaded_mainloop_signal(e->bucle, 0);
            },
            &e));
        if (e.canales == 0) return false;
        pa_cvolume v{};
        v.channels = static_cast<std::uint8_t>(std::min<unsigned>(e.canales, PA_CHANNELS_MAX));
        const auto nivel = static_cast<pa_volume_t>(std::lround(std::clamp(fraccion, 0.0, 1.0) * PA_VOLUME_NORM));
        for (unsigned k = 0; k < v.channels; ++k) v.values[k] = nivel;
        (*c)->esperar(pa_context_set_sink_volume_by_name(
            ctx, e.salida.c_str(), &v,
            [](pa_context*, int ok, void* yo) {
                auto* e = static_cast<Estado*>(yo);
                e->hecho = ok != 0;
                pa_threaded_mainloop_signal(e->bucle, 0);
            },
            &e));
        if (!e.hecho) return nucleo::fallo("PulseAudio: " + error_pulse(ctx));
        return true;
    }

private:
    static nucleo::Resultado<std::vector<EntradaSonido>> listar(ConexionPulse& c) {
        struct Lista {
            pa_threaded_mainloop* bucle;
            std::vector<EntradaSonido> v;
            bool fin = false;
        } l{c.bucle_, {}, false};
        ConexionPulse::Cierre cierre(c.bucle_);
        bool ok = c.esperar(pa_context_get_sink_input_info_list(
            c.ctx_,
            [](pa_context*, const pa_sink_input_info* i, int fin, void* yo) {
                auto* l = static_cast<Lista*>(yo);
                if (fin) l->fin = fin > 0;
                if (!fin && i) {
                    EntradaSonido e;
                    e.indice = i->index;
                    e.salida = i->sink;
                    if (i->proplist) {
                        char* t = pa_proplist_to_string_sep(i->proplist, "\n");
                        if (t) {
                            e.propiedades = leer_propiedades(t);
                            pa_xfree(t);
                        }
                    }
                    l->v.push_back(std::move(e));
                }
                pa_threaded_mainloop_signal(l->bucle, 0);
            },
            &l));
        // A connection lost mid-question ends the operation without its last call: not a list.
        if (!ok || !l.fin) return nucleo::fallo("PulseAudio: " + error_pulse(c.ctx_));
        return std::move(l.v);
    }

    std::mutex lista_m_;
    std::unique_ptr<ConexionPulse> lista_;
    std::string lista_servidor_;
};

constinit Instancia<Sonido> instancia_sonido([] { return sonido_pulse(); });

}  // namespace

std::shared_ptr<Sonido> sonido_pulse() { return std::make_shared<SonidoPulse>(); }
std::shared_ptr<Sonido> sonido() { return instancia_sonido.obtener(); }
void fijar_sonido(std::shared_ptr<Sonido> s) { instancia_sonido.fijar(std::move(s)); }

}  // namespace plataforma
