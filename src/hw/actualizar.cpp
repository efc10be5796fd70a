#include "hw/actualizar.hpp"

#include <algorithm>
#include <optional>

#include "hw/identificar.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "puente/despachador.hpp"

namespace hw {

namespace {

struct Escaneo {
    nucleo::Cerrojo<bool> cerrojo;
};

}  // namespace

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

void actualizar(const std::shared_ptr<Maquina>& maquina) {
    auto& escaneo = nucleo::contexto().pieza<Escaneo>().cerrojo;
    auto propia = escaneo.intentar();
    if (!propia) {
        // Another refresh is scanning: its result is this caller's too.
        { auto esperar = escaneo.bloquear(); }
        emitir_hw(leer_hw());
        return;
    }
    // Fills the cache from hw.json, so what the last profile gathered is carried over below.
    (void)leer_hw();
    auto nuevo = escanear(maquina);
    if (!nuevo) {
        emitir_hw(leer_hw());
        return;
    }
    Hw p = std::move(*nuevo);
    Paneles paneles = leer_paneles();
    {
        auto g = bloquear_hw();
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
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Maquina> maquina) {
    registrar_comandos(d);
    d.sincrono("hw_refrescar", [maquina](puente::Llamada&) -> nucleo::Resultado<Json> {
        nucleo::lanzar_bloqueante("hw_refrescar", [maquina] { actualizar(maquina); });
        return Json(nullptr);
    });
}

}  // namespace hw
