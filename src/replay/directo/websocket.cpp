/*
 * Opens a WebSocket as a client over TLS, and builds and parses its frames on plain byte buffers.
 * abrir_websocket splits and checks an address, then abrir_websocket_en sends the upgrade request
 * and feeds what arrives to leer_apertura until the answer's head is whole and its accept key
 * matches. Bytes that came after the head are kept in `pendiente`, so the owner of the connection
 * must parse those before reading more. From then on leer_trama takes frames from the front of the
 * owner's buffer and escribir_trama sends masked ones. The parsing functions keep no state between
 * calls.
 */
#include "replay/directo/websocket.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace replay::chat {

namespace {

constexpr std::size_t bloque = 8 * 1024;
// Counted from just before the request is written. It bounds the wait for the whole head, not for
// each read.
constexpr auto espera_cabecera = std::chrono::seconds(15);

// Kept with its template: a chat's or the alerts' status says it in the language of each reading.
nucleo::Fallo cortado() { return nucleo::fallo_traducible("Se ha cortado", {}); }

std::string base64(std::span<const std::uint8_t> b) {
    // Every 3 bytes, or a last partial group, become 4 characters, and EVP_EncodeBlock adds a
    // closing NUL, hence the extra byte. 16 bytes need 25 and give 24 characters. The returned
    // length leaves the NUL out, so the resize drops it.
    std::string r(4 * ((b.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()), b.data(), static_cast<int>(b.size()));
    r.resize(static_cast<std::size_t>(n));
    return r;
}

bool host_valido(std::string_view host, std::string_view dominio) {
    // At least one character must stand before the dot. With the domain b.c, the host a.b.c
    // passes, b.c and .b.c are too short, and xab.c fails because an a stands where the dot should
    // be.
    if (dominio.empty() || host.size() <= dominio.size() + 1) return false;
    if (!host.ends_with(dominio) || host[host.size() - dominio.size() - 1] != '.') return false;
    // The host ends up in the Host header and names the server to connect to. A colon, an @, a
    // blank or a line end is refused, so no port, user part or extra header can ride along.
    for (const char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return true;
}

}  // namespace

std::vector<std::uint8_t> trama_cliente(std::uint8_t opcode, std::span<const std::uint8_t> datos) {
    std::vector<std::uint8_t> t;
    // 14 is the largest header: 2 fixed bytes, 8 of extended length and 4 of mask key.
    t.reserve(datos.size() + 14);
    // The top bit marks the final fragment, so a message always goes out as one frame. Opcode 1, a
    // text message, gives 0x81.
    t.push_back(static_cast<std::uint8_t>(0x80 | (opcode & 0x0F)));
    const std::uint64_t n = datos.size();
    // The length takes the shortest of three forms, with the mask bit set and the high byte first.
    // 5 gives 85; 300 gives FE 01 2C; 70000 gives FF 00 00 00 00 00 01 11 70.
    if (n <= 125) {
        t.push_back(static_cast<std::uint8_t>(0x80 | n));
    } else if (n <= 0xFFFF) {
        t.push_back(0xFE);
        t.push_back(static_cast<std::uint8_t>(n >> 8));
        t.push_back(static_cast<std::uint8_t>(n));
    } else {
        t.push_back(0xFF);
        for (int i = 7; i >= 0; --i) t.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    // The protocol obliges a client to mask its frames, and a server closes the connection on an
    // unmasked one. The key travels right before the payload, and byte i is combined with key byte
    // i % 4.
    std::array<std::uint8_t, 4> clave{};
    RAND_bytes(clave.data(), static_cast<int>(clave.size()));
    t.insert(t.end(), clave.begin(), clave.end());
    for (std::size_t i = 0; i < datos.size(); ++i) t.push_back(datos[i] ^ clave[i % 4]);
    return t;
}

std::optional<std::string> escribir_trama(Conexion& c, std::uint8_t opcode, std::span<const std::uint8_t> datos) {
    return c.escribir(trama_cliente(opcode, datos));
}

nucleo::Resultado<std::optional<Trama>> leer_trama(std::span<const std::uint8_t> b) {
    if (b.size() < 2) return std::optional<Trama>{};
    std::size_t cabecera = 2;
    // The low 7 bits are the length itself up to 125. 126 and 127 say that it follows in 2 or 8
    // bytes, and each form is read only once those bytes are in the buffer.
    std::uint64_t largo = b[1] & 0x7F;
    if (largo == 126) {
        cabecera = 4;
        if (b.size() < cabecera) return std::optional<Trama>{};
        largo = (std::uint64_t{b[2]} << 8) | b[3];
    } else if (largo == 127) {
        cabecera = 10;
        if (b.size() < cabecera) return std::optional<Trama>{};
        largo = 0;
        for (std::size_t i = 2; i < 10; ++i) largo = (largo << 8) | b[i];
    }
    // This has to come before the total is added up and before the wait for the rest. A huge
    // declared length would overflow the sum or keep the caller buffering, and this way it fails
    // on the header alone.
    if (largo > tope_trama) return cortado();
    const bool enmascarada = (b[1] & 0x80) != 0;
    const std::size_t clave = enmascarada ? 4 : 0;
    const std::size_t total = cabecera + clave + static_cast<std::size_t>(largo);
    // Nothing is copied until the frame is whole. The caller appends more bytes, tries again from
    // the same front, and drops `total` bytes once it has the frame: an unmasked payload of 5
    // takes 2 + 0 + 5 = 7.
    if (b.size() < total) return std::optional<Trama>{};
    Trama t;
    t.opcode = b[0] & 0x0F;
    t.total = total;
    t.datos.assign(b.begin() + static_cast<std::ptrdiff_t>(cabecera + clave), b.begin() + static_cast<std::ptrdiff_t>(total));
    if (enmascarada)
        for (std::size_t i = 0; i < t.datos.size(); ++i) t.datos[i] ^= b[cabecera + i % 4];
    return std::optional<Trama>{std::move(t)};
}

std::string clave_aceptada(std::string_view clave) {
    // The fixed text is the one the WebSocket standard appends to every key before hashing, so it
    // must stay exactly as it is. A failed digest returns an empty string, which leer_apertura
    // never accepts.
    const std::string texto = std::string(clave) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char resumen[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (EVP_Digest(texto.data(), texto.size(), resumen, &largo, EVP_sha1(), nullptr) != 1) return {};
    return base64(std::span<const std::uint8_t>(resumen, largo));
}

bool ruta_valida(std::string_view ruta) {
    if (ruta.empty() || ruta.front() != '/') return false;
    // Visible ASCII only: a blank or a line end would make another request line of it.
    return std::all_of(ruta.begin(), ruta.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

nucleo::Resultado<std::optional<std::size_t>> leer_apertura(std::string_view recibido, std::size_t desde,
                                                            std::string_view clave) {
    const auto fin = recibido.find("\r\n\r\n", desde);
    if (fin == std::string_view::npos) {
        // A head that never ends is as good as a cut: nothing waits without a bound.
        if (recibido.size() > tope_cabecera_apertura) return cortado();
        return std::optional<std::size_t>{};
    }
    // The whole head may arrive in one read, so its size is checked here too. `fin` is compared
    // and not the buffer's size, because frames that follow the head do not count towards the
    // limit.
    if (fin > tope_cabecera_apertura) return cortado();
    const std::string_view cabecera = recibido.substr(0, fin);
    std::string_view linea = cabecera.substr(0, cabecera.find('\n'));
    if (linea.ends_with('\r')) linea.remove_suffix(1);
    if (!linea.starts_with("HTTP/1.1 101")) {
        // The server's line as the user may read it: one line, no control or format characters.
        std::string limpia;
        // Broken byte sequences are replaced first, so that the loop below decodes valid UTF-8
        // only. The loop has no step of its own: siguiente moves `i` past each character.
        const std::string valida = nucleo::utf8::con_sustitucion(linea);
        for (std::size_t i = 0; i < valida.size();) {
            const char32_t c = nucleo::utf8::siguiente(valida, i);
            nucleo::utf8::agregar(limpia, nucleo::utf8::es_control_o_formato(c) ? U' ' : c);
        }
        if (nucleo::utf8::caracteres(limpia) > 200) limpia = nucleo::utf8::primeros(limpia, 200) + "…";
        return nucleo::fallo(limpia);
    }
    // The answer must be to this request: its accept key is the one the request's key asks for.
    const std::string esperada = clave_aceptada(clave);
    // The rest begins with the status line's own line end, so the first pass may see an empty
    // line, which has no colon and is skipped. The last header has no line end left, and taking it
    // empties `resto` and ends the loop.
    std::string_view resto = cabecera.substr(linea.size());
    bool aceptada = false;
    while (!resto.empty()) {
        const auto salto = resto.find('\n');
        std::string_view l = resto.substr(0, salto);
        resto = salto == std::string_view::npos ? std::string_view() : resto.substr(salto + 1);
        if (l.ends_with('\r')) l.remove_suffix(1);
        const auto dos = l.find(':');
        if (dos == std::string_view::npos) continue;
        if (!nucleo::texto::iguales_sin_mayusculas_ascii(nucleo::texto::recortar(l.substr(0, dos)), "Sec-WebSocket-Accept"))
            continue;
        // The empty check matters: without it a failed digest would match a header with no value.
        aceptada = !esperada.empty() && nucleo::texto::recortar(l.substr(dos + 1)) == esperada;
    }
    if (!aceptada)
        return nucleo::fallo_traducible("No se pudo conectar con el servidor ({error}).", {{"error", "Sec-WebSocket-Accept"}});
    // `fin` points at the first of the four bytes that end the head, so the frames begin 4 further
    // on: 129 gives 133.
    return std::optional<std::size_t>{fin + 4};
}

nucleo::Resultado<ConexionWebSocket> abrir_websocket_en(const std::string& host, std::uint16_t puerto,
                                                        const std::string& ruta, const std::function<bool()>& sigue,
                                                        const std::string& cabeceras) {
    // The path may come from the network (a reconnect address): it goes into the request line.
    if (!ruta_valida(ruta)) return cortado();
    auto c = conectar_tls(host, puerto);
    if (!c) return c.error();
    std::array<std::uint8_t, 16> azar{};
    RAND_bytes(azar.data(), static_cast<int>(azar.size()));
    const std::string clave = base64(azar);
    // The extra headers sit right before the blank line that ends the request. Each must bring its
    // own line end, or the last one would use up that blank line and the server would go on
    // waiting.
    const std::string peticion = "GET " + ruta + " HTTP/1.1\r\nHost: " + host +
                                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + clave +
                                 "\r\nSec-WebSocket-Version: 13\r\n" + cabeceras + "\r\n";
    // The server's answer is waited for from the moment the request goes out, not from when its
    // last byte was written: the answer may be on its way before the write returns.
    const auto inicio = nucleo::reloj::monotono();
    if (auto e = (*c)->escribir(std::span(reinterpret_cast<const std::uint8_t*>(peticion.data()), peticion.size())))
        return nucleo::fallo(*e);
    std::vector<std::uint8_t> buffer;
    std::array<std::uint8_t, bloque> trozo{};
    while (true) {
        const auto l = (*c)->leer(trozo);
        // An error that es_espera recognises only means that nothing has come yet, so the loop
        // goes on to the checks of time and `sigue` below.
        if (l.error && !es_espera(*l.error)) return nucleo::fallo(l.error->texto);
        if (!l.error && l.bytes == 0) return cortado();
        // Only the new bytes are searched (and the three before them, where an end may start).
        const std::size_t desde = buffer.size() > 3 ? buffer.size() - 3 : 0;
        buffer.insert(buffer.end(), trozo.begin(), trozo.begin() + static_cast<std::ptrdiff_t>(l.bytes));
        const std::string_view visto(reinterpret_cast<const char*>(buffer.data()), buffer.size());
        auto fin = leer_apertura(visto, desde, clave);
        if (!fin) return fin.error();
        if (!*fin) {
            // Both conditions are looked at only between reads, so a caller that no longer wants
            // the connection is noticed once the current read returns.
            if (nucleo::reloj::monotono() - inicio <= espera_cabecera && sigue()) continue;
            return nucleo::fallo_traducible("No se pudo conectar con el servidor ({error}).", {{"error", host}});
        }
        ConexionWebSocket w;
        // The server may send its first frames together with the head. Dropping these bytes would
        // lose them and leave the reader in the middle of a frame.
        w.pendiente.assign(buffer.begin() + static_cast<std::ptrdiff_t>(**fin), buffer.end());
        w.actividad = nucleo::reloj::monotono();
        w.conexion = std::move(*c);
        return w;
    }
}

nucleo::Resultado<ConexionWebSocket> abrir_websocket(const std::string& url, const std::string& dominio,
                                                     const std::function<bool()>& sigue, const std::string& cabeceras) {
    constexpr std::string_view esquema = "wss://";
    if (!url.starts_with(esquema)) return cortado();
    // The host runs up to the first slash and the rest is the path: h/ws?x=1 gives h and /ws?x=1,
    // and a bare h gets /. A port or a query without a slash stays in the host, where host_valido
    // refuses it.
    const std::string resto = url.substr(esquema.size());
    const auto barra = resto.find('/');
    const std::string host = resto.substr(0, barra);
    const std::string ruta = barra == std::string::npos ? "/" : "/" + resto.substr(barra + 1);
    if (!host_valido(host, dominio)) return cortado();
    return abrir_websocket_en(host, 443, ruta, sigue, cabeceras);
}

}  // namespace replay::chat
