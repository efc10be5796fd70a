#pragma once
// A paired phone over loopback for the phone server's tests: it pairs with a code the PC offered
// (the app's or the browser's), signs each request, seals order bodies and opens the answers.
//
//   apoyo::TelefonoPrueba t(puerto, movil::nuevo_codigo(e.vinculo, true));
//   auto [estado, cuerpo] = t.orden(R"({"orden":"grabar"})");
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "apoyo/conexion_cruda.hpp"
#include "movil/sello.hpp"
#include "movil/vinculo.hpp"
#include "nucleo/json.hpp"
#include "tvvyr/web/enchufe.hpp"

namespace apoyo {

class TelefonoPrueba {
public:
    using Respuesta = std::pair<std::string, std::string>;  // the status ("200 OK") and the opened body

    TelefonoPrueba(std::uint16_t puerto, const std::string& codigo, const char* desde = "127.0.0.9")
        : c_(puerto, desde), llave_(movil::llave_de(codigo)), id_(movil::id_de(codigo)) {
        const std::string pide = nucleo::json::escribir(Json{{"prueba", movil::prueba_de(codigo)}, {"nombre", "Pixel"}});
        c_.enviar(fmt::format("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                              "Content-Length: {}\r\n\r\n{}", pide.size(), pide));
        auto r = c_.respuesta();
        vinculado_ = r && r->starts_with("HTTP/1.1 200");
    }
    bool vinculado() const { return vinculado_; }

    // A signed request; a body is sealed as the phone page seals an order's.
    Respuesta pedir(const std::string& metodo, const std::string& objetivo, std::string cuerpo = {}) {
        // The server remembers nonces across phones: every test phone of the process takes fresh ones.
        static std::atomic<std::uint64_t> n{0x7e1e'f000'0000'0000};
        const std::string nonce = fmt::format("{:016x}", ++n);
        const std::string ts = std::to_string(movil::ahora_ms());
        if (!cuerpo.empty()) movil::flujo(llave_, 'q', nonce, cuerpo);
        const std::string cred = id_ + "." + ts + "." + nonce + "." + movil::marca_peticion(llave_, metodo, objetivo, ts, nonce, cuerpo);
        c_.enviar(fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1\r\nx-vornelle: {}\r\nContent-Length: {}\r\n\r\n{}", metodo, objetivo,
                              cred, cuerpo.size(), cuerpo));
        auto r = c_.respuesta();
        EXPECT_TRUE(r) << objetivo;
        if (!r) return {};
        const auto fin = r->find("\r\n\r\n");
        const std::string cabeza = r->substr(0, fin + 2);
        std::string dentro = r->substr(fin + 4);
        const std::string estado = r->substr(9, r->find("\r\n") - 9);
        const auto marca = tvvyr::web::cabecera(cabeza, "x-vornelle-r");
        EXPECT_TRUE(marca && *marca == movil::marca_respuesta(llave_, nonce, estado, dentro)) << objetivo << ": " << estado;
        movil::flujo(llave_, 'r', nonce, dentro);
        return {estado, dentro};
    }
    Respuesta orden(const std::string& cuerpo) { return pedir("POST", "/api/orden", cuerpo); }
    Json estado() {
        auto [e, cuerpo] = pedir("GET", "/api/estado");
        auto j = nucleo::json::analizar(cuerpo);
        EXPECT_EQ(e, "200 OK");
        return j ? *j : Json();
    }

private:
    Conexion c_;
    std::string llave_;
    std::string id_;
    bool vinculado_ = false;
};

}  // namespace apoyo
