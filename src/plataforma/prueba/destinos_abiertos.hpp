#pragma once
// Outside content's destinations with a test's fakes let through: a place on this machine is
// reached as if it were outside only when the request names that address itself, never through a
// name. Everything else keeps the host's answer.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/ip/tcp.hpp>

#include "plataforma/red.hpp"

namespace plataforma::prueba {

class DestinosAbiertos final : public red::Destinos {
public:
    DestinosAbiertos(std::vector<asio::ip::tcp::endpoint> abiertos, std::shared_ptr<red::Destinos> del_sistema)
        : abiertos_(std::move(abiertos)), del_sistema_(std::move(del_sistema)) {}

    bool permitido(std::string_view host, const asio::ip::tcp::endpoint& punto) override {
        if (std::find(abiertos_.begin(), abiertos_.end(), punto) != abiertos_.end() &&
            host == punto.address().to_string())
            return true;
        return del_sistema_->permitido(host, punto);
    }

private:
    std::vector<asio::ip::tcp::endpoint> abiertos_;
    std::shared_ptr<red::Destinos> del_sistema_;
};

// Lets `abiertos` through while it lives, then puts the host's answer back.
class AbrirDestinos {
public:
    explicit AbrirDestinos(std::vector<asio::ip::tcp::endpoint> abiertos) {
        red::fijar_destinos(nullptr);
        red::fijar_destinos(std::make_shared<DestinosAbiertos>(std::move(abiertos), red::destinos()));
    }
    ~AbrirDestinos() { red::fijar_destinos(nullptr); }
    AbrirDestinos(const AbrirDestinos&) = delete;
    AbrirDestinos& operator=(const AbrirDestinos&) = delete;
};

}  // namespace plataforma::prueba
