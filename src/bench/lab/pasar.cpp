/*
 * Takes one lab benchmark from the page's request to the stored result. The registered call parses
 * the options and hands tarea_benchlab to a blocking worker; that task claims `prueba_en_curso`,
 * refreshes the hardware profile and calls pasar, directly or between taking and giving back the
 * screen. pasar fills one Contexto that the phases share, keeps a sampler thread beside the
 * processor and memory phases, and closes the record. Estado's `parar` stands for a heat stop as
 * well as a cancel, so it is read together with Muestreo's `calor`. Scope guards undo the
 * throttling, fan and screen changes on the way out.
 */
#include "bench/lab/pasar.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>

#include "bench/comun.hpp"
#include "bench/estado.hpp"
#include "bench/estres_resultado.hpp"
#include "bench/estres_ventiladores.hpp"
#include "bench/lab/gpu_calculo.hpp"
#include "bench/lab/informe.hpp"
#include "bench/lab/puntos.hpp"
#include "bench/lab/resultados.hpp"
#include "hw/estado.hpp"
#include "hw/gpu_extra.hpp"
#include "hw/whea.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace bench::lab {

namespace {

constexpr std::uint32_t kVersionLab = 3;
// Counted in UTF-8 characters, not bytes.
constexpr std::size_t kLargoEtiqueta = 40;

// The tests whose name a heat stop carries: the processor and memory ones, during which the
// sampler runs.
constexpr std::array<std::string_view, 5> kFasesConMuestreo = {"lab_cpu", "lab_escala", "lab_nucleos", "lab_latencia",
                                                               "lab_ram"};

// Power throttling is given back to the system on every way out of the runner.
class SinAhorro {
public:
    // The result is dropped here and in the destructor: a system that refuses the change does not
    // stop the run.
    SinAhorro() { (void)estres::ahorro_proceso(true); }
    ~SinAhorro() { (void)estres::ahorro_proceso(false); }
    SinAhorro(const SinAhorro&) = delete;
    SinAhorro& operator=(const SinAhorro&) = delete;
};

// Fixed fans go back to the board's own control on every way out.
class GuardaVentiladores {
public:
    ~GuardaVentiladores() { estres::parar_hilo(manejo); }
    std::unique_ptr<estres::ManejoVentiladores> manejo;
};

// The sampler thread, stopped (its flag set and the thread joined) on every way out.
class Muestreador {
public:
    // `m_` takes its copy before `m` is moved into the closure. The thread gets references into
    // the Muestreo, so the closure's own pointer keeps that block alive for as long as the thread
    // runs.
    void arrancar(std::shared_ptr<Estado> estado, std::shared_ptr<Muestreo> m, float umbral) {
        m_ = m;
        hilo_ = nucleo::Hilo("lab_muestreo", [estado = std::move(estado), m = std::move(m), umbral](std::stop_token st) {
            estado->muestrear_frecuencia(m->parar, m->calor, m->lista, m->fase, umbral, st);
        });
    }
    // The flag goes up before the join, so the sampler can leave its loop. A normal run comes here
    // twice, once after the memory phase and once from the destructor; `m_` is null when the
    // sampler was not started.
    void parar() {
        if (m_) m_->parar.store(true);
        hilo_.parar();
    }
    ~Muestreador() { parar(); }

private:
    std::shared_ptr<Muestreo> m_;
    nucleo::Hilo hilo_;
};

Json carga_progreso(const std::string& fase, float avance) {
    Json j = Json::object();
    j["fase"] = fase;
    j["avance"] = real32(avance);
    return j;
}

Piezas piezas_de(const hw::Hw& h) {
    Piezas p;
    p.cpu_marca = h.cpu_marca;
    p.cpu_modelo = h.cpu_modelo;
    p.cpu_nucleos = h.cpu_nucleos;
    p.cpu_hilos = h.cpu_hilos;
    p.gpu_marca = h.gpu_marca;
    p.gpu_modelo = h.gpu_modelo;
    p.gpu_vram_gb = h.gpu_vram_gb;
    p.gpu_w = h.gpu_w;
    p.ram_gb = h.ram_gb;
    p.ram_tipo = h.ram_tipo;
    p.ram_mts = h.ram_mts;
    p.ram_mts_fabrica = mts_de_fabrica(h.ram_modelo);
    p.ram_cl = h.ram_cl;
    p.ram_modulos = h.ram_modulos;
    // A Steam Deck counts as a portable even when the profile does not mark it as one.
    p.portatil = h.portatil || h.steam_deck;
    return p;
}

// The fields the runner fills before any phase.
Lab lab_inicial(const Contexto& c, std::uint64_t fecha) {
    Lab l;
    l.fecha = fecha;
    l.version = kVersionLab;
    l.os = "linux";
    l.etiqueta = c.opciones.etiqueta;
    l.repeticiones = c.opciones.repeticiones;
    l.cpu_modelo = c.hw.cpu_modelo;
    l.gpu_modelo = c.hw.gpu_modelo;
    l.hilos = c.entorno.hilos;
    l.ram_texto = estres::texto_ram(c.hw);
    l.piezas = piezas_de(c.hw);
    // Set before the system report, which takes it as an input.
    l.instrucciones = mejor_simd();
    informe_sistema(c.hw, l.instrucciones, l.ajustes, *c.estado->lecturas);
    return l;
}

nucleo::Resultado<Lab> cancelada() { return nucleo::fallo_traducible("Prueba cancelada", {}); }

using nucleo::json::campo_leido;
using nucleo::json::requerido;

// The page's request is only ever read.
constexpr std::array kCamposOpciones{
    campo_leido<&Opciones::cpu>("cpu", requerido),
    campo_leido<&Opciones::ram>("ram", requerido),
    campo_leido<&Opciones::gpu>("gpu", requerido),
    campo_leido<&Opciones::repeticiones>("repeticiones", requerido),
    campo_leido<&Opciones::etiqueta>("etiqueta", requerido),
    campo_leido<&Opciones::ventiladores>("ventiladores"),
    campo_leido<&Opciones::dx12>("dx12"),
};

}  // namespace

void from_json(const Json& j, Opciones& o) {
    nucleo::json::leer_campos(j, o, kCamposOpciones);
}

nucleo::Resultado<Opciones> leer_opciones(const Json& j) { return nucleo::json::a_registro<Opciones>(j); }

std::uint32_t repeticiones_efectivas(std::uint32_t pedidas) { return std::clamp<std::uint32_t>(pedidas, 1, 3); }

std::string etiqueta_cortada(std::string_view etiqueta) {
    const std::string_view t = nucleo::texto::recortar(etiqueta);
    std::size_t caracteres = 0, i = 0;
    // Stops at the first byte of character 41, so a sequence is not split: 45 two-byte letters (90
    // bytes) end the loop at i = 80, with 40 whole letters before it. A shorter label runs to its
    // end.
    for (; i < t.size(); ++i) {
        // Only the first byte of each UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80 && caracteres++ == kLargoEtiqueta) break;
    }
    // Trimmed again because the cut can fall just after a space inside the label.
    return std::string(nucleo::texto::recortar(t.substr(0, i)));
}

// Weights are estimated seconds. With two repetitions and the processor part off, memory takes
// 4*2+12 = 20, the scene 42*2+15 = 99 and dx12 36*2+15 = 87, for a total of 206.
Pesos calcular_pesos(const Opciones& o, std::uint32_t r, std::pair<float, float> duracion) {
    Pesos p;
    const auto rf = static_cast<float>(r);
    p.cpu = o.cpu ? duracion.first + rf * duracion.second : 0.0f;
    p.ram = o.ram ? 4.0f * rf + 12.0f : 0.0f;
    p.gpu = o.gpu ? 42.0f * rf + 15.0f : 0.0f;
    p.dx12 = o.dx12 ? 36.0f * rf + 15.0f : 0.0f;
    const float suma = p.cpu + p.ram + p.gpu + p.dx12;
    // With no phase chosen the sum is 0; the floor of 1 keeps `total` usable as a divisor.
    p.total = suma > 1.0f ? suma : 1.0f;
    return p;
}

nucleo::Resultado<Lab> pasar(const hw::Hw& h, const Opciones& pedidas, const Vecinos& v) {
    // Declared first, so throttling comes back last, after the sampler has been joined and the
    // fans released.
    SinAhorro sin_ahorro;
    Estado& estado = *v.estado;
    Contexto c;
    c.estado = v.estado;
    std::string ultima_fase;
    // Holds references to `v` and to a local, so it is valid only while this function runs; the
    // phases must not keep a copy beyond it. The last name passed is what a heat stop is later
    // attributed to.
    c.avisar = [&v, &ultima_fase](const std::string& fase, double avance) {
        const float a = std::clamp(static_cast<float>(avance), 0.0f, 1.0f);
        ultima_fase = fase;
        // The fan keep-alive holds fixed fans only while the run reports activity.
        v.estado->latido.store(estres::ahora_ms());
        nucleo::emitir("bench_progreso", carga_progreso(fase, a));
        v.potato->avisar_bench(fase, a);
    };
    c.avisar("preparar", 0);
    // The task looks at this too, but just to decide about the screen; the refusal itself happens
    // here, before fans or sampler are touched.
    if (v.juego->juego_abierto()) return nucleo::fallo_traducible("Cierra el juego antes de pasar la prueba", {});

    // A phase this build does not measure runs as if its option were off.
    c.opciones = pedidas;
    c.opciones.repeticiones = repeticiones_efectivas(pedidas.repeticiones);
    c.opciones.etiqueta = etiqueta_cortada(pedidas.etiqueta);
    c.opciones.cpu = pedidas.cpu && v.fases->construida(Fase::cpu);
    c.opciones.ram = pedidas.ram && v.fases->construida(Fase::ram);
    c.opciones.gpu = pedidas.gpu && v.fases->construida(Fase::gpu);
    c.opciones.dx12 = pedidas.dx12 && v.fases->construida(Fase::dx12);
    const Opciones& o = c.opciones;
    c.hw = h;
    c.entorno = estres::comprobar_entorno(false, *estado.lecturas);
    // A clock set before 1970 would turn into a huge unsigned number, so it is held at 0. The same
    // value later marks where the hardware error summary begins.
    const auto fecha = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    c.lab = lab_inicial(c, fecha);
    avisos_entorno(c.entorno, c.lab);

    GuardaVentiladores ventiladores;
    // A duty that cannot be set ends the run with that error, and the setting is written to the
    // record after it has taken effect.
    if (o.ventiladores) {
        auto manejo = estres::poner_ventiladores(*o.ventiladores, estado.latido);
        if (!manejo) return manejo.error();
        ventiladores.manejo = std::move(*manejo);
        c.lab.ajustes.emplace_back("Ventiladores de la placa", fmt::format("{} %", *o.ventiladores));
    } else {
        c.lab.ajustes.emplace_back("Ventiladores de la placa", "auto");
    }

    c.muestreo = std::make_shared<Muestreo>();
    const auto lectura = gpu_extra::datos_sensores(*estado.lecturas);
    const bool cpu_en_servicio = lectura && lectura->cpu;
    *estado.recuento.bloquear() = RecuentoSensores{};
    // Copied once, so the sampler and the closing report use the same limit even if the limits
    // change during the run.
    const float umbral = estado.limites_vigentes.bloquear()->cpu;
    Muestreador muestreador;
    try {
        muestreador.arrancar(v.estado, c.muestreo, umbral);
    } catch (const std::system_error& e) {
        // The system could not create the thread. Returning here still runs the guards above.
        return nucleo::fallo(e.what());
    }

    c.nucleos = nucleos_fisicos();
    c.dominios = dominios_l3();
    c.grupos = grupos_de_trabajo(c.dominios, c.nucleos);
    c.pesos = calcular_pesos(o, o.repeticiones, o.cpu ? duracion_cpu() : std::pair<float, float>{0, 0});

    // Between phases a set stop flag is either the sampler's heat stop, after which the run
    // keeps what it measured, or the user's cancel.
    auto cancelar_o_seguir = [&]() -> bool {
        // Returns false for a cancel and true otherwise. After a heat stop `parar` stays set,
        // which is why the later phases test it again before they start.
        if (!estado.parar.load()) return true;
        if (c.muestreo->calor.load()) {
            // A name already set by a phase is kept. Otherwise the last one reported is used,
            // provided it belongs to a test the sampler covers.
            if (!c.fase_calor && std::find(kFasesConMuestreo.begin(), kFasesConMuestreo.end(), ultima_fase) !=
                                     kFasesConMuestreo.end())
                c.fase_calor = ultima_fase;
            return true;
        }
        return false;
    };

    if (o.cpu) v.fases->correr(Fase::cpu, c);
    if (!cancelar_o_seguir()) return cancelada();
    if (o.ram && !estado.parar.load()) v.fases->correr(Fase::ram, c);
    if (!cancelar_o_seguir()) return cancelada();
    // Joined before its list and counts are read below, so nothing is appended meanwhile, and the
    // graphics phases run without it.
    muestreador.parar();
    avisos_sensores(cpu_en_servicio, o.cpu || o.ram, *c.muestreo->lista.bloquear(), *estado.recuento.bloquear(), c.lab);
    if (o.gpu && !estado.parar.load()) v.fases->correr(Fase::gpu, c);
    // A stopped scene also rules out the dx12 pass.
    if (o.dx12 && !estado.parar.load() && !c.gpu_parada) v.fases->correr(Fase::dx12, c);
    if (!cancelar_o_seguir()) return cancelada();

    c.avisar("fin", 1);
    Cierre cierre;
    cierre.errores_cpu = c.errores_cpu;
    cierre.calor = c.muestreo->calor.load();
    cierre.umbral = umbral;
    cierre.fase_calor = c.fase_calor;
    cierre.whea = whea::resumen_desde(static_cast<std::int64_t>(fecha));
    cierre.gpu_parada_calor = c.gpu_parada_calor;
    cerrar(cierre, c.lab);
    // The move is needed: a member of a local is not moved implicitly on return, and the whole
    // record would be copied.
    return std::move(c.lab);
}

nucleo::Resultado<Lab> tarea_benchlab(const Opciones& o, const Vecinos& v) {
    Estado& e = *v.estado;
    // Taken before anything else, so a refused call disturbs nothing of the run it found.
    if (e.prueba_en_curso.exchange(true)) return nucleo::fallo(idioma::traducir("Ya se está pasando una prueba"));
    struct Libre {
        Estado& e;
        ~Libre() { e.prueba_en_curso.store(false); }
    } libre{e};

    // Comes before the profile is read, so the run is measured and stored with refreshed hardware
    // data. If no profile can be read, an empty one is used and the run goes on.
    v.inventario->actualizar_inventario();
    e.cargar_limites();
    const hw::Hw h = hw::leer_hw(*v.hw).value_or(hw::Hw{});
    // A heat stop or cancel leaves this set; without the reset the next run would end as cancelled
    // after its first phase.
    e.parar.store(false);

    nucleo::Resultado<Lab> r = nucleo::fallo(std::string());
    // With a game open the screen is left alone and pasar is called directly, where the run is
    // refused.
    if (!v.juego->juego_abierto() && v.potato->puede_tomar_pantalla()) {
        *e.vista_al_volver.bloquear() = std::nullopt;
        // Whatever way the run ends, the main window comes back and says how it went.
        struct Vuelta {
            // The view is stored before the screen is given back, so the re-created window finds
            // it waiting. The guard exists before tomar_pantalla is called, so a throw from there
            // is covered as well.
            const Vecinos& v;
            std::optional<nucleo::Fallo> error;
            ~Vuelta() {
                *v.estado->vista_al_volver.bloquear() = std::pair{std::string("bench"), error};
                v.potato->devolver_pantalla();
            }
        } vuelta{v, std::nullopt};
        v.potato->tomar_pantalla();
        try {
            r = pasar(h, o, v);
        } catch (const std::exception& ex) {
            // Keeps the reason for the guard's destructor; the exception itself still reaches the
            // caller.
            vuelta.error = nucleo::fallo(ex.what());
            throw;
        }
        vuelta.error = r ? std::nullopt : std::optional<nucleo::Fallo>(r.error());
    } else {
        r = pasar(h, o, v);
    }
    e.prueba_en_curso.store(false);
    if (!r) return r;

    Lab& lab = *r;
    lab.kestrun = v.version;
    {
        // Held across read, insert and write, so that another holder of this lock cannot lose an
        // entry in between.
        auto cerrojo = bloqueo_resultados();
        auto lista = leer_resultados();
        lista.insert(lista.begin(), lab);
        // The newest is at the front: with 50 stored, the insert makes 51 and the oldest drops off
        // the end.
        if (lista.size() > kMaxResultados) lista.resize(kMaxResultados);
        guardar_resultados(lista);
    }
    // Outside the block above, so the results lock is already released when the sender starts.
    if (lab.valida && lab.puntos.total && v.permiso->envio_bench_permitido()) v.envio->enviar_en_hilo();
    return r;
}

Json tomar_vista_al_volver(Estado& e) {
    auto vista = e.vista_al_volver.bloquear();
    // Reading and clearing happen under one lock, so two callers cannot both receive the same
    // view.
    if (!*vista) return nullptr;
    Json r = Json::array({(*vista)->first, (*vista)->second ? Json(idioma::motivo(*(*vista)->second)) : Json(nullptr)});
    vista->reset();
    return r;
}

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    c.anotar("bench", "inventario", v.inventario);
    c.anotar("bench", "juego_abierto_lab", v.juego);
    c.anotar("bench", "potato_lab", v.potato);
    c.anotar("bench", "permiso_envio", v.permiso);
    c.anotar("bench", "envio_contribuciones", v.envio);
    d.asincrono("benchlab_pasar", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto o = ll.argumento<Opciones>("opciones");
        // Unreadable options end the call before the task starts, so the running flag is not
        // touched.
        if (!o) return o.error();
        auto r = nucleo::esperar_en_bloqueante<Lab>(
            "benchlab_pasar", [v, o = *o]() { return tarea_benchlab(o, v); }, idioma::traducir("La tarea se interrumpió"));
        if (!r) return r.error();
        return Json(*r);
    });
    d.sincrono("bench_cancelar", [estado = v.estado](puente::Llamada&) -> nucleo::Resultado<Json> {
        estado->cancelar();
        return Json(nullptr);
    });
    registrar_vulkan(d);
    d.sincrono("vista_al_volver", [estado = v.estado](puente::Llamada&) -> nucleo::Resultado<Json> {
        return tomar_vista_al_volver(*estado);
    });
}

}  // namespace bench::lab
