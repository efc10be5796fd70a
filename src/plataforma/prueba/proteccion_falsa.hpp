#pragma once
// A protection double: blobs name the account they belong to, and sealing can be made to fail.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "plataforma/proteccion.hpp"

namespace plataforma::prueba {

class ProteccionFalsa final : public Proteccion {
public:
    explicit ProteccionFalsa(std::string cuenta = "jugador") : cuenta_(std::move(cuenta)) {}
    nucleo::Resultado<std::string> proteger(std::string_view datos) override;
    std::optional<std::string> desproteger(std::string_view blob) override;

    // From now on every seal fails with this text (nothing: seals work again).
    void fallar_con(std::optional<std::string> error);
    int sellados() const;

private:
    mutable std::mutex m_;
    std::string cuenta_;
    std::optional<std::string> error_;
    int sellados_ = 0;
};

// Installs a double for one scope and puts the previous protection back.
class ProteccionInstalada {
public:
    explicit ProteccionInstalada(std::shared_ptr<ProteccionFalsa> p);
    ~ProteccionInstalada();
    ProteccionFalsa& operator*() { return *p_; }
    ProteccionFalsa* operator->() { return p_.get(); }

private:
    std::shared_ptr<ProteccionFalsa> p_;
};

}  // namespace plataforma::prueba
