#include "nucleo/json.hpp"
#include "nucleo/json_texto.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>
#include <algorithm>

#include <fmt/core.h>

#include "nucleo/utf8.hpp"

// The one copy of the value type's members every other file calls (json.hpp declares it extern).
template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace nucleo::json {

namespace {

// Faults found by our own rules while the parser runs.
struct Rechazo : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- writing ----------------------------------------------------------------------------

bool corriente(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// Whether any of eight bytes is below 0x20, has its high bit set, or is a quote or a backslash.
bool hay_raros(std::uint64_t x) {
    constexpr std::uint64_t kUnos = 0x0101010101010101ull, kAltos = 0x8080808080808080ull;
    const auto hay_cero = [](std::uint64_t v) { return (v - kUnos) & ~v & kAltos; };
    return (((x - kUnos * 0x20) & ~x & kAltos) | (x & kAltos) | hay_cero(x ^ (kUnos * '"')) | hay_cero(x ^ (kUnos * '\\'))) != 0;
}

// How many bytes from `i` on are plain, eight at a time while they last: a test per byte was
// most of the cost of writing lists of a few hundred records.
std::size_t fin_corrientes(std::string_view s, std::size_t i) {
    while (i + 8 <= s.size()) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + i, 8);
        if (hay_raros(x)) break;
        i += 8;
    }
    while (i < s.size() && corriente(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// Appends `s` as a JSON string, replacing each invalid UTF-8 sequence by U+FFFD. Runs of plain
// characters go in whole: most texts are nothing else.
void escribir_texto(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t i = fin_corrientes(s, 0);
    if (i == s.size()) {
        // A plain text, the usual case, goes in with its quotes in one step: a list of a few
        // hundred records writes thousands of short texts, and three appends each cost more
        // than the copying.
        const std::size_t n = out.size();
        out.resize(n + s.size() + 2);
        char* p = out.data() + n;
        *p = '"';
        if (!s.empty()) std::memcpy(p + 1, s.data(), s.size());
        p[s.size() + 1] = '"';
        return;
    }
    out += '"';
    out.append(s.data(), i);
    while (i < s.size()) {
        const std::size_t fin = fin_corrientes(s, i);
        out.append(s.data() + i, fin - i);
        i = fin;
        if (i == s.size()) break;
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
            }
            ++i;
            continue;
        }
        std::size_t n = utf8::largo_valido(s, i);
        if (n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += utf8::kSustitutoUtf8;
            ++i;
        }
    }
    out += '"';
}

char* escribir_texto(char* p, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    *p++ = '"';
    std::size_t i = 0;
    // Plain bytes are copied eight at a time as they are tested, and a text of eight bytes or
    // more ends with its last eight, overlapping the ones already copied: the texts of an answer
    // are thousands of short ones, where a test and a copy per byte cost most.
    const std::size_t n = s.size();
    if (n < 8) {
        // Short texts byte by byte, without the calls of the general loop below.
        while (i < n && corriente(static_cast<unsigned char>(s[i]))) {
            p[i] = s[i];
            ++i;
        }
        p += i;
        if (i == n) {
            *p++ = '"';
            return p;
        }
    }
    while (i + 8 <= n) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + i, 8);
        if (hay_raros(x)) break;
        std::memcpy(p, &x, 8);
        p += 8;
        i += 8;
    }
    if (i < n && n >= 8 && i + 8 > n) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + n - 8, 8);
        if (!hay_raros(x)) {
            // Nothing before `i` was escaped, so the output keeps step with the input.
            std::memcpy(p - (i - (n - 8)), &x, 8);
            p += n - i;
            i = n;
        }
    }
    if (i == n) {
        *p++ = '"';
        return p;
    }
    while (true) {
        const std::size_t fin = fin_corrientes(s, i);
        std::memcpy(p, s.data() + i, fin - i);
        p += fin - i;
        i = fin;
        if (i == s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            *p++ = '\\';
            switch (c) {
                case '"': *p++ = '"'; break;
                case '\\': *p++ = '\\'; break;
                case '\b': *p++ = 'b'; break;
                case '\f': *p++ = 'f'; break;
                case '\n': *p++ = 'n'; break;
                case '\r': *p++ = 'r'; break;
                case '\t': *p++ = 't'; break;
                default:
                    std::memcpy(p, "u00", 3);
                    p[3] = kHex[c >> 4];
                    p[4] = kHex[c & 0xF];
                    p += 5;
            }
            ++i;
            continue;
        }
        if (const std::size_t n = utf8::largo_valido(s, i); n > 0) {
            std::memcpy(p, s.data() + i, n);
            p += n;
            i += n;
        } else {
            std::memcpy(p, utf8::kSustitutoUtf8.data(), utf8::kSustitutoUtf8.size());
            p += utf8::kSustitutoUtf8.size();
            ++i;
        }
    }
    *p++ = '"';
    return p;
}

char* escribir_flotante(char* p, double v) {
    if (!std::isfinite(v)) {
        std::memcpy(p, "null", 4);
        return p + 4;
    }
    // A whole number of up to five digits, as most settings' bounds and steps are, is written
    // as the integer it is: the shortest form of such a double is its digits, and converting
    // the double costs several times more.
    if (v > -100000.0 && v < 100000.0 && v == static_cast<double>(static_cast<std::int32_t>(v)) &&
        !(v == 0.0 && std::signbit(v))) {
        p = std::to_chars(p, p + kCotaFlotante, static_cast<std::int32_t>(v)).ptr;
        std::memcpy(p, ".0", 2);
        return p + 2;
    }
    const auto [fin, ec] = std::to_chars(p, p + kCotaFlotante, v);
    const std::string_view t(p, static_cast<std::size_t>(fin - p));
    p = fin;
    if (t.find_first_of(".e") == std::string_view::npos) {
        std::memcpy(p, ".0", 2);
        p += 2;
    }
    return p;
}

void escribir_flotante(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view t(buf, static_cast<std::size_t>(fin - buf));
    out += t;
    if (t.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void escribir_valor(std::string& out, const Json& j, bool bonito, int nivel) {
    auto sangria = [&](int n) {
        out += '\n';
        out.append(static_cast<std::size_t>(n) * 2, ' ');
    };
    switch (j.type()) {
        case Json::value_t::null: out += "null"; break;
        case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: out += std::to_string(j.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += std::to_string(j.get<std::uint64_t>()); break;
        case Json::value_t::number_float: escribir_flotante(out, j.get<double>()); break;
        case Json::value_t::string: escribir_texto(out, j.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            if (j.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            bool primero = true;
            for (const auto& e : j) {
                if (!primero) out += ',';
                primero = false;
                if (bonito) sangria(nivel + 1);
                escribir_valor(out, e, bonito, nivel + 1);
            }
            if (bonito) sangria(nivel);
            out += ']';
            break;
        }
        case Json::value_t::object: {
            if (j.empty()) {
                out += "{}";
                break;
            }
            out += '{';
            bool primero = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!primero) out += ',';
                primero = false;
                if (bonito) sangria(nivel + 1);
                escribir_texto(out, it.key());
                out += bonito ? ": " : ":";
                escribir_valor(out, it.value(), bonito, nivel + 1);
            }
            if (bonito) sangria(nivel);
            out += '}';
            break;
        }
        case Json::value_t::binary:
        case Json::value_t::discarded: out += "null"; break;
    }
}

// Builds the value as the parser reads it. The library's own builder inserts each key of an
// ordered object by searching the keys before it, which makes an object of many keys quadratic
// (a learned-locations file of 50,000 folders took seconds); keys are checked for repeats here
// anyway, so each one is simply appended.
class Constructor {
public:
    explicit Constructor(std::span<const TopeLista> topes = {}) : topes_(topes) {}

    Json raiz;
    bool recortada = false;

    bool null() { return poner(Json(nullptr)); }
    bool boolean(bool v) { return poner(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return poner(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return poner(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return poner(Json(v)); }
    bool string(Json::string_t& v) { return poner(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return poner(Json::binary(std::move(v))); }

    bool start_object(std::size_t) {
        abrir();
        if (saltando_ > 0 || pasa_de_su_tope()) {
            ++saltando_;
            return true;
        }
        auto segmento = segmento_nuevo();
        entrar(poner_y_dar(Json::object()), segmento);
        claves_.emplace_back();
        return true;
    }
    bool key(Json::string_t& clave) {
        if (saltando_ > 0) return true;
        // Most objects have a handful of keys: looking through them beats building a set (a copy
        // and a node per key). The set is filled only once an object outgrows that.
        const auto& lista = static_cast<const Json::object_t::Container&>(pila_.back()->get_ref<const Json::object_t&>());
        auto& vistas = claves_.back();
        bool repetida;
        if (lista.size() < kClavesSinConjunto) {
            repetida = std::any_of(lista.begin(), lista.end(), [&](const auto& par) { return par.first == clave; });
        } else {
            if (vistas.empty())
                for (const auto& par : lista) vistas.insert(par.first);
            repetida = !vistas.insert(clave).second;
        }
        if (repetida) throw Rechazo(fmt::format("repeated key \"{}\"", clave));
        clave_ = std::move(clave);
        return true;
    }
    bool end_object() {
        --profundidad_;
        if (saltando_ > 0) {
            --saltando_;
            return true;
        }
        salir();
        claves_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        abrir();
        if (saltando_ > 0 || pasa_de_su_tope()) {
            ++saltando_;
            return true;
        }
        auto segmento = segmento_nuevo();
        entrar(poner_y_dar(Json::array()), segmento);
        return true;
    }
    bool end_array() {
        --profundidad_;
        if (saltando_ > 0) {
            --saltando_;
            return true;
        }
        salir();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw Rechazo(e.what());
    }

private:
    std::vector<Json*> pila_;
    static constexpr std::size_t kClavesSinConjunto = 16;
    std::vector<std::set<std::string>> claves_;
    std::string clave_;
    int profundidad_ = 0;
    // With bounded lists: where each open value sits (its keys from the top, "*" for an array's
    // element) and how many values each open array may keep. What goes past a bound is read for
    // its syntax only, never built.
    std::span<const TopeLista> topes_;
    std::string ruta_;
    std::vector<std::size_t> largos_ruta_;
    std::vector<std::size_t> maximos_;
    int saltando_ = 0;

    void abrir() {
        if (++profundidad_ > kProfundidadMaxima)
            throw Rechazo(fmt::format("nesting deeper than {} levels", kProfundidadMaxima));
    }
    // Whether the value about to be added is one more than its array keeps.
    bool pasa_de_su_tope() {
        if (topes_.empty() || pila_.empty() || !pila_.back()->is_array() || pila_.back()->size() < maximos_.back())
            return false;
        recortada = true;
        return true;
    }
    // The step from the innermost open value to the one about to open (taken before its key is).
    std::string segmento_nuevo() const {
        if (topes_.empty() || pila_.empty()) return {};
        return pila_.back()->is_array() ? std::string("*") : clave_;
    }
    void entrar(Json* v, const std::string& segmento) {
        pila_.push_back(v);
        if (topes_.empty()) return;
        largos_ruta_.push_back(ruta_.size());
        if (pila_.size() > 2) ruta_ += '/';
        ruta_ += segmento;
        std::size_t maximo = std::numeric_limits<std::size_t>::max();
        if (v->is_array())
            for (const auto& t : topes_)
                if (t.ruta == ruta_) maximo = t.maximo;
        maximos_.push_back(maximo);
    }
    void salir() {
        pila_.pop_back();
        if (topes_.empty()) return;
        ruta_.resize(largos_ruta_.back());
        largos_ruta_.pop_back();
        maximos_.pop_back();
    }
    bool poner(Json&& v) {
        if (saltando_ > 0 || pasa_de_su_tope()) return true;
        poner_y_dar(std::move(v));
        return true;
    }
    // Where the value went. Only the innermost open value ever grows, so the pointers to the
    // open values above it stay valid.
    Json* poner_y_dar(Json&& v) {
        if (pila_.empty()) {
            raiz = std::move(v);
            return &raiz;
        }
        Json& arriba = *pila_.back();
        if (arriba.is_array()) {
            arriba.get_ref<Json::array_t&>().push_back(std::move(v));
            return &arriba.get_ref<Json::array_t&>().back();
        }
        auto& lista = static_cast<Json::object_t::Container&>(arriba.get_ref<Json::object_t&>());
        lista.emplace_back(std::move(clave_), std::move(v));
        return &lista.back().second;
    }
};

Resultado<Json> construir(std::string_view texto, Constructor& constructor) {
    if (texto.size() >= 3 && static_cast<unsigned char>(texto[0]) == 0xEF &&
        static_cast<unsigned char>(texto[1]) == 0xBB && static_cast<unsigned char>(texto[2]) == 0xBF)
        return fallo("byte-order mark before the value");
    // The parser takes a NUL for the end of the input, so whatever follows one would be dropped
    // unseen (and lost on the next write). A NUL is valid nowhere in a JSON text.
    if (auto cero = texto.find('\0'); cero != std::string_view::npos)
        return fallo(fmt::format("NUL byte at offset {}", cero));
    try {
        Json::sax_parse(texto.begin(), texto.end(), &constructor, nlohmann::json::input_format_t::json,
                        /*strict=*/true, /*ignore_comments=*/false);
    } catch (const Rechazo& e) {
        return fallo(e.what());
    } catch (const nlohmann::json::exception& e) {
        return fallo(e.what());
    }
    return std::move(constructor.raiz);
}

}  // namespace

Resultado<Json> analizar(std::string_view texto) {
    Constructor constructor;
    return construir(texto, constructor);
}

Resultado<Json> analizar(std::string_view texto, std::span<const TopeLista> topes, bool* recortada) {
    Constructor constructor(topes);
    auto r = construir(texto, constructor);
    if (recortada) *recortada = r && constructor.recortada;
    return r;
}

void anadir_texto(std::string& out, std::string_view texto) { escribir_texto(out, texto); }
char* anadir_texto(char* p, std::string_view texto) { return escribir_texto(p, texto); }
char* anadir_flotante(char* p, double v) { return escribir_flotante(p, v); }

void anadir(std::string& out, const Json& valor) { escribir_valor(out, valor, false, 0); }

std::string escribir(const Json& valor, Formato formato) {
    std::string out;
    escribir_valor(out, valor, formato == Formato::bonito, 0);
    return out;
}

bool quitar_clave(Json& objeto, std::string_view clave) {
    if (!objeto.is_object()) return false;
    auto it = objeto.find(clave);
    if (it == objeto.end()) return false;
    auto ultimo = std::prev(objeto.end());
    if (it != ultimo) {
        // Move the last entry into the removed slot, keeping the others where they are. Keys
        // are const in place, so the entries are moved into a new list (appended, not searched).
        auto& viejas = static_cast<Json::object_t::Container&>(objeto.get_ref<Json::object_t&>());
        const auto hueco = static_cast<std::size_t>(std::distance(objeto.begin(), it));
        Json::object_t::Container nuevas;
        nuevas.reserve(viejas.size() - 1);
        for (std::size_t i = 0; i + 1 < viejas.size(); ++i) {
            auto& e = i == hueco ? viejas.back() : viejas[i];
            nuevas.emplace_back(e.first, std::move(e.second));
        }
        Json nuevo = Json::object();
        static_cast<Json::object_t::Container&>(nuevo.get_ref<Json::object_t&>()) = std::move(nuevas);
        objeto = std::move(nuevo);
    } else {
        objeto.erase(it);
    }
    return true;
}

void anadir_nueva(Json& objeto, std::string clave, Json valor) {
    if (!objeto.is_object()) objeto = Json::object();
    auto& miembros = static_cast<Json::object_t::Container&>(objeto.get_ref<Json::object_t&>());
    if (miembros.size() == miembros.capacity()) {
        // A member cannot be moved (its key is const), so the list's own growth would copy every
        // value whole: the values are moved into a larger list instead.
        Json::object_t::Container mayor;
        mayor.reserve(std::max<std::size_t>(8, miembros.size() * 2));
        for (auto& m : miembros) mayor.emplace_back(m.first, std::move(m.second));
        miembros.swap(mayor);
    }
    miembros.emplace_back(std::move(clave), std::move(valor));
}

Indice::Indice(Json& objeto) : objeto_(&objeto) {
    if (!objeto.is_object()) objeto = Json::object();
    std::size_t i = 0;
    for (auto it = objeto.begin(); it != objeto.end(); ++it) posiciones_.emplace(it.key(), i++);
}

Json* Indice::buscar(const std::string& clave) {
    auto p = posiciones_.find(clave);
    if (p == posiciones_.end()) return nullptr;
    return &static_cast<Json::object_t::Container&>(objeto_->get_ref<Json::object_t&>())[p->second].second;
}

Json& Indice::operator[](const std::string& clave) {
    if (Json* v = buscar(clave)) return *v;
    auto& lista = static_cast<Json::object_t::Container&>(objeto_->get_ref<Json::object_t&>());
    posiciones_.emplace(clave, lista.size());
    lista.emplace_back(clave, nullptr);
    return lista.back().second;
}

namespace {

// Byte for byte, length first, so no two texts share a key.
void texto_crudo(std::string& out, const std::string& t) {
    out += fmt::format("s{}:", t.size());
    out += t;
}

void clave_equivalente_en(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            // Members in key order, so that two orders of the same members give one text.
            std::vector<std::pair<const std::string*, const Json*>> miembros;
            miembros.reserve(v.size());
            for (auto it = v.begin(); it != v.end(); ++it) miembros.emplace_back(&it.key(), &it.value());
            std::sort(miembros.begin(), miembros.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
            out += '{';
            for (const auto& [clave, valor] : miembros) {
                texto_crudo(out, *clave);
                out += ':';
                clave_equivalente_en(out, *valor);
                out += ',';
            }
            out += '}';
            break;
        }
        case Json::value_t::array:
            out += '[';
            for (const auto& e : v) {
                clave_equivalente_en(out, e);
                out += ',';
            }
            out += ']';
            break;
        case Json::value_t::string: texto_crudo(out, v.get_ref<const std::string&>()); break;
        // 5 read as unsigned and 5 built as a signed integer are equal; a float never equals one.
        case Json::value_t::number_unsigned: out += fmt::format("i{}", v.get<std::uint64_t>()); break;
        case Json::value_t::number_integer: out += fmt::format("i{}", v.get<std::int64_t>()); break;
        case Json::value_t::number_float: {
            const double d = v.get<double>();
            out += d == 0.0 ? std::string("f0") : fmt::format("f{}", d);
            break;
        }
        case Json::value_t::boolean: out += v.get<bool>() ? "t" : "b"; break;
        case Json::value_t::null: out += 'n'; break;
        default: out += 'x' + v.dump(); break;
    }
}

}  // namespace

std::string clave_equivalente(const Json& valor) {
    std::string r;
    clave_equivalente_en(r, valor);
    return r;
}

namespace {

bool comparar(const Json& a, const Json& b, bool en_orden);

// Two objects of the same size in different orders: each key of one looked up in a hash of the
// other's keys (the object's own search would make this the square of their size).
bool mismos_miembros(const Json& a, const Json& b) {
    std::unordered_map<std::string_view, const Json*> suyos;
    suyos.reserve(b.size());
    for (auto y = b.begin(); y != b.end(); ++y) suyos.emplace(y.key(), &y.value());
    for (auto x = a.begin(); x != a.end(); ++x) {
        auto otro = suyos.find(x.key());
        if (otro == suyos.end() || !comparar(x.value(), *otro->second, false)) return false;
    }
    return true;
}

// Integers and floats stay apart (1 is not 1.0); objects compare key by key, in order or not.
bool comparar(const Json& a, const Json& b, bool en_orden) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() != b.is_number_float()) return false;
        return a == b;
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!comparar(a[i], b[i], en_orden)) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        auto y = b.begin();
        for (auto x = a.begin(); x != a.end(); ++x, ++y) {
            if (en_orden) {
                if (x.key() != y.key() || !comparar(x.value(), y.value(), en_orden)) return false;
            } else if (x.key() == y.key()) {
                // Same order so far: no search needed.
                if (!comparar(x.value(), y.value(), en_orden)) return false;
            } else {
                return mismos_miembros(a, b);
            }
        }
        return true;
    }
    return a == b;
}

}  // namespace

bool iguales(const Json& a, const Json& b) { return comparar(a, b, true); }

bool equivalentes(const Json& a, const Json& b) { return comparar(a, b, false); }

std::string describir_valor(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
        case Json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
        case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
        case Json::value_t::number_float: return fmt::format("floating point `{}`", escribir(v));
        case Json::value_t::string: return fmt::format("string {}", escribir(v));
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        case Json::value_t::binary: return "bytes";
        default: return "value";
    }
}

namespace detalle {
void tipo_erroneo(const Json& j, const char* esperado) {
    throw ErrorJson(fmt::format("invalid type: {}, expected {}", describir_valor(j), esperado));
}
void fuera_de_rango(const Json& j, std::int64_t minimo, std::uint64_t maximo) {
    throw ErrorJson(fmt::format("invalid value: {}, expected an integer from {} to {}", describir_valor(j), minimo, maximo));
}
}  // namespace detalle

Lector::Lector(const Json& j) : j_(j) {
    if (!j.is_object() && !j.is_array()) detalle::tipo_erroneo(j, "a record");
}

const Json* Lector::siguiente(const char* clave) {
    if (j_.is_object()) {
        auto it = j_.find(clave);
        return it == j_.end() ? nullptr : &it.value();
    }
    auto i = posicion_++;
    return i < j_.size() ? &j_[i] : nullptr;
}

void Lector::fin() const {
    if (j_.is_array() && j_.size() > posicion_)
        throw ErrorJson(fmt::format("invalid length {}, expected fewer elements in array", j_.size()));
}

void exigir_claves(const Json& j, std::initializer_list<const char*> claves, std::size_t largo_minimo,
                   const char* registro) {
    detalle::exigir_claves_de(j, std::span<const char* const>(claves.begin(), claves.size()), largo_minimo, registro);
}

void detalle::exigir_claves_de(const Json& j, std::span<const char* const> claves, std::size_t largo_minimo,
                               const char* registro) {
    if (j.is_object()) {
        for (const char* c : claves)
            if (!j.contains(c)) throw ErrorJson(fmt::format("missing field `{}`", c));
    } else if (j.is_array() && j.size() < largo_minimo) {
        if (registro)
            throw ErrorJson(fmt::format("invalid length {}, expected struct {} with {} elements", j.size(), registro, largo_minimo));
        throw ErrorJson(fmt::format("invalid length {}, expected at least {} elements", j.size(), largo_minimo));
    }
}

}  // namespace nucleo::json
