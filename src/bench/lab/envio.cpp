#include "bench/lab/envio.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "nucleo/utf8.hpp"

namespace bench {

namespace {

using escritura::Objeto;

// A stored single-precision value widened as it is; the backend reads doubles.
Json numero(double v) {
    if (!std::isfinite(v)) return nullptr;
    return v;
}

Json numero_opcional(const std::optional<float>& v) { return v ? numero(*v) : Json(nullptr); }

// Two decimals, halves away from zero.
Json redondeado(float v) { return numero(std::round(static_cast<double>(v) * 100.0) / 100.0); }

Json redondeado_opcional(const std::optional<float>& v) { return v ? redondeado(*v) : Json(nullptr); }

template <class T>
Json entero_opcional(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// Unicode white space off both ends; null when nothing is left.
Json recortado(std::string_view s) {
    std::size_t inicio = s.size(), fin = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t antes = i;
        if (!nucleo::utf8::es_espacio(nucleo::utf8::siguiente(s, i))) {
            if (inicio == s.size()) inicio = antes;
            fin = i;
        }
    }
    if (inicio >= fin) return nullptr;
    return std::string(s.substr(inicio, fin - inicio));
}

Json cpu_envio(const ResCpu& c) {
    Json pruebas = Json::array();
    for (const auto& p : c.pruebas) {
        Json e;
        Objeto{e}("id", p.id)("single", p.un_nucleo)("multi", p.todos);
        pruebas.push_back(std::move(e));
    }
    Json j;
    Objeto{j}("single", c.un_nucleo)("multi", c.todos)("scale", redondeado(c.escala))("tests", std::move(pruebas))(
        "variation_pct", redondeado(c.variacion))("errors", c.errores)("mhz_single", entero_opcional(c.mhz_un_nucleo))(
        "mhz_multi", entero_opcional(c.mhz_todos))("limit_pct", redondeado_opcional(c.limite))(
        "temp_max", redondeado_opcional(c.temp_max))("watts_max", redondeado_opcional(c.vatios_max))(
        "halves", c.mitades)("hybrid", c.hibrido);
    return j;
}

Json ram_envio(const ResRam& r) {
    Json caches = Json::array();
    for (const auto& [kb, ns] : r.caches) {
        Json e;
        Objeto{e}("kb", kb)("ns", redondeado(ns));
        caches.push_back(std::move(e));
    }
    Json tiempos = nullptr;
    if (r.real) {
        Objeto{tiempos}("mts", entero_opcional(r.real->mts))("cl", entero_opcional(r.real->cl))(
            "trcd", entero_opcional(r.real->trcd))("trp", entero_opcional(r.real->trp))(
            "tras", entero_opcional(r.real->tras));
    }
    Json j;
    Objeto{j}("score", r.puntos)("read_gbs", redondeado(r.lectura))("write_gbs", redondeado(r.escritura))(
        "copy_gbs", redondeado(r.copia))("latency_ns", redondeado(r.latencia))("caches", std::move(caches))(
        "variation_pct", redondeado(r.variacion))("timings", std::move(tiempos));
    return j;
}

Json gpu_envio(const ResGpu& g) {
    Json j;
    Objeto{j}("score", g.puntos)("fps", redondeado(g.fps))("fps_1low", redondeado(g.fps_bajos))(
        "fps_4k", redondeado_opcional(g.fps_4k))("fps_4k_1low", redondeado_opcional(g.fps_4k_bajos))(
        "variation_pct", redondeado(g.variacion))("errors", g.errores)("adapter", recortado(g.adaptador))(
        "driver", recortado(g.driver))("kind", recortado(g.tipo))("timing", recortado(g.medida))(
        "mhz", entero_opcional(g.mhz))("mem_mhz", entero_opcional(g.mhz_memoria))(
        "temp_max", redondeado_opcional(g.temp_max))("watts_max", redondeado_opcional(g.vatios_max))(
        "power_pct_max", redondeado_opcional(g.consumo_max))("busy_pct", redondeado_opcional(g.uso));
    return j;
}

Json nucleos_envio(const std::vector<NucleoLab>& nucleos) {
    Json j = Json::array();
    for (const auto& n : nucleos) j.push_back(Json::array({n.n, numero(n.puntos), entero_opcional(n.mhz)}));
    return j;
}

// Each row's entries past the diagonal, trailing zeros dropped; a table of fewer than two rows
// has no pair of cores.
Json latencias_envio(const std::vector<std::vector<float>>& tabla) {
    Json j = Json::array();
    if (tabla.size() < 2) return j;
    for (std::size_t i = 0; i < tabla.size(); ++i) {
        const auto& fila = tabla[i];
        std::size_t fin = fila.size();
        while (fin > i + 1 && fila[fin - 1] == 0.0f) --fin;
        Json cola = Json::array();
        for (std::size_t k = i + 1; k < fin; ++k) cola.push_back(numero(fila[k]));
        j.push_back(std::move(cola));
    }
    return j;
}

}  // namespace

namespace comunidad {

std::optional<std::string> fecha_utc(std::uint64_t segundos) {
    using namespace std::chrono;
    static const auto ultimo_dia = sys_days{year::max() / December / 31}.time_since_epoch().count();
    const std::uint64_t dias = segundos / 86400;
    const std::uint64_t resto = segundos % 86400;
    if (dias > static_cast<std::uint64_t>(ultimo_dia)) return std::nullopt;
    const year_month_day f{sys_days{days{static_cast<days::rep>(dias)}}};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(f.year()),
                       static_cast<unsigned>(f.month()), static_cast<unsigned>(f.day()), resto / 3600,
                       resto / 60 % 60, resto % 60);
}

Json piezas_envio(const Piezas& p, std::uint64_t hilos) {
    Json j;
    Objeto{j}("cpu_brand", recortado(p.cpu_marca))("cpu_model", recortado(p.cpu_modelo))("cpu_cores", p.cpu_nucleos)(
        "cpu_threads", std::max<std::uint64_t>(p.cpu_hilos, hilos))("gpu_brand", recortado(p.gpu_marca))(
        "gpu_model", recortado(p.gpu_modelo))("gpu_vram_gb", redondeado(p.gpu_vram_gb))(
        "gpu_watts", entero_opcional(p.gpu_w))("ram_gb", p.ram_gb)("ram_type", recortado(p.ram_tipo))(
        "ram_mts", p.ram_mts == 0 ? Json(nullptr) : Json(p.ram_mts))(
        "ram_rated_mts", entero_opcional(p.ram_mts_fabrica))("ram_rated_cl", entero_opcional(p.ram_cl))(
        "ram_modules", p.ram_modulos)("laptop", p.portatil);
    return j;
}

std::optional<Json> preparar_envio(const Resultado& r, std::string_view apodo) {
    if (!r.piezas || (!r.cpu && !r.ram && !r.gpu)) return std::nullopt;
    auto fecha = fecha_utc(r.fecha);
    if (!fecha) return std::nullopt;
    Json versiones;
    Objeto{versiones}("cpu", r.cpu || r.ram ? Json(r.version) : Json(nullptr))(
        "gpu", r.gpu ? Json(r.gpu->version) : Json(nullptr));
    Json avisos = Json::array();
    for (const auto& a : r.avisos) {
        Json e;
        Objeto{e}("id", a.id)("n", redondeado_opcional(a.n))("m", redondeado_opcional(a.m));
        avisos.push_back(std::move(e));
    }
    Json j;
    Objeto{j}("key", std::to_string(r.fecha))("run_at", std::move(*fecha))("app_version", r.kestrun)(
        "versions", std::move(versiones))("nickname", recortado(apodo))("parts", piezas_envio(*r.piezas, r.hilos))(
        "cpu", r.cpu ? cpu_envio(*r.cpu) : Json(nullptr))("ram", r.ram ? ram_envio(*r.ram) : Json(nullptr))(
        "gpu", r.gpu ? gpu_envio(*r.gpu) : Json(nullptr))("warnings", std::move(avisos));
    return j;
}

const Resultado* siguiente_igual(Cursor& cursor, const Resultado& referencia) {
    while (cursor.posicion < cursor.lista.size()) {
        const Resultado& r = cursor.lista[cursor.posicion++];
        if (r.valida && !r.no_mejora && r.piezas && referencia.piezas && lab::mismas_piezas(*r.piezas, *referencia.piezas))
            return &r;
    }
    return nullptr;
}

}  // namespace comunidad

namespace lab {

Json pares_envio(const std::vector<Par>& pares) {
    Json j = Json::array();
    for (const auto& [a, b] : pares) j.push_back(Json::array({a, numero(b)}));
    return j;
}

Json avisos_envio(const std::vector<Aviso>& avisos) {
    Json j = Json::array();
    for (const auto& a : avisos) {
        // The load notice says how busy this machine was, which tells the community nothing.
        if (a.id == "carga") continue;
        Json e;
        Objeto{e}("id", a.id)("n", numero_opcional(a.n))("m", numero_opcional(a.m));
        j.push_back(std::move(e));
    }
    return j;
}

std::optional<std::pair<std::uint64_t, Json>> preparar_envio(const std::vector<Lab>& lista, std::string_view apodo,
                                                              std::size_t posicion) {
    if (posicion >= lista.size()) return std::nullopt;
    const Lab& l = lista[posicion];
    if (!l.piezas) return std::nullopt;
    auto fecha = comunidad::fecha_utc(l.fecha);
    if (!fecha) return std::nullopt;

    // A repeated id keeps its first place and its last value.
    Json datos = Json::object();
    Json ruido = Json::object();
    {
        nucleo::json::Indice en_datos(datos);
        for (const auto& d : l.datos) en_datos[d.id] = numero(d.valor);
        nucleo::json::Indice en_ruido(ruido);
        for (const auto& d : l.datos)
            if (d.ruido > 0) en_ruido[d.id] = numero(d.ruido);
    }
    Json versiones;
    Objeto{versiones}("lab", l.version)("gpu", l.version_gpu == 0 ? Json(nullptr) : Json(l.version_gpu));
    Json puntos;
    Objeto{puntos}("total", entero_opcional(l.puntos.total))("cpu", entero_opcional(l.puntos.cpu))(
        "ram", entero_opcional(l.puntos.ram))("gpu", entero_opcional(l.puntos.gpu))(
        "dx12", entero_opcional(l.puntos.dx12));
    Json ajustes = Json::array();
    for (const auto& [a, b] : l.ajustes) ajustes.push_back(Json::array({a, b}));
    Json curvas;
    Objeto{curvas}("ram", pares_envio(l.curva))("gpu", pares_envio(l.curva_gpu))("threads", pares_envio(l.escalado))(
        "bandwidth", pares_envio(l.ancho_hilos))("cores", nucleos_envio(l.nucleos))(
        "latency", latencias_envio(l.entre_nucleos));

    Json j;
    Objeto{j}("key", std::to_string(l.fecha))("run_at", std::move(*fecha))("app_version", l.kestrun)(
        "versions", std::move(versiones))("nickname", recortado(apodo))("parts", comunidad::piezas_envio(*l.piezas, l.hilos))(
        "isa", l.instrucciones)("os", l.os)("scores", std::move(puntos))("data", std::move(datos))(
        "repetitions", l.repeticiones)("noise", std::move(ruido))("settings", std::move(ajustes))(
        "curves", std::move(curvas))("warnings", avisos_envio(l.avisos));
    if (nucleo::json::escribir(j).size() > comunidad::kMaxRegistroLab) j["curves"]["latency"] = Json::array();
    return std::pair{l.fecha, std::move(j)};
}

}  // namespace lab

}  // namespace bench
