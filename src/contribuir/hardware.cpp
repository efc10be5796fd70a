/*
 * Prepares the hardware profile in stages. reducir_hw rebuilds it from a fixed table of fields,
 * blanking the groups the user does not share; separar_hw then cuts it to the record and sets the
 * network measurement apart. hw_comparable and huella_registro work on copies, one for telling
 * whether the machine changed and the other for remembering what was sent. Key order is kept
 * throughout, because the fingerprint is taken over the written text.
 */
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

// One row of the table: tipo picks the blank and grupo the setting that decides whether the value
// stays. The value's own type is not compared with tipo.
struct Campo {
    std::string_view clave;
    Tipo tipo;
    Grupo grupo;
};

using T = Tipo;
using G = Grupo;

// The profile's fields in the order hw.json writes them.
constexpr std::array<Campo, 61> kCampos = {{
    {"fecha", T::entero, G::fecha},
    {"cpu_marca", T::texto, G::equipo},
    {"cpu_modelo", T::texto, G::equipo},
    {"cpu_nucleos", T::entero, G::equipo},
    {"cpu_hilos", T::entero, G::equipo},
    {"gpu_marca", T::texto, G::equipo},
    {"gpu_modelo", T::texto, G::equipo},
    {"gpu_vram_gb", T::real, G::equipo},
    {"gpu_w", T::opcional, G::equipo},
    {"gpus", T::texto, G::equipo},
    {"gpu_rebar", T::opcional, G::equipo},
    {"gpu_sin_controlador", T::texto, G::equipo},
    {"ram_gb", T::entero, G::equipo},
    {"ram_tipo", T::texto, G::equipo},
    {"ram_mts", T::entero, G::equipo},
    {"ram_cl", T::opcional, G::equipo},
    {"ram_tiempos", T::texto, G::equipo},
    {"ram_marca", T::texto, G::equipo},
    {"ram_modelo", T::texto, G::equipo},
    {"ram_modulos", T::entero, G::equipo},
    {"ram_mezclada", T::logico, G::equipo},
    {"so", T::texto, G::equipo},
    {"so_build", T::texto, G::equipo},
    {"sistema", T::texto, G::equipo},
    {"nvme_n", T::entero, G::equipo},
    {"nvme_gb", T::entero, G::equipo},
    {"ssd_n", T::entero, G::equipo},
    {"ssd_gb", T::entero, G::equipo},
    {"hdd_n", T::entero, G::equipo},
    {"hdd_gb", T::entero, G::equipo},
    {"discos", T::lista, G::equipo},
    {"steam_deck", T::logico, G::equipo},
    {"portatil", T::logico, G::equipo},
    {"pantalla", T::texto, G::pantalla},
    {"pantalla_hz", T::entero, G::pantalla},
    {"pantalla_modelo", T::texto, G::pantalla},
    {"pantalla_pulgadas", T::real, G::pantalla},
    {"pantalla_panel", T::texto, G::pantalla},
    {"teclado", T::texto, G::periferico},
    {"raton", T::texto, G::periferico},
    {"mandos", T::texto, G::periferico},
    {"cascos", T::texto, G::periferico},
    {"red_tipo", T::texto, G::red},
    {"red_enlace_mbps", T::entero, G::red},
    {"red_bajada_mbps", T::opcional, G::red},
    {"red_subida_mbps", T::opcional, G::red},
    {"red_ping_ms", T::opcional, G::red},
    {"red_fecha", T::entero, G::red},
    {"pais", T::texto, G::pais},
    {"memoria_virtual_gb", T::real, G::equipo},
    {"memoria_virtual_auto", T::logico, G::equipo},
    {"pantallas", T::texto, G::pantalla},
    {"monitores", T::lista, G::pantalla},
    {"placa_marca", T::texto, G::equipo},
    {"placa_modelo", T::texto, G::equipo},
    {"bios_version", T::texto, G::equipo},
    {"bios_fecha", T::texto, G::equipo},
    {"tienda", T::logico, G::tienda},
    {"gpu_ensamblador", T::texto, G::equipo},
    {"gpu_ensamblador_modelo", T::texto, G::equipo},
    {"gpu_subsys", T::texto, G::equipo},
}};

// The blank keeps the field's JSON type, so a private field looks like an unknown one and the
// object has the same keys whatever is shared.
Json en_blanco(Tipo t) {
    switch (t) {
        case T::texto: return "";
        // Unsigned on purpose of type: separar_hw looks for an unsigned number first when it reads
        // red_fecha.
        case T::entero: return 0u;
        case T::real: return 0.0;
        case T::logico: return false;
        case T::opcional: return nullptr;
        case T::lista: return Json::array();
    }
    return nullptr;
}

bool se_comparte(Grupo g, const Metricas& m) {
    switch (g) {
        case G::equipo: return m.hardware;
        case G::pantalla: return m.pantallas;
        case G::periferico: return m.perifericos;
        case G::red: return m.red;
        case G::pais: return m.pais;
        case G::fecha:
        case G::tienda: return true;
    }
    return false;
}

// The keys the record leaves behind, in the order the pass takes them out.
constexpr std::string_view kSinEnviar[] = {"fecha", "gpu_rebar", "gpu_sin_controlador", "ram_tiempos", "ram_mezclada"};
// "monitores" is not in this list, so it stays in the record. With the 5 keys above, these 6 and
// the 4 network values, 15 of the 61 fields go and 46 remain.
constexpr std::string_view kPantallas[] = {"pantallas", "pantalla", "pantalla_hz", "pantalla_modelo",
                                           "pantalla_pulgadas", "pantalla_panel"};
// Used by hw_comparable alone; a key the record does not have is passed over.
constexpr std::string_view kFueraDeComparacion[] = {"red_tipo", "red_enlace_mbps", "fingerprint", "memoria_virtual_auto",
                                                    "memoria_virtual_gb"};

// Taken out where it stands: the keys after it keep their order.
Json quitar(Json& objeto, std::string_view clave) {
    // A missing key gives null, the same as a key that holds null. The value is moved out before
    // erase makes the iterator invalid.
    auto it = objeto.find(std::string(clave));
    if (it == objeto.end()) return nullptr;
    Json v = std::move(it.value());
    objeto.erase(it);
    return v;
}

}  // namespace

// Values are moved out of perfil, which is replaced at the end. A perfil that is not an object
// gives an object made entirely of blanks.
void reducir_hw(Json& perfil, const Metricas& m) {
    Json objeto = Json::object();
    const bool es_objeto = perfil.is_object();
    // Walking the table instead of the profile is what fixes the key order and leaves unknown keys
    // behind.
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

// A value that is not an object passes through as the record, and the measurement keeps its
// defaults.
PartesHw separar_hw(Json objeto) {
    PartesHw p;
    if (!objeto.is_object()) {
        p.registro = std::move(objeto);
        return p;
    }
    // Read before the key is taken out below. A negative, fractional or non-numeric value leaves
    // red_fecha at 0.
    if (auto it = objeto.find("red_fecha"); it != objeto.end() && it->is_number_unsigned()) {
        p.red_fecha = it->get<std::uint64_t>();
    } else if (it != objeto.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        p.red_fecha = static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    for (auto clave : kSinEnviar) quitar(objeto, clave);
    quitar(objeto, "red_fecha");
    // These three are kept for the caller, while the values taken out above are dropped.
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
    // With two monitors of which the second is the main one, only the second stays, so plugging in
    // another secondary screen does not change the copy. If none is marked as main, the list ends
    // up empty.
    if (auto it = copia.find("monitores"); it != copia.end() && it->is_array() && !it->empty()) {
        Json principales = Json::array();
        for (auto& monitor : *it) {
            if (!monitor.is_object()) continue;
            auto p = monitor.find("principal");
            // Only a boolean true counts; a number or a text does not.
            if (p != monitor.end() && p->is_boolean() && p->get<bool>()) principales.push_back(std::move(monitor));
        }
        *it = std::move(principales);
    }
    return copia;
}

// Two records that differ only in "_ruta" or "contenido" get the same fingerprint, so a changed
// real path does not make a sent record look new. Only the top level is stripped, and 24 digits
// keep 96 bits of the hash.
std::string huella_registro(const Json& registro) {
    Json copia = registro;
    if (copia.is_object()) {
        quitar(copia, "_ruta");
        quitar(copia, "contenido");
    }
    return nucleo::http::sha256(nucleo::json::escribir(copia, nucleo::json::Formato::compacto)).substr(0, 24);
}

}  // namespace contribuir
