#pragma once
// The machine's network adapters with their IPv4 addresses, as the home-network address choice
// needs them: whether each is up, a loopback, has a gateway, and what it is called.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plataforma {

struct DireccionIpv4 {
    std::uint32_t ip = 0;  // host byte order
    std::uint8_t prefijo = 0;
};

struct Adaptador {
    std::string nombre;       // the system's name of the adapter ("eth0", "wlp3s0")
    std::string descripcion;  // what the system says the adapter is; empty where it says nothing
    bool activo = false;      // up, with a link
    bool bucle = false;       // a software loopback
    bool con_puerta = false;  // at least one gateway is reached through it
    std::vector<DireccionIpv4> direcciones;  // in the system's order
};

class Adaptadores {
public:
    virtual ~Adaptadores() = default;
    // In the system's order; empty when the system cannot say.
    virtual std::vector<Adaptador> listar() = 0;
};

std::shared_ptr<Adaptadores> adaptadores();
void fijar_adaptadores(std::shared_ptr<Adaptadores> a);  // nullptr: back to the host's

}  // namespace plataforma
