#include "bench/estres_pasar.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <fmt/core.h>

#include "bench/estado.hpp"
#include "bench/estres_csv.hpp"
#include "bench/estres_entorno.hpp"
#include "bench/estres_hud.hpp"
#include "bench/estres_ventiladores.hpp"
#include "bench/estres_vigilar.hpp"
#include "bench/sinteticos.hpp"
#include "hw/hw.hpp"
#include "hw/whea.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace bench::estres {

namespace {

namespace fs = std::filesystem;

std::optional<float> redondear(std::optional<float> v, int decimales) {
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double f = std::pow(10.0, decimales);
    return static_cast<float>(std::round(static_cast<double>(*v) * f) / f);
}

std::optional<float> media(double suma, std::uint32_t n, int decimales) {
    if (n == 0) return std::nullopt;
    return redondear(static_cast<float>(suma / n), decimales);
}

// The overlay over the scene: its rows, its stop flag and its thread.
struct Hud {
    std::shared_ptr<FilasHud> filas = std::make_shared<FilasHud>();
    std::shared_ptr<std::atomic<bool>> parar = std::make_shared<std::atomic<bool>>(false);
    nucleo::Hilo hilo;
    void detener() {
        parar->store(true);
        hilo.parar();
    }
};

// Everything the set-up started, undone in the wrap-up's order however the run ends.
struct Puesta {
    std::vector<HijoGpu>* hijos = nullptr;
    std::optional<Hud> hud;
    std::unique_ptr<ManejoVentiladores> ventiladores;
    bool ahorro = false;

    void parar_hud() {
        if (hud) hud->detener();
        hud.reset();
    }
    void parar_hijos() {
        if (!hijos) return;
        for (auto& h : *hijos)
            if (h.proceso.hijo) grafica::matar_hijo(*h.proceso.hijo);
        hijos->clear();
    }
    void soltar() {
        parar_hud();
        parar_hijos();
        parar_hilo(ventiladores);
        if (ahorro) (void)ahorro_proceso(false);
        ahorro = false;
    }
    ~Puesta() { soltar(); }
};

}  // namespace

std::vector<Afinidad> tabla_nucleos(const std::vector<lab::NucleoFisico>& nucleos, const std::string& tipo,
                                    const std::string& hilos) {
    std::vector<lab::NucleoFisico> elegidos = nucleos;
    if (!nucleos.empty()) {
        const auto [menor, mayor] = std::minmax_element(nucleos.begin(), nucleos.end(),
                                                        [](const auto& a, const auto& b) { return a.clase < b.clase; });
        if (menor->clase != mayor->clase && (tipo == "e" || tipo == "p")) {
            const std::uint8_t clase = tipo == "e" ? menor->clase : mayor->clase;
            std::erase_if(elegidos, [clase](const auto& n) { return n.clase != clase; });
        }
    }
    std::vector<Afinidad> tabla;
    for (const auto& n : elegidos) {
        if (hilos == "hilo") {
            for (int b = 0; b < 64; ++b)
                if (n.mascara & (std::uint64_t{1} << b)) tabla.push_back({n.grupo, std::uint64_t{1} << b});
        } else {
            tabla.push_back({n.grupo, n.mascara});
        }
    }
    return tabla;
}

Reparto repartir_hilos(const Opciones& o, const Efectivas& e, const std::vector<Afinidad>& tabla,
                       std::uint64_t logicos) {
    Reparto r;
    std::uint64_t base = logicos;
    if (o.cpu_tipo != "todos" && !e.recorrido && !tabla.empty()) {
        Afinidad a{tabla.front().grupo, 0};
        for (const auto& t : tabla)
            if (t.grupo == a.grupo) a.mascara |= t.mascara;
        r.afinidad = a;
        base = static_cast<std::uint64_t>(std::popcount(a.mascara));
    }
    base = std::max<std::uint64_t>(base, 1);
    std::uint64_t c = 0, m = 0;
    if (e.cpu && !e.recorrido) {
        if (e.ram) m = base < 4 ? 1 : std::min(base / 4, base - 1);
        c = std::max<std::uint64_t>(base - m, 1);
    } else {
        m = e.ram ? base : 0;
    }
    if (o.cpu_hilos == "n" && o.cpu_n != 0 && !e.potencia) c = std::min(base, o.cpu_n);
    if (o.ram_hilos != 0) m = std::min(logicos, o.ram_hilos);
    else if (e.recorrido && e.ram) m = std::max<std::uint64_t>(logicos / 4, 1);
    r.cpu = static_cast<std::size_t>(c);
    r.ram = static_cast<std::size_t>(m);
    return r;
}

std::uint64_t tamano_memoria(float libre_gb, bool con_gpu, std::uint8_t ram_pct) {
    const double f = std::floor(static_cast<double>(libre_gb) * 1024.0);
    const std::uint64_t libre = f > 0 && std::isfinite(f) ? static_cast<std::uint64_t>(f) : 0;
    const std::uint64_t reserva = con_gpu ? 1792 : 768;
    const std::uint64_t sin_reserva = libre > reserva ? libre - reserva : 0;
    const std::uint64_t parte = libre * std::clamp<std::uint64_t>(ram_pct, 10, 95) / 100;
    return std::max<std::uint64_t>(std::min(sin_reserva, parte), 256);
}

std::vector<std::string> cargas_gpu(const std::vector<std::string>& tipos) {
    std::vector<std::string> r;
    for (const char* c : {"escena", "calculo", "vram"})
        if (std::find(tipos.begin(), tipos.end(), c) != tipos.end()) r.emplace_back(c);
    if (r.empty()) r.emplace_back("escena");
    return r;
}

std::vector<std::string> argumentos_gpu(const std::string& carga, const Opciones& o, bool potencia,
                                        std::uint64_t total) {
    std::string texto_carga;
    if (potencia) texto_carga = "fija:100";
    else if (o.gpu_carga == "saltos") texto_carga = "saltos";
    else if (o.gpu_carga == "variable") texto_carga = fmt::format("variable:{}:{}", o.gpu_min, o.gpu_max);
    else texto_carga = fmt::format("fija:{}", o.gpu_pct);
    std::vector<std::string> a{fmt::format("--segundos={}", total + 120), "--carga=" + texto_carga};
    if (carga == "escena") {
        std::string res = "2560x1440";
        if (potencia || o.gpu_res == "4k") res = "3840x2160";
        else if (o.gpu_res == "1080p") res = "1920x1080";
        a.insert(a.end(), {"--bench-gpu", "--estres", "--res=" + res});
        if (o.gpu_pantalla_completa && !potencia) a.emplace_back("--pantalla-completa");
    } else {
        a.insert(a.end(), {"--bench-gpu-calculo", "--estres=" + carga, fmt::format("--vram={}", o.gpu_vram)});
    }
    return a;
}

PedidoPlan pedido_plan(const Opciones& o, bool potencia, const std::vector<std::string>& niveles) {
    PedidoPlan p;
    if (potencia) {
        if (!niveles.empty()) p.nombres = {niveles.front()};
        p.tanda = 20;
        p.modo_carga = 0;
        p.carga_min = 100;
        p.carga_max = 0;
        return p;
    }
    p.nombres = o.cpu_pruebas;
    p.grande = o.cpu_grandes;
    p.tanda = std::clamp<std::uint32_t>(o.cpu_tanda, 5, 3600);
    if (o.cpu_carga == "saltos") {
        p.modo_carga = 2;
        p.carga_min = 0;
        p.carga_max = o.cpu_pct;
    } else if (o.cpu_carga == "variable") {
        const auto a = std::clamp<std::uint8_t>(o.cpu_min, 5, 100);
        const auto b = std::clamp<std::uint8_t>(o.cpu_max, 5, 100);
        p.modo_carga = 1;
        p.carga_min = std::min(a, b);
        p.carga_max = std::max(a, b);
    } else {
        p.modo_carga = 0;
        p.carga_min = std::clamp<std::uint8_t>(o.cpu_pct, 5, 100);
        p.carga_max = o.cpu_pct;
    }
    return p;
}

nucleo::Resultado<Estres> pasar(Estado& estado, const hw::Hw& h, const Opciones& o, const gpu_extra::Origen& origen) {
    Relevo r(estado);
    Puesta puesta;
    puesta.hijos = &r.hijos;
    // 1, 2.
    (void)ahorro_proceso(true);
    puesta.ahorro = true;
    const Efectivas ef = efectivas(o);
    const std::uint32_t minutos = minutos_efectivos(o.minutos);
    r.total = std::uint64_t{60} * minutos;
    r.opciones = o;
    r.origen = origen;
    r.limites = *estado.limites_vigentes.bloquear();
    // 3, 4.
    const Entorno entorno = comprobar_entorno(false, *estado.lecturas);
    r.fecha = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    // 5.
    Estres& res = r.resultado;
    res.fecha = r.fecha;
    res.os = "linux";
    res.preset = nucleo::utf8::primeros(o.preset, 30);
    res.etiqueta = nucleo::utf8::primeros(nucleo::texto::recortar(o.etiqueta), 40);
    res.potencia = o.potencia;
    res.minutos = minutos;
    res.fin = "cuelgue";
    if (ef.cpu) res.cpu = Parte{0, 0, 0, o.parar_cpu};
    if (ef.ram) res.ram = Parte{0, 0, 0, o.parar_ram};
    if (ef.gpu) res.gpu = Parte{0, 0, 0, o.parar_gpu};
    res.cpu_modelo = h.cpu_modelo;
    res.gpu_modelo = h.gpu_modelo;
    res.ram_texto = texto_ram(h);
    res.instrucciones = lab::mejor_simd();
    res.hilos = entorno.hilos;
    try {
        res.opciones = Json(o);
    } catch (const std::exception&) {
        res.opciones.reset();
    }
    res.ventiladores = "auto";
    // 6.
    if (o.ventiladores) {
        auto v = poner_ventiladores(std::clamp<std::uint8_t>(*o.ventiladores, 70, 100), estado.latido);
        if (!v) return v.error();
        puesta.ventiladores = std::move(*v);
        res.ventiladores = fmt::format("{} %", puesta.ventiladores->porcentaje);
    }
    // 7.
    estado.latido.store(ahora_ms());
    {
        EstadoEstres primero;
        primero.total = r.total;
        primero.cpu = res.cpu;
        primero.ram = res.ram;
        primero.gpu = res.gpu;
        (void)emitir_estado(primero);
    }
    // 8.
    r.tabla = tabla_nucleos(lab::nucleos_fisicos(), o.cpu_tipo, o.cpu_hilos);
    r.recorrido = ef.recorrido;
    // 9.
    if (ef.cpu) {
        const auto pedido = pedido_plan(o, ef.potencia, lab::niveles_simd());
        r.plan = preparar_plan(pedido.nombres, pedido.grande);
        r.plan->tanda = pedido.tanda;
        r.plan->modo_carga = pedido.modo_carga;
        r.plan->carga_min = pedido.carga_min;
        r.plan->carga_max = pedido.carga_max;
    }
    // 10.
    const Reparto reparto = repartir_hilos(o, ef, r.tabla, entorno.hilos);
    r.hilos_cpu = reparto.cpu;
    r.hilos_ram = reparto.ram;
    r.afinidad = reparto.afinidad;
    if (ef.recorrido) {
        res.sitios_de = o.cpu_hilos;
        res.sitios.assign(r.tabla.size(), 0);
    }
    // 11.
    if (ef.gpu) {
        for (const auto& carga : cargas_gpu(ef.potencia ? std::vector<std::string>{"escena"} : o.gpu_tipos)) {
            auto hijo = grafica::arrancar(argumentos_gpu(carga, o, ef.potencia, r.total));
            if (!hijo) return hijo.error();
            const std::uint32_t pid = hijo->hijo ? hijo->hijo->pid() : 0;
            r.hijos.push_back(HijoGpu{carga, std::move(*hijo), nucleo::reloj::monotono(), {}, {}, {}, {}, 0});
            if (carga == "escena" && estado.superposicion && !puesta.hud) {
                auto& hud = puesta.hud.emplace();
                r.hud = hud.filas;
                auto superposicion = estado.superposicion;
                hud.hilo = nucleo::Hilo(estres_hud::kNombreHilo,
                                        [filas = hud.filas, parar = hud.parar, pid, superposicion](std::stop_token) {
                                            estres_hud::hilo_hud(filas, *parar, pid, *superposicion);
                                        });
            }
        }
    }
    // 12.
    if (ef.ram) {
        r.ram = true;
        r.ram_mib = tamano_memoria(entorno.ram_libre_gb, ef.gpu, o.ram_pct);
    }
    // 13.
    r.contadores = std::make_unique<Contadores>(std::max<std::size_t>(r.tabla.size(), 1));
    // 14.
    if (auto ruta = ruta_csv(r.fecha)) {
        std::error_code ec;
        fs::create_directories(ruta->parent_path(), ec);
        std::ofstream f(*ruta, std::ios::binary | std::ios::trunc);
        if (f) {
            f << kCabeceraCsv;
            f.flush();
            r.csv = std::move(f);
        }
    }
    // 15.
    if (auto datos = nucleo::carpeta_datos()) r.en_curso = *datos / "estres_en_curso.json";
    // 16.
    r.inicio = nucleo::reloj::monotono();
    const Parada parada = vigilar(r);

    // The wrap-up. 1, 2.
    puesta.parar_hud();
    r.hud.reset();
    puesta.parar_hijos();
    // 3.
    if (r.csv) {
        *r.csv << csv_sensores(res.sensores);
        r.csv->flush();
    }
    // 4.
    const auto transcurrido = nucleo::reloj::monotono() - r.inicio;
    res.segundos = transcurrido.count() < 0
                       ? 0
                       : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(transcurrido).count());
    // 5.
    if (auto w = whea::resumen_desde(static_cast<std::int64_t>(r.fecha))) {
        auto poner = [](std::optional<Parte>& p, std::uint64_t n) {
            if (!p) return;
            p->errores = p->errores - p->de_windows + n;
            p->de_windows = n;
        };
        poner(res.cpu, w->procesador);
        poner(res.ram, w->memoria);
        poner(res.gpu, w->driver);
        res.whea = *w;
    }
    // 6.
    if (res.cpu) {
        res.cpu->errores = r.contadores->errores.load() + res.cpu->de_windows;
        res.cpu->hecho = r.contadores->hechos.load();
    }
    if (res.ram) res.ram->errores = r.contadores_ram.errores.load() + res.ram->de_windows;
    // 7.
    if (ef.recorrido) {
        res.sitios.clear();
        for (const auto& c : r.contadores->por_nucleo) res.sitios.push_back(c.load());
    }
    // 8.
    const auto& t = r.rastreadores;
    if (t.mhz_disparado)
        res.avisos.push_back({"mhz_bajan", std::round(t.mhz_medido), std::round(t.mhz_referencia), std::nullopt});
    if (t.vram_disparado)
        res.avisos.push_back({"vram_lenta", std::round(t.vram_base), std::round(t.vram_baja), std::nullopt});
    // 9, 10.
    res.fin = parada.motivo;
    res.detalle = parada.detalle;
    res.calor_temp = parada.valor;
    res.curva = reducir_curva(r.muestras);
    // 11.
    const auto& a = r.acumulados;
    res.cpu_temp_max = redondear(a.cpu_temp, 1);
    res.cpu_vatios_max = redondear(a.cpu_vatios, 1);
    res.vcore_max = redondear(a.vcore, 3);
    res.ram_temp_max = redondear(a.ram_temp, 1);
    res.gpu_temp_max = redondear(a.gpu_temp, 1);
    res.gpu_hotspot_max = redondear(a.gpu_hotspot, 1);
    res.gpu_vatios_max = redondear(a.gpu_vatios, 1);
    res.cpu_mhz_media = media(a.cpu_mhz, a.n_cpu_mhz, 0);
    res.gpu_mhz_media = media(a.gpu_mhz, a.n_gpu_mhz, 0);
    res.gpu_fps_media = media(a.fps, a.n_fps, 1);
    res.gpu_tflops_media = media(a.tflops, a.n_tflops, 1);
    // 12.
    r.csv.reset();
    r.plan.reset();
    puesta.soltar();
    return std::move(res);
}

}  // namespace bench::estres
