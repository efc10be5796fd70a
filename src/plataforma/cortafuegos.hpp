#pragma once
// The system's firewall, for the rules that let the home network reach the program's own servers.
// On this host: firewalld over the system bus, where it runs; without it nothing filters.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma {

class Cortafuegos {
public:
    virtual ~Cortafuegos() = default;
    // The zones that filter these network interfaces, each once (an interface the firewall has
    // placed nowhere is in its default zone); none when no firewall runs.
    virtual nucleo::Resultado<std::optional<std::vector<std::string>>> zonas(const std::vector<std::string>& interfaces) = 0;
    // Whether the zone holds the rule now.
    virtual nucleo::Resultado<bool> tiene_regla(const std::string& zona, const std::string& regla) = 0;
    // Adds the rule now and for good (it survives a restart of the firewall). The system may ask
    // the user for permission first, and waits for the answer.
    virtual nucleo::Resultado<void> anadir_regla(const std::string& zona, const std::string& regla) = 0;
    // Whether the system counts the network of one of these interfaces as public, where the
    // firewall's rules do not reach; false when it cannot tell.
    virtual bool red_publica(const std::vector<std::string>& interfaces) = 0;
};

std::shared_ptr<Cortafuegos> cortafuegos();
void fijar_cortafuegos(std::shared_ptr<Cortafuegos> c);  // nullptr: back to the host's

// firewalld's interface on the system bus. `bus`: another bus address (tests); empty: the system bus.
std::shared_ptr<Cortafuegos> cortafuegos_firewalld(std::string bus = {});

}  // namespace plataforma
