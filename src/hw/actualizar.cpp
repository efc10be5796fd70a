#include "hw/actualizar.hpp"

#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "hw/identificar.hpp"
#include "nucleo/cerrojo.hpp"
#include "hw/estado.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/reloj.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace hw {

std::string unir_listas(std::string_view primera, std::string_view segunda) {
    std::vector<std::string> r;
    for (std::string_view lista : {primera, segunda})
        for (const auto& pieza : partir(lista, " + ")) {
            std::string p = recortado(pieza);
            if (p.empty() || es_concentrador_usb(p) || std::find(r.begin(), r.end(), p) != r.end()) continue;
            if (r.size() < 6) r.push_back(std::move(p));
        }
    return unir(r, " + ");
}

void completar_memoria(Hw& p, bool intel, const RamSensores& m) {
    const std::uint32_t s = m.mts;
    const bool creible = s >= 1000 && s <= 12000;
    if (intel && p.ram_mts != 0) {
        const std::uint64_t diferencia = p.ram_mts > s ? p.ram_mts - s : s - p.ram_mts;
        if (creible && diferencia * 20 <= p.ram_mts) p.ram_mts = s;
    } else if (creible) {
        p.ram_mts = s;
    }
    if (p.ram_tipo.empty()) p.ram_tipo = m.ddr5 ? "DDR5" : "DDR4";
    if (m.cl && m.trcd && m.trp && m.tras) p.ram_tiempos = fmt::format("{}-{}-{}-{}", m.cl, m.trcd, m.trp, m.tras);
}

namespace {

constexpr std::chrono::milliseconds kSegundaLectura{1100};

// The service may not have read the memory yet when first asked: one more try, a moment later.
void completar_con_sensores(Hw& p, ServicioSensores& servicio) {
    auto primera = servicio.datos_sensores();
    if (!primera) return;
    const bool intel = primera->cpu && primera->cpu->marca == "Intel";
    std::optional<RamSensores> ram = primera->cpu ? primera->cpu->ram : std::nullopt;
    if (!ram) {
        nucleo::reloj::dormir(kSegundaLectura);
        auto segunda = servicio.datos_sensores();
        if (!segunda || !segunda->cpu || !segunda->cpu->ram) return;
        ram = segunda->cpu->ram;
    }
    completar_memoria(p, intel, *ram);
}

}  // namespace

void actualizar(const Vecinos& v) {
    Estado& e = *v.estado;
    auto& escaneo = e.escaneo;
    auto propia = escaneo.intentar();
    if (!propia) {
        // Another refresh is scanning: its result is this caller's too.
        { auto esperar = escaneo.bloquear(); }
        emitir_hw(leer_hw(e));
        return;
    }
    // A refresh that failed half-way left nothing behind that this one depends on.
    escaneo.sanar();
    // Fills the cache from hw.json, so what the last profile gathered is carried over below.
    const bool habia_perfil = leer_hw(e).has_value();
    auto nuevo = escanear(v.maquina, e.consulta_atrasada);
    if (!nuevo) {
        // The page that asked says why nothing changed, beside what it already shows.
        nucleo::emitir("hw_sin_leer", Json(nuevo.mensaje()));
        emitir_hw(leer_hw(e));
        return;
    }
    Hw p = std::move(*nuevo);
    completar_con_sensores(p, *v.sensores);
    Paneles paneles = leer_paneles();
    {
        auto g = bloquear_hw(e);
        aplicar_paneles(p, paneles);
        if (*g) {
            const Hw& o = **g;
            p.red_bajada_mbps = o.red_bajada_mbps;
            p.red_subida_mbps = o.red_subida_mbps;
            p.red_ping_ms = o.red_ping_ms;
            p.red_fecha = o.red_fecha;
            p.mandos = unir_listas(p.mandos, o.mandos);
            p.cascos = unir_listas(p.cascos, o.cascos);
        }
        p.cascos = con_marca(p.cascos);
        guardar_hw(p);
        *g = p;
    }
    emitir_hw(p);
    if (!habia_perfil) {
        auto contribuciones = v.contribuciones;
        nucleo::lanzar_bloqueante("contribuir_perfil", [contribuciones] { contribuciones->contribuir_primer_perfil(); });
    }
}

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    c.anotar("hw", "sensores", v.sensores);
    c.anotar("hw", "contribuciones", v.contribuciones);
    registrar_comandos(d, v.estado);
    // Every caller wants a full rescan: the command starts one and answers before it begins.
    d.sincrono("hw_refrescar", [v](puente::Llamada&) -> nucleo::Resultado<Json> {
        nucleo::lanzar_bloqueante("hw_refrescar", [v] { actualizar(v); });
        return Json(nullptr);
    });
}

}  // namespace hw
