#include "replay/directo/teamspeak_protocolo.hpp"

#include <array>
#include <charconv>

#include <asio/buffer.hpp>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include "nucleo/utf8.hpp"
#include "plataforma/red.hpp"

namespace teamspeak {

namespace {

bool empieza_linea(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

std::vector<std::string_view> partir(std::string_view t, char separador) {
    std::vector<std::string_view> r;
    for (std::size_t i = 0;;) {
        auto j = t.find(separador, i);
        r.push_back(t.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
        if (j == std::string_view::npos) return r;
        i = j + 1;
    }
}

// The id of an "error" line, when it reads as an unsigned 32-bit number.
std::optional<std::uint32_t> id_error(std::string_view resto) {
    auto rs = registros(resto);
    if (rs.empty()) return std::nullopt;
    auto i = rs.front().find("id");
    if (i == rs.front().end()) return std::nullopt;
    std::string_view t = i->second;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::uint32_t n = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty() || ec != std::errc{} || p != t.data() + t.size()) return std::nullopt;
    return n;
}

}  // namespace

std::string escapar(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) {
        switch (c) {
            case '\t': r += "\\t"; break;
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            case ' ': r += "\\s"; break;
            case '/': r += "\\/"; break;
            case '\\': r += "\\\\"; break;
            case '|': r += "\\p"; break;
            default: r += c;
        }
    }
    return r;
}

std::string desescapar(std::string_view valor) {
    std::string r;
    r.reserve(valor.size());
    for (std::size_t i = 0; i < valor.size(); ++i) {
        if (valor[i] != '\\') {
            r += valor[i];
            continue;
        }
        if (++i == valor.size()) break;  // a lone trailing backslash is dropped
        switch (valor[i]) {
            case '/': r += '/'; break;
            case 'n': r += '\n'; break;
            case 'p': r += '|'; break;
            case 'r': r += '\r'; break;
            case 's': r += ' '; break;
            case 't': r += '\t'; break;
            default: r += valor[i];
        }
    }
    return r;
}

std::vector<RegistroTs> registros(std::string_view texto) {
    std::vector<RegistroTs> r;
    for (auto pieza : partir(texto, '|')) {
        RegistroTs reg;
        for (auto campo : partir(pieza, ' ')) {
            if (campo.empty()) continue;
            auto igual = campo.find('=');
            if (igual == std::string_view::npos) reg[std::string(campo)] = "";
            else reg[std::string(campo.substr(0, igual))] = desescapar(campo.substr(igual + 1));
        }
        r.push_back(std::move(reg));
    }
    return r;
}

// ---- the connection ------------------------------------------------------------------------------

struct ConexionTs::Estado {
    asio::io_context io;
    asio::ip::tcp::socket socket{io};
    std::chrono::milliseconds limite_lectura{3000};
    std::string bufer;  // read but not yet taken as lines
};

ConexionTs::ConexionTs(std::unique_ptr<Estado> e) : e_(std::move(e)) {}
ConexionTs::~ConexionTs() {
    std::error_code ec;
    e_->socket.close(ec);
}

std::unique_ptr<ConexionTs> ConexionTs::conectar(std::uint16_t puerto, std::chrono::milliseconds limite_conexion,
                                                 std::chrono::milliseconds limite_lectura) {
    auto e = std::make_unique<Estado>();
    e->limite_lectura = limite_lectura;
    const asio::ip::tcp::endpoint punto(asio::ip::make_address_v4("127.0.0.1"), puerto);
    if (plataforma::red::abrir(e->socket, punto.protocol())) return nullptr;
    std::optional<std::error_code> hecho;
    e->socket.async_connect(punto, [&](std::error_code ec) { hecho = ec; });
    e->io.run_for(limite_conexion);
    if (!hecho) {
        std::error_code ec;
        e->socket.close(ec);
        e->io.restart();
        e->io.run();
        return nullptr;
    }
    if (*hecho) return nullptr;
    return std::unique_ptr<ConexionTs>(new ConexionTs(std::move(e)));
}

std::optional<std::string> ConexionTs::leer_linea() {
    auto& e = *e_;
    for (;;) {
        if (auto fin = e.bufer.find('\n'); fin != std::string::npos) {
            if (fin + 1 > kLineaMaxima) return std::nullopt;
            std::string linea = e.bufer.substr(0, fin + 1);
            e.bufer.erase(0, fin + 1);
            if (!nucleo::utf8::es_valido(linea)) return std::nullopt;
            while (!linea.empty() && (linea.back() == '\n' || linea.back() == '\r')) linea.pop_back();
            return linea;
        }
        if (e.bufer.size() >= kLineaMaxima) return std::nullopt;
        std::array<char, 8192> trozo{};
        std::optional<std::pair<std::error_code, std::size_t>> leido;
        e.socket.async_read_some(asio::buffer(trozo), [&](std::error_code ec, std::size_t n) { leido = {ec, n}; });
        e.io.restart();
        e.io.run_for(e.limite_lectura);
        if (!leido) {
            std::error_code ec;
            e.socket.cancel(ec);
            e.io.restart();
            e.io.run();
            return std::nullopt;
        }
        // End of stream, even after part of a line, loses the connection.
        if (leido->first || leido->second == 0) return std::nullopt;
        e.bufer.append(trozo.data(), leido->second);
    }
}

bool ConexionTs::escribir(std::string_view texto) {
    std::error_code ec;
    asio::write(e_->socket, asio::buffer(texto.data(), texto.size()), ec);
    return !ec;
}

RespuestaOrden orden(ConexionTs& c, std::string_view comando) {
    RespuestaOrden r;
    if (!c.escribir(std::string(comando) + "\n")) {
        r.error = Io{};
        return r;
    }
    for (;;) {
        auto linea = c.leer_linea();
        if (!linea) {
            r.error = Io{};
            return r;
        }
        if (empieza_linea(*linea, "error ")) {
            if (auto id = id_error(std::string_view(*linea).substr(6)); id && *id != 0) r.error = Rechazada{*id};
            return r;
        }
        if (linea->size() >= 6 && empieza_linea(*linea, "notify")) c.pendientes.push_back(std::move(*linea));
        else if (!linea->empty()) r.lineas.push_back(std::move(*linea));
    }
}

RegistroOrden orden_registro(ConexionTs& c, std::string_view comando) {
    auto r = orden(c, comando);
    RegistroOrden o;
    o.error = r.error;
    if (r && !r.lineas.empty()) {
        auto rs = registros(r.lineas.front());
        if (!rs.empty()) o.registro = std::move(rs.front());
    }
    return o;
}

}  // namespace teamspeak
