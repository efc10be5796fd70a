/*
 * Opens the SDL window, builds the Vulkan scene on it and drives the run from one loop that drains
 * pending events and then takes one frame step. A step draws a frame, queues it with the watchdog
 * and waits while too many are unfinished; progress, reports and the closing line go out through
 * EstadoVentana. The stress variant reports periodically and may run without end, while the
 * benchmark warms up, measures its passes and sums up the watchdog's records. Teardown runs in the
 * order watchdog, scene, window, because each uses the next.
 */
#include "bench/gpu/ventana.hpp"

#define DECLSPEC
#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <cmath>
#include <cstring>

#include "bench/gpu/escena.hpp"
#include "bench/gpu/medida.hpp"
#include "bench/gpu/vk.hpp"
#include "plataforma/entorno.hpp"

namespace bench_gpu {

namespace {

using nucleo::reloj::Mono;

double segundos(Mono::duration d) { return std::chrono::duration<double>(d).count(); }

// The card as the watchdog waits on it: the scene's timeline and its four timestamp read-backs.
class DispositivoEscena : public DispositivoVigilado {
public:
    explicit DispositivoEscena(escena::EscenaGpu& e) : e_(e) {}
    // Runs on the watchdog's thread and takes no device lock, so a long wait does not hold up
    // drawing. A time-out and a lost device both come back as false.
    bool esperar(std::uint64_t envio, std::chrono::nanoseconds limite) override {
        auto espera = vk::estructura<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
        espera.semaphoreCount = 1;
        espera.pSemaphores = &e_.linea_tiempo;
        espera.pValues = &envio;
        return vkWaitSemaphores(e_.dispositivo, &espera, static_cast<std::uint64_t>(limite.count())) == VK_SUCCESS;
    }
    std::optional<std::array<std::uint64_t, 2>> leer_marcas(std::uint32_t hueco) override {
        if (hueco >= e_.lectura_marcas.size()) return std::nullopt;
        const auto& b = e_.lectura_marcas[hueco];
        // Two 64-bit ticks take 16 bytes, so a smaller buffer cannot hold both marks.
        if (!b.memoria || b.tamano < 16) return std::nullopt;
        void* p = nullptr;
        if (vkMapMemory(e_.dispositivo, b.memoria, 0, VK_WHOLE_SIZE, 0, &p) != VK_SUCCESS) return std::nullopt;
        std::array<std::uint64_t, 2> m{};
        std::memcpy(m.data(), p, 16);
        vkUnmapMemory(e_.dispositivo, b.memoria);
        return m;
    }

private:
    escena::EscenaGpu& e_;
};

// Owns the scene and puts its locks around the calls that need them. The size has a lock of its
// own, so publishing one does not wait for whoever holds the device.
class EscenarioGpu : public Escenario {
public:
    explicit EscenarioGpu(std::unique_ptr<escena::EscenaGpu> e)
        : e_(std::move(e)), dispositivo_(std::make_shared<DispositivoEscena>(*e_)) {}
    EnvioFotograma dibujar(float t, bool tick, float avance) override {
        std::lock_guard l(e_->cerrojo_dispositivo);
        return escena::dibujar(*e_, t, tick, avance);
    }
    std::uint32_t leer_errores() override {
        std::lock_guard l(e_->cerrojo_dispositivo);
        return escena::leer_errores(*e_);
    }
    std::shared_ptr<DispositivoVigilado> dispositivo() override { return dispositivo_; }
    bool marcas() const override { return e_->marcas; }
    double periodo_ns() const override { return e_->periodo_ns; }
    std::uint32_t gemas() const override { return e_->gemas; }
    void publicar_tamano(std::uint32_t ancho, std::uint32_t alto) override {
        std::lock_guard l(e_->cerrojo_tamano);
        e_->tamano_ventana = {true, ancho, alto};
    }

private:
    // Declared before dispositivo_, whose construction dereferences it. The adapter holds a bare
    // reference to the scene, so sharing the adapter does not keep the scene alive: the watchdog
    // must be joined first.
    std::unique_ptr<escena::EscenaGpu> e_;
    std::shared_ptr<DispositivoEscena> dispositivo_;
};

bool hay(const std::vector<std::string>& args, std::string_view s) {
    for (const auto& a : args)
        if (a == s) return true;
    return false;
}

// The window system's notice that windows may be made: SDL has none on X11, so the loop's first
// pass stands for it. True when the loop is to exit.
bool reanudar(EstadoVentana& estado, SDL_Window*& ventana) {
    if (estado.escena || estado.terminado) return false;
    // Only a stress run without the full-screen option gets the 960 by 540 window; the benchmark
    // is full screen whatever that option says.
    const bool ventana_estres = estado.opciones.estres && !estado.pantalla_completa;
    // Resizable, as windows are unless told otherwise: the image is fitted to whatever size.
    const Uint32 banderas = SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE |
                            (ventana_estres ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    ventana = SDL_CreateWindow(ventana_estres ? "Vornelle Benchvyr · Estrés" : "Vornelle Benchvyr",
                               SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, ventana_estres ? 960 : 1280,
                               ventana_estres ? 540 : 720, banderas);
    // From here on a failure writes the final line and returns true. The caller holds the window
    // through the reference and destroys it, so nothing is released here.
    if (!ventana) {
        estado.final(linea_error(std::string("ventana: ") + SDL_GetError()));
        return true;
    }
    // The benchmark's figures are what matters there; a pointer over the stress window is harmless.
    SDL_ShowCursor(estado.opciones.estres ? SDL_ENABLE : SDL_DISABLE);

    VentanaEscena v;
    unsigned n = 0;
    SDL_Vulkan_GetInstanceExtensions(ventana, &n, nullptr);
    std::vector<const char*> nombres(n);
    if (n) SDL_Vulkan_GetInstanceExtensions(ventana, &n, nombres.data());
    for (unsigned i = 0; i < n; ++i) v.extensiones.emplace_back(nombres[i]);
    // Captures the window pointer by value, so the callback does not depend on this function's
    // locals; the window itself must outlive the scene.
    v.crear_superficie = [ventana](VkInstance instancia) {
        VkSurfaceKHR s = VK_NULL_HANDLE;
        return SDL_Vulkan_CreateSurface(ventana, instancia, &s) ? s : VK_NULL_HANDLE;
    };
    v.tamano = [ventana] {
        int w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(ventana, &w, &h);
        return escena::tamano_superficie(w, h);
    };
    auto creada = escena::crear(estado.opciones, &v, estado.aceptar_cpu);
    if (!creada) {
        estado.final(linea_error(creada.error().mensaje));
        return true;
    }
    auto& e = **creada;
    // Built now because the scene is moved away below.
    const auto info = linea_info(e.nombre, e.driver, e.tipo, e.modo, estado.opciones.dx12);
    // The surface starts at the window's size: only a change from it is handed on.
    estado.ancho_publicado = e.ventana.ancho;
    estado.alto_publicado = e.ventana.alto;
    escena_lista(estado, std::make_unique<EscenarioGpu>(std::move(*creada)), info);
    return false;
}

}  // namespace

// The first caller wins: once a run is cancelled or finished, later closing lines are dropped.
void EstadoVentana::final(std::string_view linea) {
    if (terminado) return;
    terminado = true;
    escribir(linea);
}

void escena_lista(EstadoVentana& estado, std::unique_ptr<Escenario> escena, const std::string& linea_info) {
    estado.escena = std::move(escena);
    estado.escribir(linea_info);
}

// A rejected size does not replace the remembered one. Going from 1280 by 720 to 0 by 0 and back
// publishes nothing, as the last comparison finds 1280 by 720 again.
void cambiar_tamano(EstadoVentana& estado, std::uint32_t ancho, std::uint32_t alto) {
    if (!estado.escena || ancho == 0 || alto == 0) return;
    if (ancho == estado.ancho_publicado && alto == estado.alto_publicado) return;
    estado.ancho_publicado = ancho;
    estado.alto_publicado = alto;
    estado.escena->publicar_tamano(ancho, alto);
}

bool atender_evento(EstadoVentana& estado, const SDL_Event& ev, SDL_Window* ventana) {
    const bool cerrar = ev.type == SDL_QUIT ||
                        (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE) ||
                        (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_ESCAPE);
    if (cerrar) {
        estado.final(kLineaCancelada);
        return true;
    }
    if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && ventana) {
        int w = 0, h = 0;
        // Asks for pixels, since on a high-density display the event's own size may be in larger
        // units. Clamping keeps a negative value from wrapping to a huge unsigned one; zero is
        // then ignored.
        SDL_Vulkan_GetDrawableSize(ventana, &w, &h);
        cambiar_tamano(estado, static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0)));
    }
    return false;
}

bool paso_fotograma(EstadoVentana& s) {
    if (s.terminado || !s.escena) return false;
    const auto ahora = nucleo::reloj::monotono();
    // The clock starts at the first step, so making the window and scene is not counted. The
    // watchdog gets the same origin, which lets its record times be compared with the pass limits
    // below.
    if (!s.inicio) s.inicio = ahora;
    if (!s.vigia) s.vigia = std::make_unique<Vigia>(s.escena->dispositivo(), *s.inicio, !s.opciones.estres);
    const double t = segundos(ahora - *s.inicio);
    // True on the first frame and then at least 33 ms after the last tick; missed ticks are not
    // made up. With frames every 16 ms it fires at 0, 48 and 96 ms.
    const auto tic = [&] {
        const bool toca = !s.ultimo_tic || ahora - *s.ultimo_tic >= std::chrono::milliseconds(33);
        if (toca) s.ultimo_tic = ahora;
        return toca;
    };
    // Draws, hands the frame to the watchdog and keeps at most two in flight. False on a hang.
    const auto fotograma = [&](float tiempo, bool tick, float avance, const std::function<void()>& latido = {}) {
        s.vigia->enviar(s.escena->dibujar(tiempo, tick, avance));
        if (limitar_en_vuelo(*s.vigia, latido)) return true;
        s.final(kLineaColgada);
        return false;
    };

    if (s.opciones.estres) {
        // Zero or less means no time limit: the run goes on until it is cancelled or the card
        // hangs.
        const double S = s.opciones.segundos;
        const bool acabado = S > 0.0 && t >= S;
        if (!s.ultimo_informe) s.ultimo_informe = *s.inicio;
        if (acabado || ahora - *s.ultimo_informe >= std::chrono::seconds(1)) {
            const auto E = s.escena->leer_errores();
            const auto C = s.vigia->completados();
            // Rate since the previous report: going from 90 to 150 completed frames in 1.2 s gives
            // 50. The floor avoids a division by zero.
            const double F = static_cast<double>(C - s.fotogramas_informe) /
                             std::max(segundos(ahora - *s.ultimo_informe), 0.001);
            s.escribir(linea_estres(t, F, E));
            s.ultimo_informe = ahora;
            s.fotogramas_informe = C;
            if (acabado) {
                // Waits for the queued frames, but C was read earlier, so the closing line carries
                // the same count as the report just written.
                s.vigia->terminar();
                s.final(linea_fin_estres(E, C));
                return true;
            }
        }
        // Off its turn the step sleeps briefly and returns, so events are still handled between
        // frames.
        if (!toca_fotograma(s.carga, t)) {
            nucleo::reloj::dormir(std::chrono::milliseconds(2));
            return false;
        }
        const bool tick = tic();
        const float avance = S > 0.0 ? static_cast<float>(t / S) : 0.0f;
        return !fotograma(static_cast<float>(std::fmod(t, kSegundosPasada)), tick, avance);
    }

    const double escala = escala_pasada();
    const double calentar = s.opciones.calentar * escala, pasada = kSegundosPasada * escala;
    const double pasadas = static_cast<double>(s.opciones.pasadas);
    if (!s.medida_desde && t >= calentar) {
        // The passes start once the warm-up has shown how fast the card is: two frames done. A
        // card that took longer starts them late, with passes long enough for
        // kFotogramasPorPasada of its frames.
        const auto hechos = s.vigia->completados();
        // Say the warm-up is 10 s. If two frames are done at 10.004 s, the passes start at 10
        // exactly. If the second is first seen done at 30 s, they start at 30, and the average of
        // 15 s a frame sets the least pass length. Requiring two also rules out dividing by zero.
        if (hechos >= 2) {
            s.medida_desde = s.calentado ? t : calentar;
            s.pasada = std::max(pasada, kFotogramasPorPasada * *s.medida_desde / static_cast<double>(hechos));
        }
        s.calentado = true;
    }
    // Until the passes begin, the start is taken as no earlier than now, so the estimated end
    // keeps moving ahead. In a late start the scene time therefore stays at 0.
    const double desde = s.medida_desde.value_or(std::max(calentar, t));
    const double pasada_real = s.medida_desde ? s.pasada : pasada;
    const double T = desde + pasadas * pasada_real;
    if (s.medida_desde && t >= T) {
        // Joining the watchdog comes first: its thread fills the records without a lock, and the
        // errors are then read after the queued frames have been waited for.
        s.registros = s.vigia->terminar();
        const auto E = s.escena->leer_errores();
        const auto r = resumir(s.registros, s.escena->marcas(), s.escena->periodo_ns(), desde, s.opciones.pasadas, pasada_real);
        s.final(linea_fin(r, E, s.escena->gemas()));
        return true;
    }
    // With a start at 10 s and passes of 20 s, t = 37 gives 7: seven seconds into the second pass.
    // Every pass thus replays the same scene times.
    const double tiempo = t < desde ? t : std::fmod(t - desde, pasada_real);
    const float avance = static_cast<float>(t / T);
    const bool tick = tic();
    // While a slow card works on its frames the parent still hears the run go on.
    const auto latido = [&] {
        // A slow frame can outlast the estimated end, so the value is capped below 1. Sharing
        // ultimo_avance with the check after the frame keeps that older value from being written
        // as a step backwards.
        const auto ya = std::min(0.999f, static_cast<float>(segundos(nucleo::reloj::monotono() - *s.inicio) / T));
        if (ya - s.ultimo_avance < 0.01f) return;
        s.ultimo_avance = ya;
        s.escribir(linea_avance(ya));
    };
    if (!fotograma(static_cast<float>(tiempo), tick, avance, latido)) return true;
    if (avance - s.ultimo_avance >= 0.01f) {
        s.ultimo_avance = avance;
        s.escribir(linea_avance(avance));
    }
    return false;
}

nucleo::Resultado<bool> ejecutar(const std::vector<std::string>& args) {
    // The parent ends a child by its signals; SDL must not turn them into a cancelled run.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nucleo::fallo(SDL_GetError());
    EstadoVentana estado;
    estado.opciones = leer_opciones(args);
    estado.carga = leer_carga(args);
    estado.pantalla_completa = hay(args, "--pantalla-completa");
    // Only the exact value "1" turns this on.
    estado.aceptar_cpu = plataforma::entorno()->variable("KESTRUN_GPU_CPU") == std::optional<std::string>("1");
    SDL_Window* ventana = nullptr;
    // Runs continuously: the frame loop comes round as soon as the pending events are handled.
    bool salir = reanudar(estado, ventana);
    while (!salir) {
        SDL_Event ev;
        while (!salir && SDL_PollEvent(&ev)) salir = atender_evento(estado, ev, ventana);
        if (!salir) salir = paso_fotograma(estado);
    }
    const bool terminado = estado.terminado;
    // The watchdog, then the scene (its presentation thread and surface), then the window.
    estado.vigia.reset();
    estado.escena.reset();
    if (ventana) SDL_DestroyWindow(ventana);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return terminado;
}

}  // namespace bench_gpu
