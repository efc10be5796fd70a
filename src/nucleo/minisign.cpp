/*
 * Parses Minisign public keys and detached signatures, then checks Ed25519 signatures over a block
 * of memory or a file. Text goes through an optional outer Base64 layer, is split into lines, and
 * each payload line is decoded and cut at fixed offsets into a ClavePublica or a Firma. Parsing
 * proves nothing by itself: the trusted comment counts as signed only after verificar or
 * verificar_archivo succeeds with the right key. Both of those compare key ids, prepare the
 * message (the raw data or its BLAKE2b hash) and end in the same two-signature check.
 */
#include "nucleo/minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "nucleo/aleatorio.hpp"
#include "nucleo/descriptor.hpp"

namespace nucleo::minisign {

namespace {

const char* const kClaveInvalida = "La clave pública no es válida";
const char* const kFirmaInvalida = "La firma no es válida";
const char* const kOtraClave = "La firma es de otra clave";
const char* const kNoCoincide = "La firma no coincide con los datos";

// Legacy signatures sign the data itself, so the whole file would have to sit in memory.
constexpr std::size_t kMaximoSinPrehash = 64u << 20;
// Nothing legitimate comes near this; a bound keeps a hostile text from costing much.
constexpr std::size_t kMaximoTexto = 64u << 10;

// Strict decoding: no characters are ignored, so a blank or line break inside the text makes it
// fail. The buffer is an upper bound trimmed afterwards; 56 characters get 45 bytes and a key line
// then shrinks to 42.
std::optional<std::string> de_base64(std::string_view t) {
    std::string r(t.size() / 4 * 3 + 3, '\0');
    std::size_t largo = 0;
    const char* fin = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(r.data()), r.size(), t.data(), t.size(), nullptr, &largo,
                          &fin, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // Since an end pointer is passed, libsodium stops at the first foreign character and still
    // reports success; without this test "QUJD!" would decode as "ABC".
    if (fin != t.data() + t.size()) return std::nullopt;
    r.resize(largo);
    return r;
}

std::string_view sin_fin_de_linea(std::string_view l) {
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
    return l;
}

// The views point into the caller's text, which must outlive them. Trailing blank lines are
// dropped, but one in the middle stays and counts, so it breaks the exact line counts the readers
// require.
std::vector<std::string_view> lineas(std::string_view t) {
    std::vector<std::string_view> r;
    while (!t.empty()) {
        auto p = t.find('\n');
        r.push_back(sin_fin_de_linea(t.substr(0, p)));
        if (p == std::string_view::npos) break;
        t.remove_prefix(p + 1);
    }
    while (!r.empty() && r.back().empty()) r.pop_back();
    return r;
}

// The configuration carries a key file as Base64 of its whole text; a key line is Base64 too, but
// of 42 bytes that start with "Ed".
std::optional<std::string> texto_de_base64_de_archivo(std::string_view t) {
    std::string compacto;
    for (char c : t)
        if (c != '\n' && c != '\r' && c != ' ') compacto += c;
    // A plain key or signature file fails here because ":" is not Base64, and a bare key line
    // decodes to bytes without the comment prefix; in both cases the callers go on with the text
    // as given.
    auto d = de_base64(compacto);
    if (!d || d->find("untrusted comment:") != 0) return std::nullopt;
    return d;
}

// Copies exactly N bytes without checking, so callers must have verified the decoded length first.
template <std::size_t N>
void copiar(std::array<std::uint8_t, N>& a, std::string_view bytes) {
    std::memcpy(a.data(), bytes.data(), N);
}

}  // namespace

Resultado<ClavePublica> leer_clave(std::string_view texto) {
    if (texto.size() > kMaximoTexto) return fallo_traducible(kClaveInvalida, {});
    // Declared outside the if because texto, and later the lines, are views into it.
    std::string propio;
    if (auto d = texto_de_base64_de_archivo(texto)) {
        propio = std::move(*d);
        texto = propio;
    }
    auto l = lineas(texto);
    std::string_view linea;
    // A key may come as its bare line or as the two-line file with its comment.
    if (l.size() == 1) {
        linea = l[0];
    } else if (l.size() == 2 && l[0].starts_with("untrusted comment:")) {
        linea = l[1];
    } else {
        return fallo_traducible(kClaveInvalida, {});
    }
    auto bytes = de_base64(linea);
    // 42 bytes: 2 of algorithm, 8 of key id and 32 of Ed25519 key.
    if (!bytes || bytes->size() != 42 || bytes->substr(0, 2) != "Ed") return fallo_traducible(kClaveInvalida, {});
    ClavePublica c;
    copiar(c.id, std::string_view(*bytes).substr(2, 8));
    copiar(c.clave, std::string_view(*bytes).substr(10, 32));
    return c;
}

Resultado<Firma> leer_firma(std::string_view texto) {
    if (texto.size() > kMaximoTexto) return fallo_traducible(kFirmaInvalida, {});
    std::string propio;
    if (auto d = texto_de_base64_de_archivo(texto)) {
        propio = std::move(*d);
        texto = propio;
    }
    auto l = lineas(texto);
    constexpr std::string_view kConfiable = "trusted comment: ";
    if (l.size() != 4 || !l[0].starts_with("untrusted comment:") || !l[2].starts_with(kConfiable))
        return fallo_traducible(kFirmaInvalida, {});
    auto firma = de_base64(l[1]);
    auto global = de_base64(l[3]);
    // The first is 2 bytes of algorithm, 8 of key id and 64 of signature; the second is a bare
    // 64-byte signature.
    if (!firma || firma->size() != 74 || !global || global->size() != 64) return fallo_traducible(kFirmaInvalida, {});
    Firma f;
    auto alg = firma->substr(0, 2);
    // Only the case of the second letter differs: "ED" signs a hash of the data, "Ed" the data
    // itself.
    if (alg == "ED") {
        f.prehash = true;
    } else if (alg == "Ed") {
        f.prehash = false;
    } else {
        return fallo_traducible(kFirmaInvalida, {});
    }
    copiar(f.id, std::string_view(*firma).substr(2, 8));
    copiar(f.firma, std::string_view(*firma).substr(10, 64));
    f.comentario_confiable = std::string(l[2].substr(kConfiable.size()));
    copiar(f.firma_global, *global);
    return f;
}

namespace {

// Requires both signatures to hold under the same key. `mensaje` is whatever was signed directly:
// the 64-byte hash for prehashed signatures, the data otherwise.
Resultado<void> comprobar(const ClavePublica& clave, const Firma& firma, const unsigned char* mensaje,
                          std::size_t largo) {
    if (crypto_sign_verify_detached(firma.firma.data(), mensaje, largo, clave.clave.data()) != 0)
        return fallo_traducible(kNoCoincide, {});
    // The trusted comment is signed together with the data's signature.
    std::string global(reinterpret_cast<const char*>(firma.firma.data()), firma.firma.size());
    global += firma.comentario_confiable;
    if (crypto_sign_verify_detached(firma.firma_global.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                    global.size(), clave.clave.data()) != 0)
        return fallo_traducible(kNoCoincide, {});
    return hecho();
}

}  // namespace

Resultado<void> verificar(const ClavePublica& clave, const Firma& firma, std::string_view datos) {
    iniciar_sodium();
    // The id only tells a wrong key apart from altered data in the error; the proof comes from
    // comprobar.
    if (firma.id != clave.id) return fallo_traducible(kOtraClave, {});
    const auto* p = reinterpret_cast<const unsigned char*>(datos.data());
    if (!firma.prehash) return comprobar(clave, firma, p, datos.size());
    unsigned char h[crypto_generichash_BYTES_MAX];
    // The hash length is part of BLAKE2b's parameters, so it must be the full 64 bytes here and in
    // verificar_archivo for both to agree with the signer.
    crypto_generichash(h, sizeof h, p, datos.size(), nullptr, 0);
    return comprobar(clave, firma, h, sizeof h);
}

Resultado<void> verificar_archivo(const ClavePublica& clave, const Firma& firma, const std::filesystem::path& ruta) {
    iniciar_sodium();
    if (firma.id != clave.id) return fallo_traducible(kOtraClave, {});
    Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fallo_traducible("No se pudo leer «{archivo}»", {{"archivo", ruta.filename().string()}});
    crypto_generichash_state estado;
    crypto_generichash_init(&estado, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::string todo;
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        auto n = ::read(fd.get(), buf.data(), buf.size());
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is simply repeated.
            if (errno == EINTR) continue;
            return fallo_traducible("No se pudo leer «{archivo}»", {{"archivo", ruta.filename().string()}});
        }
        if (n == 0) break;
        if (firma.prehash) {
            crypto_generichash_update(&estado, buf.data(), static_cast<unsigned long long>(n));
        } else {
            if (todo.size() + static_cast<std::size_t>(n) > kMaximoSinPrehash) return fallo_traducible(kFirmaInvalida, {});
            todo.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
        }
    }
    if (!firma.prehash) return comprobar(clave, firma, reinterpret_cast<const unsigned char*>(todo.data()), todo.size());
    unsigned char h[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&estado, h, sizeof h);
    return comprobar(clave, firma, h, sizeof h);
}

// Finds the first `nombre:value` word among words separated by spaces or tabs: in "timestamp:5
// file:a.bin", "file" gives "a.bin". A missing field and one with no value both give an empty
// string.
std::string campo_comentario(std::string_view comentario, std::string_view nombre) {
    std::size_t i = 0;
    while (i < comentario.size()) {
        while (i < comentario.size() && (comentario[i] == ' ' || comentario[i] == '\t')) ++i;
        auto fin = comentario.find_first_of(" \t", i);
        if (fin == std::string_view::npos) fin = comentario.size();
        auto palabra = comentario.substr(i, fin - i);
        // The size test comes first so that indexing past the name is valid; the colon test keeps
        // "file" from matching "filename:x".
        if (palabra.size() > nombre.size() && palabra.starts_with(nombre) && palabra[nombre.size()] == ':')
            return std::string(palabra.substr(nombre.size() + 1));
        i = fin;
    }
    return {};
}

}  // namespace nucleo::minisign
