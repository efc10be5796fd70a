#include "contribuir/hardware.hpp"

#include <array>
#include <string_view>

#include "contribuir/metricas.hpp"
#include "nucleo/http.hpp"

namespace contribuir {

namespace {

// What a blanked field becomes.
enum class Tipo { texto, entero, real, logico, opcional, lista };

// Who may keep a field when the user shares no hardware: the fields of the displays, the
// peripherals and the network, and the three facts that are not hardware.
enum class Grupo { equipo, fecha, pantalla, periferico, red, pais, tienda };

struct Campo {
    std::string_view clave;
    Tipo tipo;
    Grupo grupo;
};

using enum Tipo;
using enum Grupo;

// The profile's fields in the order hw.json writes them.
constexpr std::array<Campo, 61> kCampos = {{
    {"fecha", entero, fecha},
    {"cpu_marca", texto, equipo},
    {"cpu_modelo", texto, equipo},
    {"cpu_nucleos", entero, equipo},
    {"cpu_hilos", entero, equipo},
    {"gpu_marca", texto, equipo},
    {"gpu_modelo", texto, equipo},
    {"gpu_vram_gb", real, equipo},
    {"gpu_w", opcional, equipo},
    {"gpus", texto, equipo},
    {"gpu_rebar", opcional, equipo},
    {"gpu_sin_controlador", texto, equipo},
    {"ram_gb", entero, equipo},
    {"ram_tipo", texto, equipo},
    {"ram_mts", entero, equipo},
    {"ram_cl", opcional, equipo},
    {"ram_tiempos", texto, equipo},
    {"ram_marca", texto, equipo},
    {"ram_modelo", texto, equipo},
    {"ram_modulos", entero, equipo},
    {"ram_mezclada", logico, equipo},
    {"so", texto, equipo},
    {"so_build", texto, equipo},
    {"sistema", texto, equipo},
    {"nvme_n", entero, equipo},
    {"nvme_gb", entero, equipo},
    {"ssd_n", entero, equipo},
    {"ssd_gb", entero, equipo},
    {"hdd_n", entero, equipo},
    {"hdd_gb", entero, equipo},
    {"discos", lista, equipo},
    {"steam_deck", logico, equipo},
    {"portatil", logico, equipo},
    {"pantalla", texto, pantalla},
    {"pantalla_hz", entero, pantalla},
    {"pantalla_modelo", texto, pantalla},
    {"pantalla_pulgadas", real, pantalla},
    {"pantalla_panel", texto, pantalla},
    {"teclado", texto, periferico},
    {"raton", texto, periferico},
    {"mandos", texto, periferico},
    {"cascos", texto, periferico},
    {"red_tipo", texto, red},
    {"red_enlace_mbps", entero, red},
    {"red_bajada_mbps", opcional, red},
    {"red_subida_mbps", opcional, red},
    {"red_ping_ms", opcional, red},
    {"red_fecha", entero, red},
    {"pais", texto, pais},
    {"memoria_virtual_gb", real, equipo},
    {"memoria_virtual_auto", logico, equipo},
    {"pantallas", texto, pantalla},
    {"monitores", lista, pantalla},
    {"placa_marca", texto, equipo},
    {"placa_modelo", texto, equipo},
    {"bios_version", texto, equipo},
    {"bios_fecha", texto, equipo},
    {"tienda", logico, tienda},
    {"gpu_ensamblador", texto, equipo},
    {"gpu_ensamblador_modelo", texto, equipo},
    {"gpu_subsys", texto, equipo},
}};

Json en_blanco(Tipo t) {
    switch (t) {
        case texto: return "";
        case entero: return 0u;
        case real: return 0.0;
        case logico: return false;
        case opcional: return nullptr;
        case lista: return Json::array();
    }
    return nullptr;
}

bool se_comparte(Grupo g, const Metricas& m) {
    switch (g) {
        case equipo: return m.hardware;
        case pantalla: return m.pantallas;
        case periferico: return m.perifericos;
        case red: return m.red;
        case pais: return m.pais;
        case fecha:
        case tienda: return true;
    }
    return false;
}

// The keys the record leaves behind, in the order the pass takes them out.
constexpr std::string_view kSinEnviar[] = {"fecha", "gpu_rebar", "gpu_sin_controlador", "ram_tiempos", "ram_mezclada"};
constexpr std::string_view kPantallas[] = {"pantallas", "pantalla", "pantalla_hz", "pantalla_modelo",
                                           "pantalla_pulgadas", "pantalla_panel"};
constexpr std::string_view kFueraDeComparacion[] = {"red_tipo", "red_enlace_mbps", "fingerprint", "memoria_virtual_auto",
                                                    "memoria_virtual_gb"};

// Taken out where it stands: the keys after it keep their order.
Json quitar(Json& objeto, std::string_view clave) {
    auto it = objeto.find(std::string(clave));
    if (it == objeto.end()) return nullptr;
    Json v = std::move(it.value());
    objeto.erase(it);
    return v;
}

}  // namespace

void reducir_hw(Json& perfil, const Metricas& m) {
    Json objeto = Json::object();
    const bool es_objeto = perfil.is_object();
    for (const auto& c : kCampos) {
        const std::string clave(c.clave);
        Json valor = en_blanco(c.tipo);
        if (es_objeto && se_comparte(c.grupo, m)) {
            if (auto it = perfil.find(clave); it != perfil.end()) valor = std::move(it.value());
        }
        nucleo::json::anadir_nueva(objeto, clave, std::move(valor));
    }
    perfil = std::move(objeto);
}

PartesHw separar_hw(Json objeto) {
    PartesHw p;
    if (!objeto.is_object()) {
        p.registro = std::move(objeto);
        return p;
    }
    if (auto it = objeto.find("red_fecha"); it != objeto.end() && it->is_number_unsigned()) {
        p.red_fecha = it->get<std::uint64_t>();
    } else if (it != objeto.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        p.red_fecha = static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    for (auto clave : kSinEnviar) quitar(objeto, clave);
    quitar(objeto, "red_fecha");
    p.bajada = quitar(objeto, "red_bajada_mbps");
    p.subida = quitar(objeto, "red_subida_mbps");
    p.ping = quitar(objeto, "red_ping_ms");
    for (auto clave : kPantallas) quitar(objeto, clave);
    p.registro = std::move(objeto);
    return p;
}

Json hw_comparable(const Json& registro) {
    Json copia = registro;
    if (!copia.is_object()) return copia;
    for (auto clave : kFueraDeComparacion) quitar(copia, clave);
    if (auto it = copia.find("monitores"); it != copia.end() && it->is_array() && !it->empty()) {
        Json principales = Json::array();
        for (auto& monitor : *it) {
            if (!monitor.is_object()) continue;
            auto p = monitor.find("principal");
            if (p != monitor.end() && p->is_boolean() && p->get<bool>()) principales.push_back(std::move(monitor));
        }
        *it = std::move(principales);
    }
    return copia;
}

std::string huella_registro(const Json& registro) {
    Json copia = registro;
    if (copia.is_object()) {
        quitar(copia, "_ruta");
        quitar(copia, "contenido");
    }
    return nucleo::http::sha256(nucleo::json::escribir(copia, nucleo::json::Formato::compacto)).substr(0, 24);
}

}  // namespace contribuir
