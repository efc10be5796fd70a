/*
 * Reduces a list of power supplies to one reading of the PC's battery. A single pass picks the
 * first battery that qualifies and notes whether outside power is online; charge state and time
 * left are then derived from those two.
 */
#include "hud/energia.hpp"

#include <cstdint>

#include "plataforma/alimentacion.hpp"

namespace hud {

namespace {

// Any scope other than "Device" counts as the machine's own.
bool es_de_equipo(const plataforma::FuenteAlimentacion& f) { return f.ambito != "Device"; }

}  // namespace

std::optional<Energia> estado_energia(const std::vector<plataforma::FuenteAlimentacion>& fuentes) {
    const plataforma::FuenteAlimentacion* bateria = nullptr;
    bool enchufado = false;
    for (const auto& f : fuentes) {
        if (!es_de_equipo(f)) continue;
        if (f.tipo == "Battery" && f.presente != false && !bateria) bateria = &f;
        // The `rfind` at position 0 is a prefix test, so a type such as "USB_C" counts too.
        if ((f.tipo == "Mains" || f.tipo.rfind("USB", 0) == 0) && f.en_linea == true) enchufado = true;
    }
    if (!bateria || !bateria->capacidad || *bateria->capacidad < 0 || *bateria->capacidad > 100) return std::nullopt;
    Energia e;
    e.nivel = static_cast<std::uint8_t>(*bateria->capacidad);
    const std::string& s = bateria->estado;
    // Charging needs power from outside, whether or not an adapter is listed.
    e.enchufado = enchufado || s == "Charging";
    // With any other state text the answer is inferred: plugged in and below 100 counts as
    // charging.
    if (s == "Charging") e.cargando = true;
    else if (s == "Discharging" || s == "Full" || s == "Not charging") e.cargando = false;
    else e.cargando = e.enchufado && e.nivel < 100;
    if (!e.enchufado) {
        std::optional<std::int64_t> segundos;
        // The battery's own estimate comes first, then energy over power, then charge over
        // current. Multiplying before dividing keeps the fraction: 45 at a rate of 10 gives 16200
        // seconds, or 270 minutes, not 4 whole hours.
        if (bateria->segundos_para_vaciar && *bateria->segundos_para_vaciar > 0) segundos = bateria->segundos_para_vaciar;
        else if (bateria->energia_ahora && bateria->potencia_ahora && *bateria->potencia_ahora > 0)
            segundos = *bateria->energia_ahora * 3600 / *bateria->potencia_ahora;
        else if (bateria->carga_ahora && bateria->corriente_ahora && *bateria->corriente_ahora > 0)
            segundos = *bateria->carga_ahora * 3600 / *bateria->corriente_ahora;
        if (segundos && *segundos >= 0 && *segundos / 60 <= UINT32_MAX) e.minutos = static_cast<std::uint32_t>(*segundos / 60);
    }
    return e;
}

std::optional<Energia> estado_energia() { return estado_energia(plataforma::alimentacion()->fuentes()); }

}  // namespace hud
