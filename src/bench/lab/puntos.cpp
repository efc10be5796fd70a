#include "bench/lab/puntos.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "bench/estres_entorno.hpp"
#include "bench/lab/rutinas.hpp"

namespace bench::lab {

namespace {

Aviso con(std::string id, std::optional<float> n, std::optional<float> m, std::optional<std::string> texto) {
    Aviso a = aviso(std::move(id));
    a.n = n;
    a.m = m;
    a.texto = std::move(texto);
    return a;
}

// exp(Σ ln x / k); 0 when any value is 0 or below, or for none.
double geometrica(const std::vector<double>& v) {
    if (v.empty()) return 0;
    double suma = 0;
    for (double x : v) {
        if (!(x > 0)) return 0;
        suma += std::log(x);
    }
    return std::exp(suma / static_cast<double>(v.size()));
}

// Every value, or none when one is missing.
std::optional<std::vector<double>> todos(const std::vector<Dato>& datos, const std::vector<std::string>& ids) {
    std::vector<double> r;
    for (const auto& id : ids) {
        auto [hay, v] = buscar_dato(datos, id);
        if (!hay) return std::nullopt;
        r.push_back(v);
    }
    return r;
}

std::optional<double> uno(const std::vector<Dato>& datos, std::string_view id) {
    auto [hay, v] = buscar_dato(datos, id);
    if (!hay) return std::nullopt;
    return v;
}

constexpr const char* kCargas[] = {"comprimir", "resumenes", "fisica", "logica", "juego"};

std::vector<std::string> ids_cargas(std::string_view sufijo) {
    std::vector<std::string> r;
    for (auto c : kCargas) r.push_back("cpu." + std::string(c) + "." + std::string(sufijo));
    return r;
}

std::optional<double> puntos_cpu(const std::vector<Dato>& d) {
    const auto unos = todos(d, ids_cargas("1"));
    const auto enes = todos(d, ids_cargas("n"));
    const auto v1 = uno(d, "cpu.vectorial.1");
    const auto vn = uno(d, "cpu.vectorial.n");
    if (!unos || !enes || !v1 || !vn) return std::nullopt;
    const double a = geometrica(*unos);
    const double b = geometrica(*enes) / kDivisorTodos;
    if (!(a > 0) || !(b > 0)) return std::nullopt;
    const double r = geometrica({a, b, *v1 / kVectorial1 * 1000, *vn / kVectorialN * 1000});
    if (!(r > 0)) return std::nullopt;
    return r;
}

std::optional<double> puntos_ram(const std::vector<Dato>& d) {
    struct Parte {
        const char* id;
        double referencia;
        double peso;
        bool menos_mejor;
    };
    constexpr Parte kPartes[] = {{"ram.lectura", kRamLectura, 0.25, false},
                                 {"ram.latencia", kRamLatencia, 0.5, true},
                                 {"ram.latencia_carga", kRamLatenciaCarga, 0.25, true}};
    // An unstable figure is left out and the others keep their share of the weight between them;
    // a missing one leaves no score.
    double log_suma = 0, pesos = 0;
    for (const auto& p : kPartes) {
        const auto it = std::find_if(d.begin(), d.end(), [&](const Dato& x) { return x.id == p.id; });
        if (it == d.end() || !(it->valor > 0)) return std::nullopt;
        if (inestable(*it)) continue;
        const double relativo = p.menos_mejor ? p.referencia / it->valor : it->valor / p.referencia;
        log_suma += p.peso * std::log(relativo);
        pesos += p.peso;
    }
    if (pesos == 0) return std::nullopt;
    return 1000 * std::exp(log_suma / pesos);
}

// The three resolutions' frame rates of one API against their references, geometric mean.
std::optional<double> fps_relativos(const std::vector<Dato>& d, std::string_view api) {
    const std::pair<const char*, double> resoluciones[] = {{"1080p", kFps1080}, {"1440p", kFps1440}, {"4k", kFps4k}};
    std::vector<double> v;
    for (const auto& [res, ref] : resoluciones) {
        const auto fps = uno(d, std::string(api) + "." + res + ".fps");
        if (!fps) return std::nullopt;
        v.push_back(1000 * *fps / ref);
    }
    return geometrica(v);
}

std::optional<double> puntos_gpu(const std::vector<Dato>& d) {
    const auto f = fps_relativos(d, "gpu");
    const auto tf = uno(d, "gpu.tflops");
    const auto vram = uno(d, "gpu.vram.lectura");
    if (!f || !(*f > 0) || !tf || !vram) return std::nullopt;
    return 1000 * std::pow(*f / 1000, 0.7) * std::pow(*tf / kGpuTflops, 0.15) * std::pow(*vram / kGpuLectura, 0.15);
}

std::optional<std::uint32_t> guardado(const std::optional<double>& v) {
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double r = std::round(*v);
    if (r <= 0) return 0u;
    if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(r);
}

bool vigilado(std::string_view id) {
    if (id.starts_with("cpu.") && (id.ends_with(".1") || id.ends_with(".n")) && !id.starts_with("cpu.juego_cache."))
        return true;
    for (auto fijo : {"ram.lectura", "ram.latencia", "ram.latencia_carga", "gpu.tflops", "gpu.vram.lectura"})
        if (id == fijo) return true;
    return id.ends_with(".fps");
}

}  // namespace

void avisos_entorno(const estres::Entorno& e, Lab& lab) {
    if (e.carga_pct > 15.0f) {
        std::string nombres;
        for (const auto& [nombre, parte] : e.procesos) {
            if (!nombres.empty()) nombres += ", ";
            nombres += nombre;
        }
        lab.avisos.push_back(con("carga", e.carga_pct, std::nullopt, std::move(nombres)));
    }
    if (e.sin_enchufe) lab.avisos.push_back(aviso("sin_enchufe"));
    if (e.ahorro) lab.avisos.push_back(aviso("ahorro"));
    if (e.hilos_quitados > 0)
        lab.avisos.push_back(con("afinidad", static_cast<float>(e.hilos_quitados),
                                 static_cast<float>(e.hilos_quitados + e.hilos), std::nullopt));
}

void avisos_sensores(bool cpu_en_servicio, bool cpu_o_ram, const std::vector<MuestraLab>& muestras,
                     const RecuentoSensores& r, Lab& lab) {
    if (!cpu_en_servicio) {
        const bool alguna = std::any_of(muestras.begin(), muestras.end(), [](const MuestraLab& m) { return m.lectura.temp.has_value(); });
        if (cpu_o_ram && !alguna) lab.avisos.push_back(aviso("sin_temperatura"));
        return;
    }
    const std::uint64_t total = std::uint64_t{r.con_temp} + r.sin_respuesta + r.antitrampas + r.sin_temp;
    if (total == 0) return;
    lab.ajustes.emplace_back("Sensores avanzados", std::to_string(r.con_temp) + " / " + std::to_string(total));
    if (std::uint64_t{r.con_temp} * 10 >= total * 8) return;
    std::string id;
    if (r.antitrampas >= std::max(r.sin_respuesta, r.sin_temp)) id = "pawnio_antitrampas";
    else if (r.sin_respuesta < r.sin_temp) id = "pawnio_sin_temp";
    else id = "pawnio_sin_respuesta";
    lab.avisos.push_back(con(std::move(id), static_cast<float>(r.con_temp), static_cast<float>(total), std::nullopt));
}

void sumar_errores_gpu(Lab& lab, float total) {
    for (auto& a : lab.avisos) {
        if (a.id == "errores_gpu") {
            a.n = a.n.value_or(0) + total;
            return;
        }
    }
    lab.avisos.push_back(con("errores_gpu", total, std::nullopt, std::nullopt));
}

bool inestable(const Dato& d) { return d.id.starts_with("ram.") && d.ruido > kRuidoInestable; }

std::optional<float> mayor_variacion(const std::vector<Dato>& datos) {
    std::optional<float> mayor;
    for (const auto& d : datos)
        if (d.ruido > 5.0f && vigilado(d.id) && (!mayor || d.ruido >= *mayor)) mayor = d.ruido;
    return mayor;
}

void avisos_cierre(const Cierre& c, Lab& lab) {
    if (c.errores_cpu != 0) lab.avisos.push_back(con("errores", static_cast<float>(c.errores_cpu), std::nullopt, std::nullopt));
    if (c.calor) lab.avisos.push_back(con("parada_calor", c.umbral, std::nullopt, c.fase_calor));
    if (auto v = mayor_variacion(lab.datos)) lab.avisos.push_back(con("variacion", *v, std::nullopt, std::nullopt));
    for (const auto& d : lab.datos)
        if (inestable(d)) lab.avisos.push_back(con("inestable", d.ruido, std::nullopt, d.id));
    if (c.whea) {
        const std::string texto = whea::texto_resumen(*c.whea);
        lab.avisos.push_back(con("whea", static_cast<float>(c.whea->total), static_cast<float>(c.whea->procesador), texto));
        lab.ajustes.emplace_back("WHEA", texto);
        if (c.whea->driver > 0)
            lab.avisos.push_back(con("driver_gpu", static_cast<float>(c.whea->driver), std::nullopt, std::nullopt));
    }
}

Puntos puntuar(const std::vector<Dato>& datos) {
    Puntos p;
    const auto cpu = puntos_cpu(datos);
    const auto ram = puntos_ram(datos);
    const auto gpu = puntos_gpu(datos);
    p.cpu = guardado(cpu);
    p.ram = guardado(ram);
    p.gpu = guardado(gpu);
    if (auto d = fps_relativos(datos, "dx12"); d && *d > 0) p.dx12 = guardado(d);
    if (cpu && *cpu > 0 && ram && *ram > 0 && gpu && *gpu > 0)
        p.total = guardado(1000 * std::pow(*cpu / 1000, 0.35) * std::pow(*ram / 1000, 0.15) * std::pow(*gpu / 1000, 0.5));
    return p;
}

bool es_valida(const std::vector<Aviso>& avisos, bool gpu_parada_calor) {
    if (gpu_parada_calor) return false;
    return std::none_of(avisos.begin(), avisos.end(), [](const Aviso& a) {
        return std::find(std::begin(kInvalidantes), std::end(kInvalidantes), std::string_view(a.id)) != std::end(kInvalidantes);
    });
}

void cerrar(const Cierre& c, Lab& lab) {
    avisos_cierre(c, lab);
    lab.puntos = puntuar(lab.datos);
    lab.valida = es_valida(lab.avisos, c.gpu_parada_calor);
}

}  // namespace bench::lab
