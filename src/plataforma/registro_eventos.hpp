#pragma once
// The system's event log: the rendered XML of the records a query matches, oldest first. Windows
// keeps one; this host answers the "System" channel's hardware-error and display-reset queries
// from the kernel's messages (registro_kernel.hpp) and finds nothing in any other channel.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
    // How many records match; none when the log cannot be queried (as opposed to no match).
    virtual std::optional<std::uint64_t> contar(std::string_view canal, std::string_view consulta) {
        return consultar(canal, consulta, SIZE_MAX).size();
    }
};

// The process-wide instance; tests install a double.
std::shared_ptr<RegistroEventos> registro_eventos();
void fijar_registro_eventos(std::shared_ptr<RegistroEventos> r);  // nullptr: back to the host's

}  // namespace plataforma
