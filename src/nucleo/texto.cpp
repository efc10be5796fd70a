#include "nucleo/texto.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "nucleo/resultado.hpp"
#include "nucleo/utf8.hpp"

namespace nucleo::texto {

namespace {

using nucleo::utf8::agregar;
using nucleo::utf8::es_espacio;
using nucleo::utf8::es_letra;
using nucleo::utf8::largo_valido;
using nucleo::utf8::minuscula;
using nucleo::utf8::siguiente;

template <class T>
std::optional<T> leer_decimal(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    T v{};
    auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || fin != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string minusculas(std::string_view s) {
    // ASCII needs none of the decoding below and is nearly every key and value it sees.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return minusculas_ascii(s);
    std::string out;
    out.reserve(s.size());
    char32_t anterior = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (largo_valido(s, i) == 0) {
            out += s[i];
            ++i;
            anterior = 0;
            continue;
        }
        char32_t c = siguiente(s, i);
        if (c == 0x130) {
            out += "i\xCC\x87";
        } else if (c == 0x3A3) {
            // Capital sigma is final when a letter comes before it and none after it.
            bool sigue_letra = false;
            if (i < s.size()) {
                std::size_t j = i;
                sigue_letra = es_letra(siguiente(s, j));
            }
            agregar(out, es_letra(anterior) && !sigue_letra ? 0x3C2 : 0x3C3);
        } else {
            agregar(out, minuscula(c));
        }
        anterior = c;
    }
    return out;
}

std::string minusculas_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string sin_controles(std::string_view t) {
    const std::string valido = utf8::con_sustitucion(t);
    std::string r;
    r.reserve(valido.size());
    std::size_t i = 0;
    while (i < valido.size()) {
        const std::size_t inicio = i;
        const char32_t c = utf8::siguiente(valido, i);
        static constexpr char kHex[] = "0123456789abcdef";
        if (c < 0x20 || c == 0x7F) r += {'\\', 'x', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
        else if (c >= 0x80 && c <= 0x9F) r += {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
        else r.append(valido, inicio, i - inicio);
    }
    return r;
}

std::string escapar_xml(std::string_view t) {
    std::string r;
    r.reserve(t.size());
    for (char c : t) {
        switch (c) {
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '&': r += "&amp;"; break;
            case '\'': r += "&apos;"; break;
            case '"': r += "&quot;"; break;
            default: r += c;
        }
    }
    return r;
}

std::string reemplazar_todo(std::string_view texto, std::string_view de, std::string_view a) {
    if (de.empty()) return std::string(texto);
    // Built in one pass: replacing in place moves the tail once per occurrence.
    std::string r;
    std::size_t i = 0;
    for (auto j = texto.find(de); j != std::string_view::npos; j = texto.find(de, i)) {
        r.append(texto, i, j - i);
        r += a;
        i = j + de.size();
    }
    r.append(texto, i);
    return r;
}

namespace {

// The ASCII white space of es_espacio, tested in place: trimming is asked of every key and value
// of settings files of hundreds of lines.
bool espacio_ascii(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

std::string_view recortar(std::string_view s) {
    // Nearly every text trimmed starts and ends with a printable ASCII character, which no
    // white space is: told from the two ends alone.
    if (!s.empty()) {
        const auto a = static_cast<unsigned char>(s.front()), b = static_cast<unsigned char>(s.back());
        if (a > 0x20 && a < 0x80 && b > 0x20 && b < 0x80) return s;
    }
    std::size_t inicio = 0;
    while (inicio < s.size()) {
        // An ASCII byte is its own code point: decoding it would only say so at length. Nearly
        // every text trimmed here (settings keys and values, by the hundred) is nothing else.
        if (const auto c = static_cast<unsigned char>(s[inicio]); c < 0x80) {
            if (!espacio_ascii(c)) break;
            ++inicio;
            continue;
        }
        std::size_t j = inicio;
        if (largo_valido(s, j) == 0 || !es_espacio(siguiente(s, j))) break;
        inicio = j;
    }
    std::size_t fin = s.size();
    while (fin > inicio) {
        if (const auto c = static_cast<unsigned char>(s[fin - 1]); c < 0x80) {
            if (!espacio_ascii(c)) break;
            --fin;
            continue;
        }
        // Step back to the start of the last code point.
        std::size_t k = fin - 1;
        while (k > inicio && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && fin - k < 4) --k;
        std::size_t n = largo_valido(s, k), j = k;
        if (n == 0 || k + n != fin || !es_espacio(siguiente(s, j))) break;
        fin = k;
    }
    return s.substr(inicio, fin - inicio);
}

std::optional<std::uint32_t> leer_u32(std::string_view s) { return leer_decimal<std::uint32_t>(s); }
std::optional<std::uint64_t> leer_u64(std::string_view s) { return leer_decimal<std::uint64_t>(s); }

std::string rellenar(std::string_view texto, std::span<const Valor> valores) {
    std::string r;
    r.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        if (texto[i] == '{') {
            std::size_t fin = texto.find('}', i + 1);
            if (fin != std::string_view::npos) {
                std::string_view nombre = texto.substr(i + 1, fin - i - 1);
                auto v = std::find_if(valores.begin(), valores.end(), [&](const Valor& x) { return x.first == nombre; });
                if (v != valores.end()) {
                    r.append(v->second);
                    i = fin + 1;
                    continue;
                }
            }
        }
        r.push_back(texto[i]);
        ++i;
    }
    return r;
}

}  // namespace nucleo::texto

namespace nucleo {

Fallo fallo_traducible(std::string plantilla, std::vector<std::pair<std::string, std::string>> valores) {
    std::vector<texto::Valor> vistas(valores.begin(), valores.end());
    Fallo f;
    f.mensaje = texto::rellenar(plantilla, vistas);
    f.plantilla = std::move(plantilla);
    f.valores = std::move(valores);
    return f;
}

Fallo fallo_traducible(std::string plantilla, std::vector<std::pair<std::string, std::string>> valores,
                       std::vector<std::pair<std::string, Fallo>> motivos) {
    std::vector<texto::Valor> vistas(valores.begin(), valores.end());
    for (const auto& [nombre, m] : motivos) vistas.emplace_back(nombre, m.mensaje);
    Fallo f;
    f.mensaje = texto::rellenar(plantilla, vistas);
    f.plantilla = std::move(plantilla);
    f.valores = std::move(valores);
    for (auto& [nombre, m] : motivos) {
        m.hueco = std::move(nombre);
        f.motivos.push_back(std::move(m));
    }
    return f;
}

}  // namespace nucleo
