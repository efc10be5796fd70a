#pragma once
// The system's event log: the rendered XML of the records a query matches, oldest first. Windows
// keeps one; this host has none, so its stand-in finds nothing and tests install fixtures.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

class RegistroEventos {
public:
    virtual ~RegistroEventos() = default;
    // At most `maximo` records of `canal` that match the XPath `consulta`; none when the log
    // cannot be queried.
    virtual std::vector<std::string> consultar(std::string_view canal, std::string_view consulta,
                                               std::size_t maximo) = 0;
};

// The process-wide instance; tests install a double.
std::shared_ptr<RegistroEventos> registro_eventos();
void fijar_registro_eventos(std::shared_ptr<RegistroEventos> r);  // nullptr: back to the host's

}  // namespace plataforma
