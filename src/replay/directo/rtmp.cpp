/*
 * Speaks the publishing side of RTMP: handshake, AMF0 command values, splitting messages into
 * chunks and rebuilding received ones. conectar_rtmp runs the opening in its fixed order and
 * leaves the connection ready for enviar_mensaje; cerrar_publicacion ends it. ConexionRtmp carries
 * the shared state: recibir appends socket bytes to `recibido`, and leer_mensaje takes whole
 * messages out of it through LectorRtmp, coming back empty when more bytes are needed. Failures
 * travel as texts, and FalloRtmp adds a flag that tells a refusal from a fault worth retrying.
 */
#include "replay/directo/rtmp.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"

namespace replay::directo {

namespace {

constexpr std::size_t tope_mensaje = 16u << 20;
constexpr std::size_t tope_a_medias = 64;
// The bytes of every message in assembly together: a server interleaving many large messages
// holds no more than two whole ones.
constexpr std::size_t tope_montaje = 2 * tope_mensaje;
// Lists and objects decode by recursion, so this bounds the stack that a nested answer can use.
constexpr int tope_anidado = 32;
// A server's answers hold a handful of properties and values; a decoded value costs far more
// than its bytes (an empty property is three), so both are bounded before the bytes are.
constexpr std::size_t tope_propiedades = 1024;
constexpr std::size_t tope_valores = 16384;
constexpr auto plazo_respuesta = std::chrono::seconds(10);
constexpr std::size_t tam_saludo = 1536;

// Our reasons in the source language: a stopped destination keeps one inside its sentence and the
// live page says both through the tables whenever it reads them, in the language of that moment.
std::string cortado() { return "Se ha cortado"; }
std::string no_contesta() { return "el servidor no contesta"; }
// esperar_publicacion recognises a hang-up by comparing a failure's text with this one, so recibir
// must hand it on unaltered.
std::string cerrada() { return "el servidor ha cerrado la conexión"; }

// Most significant byte first; bits above `bytes` are dropped. The value 0x1234 in 3 bytes is 00
// 12 34.
void poner_be(std::vector<std::uint8_t>& d, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t leer_be(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

void texto_amf(const std::string& t, std::vector<std::uint8_t>& d) {
    poner_be(d, std::min<std::size_t>(t.size(), 0xFFFF), 2);
    d.insert(d.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(t.size(), 0xFFFF)));
}

// Reads AMF0 values one after another from a view of the caller's bytes, which must outlive it.
// `i_` moves past bytes that hay has confirmed, and a nullopt at any depth gives up the whole
// decode.
class Decodificador {
public:
    explicit Decodificador(std::span<const std::uint8_t> d) : d_(d) {}
    bool fin() const { return i_ >= d_.size(); }

    std::optional<ValorAmf> valor(int profundidad) {
        // `valores_` counts over the decoder's whole life, nested values included, so spreading
        // many small values over several objects does not raise the limit.
        if (profundidad > tope_anidado || i_ >= d_.size() || ++valores_ > tope_valores) return std::nullopt;
        const std::uint8_t marca = d_[i_++];
        switch (marca) {
        case 0x00: {
            if (!hay(8)) return std::nullopt;
            std::uint64_t bits = 0;
            for (int k = 0; k < 8; ++k) bits = (bits << 8) | d_[i_++];
            return ValorAmf::de_numero(std::bit_cast<double>(bits));
        }
        case 0x01:
            if (!hay(1)) return std::nullopt;
            return ValorAmf::de_booleano(d_[i_++] != 0);
        case 0x02: {
            auto t = cadena(2);
            if (!t) return std::nullopt;
            return ValorAmf::de_texto(std::move(*t));
        }
        case 0x0C: {
            auto t = cadena(4);
            if (!t) return std::nullopt;
            return ValorAmf::de_texto(std::move(*t));
        }
        case 0x05:
        case 0x06:
            return ValorAmf{};
        case 0x08:
            if (!hay(4)) return std::nullopt;
            i_ += 4;  // the count is only a hint
            return objeto(profundidad);
        case 0x03:
            return objeto(profundidad);
        case 0x0A: {
            if (!hay(4)) return std::nullopt;
            const std::uint32_t n = leer_be(&d_[i_], 4);
            i_ += 4;
            std::vector<ValorAmf> l;
            for (std::uint32_t k = 0; k < n; ++k) {
                auto v = valor(profundidad + 1);
                if (!v) return std::nullopt;
                // Entries past the first 1000 are still decoded, since their bytes have to be
                // stepped over to reach the next value, but they are not kept.
                if (k < 1000) l.push_back(std::move(*v));
            }
            return ValorAmf::de_lista(std::move(l));
        }
        default:
            return std::nullopt;
        }
    }

private:
    bool hay(std::size_t n) const { return d_.size() - i_ >= n; }

    std::optional<std::string> cadena(int bytes_largo) {
        if (!hay(static_cast<std::size_t>(bytes_largo))) return std::nullopt;
        const std::size_t n = leer_be(&d_[i_], bytes_largo);
        i_ += static_cast<std::size_t>(bytes_largo);
        if (!hay(n)) return std::nullopt;
        std::string t(reinterpret_cast<const char*>(&d_[i_]), n);
        i_ += n;
        return nucleo::utf8::con_sustitucion(t);
    }

    // Starts after the marker, and after the count where there is one. An object carries no
    // length: it ends at an empty key followed by 09. An empty key with another type byte is an
    // ordinary property, so 00 00 05 is one holding null.
    std::optional<ValorAmf> objeto(int profundidad) {
        std::vector<PropiedadAmf> o;
        while (true) {
            if (!hay(3)) return std::nullopt;
            if (d_[i_] == 0 && d_[i_ + 1] == 0 && d_[i_ + 2] == 0x09) {
                i_ += 3;
                return ValorAmf::de_objeto(std::move(o));
            }
            if (o.size() >= tope_propiedades) return std::nullopt;
            auto clave = cadena(2);
            if (!clave) return std::nullopt;
            auto v = valor(profundidad + 1);
            if (!v) return std::nullopt;
            o.push_back(PropiedadAmf{std::move(*clave), std::move(*v)});
        }
    }

    std::span<const std::uint8_t> d_;
    std::size_t i_ = 0;
    std::size_t valores_ = 0;
};

std::optional<std::string> escribir_todo(ConexionRtmp& c, std::span<const std::uint8_t> d) {
    return c.flujo->escribir(d);
}

// A command message's values, or nothing for any other message or one that does not decode.
std::optional<std::vector<ValorAmf>> comando(const MensajeRtmp& m) {
    if (m.tipo != 20) return std::nullopt;
    return decodificar_amf(m.datos);
}

// A xorshift step. From zero it would give zero for ever, which is why saludo_rtmp sets the seed's
// lowest bit.
std::uint32_t aleatorio_c1(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

}  // namespace

ValorAmf ValorAmf::de_numero(double n) {
    ValorAmf v;
    v.tipo = Tipo::numero;
    v.numero = n;
    return v;
}
ValorAmf ValorAmf::de_booleano(bool b) {
    ValorAmf v;
    v.tipo = Tipo::booleano;
    v.booleano = b;
    return v;
}
ValorAmf ValorAmf::de_texto(std::string t) {
    ValorAmf v;
    v.tipo = Tipo::texto;
    v.texto = std::move(t);
    return v;
}
ValorAmf ValorAmf::de_objeto(std::vector<PropiedadAmf> o) {
    ValorAmf v;
    v.tipo = Tipo::objeto;
    v.objeto = std::move(o);
    return v;
}
ValorAmf ValorAmf::de_lista(std::vector<ValorAmf> l) {
    ValorAmf v;
    v.tipo = Tipo::lista;
    v.lista = std::move(l);
    return v;
}
// With a repeated key the first one wins. The pointer leads into this value and lasts as long as
// its property list is not changed.
const ValorAmf* ValorAmf::propiedad(std::string_view clave) const {
    for (const auto& p : objeto)
        if (p.clave == clave) return &p.valor;
    return nullptr;
}

// Appends to `d`, so values can be written in a row and nested ones by recursion. The text "live"
// becomes 02 00 04 6C 69 76 65.
void codificar_amf(const ValorAmf& v, std::vector<std::uint8_t>& d) {
    switch (v.tipo) {
    case ValorAmf::Tipo::numero:
        d.push_back(0x00);
        poner_be(d, std::bit_cast<std::uint64_t>(v.numero), 8);
        break;
    case ValorAmf::Tipo::booleano:
        d.push_back(0x01);
        d.push_back(v.booleano ? 1 : 0);
        break;
    case ValorAmf::Tipo::texto:
        d.push_back(0x02);
        texto_amf(v.texto, d);
        break;
    case ValorAmf::Tipo::objeto:
        d.push_back(0x03);
        for (const auto& p : v.objeto) {
            texto_amf(p.clave, d);
            codificar_amf(p.valor, d);
        }
        d.insert(d.end(), {0x00, 0x00, 0x09});
        break;
    case ValorAmf::Tipo::lista:
        d.push_back(0x0A);
        poner_be(d, v.lista.size(), 4);
        for (const auto& e : v.lista) codificar_amf(e, d);
        break;
    case ValorAmf::Tipo::nulo:
        d.push_back(0x05);
        break;
    }
}

std::vector<std::uint8_t> comando_amf(const std::vector<ValorAmf>& valores) {
    std::vector<std::uint8_t> d;
    for (const auto& v : valores) codificar_amf(v, d);
    return d;
}

std::optional<std::vector<ValorAmf>> decodificar_amf(std::span<const std::uint8_t> datos) {
    Decodificador dec(datos);
    std::vector<ValorAmf> r;
    while (!dec.fin()) {
        auto v = dec.valor(0);
        if (!v) return std::nullopt;
        r.push_back(std::move(*v));
    }
    return r;
}

// Turns one message into chunks, with a full header on the first piece and a short one on the
// others: 10000 bytes at 4096 make pieces of 4096, 4096 and 1808. `tam_chunk` must not be 0, and
// `id_chunk` must lie between 2 and 63, since 0 and 1 in those six bits announce longer forms.
// Empty data still gives a header.
std::vector<std::uint8_t> trocear(std::uint32_t id_chunk, std::uint8_t tipo, std::uint32_t id_mensaje,
                                  std::uint32_t tiempo, std::span<const std::uint8_t> datos, std::uint32_t tam_chunk) {
    const bool extendido = tiempo >= 0xFFFFFF;
    const std::size_t piezas = datos.empty() ? 1 : (datos.size() + tam_chunk - 1) / tam_chunk;
    std::vector<std::uint8_t> d;
    d.reserve(datos.size() + 16 + piezas * 5);
    d.push_back(static_cast<std::uint8_t>(id_chunk & 0x3F));
    poner_be(d, extendido ? 0xFFFFFF : tiempo, 3);
    poner_be(d, datos.size(), 3);
    d.push_back(tipo);
    // This field alone goes lowest byte first: id 1 is 01 00 00 00.
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(id_mensaje >> (8 * i)));
    if (extendido) poner_be(d, tiempo, 4);
    for (std::size_t i = 0; i < datos.size(); i += tam_chunk) {
        if (i > 0) {
            d.push_back(static_cast<std::uint8_t>(0xC0 | (id_chunk & 0x3F)));
            // An extended time is repeated on the continuation pieces; LectorRtmp reads the same
            // four bytes there.
            if (extendido) poner_be(d, tiempo, 4);
        }
        const auto n = std::min<std::size_t>(tam_chunk, datos.size() - i);
        d.insert(d.end(), datos.begin() + static_cast<std::ptrdiff_t>(i), datos.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    return d;
}

// Takes at most one message out of `b` and removes the bytes it used. A plain break means that the
// next chunk is not whole yet: nothing of it has been stored, so it is read again from its first
// byte once more data is there. `b` can hold several messages, so callers repeat the call until
// the result is empty.
nucleo::Resultado<std::optional<MensajeRtmp>> LectorRtmp::siguiente(std::vector<std::uint8_t>& b) {
    std::size_t usado = 0;
    std::optional<MensajeRtmp> listo;
    bool roto = false;
    while (!listo && !roto) {
        const std::uint8_t* p = b.data() + usado;
        const std::size_t hay = b.size() - usado;
        if (hay < 1) break;
        const int formato = p[0] >> 6;
        std::uint32_t id = p[0] & 0x3F;
        std::size_t i = 1;
        // Six bits of 0 or 1 mean that the id follows in one or two bytes, offset by 64. In format
        // 0, the bytes 00 0A are stream 74, and 01 0A 01 are 10 + 256 + 64 = 330.
        if (id == 0) {
            if (hay < 2) break;
            id = p[1] + 64u;
            i = 2;
        } else if (id == 1) {
            if (hay < 3) break;
            id = (p[1] | (static_cast<std::uint32_t>(p[2]) << 8)) + 64u;
            i = 3;
        }
        // The shorter formats leave out fields that stay as in this chunk stream's last header: 7
        // bytes drop the message id, 3 the length and type too, and 0 the time as well.
        static constexpr std::array<std::size_t, 4> largos{11, 7, 3, 0};
        const std::size_t cab = largos[static_cast<std::size_t>(formato)];
        if (hay < i + cab) break;
        // The chunk's header applied to a copy of the stream's fields; kept only once the
        // whole chunk is there.
        const auto existente = flujos_.find(id);
        Cabecera h = existente != flujos_.end() ? existente->second.cabecera : Cabecera{};
        const bool a_medias = existente != flujos_.end() && !existente->second.parcial.empty();
        std::uint32_t campo_tiempo = 0;
        if (formato <= 2) campo_tiempo = leer_be(p + i, 3);
        if (formato <= 1) {
            h.largo = leer_be(p + i + 3, 3);
            h.tipo = p[i + 6];
        }
        if (formato == 0)
            h.id_mensaje = p[i + 7] | (p[i + 8] << 8) | (p[i + 9] << 16) | (static_cast<std::uint32_t>(p[i + 10]) << 24);
        i += cab;
        // Format 3 carries no time field, so it keeps the flag from the header before it and still
        // reads the four extra bytes if that one was extended.
        if (formato <= 2) h.extendido = campo_tiempo == 0xFFFFFF;
        if (h.extendido) {
            if (hay < i + 4) break;
            campo_tiempo = leer_be(p + i, 4);
            i += 4;
        }
        // The time moves on a message's first chunk; doing it on continuations would add the delta
        // once per piece. With the stream at 1000 and a delta of 40, a new message in format 3 is
        // at 1040.
        if (!a_medias) {
            if (formato == 0) {
                h.tiempo = campo_tiempo;
                h.delta = 0;
            } else {
                if (formato <= 2 || h.extendido) h.delta = campo_tiempo;
                h.tiempo += h.delta;
            }
        }
        if (h.largo > tope_mensaje) {
            roto = true;
            break;
        }
        const std::size_t ya = a_medias ? existente->second.parcial.size() : 0;
        // What is still missing, up to one chunk: 300 bytes at size 128 arrive as 128, 128 and 44.
        // A length that shrinks in mid-message gives 0 here instead of wrapping round.
        const std::size_t pieza = std::min<std::size_t>(h.largo > ya ? h.largo - ya : 0, tam_chunk_);
        if (hay < i + pieza) break;
        if (!a_medias && pieza < h.largo && a_medias_ + 1 > tope_a_medias) {
            roto = true;
            break;
        }
        if (ya + pieza < h.largo && en_montaje_ + pieza > tope_montaje) {
            roto = true;
            break;
        }
        // From here the chunk is whole and the reader's state changes; the checks that can leave
        // the loop must stay ahead of this line.
        auto& f = flujos_[id];
        f.cabecera = h;
        if (!a_medias && pieza < h.largo) ++a_medias_;
        f.parcial.insert(f.parcial.end(), p + i, p + i + pieza);
        usado += i + pieza;
        if (f.parcial.size() < h.largo) {
            en_montaje_ += pieza;
            continue;
        }
        // Gives back what the earlier pieces added to the total. The last piece was not added, so
        // `ya` is the exact amount.
        en_montaje_ -= ya;
        if (pieza < h.largo || a_medias) --a_medias_;
        MensajeRtmp m{h.tipo, h.tiempo, h.id_mensaje, std::move(f.parcial)};
        f.parcial = {};
        // A new chunk size is used up here and not returned. It rules the very next chunk, even
        // one already waiting in `b`, so it has to take effect inside this loop. The top bit is
        // not part of the size.
        if (m.tipo == 1 && m.datos.size() >= 4) {
            tam_chunk_ = leer_be(m.datos.data(), 4) & 0x7FFFFFFF;
            // A size of 0 would make empty pieces, and a message could not get nearer its end.
            if (tam_chunk_ == 0) tam_chunk_ = 1;
        } else {
            listo = std::move(m);
        }
    }
    b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(usado));
    if (roto) return nucleo::fallo(cortado());
    return listo;
}

std::string ocultar_clave(std::string texto, const std::string& clave) {
    // An empty key would match at each position and the loop would not end.
    if (clave.empty()) return texto;
    // The search goes on after the three asterisks, so a key made of asterisks is not found in its
    // own replacement.
    for (auto i = texto.find(clave); i != std::string::npos; i = texto.find(clave, i + 3)) texto.replace(i, clave.size(), "***");
    return texto;
}

// Sends C0 and C1 together, waits for the server's 3073 bytes (version, S1 and S2) and returns S1
// as C2. S2 is not compared with what was sent.
std::optional<FalloRtmp> saludo_rtmp(ConexionRtmp& c) {
    std::vector<std::uint8_t> c0c1(1 + tam_saludo, 0);
    c0c1[0] = 3;
    auto x = static_cast<std::uint32_t>(std::max<std::int64_t>(
                 0, std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count())) |
             1u;
    // The eight bytes after the version stay 0, as the time and the reserved field, so the random
    // filling starts at 9.
    for (std::size_t i = 9; i < c0c1.size(); ++i) c0c1[i] = static_cast<std::uint8_t>(aleatorio_c1(x));
    if (auto e = escribir_todo(c, c0c1)) return FalloRtmp{*e};
    const auto limite = nucleo::reloj::monotono() + plazo_respuesta;
    std::array<std::uint8_t, 8192> trozo{};
    while (c.recibido.size() <= 2 * tam_saludo) {
        if (nucleo::reloj::monotono() > limite) return FalloRtmp{no_contesta()};
        const auto l = c.flujo->leer(trozo);
        if (l.error) {
            if (chat::es_espera(*l.error)) continue;
            return FalloRtmp{l.error->texto};
        }
        if (l.bytes == 0) return FalloRtmp{cerrada()};
        c.recibido.insert(c.recibido.end(), trozo.begin(), trozo.begin() + static_cast<std::ptrdiff_t>(l.bytes));
        // Stops early on a server of another protocol: an answer beginning with H (72) ends with
        // "RTMP 72".
        if (c.recibido[0] != 3) return FalloRtmp{"RTMP " + std::to_string(c.recibido[0])};
    }
    const std::vector<std::uint8_t> c2(c.recibido.begin() + 1, c.recibido.begin() + 1 + tam_saludo);
    c.recibido.erase(c.recibido.begin(), c.recibido.begin() + 1 + 2 * tam_saludo);
    if (auto e = escribir_todo(c, c2)) return FalloRtmp{*e};
    return std::nullopt;
}

std::optional<std::string> enviar_mensaje(ConexionRtmp& c, std::uint32_t id_chunk, std::uint8_t tipo,
                                          std::uint32_t id_mensaje, std::uint32_t tiempo,
                                          std::span<const std::uint8_t> datos) {
    const auto trozos = trocear(id_chunk, tipo, id_mensaje, tiempo, datos, c.tam_salida);
    if (auto e = escribir_todo(c, trozos)) return e;
    c.enviados += trozos.size();
    return std::nullopt;
}

// Does not read from the socket: an empty result means that recibir has to be called before trying
// again. Answering a ping does write, so a failure can also come from sending.
nucleo::Resultado<std::optional<MensajeRtmp>> leer_mensaje(ConexionRtmp& c) {
    while (true) {
        auto m = c.lector.siguiente(c.recibido);
        if (!m || !*m) return m;
        // A ping request gets its answer at once; everything else goes to the caller.
        if ((*m)->tipo == 4 && (*m)->datos.size() > 5 && (*m)->datos[0] == 0 && (*m)->datos[1] == 6) {
            // The pong is event 7 with the ping's own four bytes after it, sent on chunk stream 2
            // and message stream 0 as RTMP control messages are.
            std::vector<std::uint8_t> pong{0, 7};
            pong.insert(pong.end(), (*m)->datos.begin() + 2, (*m)->datos.begin() + 6);
            if (auto e = enviar_mensaje(c, 2, 4, 0, 0, pong)) return nucleo::fallo(*e);
            continue;
        }
        return m;
    }
}

// Makes one read: true when bytes were added, false when the wait passed without data. Zero bytes
// mean that the server closed, which is a failure here.
nucleo::Resultado<bool> recibir(ConexionRtmp& c, std::size_t tope) {
    std::vector<std::uint8_t> trozo(tope);
    const auto l = c.flujo->leer(trozo);
    if (l.error) {
        if (chat::es_espera(*l.error)) return false;
        return nucleo::fallo(l.error->texto);
    }
    if (l.bytes == 0) return nucleo::fallo(cerrada());
    c.recibido.insert(c.recibido.end(), trozo.begin(), trozo.begin() + static_cast<std::ptrdiff_t>(l.bytes));
    return true;
}

std::optional<std::string> codigo_estado(const std::vector<ValorAmf>& valores) {
    for (const auto& v : valores)
        if (v.tipo == ValorAmf::Tipo::objeto)
            if (const auto* code = v.propiedad("code"); code && code->tipo == ValorAmf::Tipo::texto) return code->texto;
    return std::nullopt;
}

// Waits for the answer with this transaction number and skips other messages on the way. On
// success `valores` receives what follows the name and the number. When the buffer holds no whole
// message, the deadline is tested and then more bytes are read.
std::optional<FalloRtmp> esperar_resultado(ConexionRtmp& c, double transaccion, std::vector<ValorAmf>& valores) {
    const auto limite = nucleo::reloj::monotono() + plazo_respuesta;
    while (true) {
        auto m = leer_mensaje(c);
        if (!m) return FalloRtmp{m.mensaje()};
        if (!*m) {
            if (nucleo::reloj::monotono() > limite) return FalloRtmp{no_contesta()};
            if (auto r = recibir(c, 16 * 1024); !r) return FalloRtmp{r.mensaje()};
            continue;
        }
        auto v = comando(**m);
        if (!v || v->size() < 2 || (*v)[1].tipo != ValorAmf::Tipo::numero || (*v)[1].numero != transaccion) continue;
        if ((*v)[0].tipo == ValorAmf::Tipo::texto && (*v)[0].texto == "_error") {
            std::string texto = "_error";
            for (const auto& x : *v)
                if (x.tipo == ValorAmf::Tipo::objeto) {
                    if (const auto* code = x.propiedad("code"); code && code->tipo == ValorAmf::Tipo::texto) texto = code->texto;
                    break;
                }
            // An error to connect (transaction 1) counts as a fault that may pass; to a later
            // command it is a refusal, which makes publicar stop without retrying.
            return FalloRtmp{ocultar_clave(texto, c.clave), transaccion != 1};
        }
        valores.assign(v->begin() + 2, v->end());
        return std::nullopt;
    }
}

std::optional<FalloRtmp> esperar_publicacion(ConexionRtmp& c) {
    const auto limite = nucleo::reloj::monotono() + plazo_respuesta;
    while (true) {
        auto m = leer_mensaje(c);
        if (!m) return FalloRtmp{m.mensaje()};
        if (!*m) {
            // Some servers never say: after the wait the publish counts as started.
            if (nucleo::reloj::monotono() > limite) return std::nullopt;
            if (auto r = recibir(c, 16 * 1024); !r) {
                // A server that took the session and then hangs up on the publish is refusing its
                // key without a word (Twitch and nginx's checks do): trying again changes nothing.
                const bool colgada = r.mensaje() == cerrada();
                return FalloRtmp{r.mensaje(), colgada};
            }
            continue;
        }
        const auto v = comando(**m);
        if (!v) continue;
        const auto code = codigo_estado(*v);
        if (!code) continue;
        if (code->find("Publish.Start") != std::string::npos) {
            // nginx says the publish started before its access check runs, and a refused key
            // then gets the connection closed at once: one read's wait tells the two apart
            // before anything counts as on the air (and a refusal as a cut, retried forever).
            if (auto r = recibir(c, 16 * 1024); !r) return FalloRtmp{r.mensaje(), r.mensaje() == cerrada()};
            return std::nullopt;
        }
        for (const char* no : {"BadName", "Failed", "Rejected", "Denied"})
            if (code->find(no) != std::string::npos) return FalloRtmp{ocultar_clave(*code, c.clave), true};
    }
}

// No answer is awaited and a failed send is ignored, because publicar calls this after a cut as
// well.
void cerrar_publicacion(ConexionRtmp& c) {
    if (!c.flujo) return;
    const auto d = comando_amf({ValorAmf::de_texto("deleteStream"), ValorAmf::de_numero(6), ValorAmf{},
                                ValorAmf::de_numero(c.id_flujo)});
    (void)enviar_mensaje(c, 3, 20, 0, 0, d);
    c.flujo->apagar();
}

std::optional<FalloRtmp> conectar_rtmp(const DestinoRtmp& d, const std::string& clave, bool no_h264, ConexionRtmp& c) {
    auto flujo = chat::abrir_conexion(d.host, d.puerto,
                                      chat::OpcionesConexion{d.tls, std::chrono::milliseconds(200), true});
    if (!flujo) return FalloRtmp{flujo.mensaje()};
    // publicar passes the same object to repeated tries; starting afresh drops the bytes,
    // half-built messages and chunk sizes left by the last one.
    c = ConexionRtmp{};
    c.flujo = std::move(*flujo);
    c.clave = clave;
    if (auto f = saludo_rtmp(c)) return f;
    std::vector<std::uint8_t> tam;
    poner_be(tam, 4096, 4);
    if (auto e = enviar_mensaje(c, 2, 1, 0, 0, tam)) return FalloRtmp{*e};
    // Changed after the announcement is sent, since the server goes by the old size until it has
    // read that message.
    c.tam_salida = 4096;

    std::vector<PropiedadAmf> propiedades{
        {"app", ValorAmf::de_texto(d.app)},
        {"type", ValorAmf::de_texto("nonprivate")},
        {"flashVer", ValorAmf::de_texto("FMLE/3.0 (compatible; Vornelle Kestrun)")},
        {"tcUrl", ValorAmf::de_texto(d.direccion)}};
    if (no_h264)
        propiedades.push_back(PropiedadAmf{"fourCcList", ValorAmf::de_lista({ValorAmf::de_texto("av01"), ValorAmf::de_texto("hvc1"),
                                                                   ValorAmf::de_texto("avc1")})});
    const auto conectar = comando_amf({ValorAmf::de_texto("connect"), ValorAmf::de_numero(1),
                                       ValorAmf::de_objeto(std::move(propiedades))});
    if (auto e = enviar_mensaje(c, 3, 20, 0, 0, conectar)) return FalloRtmp{*e};
    std::vector<ValorAmf> respuesta;
    if (auto f = esperar_resultado(c, 1, respuesta)) return f;

    // The answers to these two are not awaited. esperar_resultado passes over them by their
    // numbers 2 and 3 while it looks for 4, so an error to either does not stop the opening.
    for (auto [nombre, t] : {std::pair{"releaseStream", 2.0}, std::pair{"FCPublish", 3.0}}) {
        const auto m = comando_amf({ValorAmf::de_texto(nombre), ValorAmf::de_numero(t), ValorAmf{}, ValorAmf::de_texto(clave)});
        if (auto e = enviar_mensaje(c, 3, 20, 0, 0, m)) return FalloRtmp{*e};
    }
    const auto crear = comando_amf({ValorAmf::de_texto("createStream"), ValorAmf::de_numero(4), ValorAmf{}});
    if (auto e = enviar_mensaje(c, 3, 20, 0, 0, crear)) return FalloRtmp{*e};
    respuesta.clear();
    if (auto f = esperar_resultado(c, 4, respuesta)) return f;
    c.id_flujo = 1;
    for (const auto& v : respuesta)
        if (v.tipo == ValorAmf::Tipo::numero) {
            // clamp lets NaN through, and casting a double outside the target's range is
            // undefined, so both are settled before the cast.
            const double n = std::isnan(v.numero) ? 0.0 : std::clamp(v.numero, 0.0, 4294967295.0);
            c.id_flujo = static_cast<std::uint32_t>(n);
            break;
        }
    const auto publicar = comando_amf({ValorAmf::de_texto("publish"), ValorAmf::de_numero(5), ValorAmf{},
                                       ValorAmf::de_texto(clave), ValorAmf::de_texto("live")});
    if (auto e = enviar_mensaje(c, 8, 20, c.id_flujo, 0, publicar)) return FalloRtmp{*e};
    if (auto f = esperar_publicacion(c)) return f;
    // emitir reads on the thread that sends, so once the opening is over a read with no data must
    // hold it up as little as possible.
    if (auto e = c.flujo->fijar_espera_lectura(std::chrono::milliseconds(1))) return FalloRtmp{*e};
    return std::nullopt;
}

}  // namespace replay::directo
