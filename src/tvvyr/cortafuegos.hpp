#pragma once
// Letting the home network reach the program's servers (the TV's, the phone's): the firewall
// rule, the quiet check that adds it, whether the home network counts as public, and the system
// panels the TV page points to.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"
#include "tvvyr/red.hpp"

namespace tvvyr {

inline constexpr const char* kNombreRegla = "Vornelle Kestrun (TVvyr)";
inline constexpr const char* kRutaRara = "ruta rara";

// The ports one server listens on, from `desde` to `hasta`.
struct Abertura {
    std::uint16_t desde = 0;
    std::uint16_t hasta = 0;
    std::string protocolo;  // "tcp" or "udp"
};

// A value that would change the meaning of the rule it is put in: a line break, a double quote,
// or one of % & < > ^ |.
bool es_ruta_rara(std::string_view valor);

// One rule per home subnet and server, letting that subnet (and only it) reach those ports.
// Adapters that look like a virtual machine's, a container's or a VPN's are not the home network.
std::vector<std::string> reglas_cortafuegos(const std::vector<Candidato>& red, const std::vector<Abertura>& aberturas);

// Adds what is missing of the rule for the home networks now; with no firewall there is nothing to
// add. `publicas`: admit networks the system counts as public too (where it has such networks).
// "ruta rara" when a value cannot go into the rule safely; else the firewall's own failure.
nucleo::Resultado<void> abrir_cortafuegos(const std::vector<Abertura>& aberturas, bool publicas);

// Adds the rule when it is missing (the system may ask the user); reports nothing.
void comprobar_cortafuegos(const std::vector<Abertura>& aberturas);

// Whether the home network is one the system counts as public; false on every failure.
bool red_publica();

// What the TV page's buttons ask for, by `que`: "cortafuegos", "cortafuegos_publicas",
// "cortafuegos_privadas", "red", "wifi", anything else the connect panel. True when the rule was
// added; false when a panel was opened instead; the failure when neither could be done.
nucleo::Resultado<bool> panel(const std::string& que, const std::vector<Abertura>& aberturas);

}  // namespace tvvyr
