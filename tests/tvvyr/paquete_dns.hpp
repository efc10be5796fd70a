#pragma once
// DNS packets made by hand for the Chromecast search's tests: the answers a receiver gives, and
// the broken ones it must survive.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tvvyr/ajustes.hpp"

namespace prueba_dns {

using Bytes = std::vector<std::uint8_t>;

inline void be16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// Labels of `n` split at ".", then the 0 byte.
inline Bytes nombre(std::string_view n) {
    Bytes b;
    while (!n.empty()) {
        auto p = n.find('.');
        auto l = n.substr(0, p);
        b.push_back(static_cast<std::uint8_t>(l.size()));
        b.insert(b.end(), l.begin(), l.end());
        n = p == std::string_view::npos ? std::string_view{} : n.substr(p + 1);
    }
    b.push_back(0);
    return b;
}

inline Bytes srv(std::uint16_t puerto, std::string_view destino) {
    Bytes b{0, 0, 0, 0};  // priority, weight
    be16(b, puerto);
    auto n = nombre(destino);
    b.insert(b.end(), n.begin(), n.end());
    return b;
}

inline Bytes txt(std::initializer_list<std::string_view> cadenas) {
    Bytes b;
    for (auto c : cadenas) {
        b.push_back(static_cast<std::uint8_t>(c.size()));
        b.insert(b.end(), c.begin(), c.end());
    }
    return b;
}

inline Bytes a(std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint8_t w) { return {x, y, z, w}; }

// Questions first, then records, each counted in the header as an answer.
class Paquete {
public:
    Paquete& pregunta(std::string_view n) { return pregunta_cruda(nombre(n)); }
    Paquete& pregunta_cruda(const Bytes& n) {
        cuerpo_.insert(cuerpo_.end(), n.begin(), n.end());
        be16(cuerpo_, 12);
        be16(cuerpo_, 0x8001);
        ++preguntas_;
        return *this;
    }
    Paquete& registro(std::string_view dueno, std::uint16_t tipo, const Bytes& datos) { return registro_crudo(nombre(dueno), tipo, datos); }
    Paquete& registro_crudo(const Bytes& dueno, std::uint16_t tipo, const Bytes& datos) {
        cuerpo_.insert(cuerpo_.end(), dueno.begin(), dueno.end());
        be16(cuerpo_, tipo);
        be16(cuerpo_, 1);
        cuerpo_.insert(cuerpo_.end(), {0, 0, 0, 120});
        be16(cuerpo_, static_cast<std::uint16_t>(datos.size()));
        cuerpo_.insert(cuerpo_.end(), datos.begin(), datos.end());
        ++registros_;
        return *this;
    }
    // Header counts can claim more than the body holds.
    Paquete& contar(std::uint16_t preguntas, std::uint16_t registros) {
        preguntas_ = preguntas;
        registros_ = registros;
        return *this;
    }
    Bytes bytes() const {
        Bytes b{0, 0, 0x84, 0};
        be16(b, preguntas_);
        be16(b, registros_);
        be16(b, 0);
        be16(b, 0);
        b.insert(b.end(), cuerpo_.begin(), cuerpo_.end());
        return b;
    }
    // Offset in the packet of the next byte to be added (for pointers).
    std::size_t posicion() const { return 12 + cuerpo_.size(); }

private:
    Bytes cuerpo_;
    std::uint16_t preguntas_ = 0, registros_ = 0;
};

// A receiver's usual answer: PTR, TXT, SRV and A.
inline Bytes respuesta(std::string_view instancia, std::initializer_list<std::string_view> textos, std::uint16_t puerto,
                       std::string_view destino, Bytes ip) {
    std::string completo = std::string(instancia) + "._googlecast._tcp.local";
    Paquete p;
    p.registro("_googlecast._tcp.local", 12, nombre(completo));
    p.registro(completo, 16, txt(textos));
    p.registro(completo, 33, srv(puerto, destino));
    p.registro(destino, 1, ip);
    return p.bytes();
}

// A device list in one line, for comparisons that print well.
inline std::string describir(const std::vector<tvvyr::Equipo>& v) {
    std::string s;
    for (const auto& e : v) s += "[" + e.id + "|" + e.nombre + "|" + e.modelo + "|" + e.ip + ":" + std::to_string(e.puerto) + "]";
    return s;
}

}  // namespace prueba_dns
