#pragma once
// Names for a test's fakes: every "*.test" host is 127.0.0.1 (twice over, so "first address
// only" can be told apart from a fallback), everything else keeps the host's answer.
#include <memory>
#include <string>
#include <utility>

#include <asio/ip/address.hpp>

#include "plataforma/red.hpp"

namespace plataforma::prueba {

class NombresDePrueba final : public red::Nombres {
public:
    // `segunda`: the address a "*.test" name has after 127.0.0.1.
    explicit NombresDePrueba(std::shared_ptr<red::Nombres> del_sistema, std::string segunda = "127.0.0.2")
        : del_sistema_(std::move(del_sistema)), segunda_(std::move(segunda)) {}

    red::Resolucion buscar(const std::string& host, std::uint16_t puerto) override {
        if (host.size() > 5 && host.ends_with(".test")) {
            red::Resolucion r;
            r.direcciones.emplace_back(asio::ip::make_address("127.0.0.1"), puerto);
            r.direcciones.emplace_back(asio::ip::make_address(segunda_), puerto);
            return r;
        }
        return del_sistema_->buscar(host, puerto);
    }

private:
    std::shared_ptr<red::Nombres> del_sistema_;
    std::string segunda_;
};

// "*.test" names while it lives.
class NombresLocales {
public:
    NombresLocales() {
        red::fijar_nombres(nullptr);
        red::fijar_nombres(std::make_shared<NombresDePrueba>(red::nombres()));
    }
    ~NombresLocales() { red::fijar_nombres(nullptr); }
    NombresLocales(const NombresLocales&) = delete;
    NombresLocales& operator=(const NombresLocales&) = delete;
};

}  // namespace plataforma::prueba
