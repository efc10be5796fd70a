/*
 * Seals text by putting the account's mark in front and inverting each byte, and unseals by
 * checking that mark and inverting again. A blob that does not begin with this account's mark is
 * refused with nothing.
 */
#include "plataforma/prueba/proteccion_falsa.hpp"

namespace plataforma::prueba {

namespace {
std::string marca(const std::string& cuenta) { return "sellado[" + cuenta + "]:"; }
}  // namespace

nucleo::Resultado<std::string> ProteccionFalsa::proteger(std::string_view datos) {
    std::lock_guard g(m_);
    if (error_) return nucleo::fallo(*error_);
    // Counts successful seals only, as a forced failure returns earlier.
    ++sellados_;
    std::string blob = marca(cuenta_);
    // Flip the bytes so a test never finds the secret in clear inside a blob.
    for (char c : datos) blob.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
    return blob;
}

std::optional<std::string> ProteccionFalsa::desproteger(std::string_view blob) {
    std::lock_guard g(m_);
    auto m = marca(cuenta_);
    // A blob shorter than the mark is clipped by substr and so fails to match. For the account
    // "jugador" the mark is the 17 characters "sellado[jugador]:".
    if (blob.substr(0, m.size()) != m) return std::nullopt;
    std::string datos;
    for (char c : blob.substr(m.size())) datos.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
    return datos;
}

void ProteccionFalsa::fallar_con(std::optional<std::string> error) {
    std::lock_guard g(m_);
    error_ = std::move(error);
}

int ProteccionFalsa::sellados() const {
    std::lock_guard g(m_);
    return sellados_;
}

ProteccionInstalada::ProteccionInstalada(std::shared_ptr<ProteccionFalsa> p) : p_(std::move(p)) {
    fijar_proteccion(p_);
}

ProteccionInstalada::~ProteccionInstalada() { fijar_proteccion(nullptr); }

}  // namespace plataforma::prueba
