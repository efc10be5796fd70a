/*
 * Parses a JSON text in one pass into a flat vector of nodes, then reads, searches, writes out or
 * converts values through small handles on those nodes. DocumentoJson::analizar runs an
 * AnalizadorJson, whose valor picks a method by the first byte, and lista and objeto call valor
 * again for what they hold. A finished node carries the index just past its own members, and
 * iteration, buscar, anadir_json and a_json step between siblings by it. Numbers stay as tokens
 * until asked for. Number range, nesting depth and repeated keys are checked while parsing, so the
 * later conversions need no error handling.
 */
#include "graficos/json_vistas.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <locale.h>

#include <fmt/core.h>

#include "nucleo/json.hpp"
#include "nucleo/json_texto.hpp"
#include "nucleo/utf8.hpp"

namespace graficos {

namespace {

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// What the library's parser makes of a number it reads as a float: the C library's conversion,
// whatever the process's locale. Out of range it gives an infinity (refused) or a value near zero.
double doble_como_la_biblioteca(std::string_view token) {
    double v = 0;
    // from_chars ignores the locale and needs no terminator, so it settles ordinary tokens without
    // a copy. Out of range it leaves `v` unset and reports an error, and then strtod decides:
    // 1e400 becomes infinity, 1e-400 zero.
    const auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (ec == std::errc() && p == token.data() + token.size()) return v;
    // Made on the first token that needs it and kept for the life of the process.
    static const ::locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l reads up to a null byte, which a view into the middle of the text does not have.
    const std::string copia(token);
    return ::strtod_l(copia.c_str(), nullptr, c);
}


}  // namespace

// Recursive descent over the text, one node per value in document order; a container's members
// follow it and its `fin` points past them.
class AnalizadorJson {
public:
    AnalizadorJson(std::string_view texto, DocumentoJson& doc) : p_(texto.data()), fin_(texto.data() + texto.size()), doc_(doc) {}

    // Meant to run once, since it uses up the text. An empty text fails inside valor, and a second
    // value after the first fails here.
    bool todo() {
        if (!valor(0, {})) return false;
        espacios();
        if (p_ != fin_) return fallar("unexpected text after the value");
        return true;
    }
    // Set by the one failure that ends the parse: every caller returns false at once, so no later
    // message replaces it.
    std::string error;

private:
    const char* p_;
    // One past the last byte. The text need not end in a null, so `p_` is compared with this
    // before it is read.
    const char* fin_;
    DocumentoJson& doc_;
    // Scratch for claves_distintas, kept between objects to reuse its memory.
    std::vector<std::string_view> claves_;
    // Scratch for cadena: the string being decoded, copied into the document once complete.
    std::string escapado_;

    bool fallar(const char* que) {
        error = que;
        return false;
    }
    // Most calls find no white space at all: told from the first byte here, where it is inlined.
    void espacios() {
        // The cast matters: bytes past ASCII would be negative in a signed char and pass for
        // something below a space.
        if (p_ == fin_ || static_cast<unsigned char>(*p_) > ' ') return;
        saltar_espacios();
    }
    void saltar_espacios() {
        // Indentation goes by eight spaces at a time, and the spaces that begin a shorter run
        // in one step: pretty-printed settings are mostly that, a line feed and then spaces.
        while (p_ != fin_) {
            if constexpr (std::endian::native == std::endian::little) {
                if (fin_ - p_ >= 8) {
                    std::uint64_t x;
                    std::memcpy(&x, p_, 8);
                    // A byte equal to a space becomes zero, so on a little-endian machine the
                    // trailing zero bits count the leading spaces. Four spaces and then a quote
                    // leave 0x02 in the fifth byte: 33 zero bits, and 33 / 8 = 4.
                    const std::uint64_t otros = x ^ 0x2020202020202020ull;
                    if (otros == 0) {
                        p_ += 8;
                        continue;
                    }
                    if (const int n = std::countr_zero(otros) / 8; n > 0) {
                        // The byte after a shorter run is no space, and seldom other white space.
                        p_ += n;
                        // No check against `fin_` is needed: `n` is at most 7 here, so this byte
                        // is one of the eight just loaded.
                        if (static_cast<unsigned char>(*p_) > ' ') return;
                        continue;
                    }
                }
            }
            if (*p_ != ' ' && *p_ != '\n' && *p_ != '\r' && *p_ != '\t') return;
            ++p_;
        }
    }
    // Gives back an index and not a reference, because the vector may move its nodes when members
    // are added. `fin` stays 0 until cerrar.
    std::uint32_t nuevo(TipoJson tipo, std::string_view clave) {
        doc_.nodos_.push_back({tipo, 0, clave, {}});
        return static_cast<std::uint32_t>(doc_.nodos_.size() - 1);
    }
    // To be called once all the members are in, as it takes the current count for the end. In
    // {"a":[1,2],"b":3} the object is node 0 with fin 5, the list node 1 with fin 4, its elements
    // 2 and 3, and "b" node 4 with fin 5, so going from "a" to "b" is one step.
    void cerrar(std::uint32_t i) { doc_.nodos_[i].fin = static_cast<std::uint32_t>(doc_.nodos_.size()); }

    // `profundidad` counts the containers around this value, 0 at the root. `clave` is already
    // decoded, and empty for the root and for list elements.
    bool valor(int profundidad, std::string_view clave) {
        espacios();
        if (p_ == fin_) return fallar("unexpected end of text");
        switch (*p_) {
            case '{': return objeto(profundidad + 1, clave);
            case '[': return lista(profundidad + 1, clave);
            case '"': {
                std::string_view t;
                if (!cadena(t)) return false;
                const auto i = nuevo(TipoJson::texto, clave);
                doc_.nodos_[i].texto = t;
                cerrar(i);
                return true;
            }
            case 't': return literal("true", TipoJson::booleano, clave);
            case 'f': return literal("false", TipoJson::booleano, clave);
            case 'n': return literal("null", TipoJson::nulo, clave);
            // Anything else lands here, stray punctuation included. That is how [1,] is refused:
            // after the comma the ']' is read as a number and fails.
            default: return numero(clave);
        }
    }

    // Checks only the word itself. In "truex" the 'x' is left for the caller, which finds neither
    // a separator nor the end.
    bool literal(std::string_view palabra, TipoJson tipo, std::string_view clave) {
        if (static_cast<std::size_t>(fin_ - p_) < palabra.size() || std::string_view(p_, palabra.size()) != palabra)
            return fallar("invalid literal");
        const auto i = nuevo(tipo, clave);
        // true and false share one type, so this token is what tells them apart later.
        doc_.nodos_[i].texto = std::string_view(p_, palabra.size());
        p_ += palabra.size();
        cerrar(i);
        return true;
    }

    bool numero(std::string_view clave) {
        const char* inicio = p_;
        if (*p_ == '-') ++p_;
        if (p_ == fin_) return fallar("invalid number");
        if (*p_ == '0') {
            // A leading zero stands alone. For 01 the token is "0", and the caller then stumbles
            // on the 1.
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ != fin_ && es_digito(*p_)) ++p_;
        } else {
            return fallar(p_ == inicio ? "invalid literal" : "invalid number");
        }
        bool entero = true;
        bool exponente = false;
        if (p_ != fin_ && *p_ == '.') {
            ++p_;
            // JSON wants a digit after the point, so "1." is refused.
            if (p_ == fin_ || !es_digito(*p_)) return fallar("invalid number");
            while (p_ != fin_ && es_digito(*p_)) ++p_;
            entero = false;
        }
        if (p_ != fin_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != fin_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == fin_ || !es_digito(*p_)) return fallar("invalid number");
            while (p_ != fin_ && es_digito(*p_)) ++p_;
            entero = false;
            // A number with an exponent is a decimal even when its value is whole, as in 1e2.
            exponente = true;
        }
        const std::string_view token(inicio, static_cast<std::size_t>(p_ - inicio));
        TipoJson tipo = TipoJson::decimal;
        if (entero) {
            // Up to 18 digits always fit; longer ones are converted to know, and past the integer
            // types the library takes them as floats.
            tipo = *inicio == '-' ? TipoJson::entero : TipoJson::natural;
            // The size includes the sign. 18446744073709551615 still fits and stays natural; one
            // more makes it decimal, as does -9223372036854775809, one below the smallest signed
            // value.
            if (token.size() > 18) {
                bool cabe;
                if (tipo == TipoJson::entero) {
                    std::int64_t v;
                    cabe = std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc();
                } else {
                    std::uint64_t v;
                    cabe = std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc();
                }
                if (!cabe) tipo = TipoJson::decimal;
            }
        }
        // Without an exponent, fewer than 309 characters cannot reach the largest double.
        if (tipo == TipoJson::decimal && (exponente || token.size() > 308) &&
            !std::isfinite(doble_como_la_biblioteca(token)))
            return fallar("number overflow");
        const auto i = nuevo(tipo, clave);
        doc_.nodos_[i].texto = token;
        cerrar(i);
        return true;
    }

    bool hex4(std::uint32_t& v) {
        if (fin_ - p_ < 4) return fallar("invalid string: '\\u' must be followed by 4 hex digits");
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = *p_++;
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return fallar("invalid string: '\\u' must be followed by 4 hex digits");
        }
        return true;
    }

    // At the opening quote; `t` gets the decoded text, a view into the document's text unless
    // the string holds escapes.
    bool cadena(std::string_view& t) {
        ++p_;
        // Start of the run not yet copied. Until the first escape it is the whole string so far,
        // which is what lets an unescaped string remain a view.
        const char* inicio = p_;
        bool escapes = false;
        for (;;) {
            // Runs of plain characters, the whole of nearly every string, go by at once.
            // Eight at a time while none is a control character, a quote, a backslash or past ASCII.
            while (fin_ - p_ >= 8) {
                constexpr std::uint64_t kUnos = 0x0101010101010101ull, kAltos = 0x8080808080808080ull;
                // Sets the high bit of a zero byte: 0 - 1 gives 0xFF, whose high bit survives. XOR
                // with a repeated character makes zero of each byte equal to it, so this finds
                // quotes and backslashes.
                const auto hay_cero = [](std::uint64_t v) { return (v - kUnos) & ~v & kAltos; };
                std::uint64_t x;
                std::memcpy(&x, p_, 8);
                // The first term finds bytes below 0x20: 0x0A - 0x20 wraps to 0xEA, high bit set,
                // while 'a' gives 0x41. A borrow can also mark the byte above, such as a space
                // right after a line feed.
                const std::uint64_t raros = ((x - kUnos * 0x20) & ~x & kAltos) | (x & kAltos) | hay_cero(x ^ (kUnos * '"')) |
                                            hay_cero(x ^ (kUnos * '\\'));
                if (raros) {
                    // The tests can mark a byte wrongly only above one they mark rightly, so the
                    // lowest mark is the first byte to stop at: the bytes before it go at once.
                    if constexpr (std::endian::native == std::endian::little) p_ += std::countr_zero(raros) / 8;
                    break;
                }
                p_ += 8;
            }
            // Handles the last bytes, fewer than eight, and finds the exact stop where the block
            // above did not move to it.
            while (p_ != fin_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
                ++p_;
            }
            if (p_ == fin_) return fallar("invalid string: missing closing quote");
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c < 0x20) return fallar("invalid string: control character must be escaped");
            if (c >= 0x80) {
                const std::size_t n = nucleo::utf8::largo_valido(std::string_view(p_, static_cast<std::size_t>(fin_ - p_)), 0);
                if (n == 0) return fallar("invalid string: ill-formed UTF-8 byte");
                // A valid sequence is passed over whole and stays in the current run, so non-ASCII
                // text alone causes no copy.
                p_ += n;
                continue;
            }
            // A backslash: the rest is decoded into a text of its own.
            if (!escapes) {
                escapes = true;
                // Assign, not append: the buffer still holds the previous escaped string.
                escapado_.assign(inicio, p_);
            } else {
                escapado_.append(inicio, p_);
            }
            ++p_;
            if (p_ == fin_) return fallar("invalid string: missing closing quote");
            switch (*p_++) {
                case '"': escapado_ += '"'; break;
                case '\\': escapado_ += '\\'; break;
                case '/': escapado_ += '/'; break;
                case 'b': escapado_ += '\b'; break;
                case 'f': escapado_ += '\f'; break;
                case 'n': escapado_ += '\n'; break;
                case 'r': escapado_ += '\r'; break;
                case 't': escapado_ += '\t'; break;
                case 'u': {
                    std::uint32_t u;
                    if (!hex4(u)) return false;
                    // A low half is only valid right after a high one, and that case is consumed
                    // below, so here it stands alone.
                    if (u >= 0xDC00 && u <= 0xDFFF)
                        return fallar("invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        std::uint32_t bajo;
                        if (fin_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                            return fallar("invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
                        p_ += 2;
                        if (!hex4(bajo)) return false;
                        if (bajo < 0xDC00 || bajo > 0xDFFF)
                            return fallar("invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
                        u = 0x10000 + ((u - 0xD800) << 10) + (bajo - 0xDC00);
                    }
                    nucleo::utf8::agregar(escapado_, static_cast<char32_t>(u));
                    break;
                }
                default: return fallar("invalid string: forbidden character after backslash");
            }
            // The next run starts after the escape, so its raw characters never reach the decoded
            // text.
            inicio = p_;
        }
        if (!escapes) {
            t = std::string_view(inicio, static_cast<std::size_t>(p_ - inicio));
        } else {
            // The run after the last escape, possibly empty, is still to be added.
            escapado_.append(inicio, p_);
            // The view must point at the document's own copy, since `escapado_` is overwritten by
            // the next escaped string.
            t = doc_.decodificados_.emplace_back(escapado_);
        }
        ++p_;
        return true;
    }

    // Shared by lista and objeto, with `p_` at the opening bracket. The limit bounds the recursion
    // here and in the functions that later walk the values. The outermost container is level 1, so
    // exactly kProfundidadMaxima nested ones are accepted.
    bool abrir(int nivel) {
        if (nivel > nucleo::json::kProfundidadMaxima) return fallar("nesting too deep");
        ++p_;
        espacios();
        return true;
    }

    bool lista(int nivel, std::string_view clave) {
        if (!abrir(nivel)) return false;
        // Created before its elements, so that they follow it in the vector.
        const auto i = nuevo(TipoJson::lista, clave);
        // The empty list is handled apart because the loop below demands a value first, which is
        // also what refuses a trailing comma.
        if (p_ != fin_ && *p_ == ']') {
            ++p_;
            cerrar(i);
            return true;
        }
        for (;;) {
            if (!valor(nivel, {})) return false;
            espacios();
            if (p_ == fin_) return fallar("unexpected end of text");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') return fallar("expected ',' or ']'");
            ++p_;
            break;
        }
        cerrar(i);
        return true;
    }

    bool objeto(int nivel, std::string_view clave) {
        if (!abrir(nivel)) return false;
        const auto i = nuevo(TipoJson::objeto, clave);
        if (p_ != fin_ && *p_ == '}') {
            ++p_;
            cerrar(i);
            return true;
        }
        for (;;) {
            espacios();
            // After a comma this also refuses a closing brace, so {"a":1,} fails.
            if (p_ == fin_ || *p_ != '"') return fallar("expected a key");
            std::string_view k;
            if (!cadena(k)) return false;
            espacios();
            if (p_ == fin_ || *p_ != ':') return fallar("expected ':'");
            ++p_;
            // `k` goes into the member's own node; keys get no node of their own.
            if (!valor(nivel, k)) return false;
            espacios();
            if (p_ == fin_) return fallar("unexpected end of text");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return fallar("expected ',' or '}'");
            ++p_;
            break;
        }
        cerrar(i);
        // Must come after cerrar, because it walks the members up to this object's `fin`.
        return claves_distintas(i);
    }

    bool claves_distintas(std::uint32_t objeto) {
        const auto& nodos = doc_.nodos_;
        claves_.clear();
        // Jumping by `fin` visits only direct members, not what they contain.
        for (auto h = objeto + 1; h < nodos[objeto].fin; h = nodos[h].fin) claves_.push_back(nodos[h].clave);
        bool repetida = false;
        // At most 120 pairs for 16 keys, with no reordering; beyond that, sorting brings equal
        // keys together so that neighbours suffice.
        if (claves_.size() <= 16) {
            // Lengths and first bytes before the whole: most keys of one object differ there.
            for (std::size_t a = 0; a < claves_.size() && !repetida; ++a)
                for (std::size_t b = a + 1; b < claves_.size(); ++b)
                    if (claves_[a].size() == claves_[b].size() && (claves_[a].empty() || claves_[a][0] == claves_[b][0]) &&
                        claves_[a] == claves_[b]) {
                        repetida = true;
                        break;
                    }
        } else {
            std::sort(claves_.begin(), claves_.end());
            repetida = std::adjacent_find(claves_.begin(), claves_.end()) != claves_.end();
        }
        return !repetida || fallar("repeated key");
    }
};

nucleo::Resultado<DocumentoJson> DocumentoJson::analizar(std::string_view texto) {
    DocumentoJson doc;
    // About one node per twenty characters in the files this reads; growth covers the rest.
    doc.nodos_.reserve(texto.size() / 20 + 4);
    AnalizadorJson a(texto, doc);
    // On failure the half-built document, with containers still unclosed, is dropped and only the
    // message leaves.
    if (!a.todo()) return nucleo::fallo(a.error);
    // Handles keep a pointer to their document; none has been made yet, so moving it out here
    // leaves none pointing at the local one.
    return doc;
}

double ValorJson::numero() const {
    const auto t = texto();
    // A token the parser took for an integer is digits, after a '-' when negative; up to 18 of them
    // never overflow, and summed in place they spare the library's checked conversion, asked
    // several times of every option of a file.
    const auto cifras = [](std::string_view d) {
        std::uint64_t v = 0;
        for (const char c : d) v = v * 10 + static_cast<std::uint64_t>(c - '0');
        return v;
    };
    switch (tipo()) {
        case TipoJson::entero: {
            // 19 characters are the sign and 18 digits. The sign is cut off, the digits are summed
            // unsigned, and the result is negated.
            if (t.size() <= 19) return static_cast<double>(-static_cast<std::int64_t>(cifras(t.substr(1))));
            std::int64_t v = 0;
            // The result needs no check: numero in the parser typed as decimal whatever does not
            // fit.
            std::from_chars(t.data(), t.data() + t.size(), v);
            return static_cast<double>(v);
        }
        case TipoJson::natural: {
            if (t.size() <= 18) return static_cast<double>(cifras(t));
            std::uint64_t v = 0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            return static_cast<double>(v);
        }
        case TipoJson::decimal: return doble_como_la_biblioteca(t);
        default: return 0;
    }
}

// A linear search over direct members. Keys are distinct, so the first match is the only one. A
// missing member gives an empty value, on which buscar can be called again.
ValorJson ValorJson::buscar(std::string_view clave) const {
    if (!es_objeto()) return {};
    // The first byte before the whole key: most members' keys differ there, and a comparison of
    // the whole is a call.
    for (auto h : *this)
        if (const auto k = h.clave(); k.size() == clave.size() && (k.empty() || k[0] == clave[0]) && k == clave) return h;
    return {};
}

// Appends to `out` without clearing it, and calls itself for members and elements.
void anadir_json(std::string& out, ValorJson v) {
    switch (v.tipo()) {
        case TipoJson::nulo:
        // A handle without a document has type nulo and no token, and is written as null too.
        case TipoJson::booleano: out += v.texto().empty() ? std::string_view("null") : v.texto(); break;
        case TipoJson::entero: {
            std::int64_t n = 0;
            std::from_chars(v.texto().data(), v.texto().data() + v.texto().size(), n);
            // Written from the value and not from the token, so -0 comes out as 0.
            out += std::to_string(n);
            break;
        }
        case TipoJson::natural: {
            std::uint64_t n = 0;
            std::from_chars(v.texto().data(), v.texto().data() + v.texto().size(), n);
            out += std::to_string(n);
            break;
        }
        // Only the double is passed on, so the spelling of the token, such as the last zero of
        // 12.50, does not survive.
        case TipoJson::decimal: nucleo::json::anadir(out, Json(v.numero())); break;
        case TipoJson::texto: nucleo::json::anadir_texto(out, v.texto()); break;
        case TipoJson::lista: {
            out += '[';
            bool primero = true;
            for (auto h : v) {
                if (!primero) out += ',';
                primero = false;
                anadir_json(out, h);
            }
            out += ']';
            break;
        }
        case TipoJson::objeto: {
            out += '{';
            bool primero = true;
            for (auto h : v) {
                if (!primero) out += ',';
                primero = false;
                // Keys were decoded when read, so they go through the same writer as strings and
                // are not copied raw.
                nucleo::json::anadir_texto(out, h.clave());
                out += ':';
                anadir_json(out, h);
            }
            out += '}';
            break;
        }
    }
}

std::string escribir_json(ValorJson v) {
    std::string out;
    anadir_json(out, v);
    return out;
}

// Copies strings and keys, so the result does not depend on the document or its text.
Json a_json(ValorJson v) {
    switch (v.tipo()) {
        case TipoJson::nulo: return nullptr;
        case TipoJson::booleano: return v.booleano();
        case TipoJson::entero: {
            std::int64_t n = 0;
            std::from_chars(v.texto().data(), v.texto().data() + v.texto().size(), n);
            return n;
        }
        case TipoJson::natural: {
            std::uint64_t n = 0;
            std::from_chars(v.texto().data(), v.texto().data() + v.texto().size(), n);
            return n;
        }
        case TipoJson::decimal: return v.numero();
        case TipoJson::texto: return std::string(v.texto());
        case TipoJson::lista: {
            // Starting from an array keeps an empty list an empty list; a default Json would be
            // null.
            Json r = Json::array();
            for (auto h : v) r.push_back(a_json(h));
            return r;
        }
        case TipoJson::objeto: {
            Json r = Json::object();
            // The parser has refused repeated keys, so each key added is new to `r`.
            for (auto h : v) nucleo::json::anadir_nueva(r, std::string(h.clave()), a_json(h));
            return r;
        }
    }
    // All the types return above; this only gives the function a value on every path.
    return nullptr;
}

}  // namespace graficos
