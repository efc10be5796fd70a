/*
 * Runs a stress test from its first worker to the reason it ended. The loop wakes every 250 ms to
 * look at the cancel flag, the children's lines and the error counts, and at most once a second
 * goes on to take a full sample. That sample feeds the trackers, the running maxima and sums, the
 * sample file, the overlay and the broadcast state, and last of all the heat and power rules, so
 * the sample that ends a run is already recorded. Workers share only atomics and the plan with the
 * loop through the Relevo, which must outlive the call.
 */
#include "bench/estres_vigilar.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

#include <fmt/core.h>

#include "bench/estado.hpp"
#include "bench/estres_csv.hpp"
#include "bench/estres_gpu.hpp"
#include "bench/estres_sensores.hpp"
#include "bench/estres_ventiladores.hpp"
#include "bench/frecuencia.hpp"
#include "hw/whea.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"

namespace bench::estres {

namespace {

using namespace std::chrono_literals;

constexpr auto kPaso = 250ms;
constexpr auto kSinRespuesta = 60s;
constexpr auto kPasoWhea = 10s;
constexpr auto kPasoGuardado = 10s;

// JSON has no NaN or infinity, so a reading that is not finite is written as null, like a missing
// one.
Json f32(const std::optional<float>& v) { return v && std::isfinite(*v) ? real32(*v) : Json(nullptr); }

template <class T>
Json o_nulo(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

std::uint64_t segundos_desde(Instante inicio) {
    const auto d = nucleo::reloj::monotono() - inicio;
    // Whole seconds, rounded down: 1.9 s gives 1. A start still ahead of the clock gives 0, as the
    // unsigned result could not hold the negative value.
    return d.count() < 0 ? 0 : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

void subir(std::optional<float>& maximo, std::optional<float> v) {
    // The first finite reading is taken whatever its value. NaN has to be kept out: once stored,
    // no later comparison with it would succeed and the maximum would freeze.
    if (v && std::isfinite(*v) && (!maximo || *v > *maximo)) maximo = v;
}

void sumar(double& suma, std::uint32_t& n, std::optional<float> v) {
    // Zero readings stay out of both the sum and the count, so an average made from them covers
    // working samples only: 4000, 0 and 5000 leave 9000 over 2.
    if (v && std::isfinite(*v) && *v > 0) {
        suma += *v;
        ++n;
    }
}

// The running workload's name: the level's own, the kernel's, or the application workload's.
std::string nombre_prueba(const Plan& plan, const Prueba& p) {
    // Entry 0 is only a placeholder, since type 0 takes its name from the plan's level. Type 7
    // falls just past this table's seven entries and is looked up by row in the next one. Anything
    // else gives an empty name.
    static constexpr const char* kTipos[] = {"", "matrices", "primos", "mezcla", "cache", "enteros_vec", "f64"};
    static constexpr const char* kAplicacion[] = {"comprimir", "resumenes", "fisica", "logica", "juego"};
    if (p.tipo == 0) return p.fila < plan.niveles.size() ? plan.niveles[p.fila].nombre : std::string();
    if (p.tipo < std::size(kTipos)) return kTipos[p.tipo];
    if (p.tipo == 7 && p.fila < std::size(kAplicacion)) return kAplicacion[p.fila];
    return {};
}

std::string en_gb(float usado, std::optional<float> total) {
    std::string t = fmt::format("{:.1f}", usado);
    if (total && std::isfinite(*total)) t += fmt::format(" / {:.0f}", std::round(*total));
    return t + " GB";
}

// A value row of the sample as the overlay shows it: its label (numbered) and its reading.
FilaTexto fila_valor(const FilaActual& f) {
    std::string nombre = idioma::traducir(f.nombre);
    if (f.n) {
        const std::string n = std::to_string(*f.n);
        // The search goes on after the digits just put in, so every "{n}" is replaced and the
        // inserted text is not scanned again.
        for (auto p = nombre.find("{n}"); p != std::string::npos; p = nombre.find("{n}", p + n.size()))
            nombre.replace(p, 3, n);
    }
    const int decimales = f.unidad == "V" ? 3 : (f.unidad == "GB" || f.unidad == "A") ? 1 : 0;
    // Reads `ahora` unchecked: the caller must pass only rows that have a value, as the sampling
    // loop does.
    return {std::move(nombre), "", fmt::format("{:.{}f} {}", *f.ahora, decimales, f.unidad)};
}

// The scope of the worker threads: joined on every way out, a worker's failure kept for the
// caller to raise once all of them have ended.
class Obreros {
public:
    template <class F>
    void lanzar(F cuerpo) {
        // An exception that left a thread's body would end the whole process, so it is caught
        // here. Only the first one is kept; later ones are dropped.
        hilos_.emplace_back([this, cuerpo = std::move(cuerpo)] {
            try {
                cuerpo();
            } catch (...) {
                std::lock_guard l(m_);
                if (!fallo_) fallo_ = std::current_exception();
            }
        });
    }
    void unir() {
        for (auto& h : hilos_)
            if (h.joinable()) h.join();
        // Emptying the list lets this be called twice: vigilar joins explicitly and the destructor
        // then finds nothing left to do.
        hilos_.clear();
    }
    // Destroying a std::thread that is still joinable terminates the process, so an exception
    // passing through vigilar must also join here.
    ~Obreros() { unir(); }
    std::exception_ptr fallo() {
        std::lock_guard l(m_);
        return fallo_;
    }

private:
    std::mutex m_;
    std::exception_ptr fallo_;
    std::vector<std::thread> hilos_;
};

// Sets the stop flag however the loop is left, before the workers are joined.
struct PararAlSalir {
    std::atomic<bool>& parar;
    // Must be declared in a scope inside that of the Obreros. In the opposite order the join would
    // wait for workers that had not been told to stop.
    ~PararAlSalir() { parar.store(true); }
};

}  // namespace

void rastrear_mhz(Rastreadores& r, float m, std::optional<float> h, std::optional<float> uso) {
    // An unknown processor use counts as low, so a missing reading does not silence the warning.
    const bool uso_bajo = !uso || !std::isfinite(*uso) || *uso < 5.0f;
    // With the fastest core at 5000 MHz, the visited site is slow below 4650. A busy processor is
    // left out, because other load could explain the lower clock.
    if (h && std::isfinite(*h) && *h * 0.93f > m && uso_bajo) {
        ++r.mhz_cuenta;
        // Three slow clocks in a row are needed, and a good one starts the count again. Once
        // fired, the figures of that first episode are kept.
        if (r.mhz_cuenta >= 3 && !r.mhz_disparado) {
            r.mhz_disparado = true;
            r.mhz_medido = m;
            r.mhz_referencia = *h;
        }
    } else {
        r.mhz_cuenta = 0;
    }
}

void rastrear_vram(Rastreadores& r, float v, std::uint64_t e, std::optional<float> gpu_temp, float limite_gpu) {
    // The first minute only collects the best speed as the reference; nothing is judged yet.
    if (e < 60) {
        r.vram_referencia = std::max(r.vram_referencia, v);
        return;
    }
    // A card within 10 degrees of its limit may be slowing down because of heat, so it does not
    // count. With a limit of 90, only readings under 80, or no reading, do.
    const bool fria = !gpu_temp || !std::isfinite(*gpu_temp) || *gpu_temp < limite_gpu - 10.0f;
    // From a reference of 400, speeds under 360 count, and ten in a row fire the warning. A
    // reference of 0 means nothing was measured in the first minute, so there is nothing to
    // compare with.
    if (r.vram_referencia > 0 && r.vram_referencia * 0.9f > v && fria) {
        ++r.vram_cuenta;
        if (r.vram_cuenta >= 10 && !r.vram_disparado) {
            r.vram_disparado = true;
            r.vram_base = r.vram_referencia;
            r.vram_baja = v;
        }
    } else {
        r.vram_cuenta = 0;
    }
}

std::optional<Parada> leer_linea_hijo(HijoGpu& h, std::string_view linea) {
    const auto m = leer_mensaje_gpu(linea);
    if (!m) return std::nullopt;
    if (m->estres) {
        h.errores = std::max(h.errores, m->estres->errores);
        // A figure the line does not carry leaves the previous one in place, so children may
        // report different figures on different lines.
        if (m->estres->fps) h.fps = m->estres->fps;
        if (m->estres->tflops) h.tflops = m->estres->tflops;
        if (m->estres->gb) h.gb = m->estres->gb;
        if (m->estres->gbs) h.gbs = m->estres->gbs;
    }
    std::optional<Parada> p;
    if (m->error) p = Parada{*m->error, "gpu_fallo", std::nullopt};
    // Placed after the error, so a line carrying both counts as a cancellation.
    if (m->cancelada) p = Parada{std::nullopt, "cancelada", std::nullopt};
    return p;
}

Json escribir_estado(const EstadoEstres& e) {
    // A part that is not being tested is written as null, so its key is still present.
    auto parte = [](const std::optional<Parte>& p) { return p ? Json(*p) : Json(nullptr); };
    Json whea;
    escritura::Objeto{whea}("total", e.whea.total)("procesador", e.whea.procesador)("memoria", e.whea.memoria)(
        "pcie", e.whea.pcie)("driver", e.whea.driver);
    Json j;
    escritura::Objeto{j}("seg", e.seg)("total", e.total)("cpu", parte(e.cpu))("ram", parte(e.ram))("gpu", parte(e.gpu))(
        "ram_gb", f32(e.ram_gb))("prueba", o_nulo(e.prueba))("sitio", o_nulo(e.sitio))(
        "mhz_efectivos", f32(e.mhz_efectivos))("sitios", Json(e.sitios))("whea", std::move(whea))(
        "punto", Json(e.punto))("memorias", Json(e.memorias))("vcore", f32(e.vcore))("gpu_fps", f32(e.gpu_fps))(
        "gpu_tflops", f32(e.gpu_tflops))("gpu_vram_gb", f32(e.gpu_vram_gb))("gpu_gbs", f32(e.gpu_gbs))(
        "sensores", escritura::lista(e.sensores));
    return j;
}

nucleo::Resultado<void> emitir_estado(const EstadoEstres& e) {
    try {
        // Building the JSON and sending it both happen inside the try: either failing becomes a
        // returned error and cannot break the monitoring loop.
        nucleo::emitir("estres_estado", escribir_estado(e));
        return nucleo::hecho();
    } catch (const std::exception& ex) {
        return nucleo::fallo(ex.what());
    }
}

std::string texto_quedan(std::uint64_t s) {
    // 3600 gives 1:00:00 and 3599 gives 59:59; minutes are padded to two digits only when hours
    // are shown.
    if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s % 3600 / 60, s % 60);
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

std::vector<FilaTexto> filas_texto(const Relevo& r, const EstadoEstres& e, std::uint64_t transcurrido) {
    std::vector<FilaTexto> filas;
    const auto& p = e.punto;
    // The last sample can come when the time is up; the comparison keeps the unsigned subtraction
    // from wrapping.
    anadir_fila_texto(filas, idioma::traducir("Quedan"), "#ff5fb8",
                      texto_quedan(r.total > transcurrido ? r.total - transcurrido : 0));
    anadir_fila_texto(filas, "CPU", "#ff9000", texto_lecturas(p.ct, p.cu, p.cw, p.cm));
    anadir_fila_texto(filas, "GPU", "#2ee6a0", texto_lecturas(p.gt, p.gu, p.gw, p.gm));
    if (p.gh && std::isfinite(*p.gh))
        anadir_fila_texto(filas, idioma::traducir("Punto caliente"), "#ffd23f",
                          fmt::format("{:.0f} °C", std::round(*p.gh)));
    if (e.memorias.vram_gb && std::isfinite(*e.memorias.vram_gb))
        anadir_fila_texto(filas, "VRAM", "#b06bff", en_gb(*e.memorias.vram_gb, e.memorias.vram_total_gb));
    {
        // Use and temperature are each optional and joined only when both exist, as in "12.3 / 32
        // GB · 45 °C". With neither, the text is empty.
        std::string t;
        if (e.memorias.ram_gb && std::isfinite(*e.memorias.ram_gb)) t = en_gb(*e.memorias.ram_gb, e.memorias.ram_total_gb);
        if (p.rt && std::isfinite(*p.rt)) {
            if (!t.empty()) t += " · ";
            t += fmt::format("{:.0f} °C", std::round(*p.rt));
        }
        anadir_fila_texto(filas, "RAM", "#3d9bff", t);
    }
    {
        std::string t;
        auto poner = [&](const char* nombre, const std::optional<Parte>& parte) {
            // Parts without errors are left out, giving for example "CPU 2 · GPU 1", or an empty
            // text when there are none.
            if (!parte || parte->errores == 0) return;
            if (!t.empty()) t += " · ";
            t += fmt::format("{} {}", nombre, parte->errores);
        };
        poner("CPU", e.cpu);
        poner("RAM", e.ram);
        poner("GPU", e.gpu);
        anadir_fila_texto(filas, idioma::traducir("Errores"), "#ff4d5e", t);
    }
    return filas;
}

Parada vigilar(Relevo& r) {
    Obreros obreros;
    std::optional<Parada> parada;
    {
        PararAlSalir parar{r.parar};
        // 1. The workers.
        if (r.plan) {
            if (r.recorrido) {
                const std::uint64_t salto = r.opciones.cpu_salto;
                obreros.lanzar([&r, salto] {
                    recorrer_nucleos(*r.plan, r.parar, *r.contadores, salto, r.tabla, r.sitio, r.sitio_mhz);
                });
            } else {
                obreros.lanzar([&r] { lanzar_cpu(r.hilos_cpu, *r.plan, r.parar, *r.contadores, r.afinidad); });
            }
        }
        if (r.ram) {
            // The settings are moved into the thread's own closure, because this local is gone
            // before the worker ends.
            AjustesMemoria a{r.ram_mib, r.hilos_ram, r.opciones.ram_pruebas};
            obreros.lanzar([&r, a = std::move(a)] { memoria(a, r.parar, r.contadores_ram); });
        }
        // 2. The counters; 3. the timers.
        const auto contadores = lab::contador_frecuencia();
        auto lector = gpu_extra::abrir_lector(r.estado.lecturas, r.origen);
        auto reloj_whea = nucleo::reloj::monotono();
        auto reloj_muestra = reloj_whea;
        // All three timers start from the same instant, so the first sample comes after a second
        // and the first hardware error query and save after ten.
        auto reloj_guardado = reloj_whea;

        whea::Whea w{};
        EstadoEstres estado;
        estado.total = r.total;
        std::vector<Fila> resumen;
        // The mend for sensors that vanish mid-run: what the first sample read, and for how long
        // it has been missing since.
        std::optional<bool> cpu_temp_inicial, gpu_temp_inicial;
        std::uint32_t sin_cpu_temp = 0, sin_gpu_temp = 0;
        auto& res = r.resultado;

        while (!parada) {
            // 1, 2.
            nucleo::reloj::esperar({}, kPaso);
            // Looked at before anything else, so a cancellation wins over a child's failure or an
            // error limit found in the same pass.
            if (r.estado.parar.load()) {
                parada = Parada{std::nullopt, "cancelada", std::nullopt};
                break;
            }
            // 3. The children's lines, without waiting.
            std::optional<Parada> pendiente;
            // Taken before the queues are read. A line received afterwards makes `ultimo` later
            // than this, and the silence computed below is then negative, well under the 60 s
            // limit.
            const auto ahora = nucleo::reloj::monotono();
            for (auto& h : r.hijos) {
                for (;;) {
                    auto recibido = h.proceso.lineas.recibir(0ms);
                    if (auto* linea = std::get_if<std::string_view>(&recibido)) {
                        h.ultimo = nucleo::reloj::monotono();
                        if (auto p = leer_linea_hijo(h, *linea)) pendiente = std::move(p);
                        continue;
                    }
                    if (std::holds_alternative<grafica::CanalLineas::Cerrado>(recibido))
                        pendiente = Parada{"cerrada", "gpu_fallo", std::nullopt};
                    else if (ahora - h.ultimo >= kSinRespuesta)
                        pendiente = Parada{"sin_respuesta", "gpu_fallo", std::nullopt};
                    break;
                }
            }
            if (pendiente) {
                parada = std::move(pendiente);
                break;
            }
            // 4, 5.
            const std::uint64_t e = segundos_desde(r.inicio);
            if (nucleo::reloj::monotono() - reloj_whea >= kPasoWhea) {
                reloj_whea = nucleo::reloj::monotono();
                // The query covers everything since the run's date, so the result replaces `w` and
                // is not added to it. When it fails, the last counts stay.
                if (auto nuevo = whea::resumen_desde(static_cast<std::int64_t>(r.fecha))) w = *nuevo;
            }
            // 6. The part counters.
            if (res.cpu) {
                // Worked out afresh on every pass from the workers' count plus the Windows one;
                // adding to the old value would count the same errors again.
                res.cpu->errores = r.contadores->errores.load() + w.procesador;
                res.cpu->de_windows = w.procesador;
                res.cpu->hecho = r.contadores->hechos.load();
            }
            if (res.ram) {
                res.ram->errores = r.contadores_ram.errores.load() + w.memoria;
                res.ram->de_windows = w.memoria;
                res.ram->hecho = r.contadores_ram.bloques.load() / 1024;
            }
            if (res.gpu) {
                std::uint64_t suma = 0;
                for (const auto& h : r.hijos) suma += h.errores;
                res.gpu->errores = suma + w.driver;
                res.gpu->de_windows = w.driver;
                res.gpu->hecho = r.hijos.empty() ? 0 : e;
            }
            // 7. Error limits.
            auto alcanzado = [](const std::optional<Parte>& p) { return p && p->parar != 0 && p->errores >= p->parar; };
            // Limits come before the time check, so a run that reaches its error limit in its last
            // second ends for the errors and not as complete.
            if (alcanzado(res.cpu)) parada = Parada{std::nullopt, "errores_cpu", std::nullopt};
            else if (alcanzado(res.ram)) parada = Parada{std::nullopt, "errores_ram", std::nullopt};
            else if (alcanzado(res.gpu)) parada = Parada{std::nullopt, "errores_gpu", std::nullopt};
            else if (e >= r.total) parada = Parada{std::nullopt, "completa", std::nullopt};
            if (parada) break;
            // 9. At most one sample a second.
            if (nucleo::reloj::monotono() - reloj_muestra < 1s) continue;
            reloj_muestra = nucleo::reloj::monotono();

            estado.seg = e;
            estado.cpu = res.cpu;
            estado.ram = res.ram;
            estado.gpu = res.gpu;
            estado.whea = w;
            // A new Punto each time, so a reading that is missing now stays empty. `estado` lives
            // across samples, and its optional readings have to be reset by hand.
            Punto p;
            for (const auto* parte : {&res.cpu, &res.ram, &res.gpu})
                if (*parte) p.e += (*parte)->errores;
            std::optional<lab::LecturaCpu> cpu;
            if (contadores) {
                cpu = r.estado.leer_contadores(*contadores);
                p.ct = cpu->temp;
                p.cw = cpu->vatios;
                p.cm = cpu->mhz_media;
                p.rt = cpu->ram_temp;
                estado.vcore = cpu->vcore;
            } else {
                // Without the frequency counters only a temperature from the external readings is
                // available; power, clock and memory temperature stay empty.
                p.ct = temp_cpu_externa(*r.estado.lecturas);
                estado.vcore.reset();
            }
            const auto gpu = limite_consumo_gpu(&lector);
            p.gt = gpu.gpu_temp;
            p.gh = gpu.gpu_hotspot;
            p.gw = gpu.gpu_consumo_w;
            p.gm = gpu.gpu_mhz;
            const auto resumen_muestra = resumir_muestra(gpu);
            p.cu = resumen_muestra.cu;
            p.gu = resumen_muestra.gu;
            p.ru = resumen_muestra.ru;
            p.vu = resumen_muestra.vu;
            p.s = e;
            estado.memorias = resumen_muestra.memorias;
            estado.punto = p;

            // 5. The sensor tables: the application's, then the run's own.
            auto filas = filas_hud(cpu, gpu, contadores ? std::nullopt : p.ct, *r.estado.lecturas);
            {
                auto t = r.estado.tabla.bloquear();
                // The shared table is skipped if its lock was poisoned, but the run's own summary
                // is still updated. The lock is held for this block only.
                if (!t.envenenado()) estres_sensores::leer_muestra(*t, filas);
            }
            estres_sensores::leer_muestra(resumen, filas);
            estado.sensores = estres_sensores::copia_ordenada(resumen);
            res.sensores = estado.sensores;

            // 6. The children's figures.
            estado.gpu_fps.reset();
            estado.gpu_tflops.reset();
            estado.gpu_vram_gb.reset();
            estado.gpu_gbs.reset();
            for (const auto& h : r.hijos) {
                if (!estado.gpu_fps && h.fps) estado.gpu_fps = h.fps;
                if (!estado.gpu_tflops && h.tflops) estado.gpu_tflops = h.tflops;
                if (!estado.gpu_vram_gb && h.gb) estado.gpu_vram_gb = h.gb;
                if (!estado.gpu_gbs && h.gbs) estado.gpu_gbs = h.gbs;
            }
            // 7, 8, 9.
            if (r.ram) {
                estado.ram_gb = static_cast<float>(r.contadores_ram.mib.load()) / 1024.0f;
                res.ram_gb = estado.ram_gb;
            }
            if (r.plan && !r.plan->pruebas.empty()) {
                std::uint64_t t = e;
                // On a tour of the cores the plan restarts at each site, so the time within the
                // visit picks the test: at 127 s with 60 s per site, that is second 7. The site
                // time is held within 5 to 3600, which also rules out dividing by zero.
                if (r.recorrido) t = e % std::clamp<std::uint64_t>(r.opciones.cpu_salto, 5, 3600);
                estado.prueba = nombre_prueba(*r.plan, prueba_en(*r.plan, std::chrono::seconds(t)));
            }
            estado.mhz_efectivos.reset();
            if (r.recorrido) {
                estado.sitio = r.sitio.load();
                estado.sitios.clear();
                for (const auto& c : r.contadores->por_nucleo) estado.sitios.push_back(c.load());
                res.sitios = estado.sitios;
                // Reading also clears the value, so each measured clock reaches the tracker once.
                // Otherwise one slow measurement seen by three samples would fire the warning.
                // Zero means no new clock, and leaves the tracker's count as it was.
                if (const auto mhz = r.sitio_mhz.exchange(0); mhz != 0) {
                    estado.mhz_efectivos = static_cast<float>(mhz);
                    rastrear_mhz(r.rastreadores, static_cast<float>(mhz), cpu ? cpu->mhz_max : std::nullopt, p.cu);
                }
            }
            // 10.
            if (estado.gpu_gbs) rastrear_vram(r.rastreadores, *estado.gpu_gbs, e, p.gt, r.limites.gpu);
            // 11.
            auto& a = r.acumulados;
            subir(a.cpu_temp, p.ct);
            subir(a.cpu_vatios, p.cw);
            subir(a.vcore, estado.vcore);
            subir(a.ram_temp, p.rt);
            subir(a.gpu_temp, p.gt);
            subir(a.gpu_hotspot, p.gh);
            subir(a.gpu_vatios, p.gw);
            sumar(a.cpu_mhz, a.n_cpu_mhz, p.cm);
            sumar(a.gpu_mhz, a.n_gpu_mhz, p.gm);
            sumar(a.fps, a.n_fps, estado.gpu_fps);
            sumar(a.tflops, a.n_tflops, estado.gpu_tflops);
            // 12.
            r.muestras.push_back(p);
            if (r.csv) {
                *r.csv << fila_csv(p);
                // Flushed row by row so that the samples already taken are not lost in the
                // stream's buffer if the process dies.
                r.csv->flush();
            }
            // 13.
            if (r.hud) {
                // The rows are built before the overlay's lock is taken, so whoever reads them
                // waits only for the move.
                auto filas_hud_texto = filas_texto(r, estado, e);
                for (const auto& f : filas)
                    if (f.ahora && std::isfinite(*f.ahora)) filas_hud_texto.push_back(fila_valor(f));
                auto g = r.hud->bloquear();
                *g = std::move(filas_hud_texto);
            }
            // 14.
            r.estado.latido.store(ahora_ms());
            (void)emitir_estado(estado);
            // 15.
            if (r.en_curso && nucleo::reloj::monotono() - reloj_guardado >= kPasoGuardado) {
                // Reset before the attempt, so a failed save waits a full ten seconds like any
                // other.
                reloj_guardado = nucleo::reloj::monotono();
                // Saved from a copy: the time so far and the shortened curve must not end up in
                // the live result, and `muestras` keeps every sample.
                Estres copia = copiar_resultado(res);
                copia.segundos = e;
                copia.curva = reducir_curva(r.muestras);
                try {
                    (void)nucleo::escribir_atomico(*r.en_curso, escribir_resultado(copia));
                } catch (const std::exception&) {
                    // Tried again at the next save time.
                }
            }

            // The limit rules.
            const auto gv = gpu.gpu_vram_temp;
            auto llega = [](std::optional<float> v, float limite) { return v && std::isfinite(*v) && *v >= limite; };
            const auto& o = r.opciones;
            // The first rule that matches names the stop, with heat ahead of power. Reaching the
            // limit is enough: 95 against 95 stops the run.
            if (llega(p.ct, r.limites.cpu)) parada = Parada{"cpu", "calor", p.ct};
            else if (llega(p.gt, r.limites.gpu)) parada = Parada{"gpu", "calor", p.gt};
            else if (llega(p.gh, r.limites.hotspot)) parada = Parada{"hotspot", "calor", p.gh};
            else if (llega(gv, r.limites.vram)) parada = Parada{"vram", "calor", gv};
            else if (o.tope_w_cpu && std::isfinite(*o.tope_w_cpu) && llega(p.cw, *o.tope_w_cpu))
                parada = Parada{"cpu", "consumo", p.cw};
            else if (o.tope_w_gpu && std::isfinite(*o.tope_w_gpu) && llega(p.gw, *o.tope_w_gpu))
                parada = Parada{"gpu", "consumo", p.gw};
            if (parada) break;

            // A temperature read at the start and gone since: nobody watches that part any more.
            const bool hay_ct = p.ct && std::isfinite(*p.ct);
            const bool hay_gt = p.gt && std::isfinite(*p.gt);
            // Settled by the first sample alone: a sensor that was silent then can never stop the
            // run by being missing.
            if (!cpu_temp_inicial) cpu_temp_inicial = hay_ct;
            if (!gpu_temp_inicial) gpu_temp_inicial = hay_gt;
            // Any sample with a reading sets the count back to 0, so nine gaps followed by a value
            // do not stop the run.
            sin_cpu_temp = *cpu_temp_inicial && !hay_ct ? sin_cpu_temp + 1 : 0;
            // The card's temperature matters only while the graphics part is being tested.
            sin_gpu_temp = *gpu_temp_inicial && res.gpu && !hay_gt ? sin_gpu_temp + 1 : 0;
            if (sin_cpu_temp >= kMuestrasSinTemperatura || sin_gpu_temp >= kMuestrasSinTemperatura)
                parada = Parada{"sin_temperatura", "calor", std::nullopt};
        }
    }
    // The stop flag is already set by now. Joining comes before asking for a failure, since a
    // worker can still fail while it is finishing; that failure is then thrown in place of the
    // stop reason.
    obreros.unir();
    if (auto f = obreros.fallo()) std::rethrow_exception(f);
    // The loop is left only with a reason set, so there is one to return here.
    return *parada;
}

}  // namespace bench::estres
