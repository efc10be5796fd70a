#include "savevyr/bd/firma.hpp"

#include <sodium.h>

#include <vector>

#include "plataforma/entorno.hpp"
#include "savevyr_bd_config.hpp"

namespace savevyr::bd_vornelle {

namespace {

constexpr std::string_view kComentario = "untrusted comment: ";
constexpr std::string_view kConfiable = "trusted comment: ";

// Lines separated by "\n" (a "\r" before it is dropped); one trailing line break is allowed.
std::vector<std::string_view> lineas(std::string_view t) {
    std::vector<std::string_view> r;
    while (!t.empty()) {
        auto fin = t.find('\n');
        std::string_view l = t.substr(0, fin);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        r.push_back(l);
        if (fin == std::string_view::npos) break;
        t.remove_prefix(fin + 1);
    }
    return r;
}

std::optional<std::vector<unsigned char>> base64(std::string_view t) {
    if (t.empty() || t.size() > 4096) return std::nullopt;
    std::vector<unsigned char> b(t.size());
    std::size_t largo = 0;
    const char* fin = nullptr;
    if (sodium_base642bin(b.data(), b.size(), t.data(), t.size(), nullptr, &largo, &fin,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        fin != t.data() + t.size())
        return std::nullopt;
    b.resize(largo);
    return b;
}

bool iniciar_sodium() {
    static const bool listo = sodium_init() >= 0;
    return listo;
}

}  // namespace

std::optional<ClavePublica> leer_clave_publica(std::string_view texto) {
    auto ls = lineas(texto);
    if (ls.size() != 2 || ls[0].substr(0, kComentario.size()) != kComentario) return std::nullopt;
    auto b = base64(ls[1]);
    if (!b || b->size() != 2 + 8 + 32 || (*b)[0] != 'E' || (*b)[1] != 'd') return std::nullopt;
    ClavePublica c;
    std::copy(b->begin() + 2, b->begin() + 10, c.id.begin());
    std::copy(b->begin() + 10, b->end(), c.clave.begin());
    return c;
}

std::optional<Firma> leer_firma(std::string_view texto) {
    auto ls = lineas(texto);
    if (ls.size() != 4 || ls[0].substr(0, kComentario.size()) != kComentario ||
        ls[2].substr(0, kConfiable.size()) != kConfiable)
        return std::nullopt;
    auto s = base64(ls[1]);
    auto g = base64(ls[3]);
    if (!s || !g || s->size() != 2 + 8 + 64 || g->size() != 64) return std::nullopt;
    Firma f;
    if ((*s)[0] == 'E' && (*s)[1] == 'D') f.prehash = true;
    else if ((*s)[0] == 'E' && (*s)[1] == 'd') f.prehash = false;
    else return std::nullopt;
    std::copy(s->begin() + 2, s->begin() + 10, f.id.begin());
    std::copy(s->begin() + 10, s->end(), f.firma.begin());
    f.comentario = std::string(ls[2].substr(kConfiable.size()));
    std::copy(g->begin(), g->end(), f.global.begin());
    return f;
}

bool verificar(const ClavePublica& clave, std::string_view mensaje, const Firma& firma) {
    // A legacy signature covers the message itself, which the publishing side never makes: a
    // signature of that kind is someone else's.
    if (!firma.prehash || firma.id != clave.id || !iniciar_sodium()) return false;
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(mensaje.data()), mensaje.size(),
                       nullptr, 0);
    if (crypto_sign_verify_detached(firma.firma.data(), hash, sizeof hash, clave.clave.data()) != 0) return false;
    std::string global(reinterpret_cast<const char*>(firma.firma.data()), firma.firma.size());
    global += firma.comentario;
    return crypto_sign_verify_detached(firma.global.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                       global.size(), clave.clave.data()) == 0;
}

std::string clave_integrada() {
    if (auto v = plataforma::entorno()->variable("KESTRUN_BD_CLAVE"); v && !v->empty()) return *v;
    return kBdClave;
}

bool firma_valida(std::string_view mensaje, std::string_view firma) {
    auto archivo = base64(clave_integrada());
    if (!archivo) return false;
    auto clave = leer_clave_publica(std::string_view(reinterpret_cast<const char*>(archivo->data()), archivo->size()));
    auto f = leer_firma(firma);
    if (!clave || !f) return false;
    return verificar(*clave, mensaje, *f);
}

}  // namespace savevyr::bd_vornelle
