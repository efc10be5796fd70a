/*
 * Passes a stream's failure to the threads waiting on it, and reduces adapter identifiers to text
 * that can be compared.
 */
#include "tvvyr/pantalla.hpp"

#include <cctype>

namespace tvvyr {

void fallo_pantalla(EstadoPantalla& e, std::string texto) {
    {
        auto g = e.fin.bloquear();
        g->error = std::move(texto);
        g->terminada = true;
    }
    // Moved only after `fin` is filled in, so a woken waiter finds the error there.
    e.despertar.fetch_add(1);
    e.despertar.notify_all();
}

std::vector<std::string> ids_de_adaptadores(const std::vector<std::string>& ids) {
    std::vector<std::string> r;
    for (const auto& id : ids) {
        std::string hex;
        // Hexadecimal letters inside words count too: "PCI 0A:1F" becomes "c0a1f".
        for (unsigned char c : id)
            if (std::isxdigit(c)) hex.push_back(static_cast<char>(std::tolower(c)));
        if (!hex.empty()) r.push_back(std::move(hex));
    }
    return r;
}

}  // namespace tvvyr
