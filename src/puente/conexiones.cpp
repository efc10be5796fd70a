/*
 * Keeps the record of connections behind one mutex, appending entries and returning copies.
 */
#include "puente/conexiones.hpp"

namespace puente {

void Conexiones::anotar(Conexion c) {
    std::lock_guard g(m_);
    lista_.push_back(std::move(c));
}

std::vector<Conexion> Conexiones::lista() const {
    std::lock_guard g(m_);
    return lista_;
}

}  // namespace puente
