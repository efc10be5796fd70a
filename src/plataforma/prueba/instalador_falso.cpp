/*
 * Answers each hand-over from the test's switches, after reading the package whole and noting it
 * under the lock that entregas also takes to copy the list.
 */
#include "plataforma/prueba/instalador_falso.hpp"

#include <fstream>
#include <sstream>

namespace plataforma::prueba {

nucleo::Resultado<std::optional<fs::path>> InstaladorFalso::instalar(const fs::path& paquete,
                                                                     const std::vector<std::string>& argumentos) {
    std::ifstream f(paquete, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    {
        std::lock_guard g(m_);
        entregas_.push_back({paquete, s.str(), argumentos});
    }
    // The hand-over is already noted here, so one that fails is listed too.
    if (fallo) return nucleo::fallo(*fallo);
    if (instala_en_sitio) return std::optional<fs::path>{};
    return std::optional<fs::path>(paquete);
}

std::vector<InstaladorFalso::Entrega> InstaladorFalso::entregas() const {
    std::lock_guard g(m_);
    return entregas_;
}

}  // namespace plataforma::prueba
