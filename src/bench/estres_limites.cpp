#include "bench/estres_limites.hpp"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

#include "bench/frecuencia.hpp"
#include "bench/topologia.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/equipo.hpp"
#include "puente/despachador.hpp"

namespace bench::estres {

namespace fs = std::filesystem;
namespace json = nucleo::json;

namespace {

struct Cota {
    const char* clave;
    float defecto, minimo, maximo;
};
constexpr Cota kCotas[] = {
    {"cpu", 95, 70, 105},
    {"gpu", 90, 70, 100},
    {"hotspot", 110, 80, 120},
    {"vram", 105, 80, 120},
};
constexpr CampoLimites kCampos[] = {CampoLimites::cpu, CampoLimites::gpu, CampoLimites::hotspot, CampoLimites::vram};

const Cota& cota(CampoLimites c) { return kCotas[static_cast<std::size_t>(c)]; }

// Any JSON number as the record's 32-bit float: beyond its range it becomes infinite, which the
// adjustment then takes as the default.
nucleo::Resultado<float> numero(const Json& v, const char* clave) {
    if (!v.is_number()) return nucleo::fallo(std::string(clave) + ": a number expected");
    return static_cast<float>(v.get<double>());
}

Json valor_o_nulo(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr); }

// The one writer of the file; a caller that changes it holds its lock.
nucleo::Resultado<void> guardar(const Limites& l) {
    auto ruta = ruta_limites();
    if (!ruta) return nucleo::fallo_sin_carpeta_datos("bench_limites.json");
    return nucleo::escribir_atomico(*ruta, texto_limites(l));
}

std::mutex& cerrojo_limites() {
    static std::mutex sin_carpeta;
    auto ruta = ruta_limites();
    return ruta ? nucleo::cerrojo_archivo(*ruta) : sin_carpeta;
}

}  // namespace

std::optional<CampoLimites> campo_limites(std::string_view clave) {
    for (auto c : kCampos)
        if (clave == cota(c).clave) return c;
    return std::nullopt;
}

float& campo(Limites& l, CampoLimites c) {
    switch (c) {
    case CampoLimites::cpu: return l.cpu;
    case CampoLimites::gpu: return l.gpu;
    case CampoLimites::hotspot: return l.hotspot;
    case CampoLimites::vram: return l.vram;
    }
    return l.cpu;
}

Limites ajustar_limites(Limites l) {
    for (auto c : kCampos) {
        float& v = campo(l, c);
        const Cota& k = cota(c);
        if (!std::isfinite(v)) v = k.defecto;
        else v = std::clamp(std::round(v), k.minimo, k.maximo);  // std::round: halves away from zero
    }
    return l;
}

std::optional<fs::path> ruta_limites() { return nucleo::ruta_datos("bench_limites.json"); }

nucleo::Resultado<Limites> limites_de(const Json& j, bool con_lista) {
    Limites l;
    if (j.is_object()) {
        // A repeated key never reaches here: the parser refuses the text.
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto c = campo_limites(it.key());
            if (!c) continue;
            auto v = numero(it.value(), cota(*c).clave);
            if (!v) return v.error();
            campo(l, *c) = *v;
        }
        return l;
    }
    if (con_lista && j.is_array()) {
        if (j.size() > std::size(kCampos)) return nucleo::fallo("at most four values expected");
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto v = numero(j[i], kCotas[i].clave);
            if (!v) return v.error();
            campo(l, kCampos[i]) = *v;
        }
        return l;
    }
    return nucleo::fallo(con_lista ? "an object or an array of numbers expected" : "an object expected");
}

Limites leer_limites() {
    auto ruta = ruta_limites();
    if (!ruta) return Limites{};
    auto cargado = nucleo::cargar_con<Limites>(
        *ruta, [](const Json& j) { return limites_de(j, false); }, nucleo::SiDanado::apartar);
    return ajustar_limites(cargado.valor);
}

Json escribir_limites(const Limites& l) {
    Json j = Json::object();
    j["cpu"] = valor_o_nulo(l.cpu);
    j["gpu"] = valor_o_nulo(l.gpu);
    j["hotspot"] = valor_o_nulo(l.hotspot);
    j["vram"] = valor_o_nulo(l.vram);
    return j;
}

std::string texto_limites(const Limites& l) { return json::escribir(escribir_limites(l), json::Formato::bonito); }

nucleo::Resultado<Limites> cambiar_limites(const Json& argumento) {
    auto leido = limites_de(argumento, true);
    if (!leido) return nucleo::fallo(puente::texto_argumento_invalido("limites", "bench_limites_cambiar", leido.mensaje()));
    const Limites l = ajustar_limites(*leido);
    std::lock_guard bloqueo(cerrojo_limites());
    if (auto r = guardar(l); !r)
        return nucleo::fallo_traducible("No se han podido guardar los límites", {});
    return l;
}

bool consultar_com() {
    bool bateria = false;
    for (const auto& f : plataforma::alimentacion()->fuentes()) {
        // A device's battery (a pad, a mouse) says nothing about what powers the PC.
        if (f.ambito == "Device") continue;
        if (f.tipo == "Battery") {
            if (f.presente.value_or(true)) bateria = true;
        } else if (f.en_linea.value_or(false)) {
            return false;
        }
    }
    return bateria;
}

float memoria_sistema() {
    const auto libre = plataforma::equipo()->memoria_libre();
    if (!libre) return 0;
    return static_cast<float>(static_cast<double>(*libre) / static_cast<double>(1ull << 30));
}

std::string sin_exe(std::string nombre) {
    while (nombre.ends_with(".exe")) nombre.resize(nombre.size() - 4);
    return nombre;
}

std::optional<std::pair<std::string, double>> proceso_ocupado(std::span<const UsoProceso> lista, std::size_t& cursor,
                                                              std::uint32_t propio, std::uint32_t hilos) {
    const double n = std::max<std::uint32_t>(hilos, 1);
    while (cursor < lista.size()) {
        const UsoProceso& p = lista[cursor++];
        if (p.pid == 0 || p.pid == propio) continue;
        const double parte = p.uso / n;
        if (parte >= 1) return std::pair{sin_exe(p.nombre), parte};
    }
    return std::nullopt;
}

bool temperatura_disponible(gpu_extra::Memoria& lecturas) {
    if (temp_cpu_externa(lecturas)) return true;
    // The sample runs on a thread of its own: opening the counters raises the opener's priority.
    try {
        auto tarea = std::async(std::launch::async, [&lecturas] {
            auto c = lab::contador_frecuencia();
            if (!c) return false;
            nucleo::Cerrojo<lab::RecuentoSensores> recuento;
            return lab::leer_contadores(*c, recuento, lecturas).temp.has_value();
        });
        return tarea.get();
    } catch (const std::exception&) {
        return false;
    }
}

void registrar_comandos_limites(puente::Despachador& d, std::shared_ptr<gpu_extra::Memoria> lecturas) {
    d.sincrono("bench_limites", [](puente::Llamada&) -> nucleo::Resultado<Json> {
        return escribir_limites(leer_limites());
    });
    d.sincrono("bench_limites_cambiar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto arg = ll.argumento<Json>("limites");
        if (!arg) return arg.error();
        auto r = cambiar_limites(*arg);
        if (!r) return r.error();
        return escribir_limites(*r);
    });
    d.asincrono("estres_temperatura", [lecturas](puente::Llamada&) -> nucleo::Resultado<Json> {
        return Json(temperatura_disponible(*lecturas));
    });
    d.asincrono("bench_duracion", [](puente::Llamada&) -> nucleo::Resultado<Json> {
        const auto [fijo, por_vuelta] = lab::duracion_cpu();
        return Json::array({valor_o_nulo(fijo), valor_o_nulo(por_vuelta)});
    });
}

}  // namespace bench::estres
