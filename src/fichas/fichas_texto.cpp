// The texts of the game cards: the card record, the card file, the store's answer and the
// clean-up of the store's description.
#include <array>

#include "fichas/fichas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace fichas {

namespace {

// One named character reference, without its "&" and ";".
struct Entidad {
    std::string_view nombre;
    char32_t caracter;
};

// The store writes these in its descriptions; "nbsp" becomes a plain space on purpose, so the
// trimming that follows removes it.
constexpr std::array<Entidad, 34> kEntidades{{
    {"lt", U'<'},         {"gt", U'>'},         {"amp", U'&'},        {"reg", U'\u00AE'},
    {"deg", U'\u00B0'},   {"quot", U'"'},       {"apos", U'\''},      {"nbsp", U' '},
    {"copy", U'\u00A9'},  {"bull", U'\u2022'},  {"uuml", U'\u00FC'},  {"ouml", U'\u00F6'},
    {"auml", U'\u00E4'},  {"trade", U'\u2122'}, {"ndash", U'\u2013'}, {"mdash", U'\u2014'},
    {"lsquo", U'\u2018'}, {"times", U'\u00D7'}, {"szlig", U'\u00DF'}, {"hellip", U'\u2026'},
    {"middot", U'\u00B7'}, {"eacute", U'\u00E9'}, {"egrave", U'\u00E8'}, {"aacute", U'\u00E1'},
    {"iacute", U'\u00ED'}, {"oacute", U'\u00F3'}, {"uacute", U'\u00FA'}, {"ntilde", U'\u00F1'},
    {"ccedil", U'\u00E7'}, {"ldquo", U'\u201C'}, {"rdquo", U'\u201D'}, {"laquo", U'\u00AB'},
    {"raquo", U'\u00BB'}, {"rsquo", U'\u2019'},
}};

// Returns -1 for a character that is no digit in the chosen base; letters count only in
// hexadecimal.
int valor_digito(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#65", "#x41", "#X+41": a Unicode scalar value, or nothing.
std::optional<char32_t> numerica(std::string_view n) {
    // The "#" is what separates a number from a name, so entidad can try this first and go on to
    // the table.
    if (n.empty() || n[0] != '#') return std::nullopt;
    n.remove_prefix(1);
    bool hex = false;
    if (!n.empty() && (n[0] == 'x' || n[0] == 'X')) {
        hex = true;
        n.remove_prefix(1);
    }
    if (!n.empty() && n[0] == '+') n.remove_prefix(1);
    if (n.empty()) return std::nullopt;
    // "#x41" gives 4, then 4 * 16 + 1 = 65, the letter A. Checking the 32-bit bound after each
    // digit keeps the 64-bit sum from ever overflowing, however many digits come.
    std::uint64_t v = 0;
    for (char c : n) {
        int d = valor_digito(c, hex);
        if (d < 0) return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    // Surrogates and values past the last Unicode code point have no valid UTF-8 form, so the
    // reference stays as plain text.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(v);
}

// Names are matched with their case: "amp" is found and "AMP" is not.
std::optional<char32_t> entidad(std::string_view nombre) {
    if (auto n = numerica(nombre)) return n;
    for (const auto& e : kEntidades)
        if (e.nombre == nombre) return e.caracter;
    return std::nullopt;
}

// The texts of an array, or of the member `miembro` of its object elements; anything else skipped.
std::vector<std::string> lista_textos(const Json* valor, const char* miembro) {
    std::vector<std::string> r;
    if (!valor || !valor->is_array()) return r;
    for (const auto& e : *valor) {
        // With no member name the element itself must be the text. With one, {"description":
        // "Action"} yields "Action", and an element lacking the member is passed over without
        // failing the list.
        const Json* t = &e;
        if (miembro) {
            if (!e.is_object()) continue;
            auto it = e.find(miembro);
            if (it == e.end()) continue;
            t = &it.value();
        }
        if (t->is_string()) r.push_back(t->get<std::string>());
    }
    return r;
}

// Gives null for a missing member and for a value that is not an object, so lookups can be chained
// without checking each level. The pointer refers into j and is valid only as long as j is.
const Json* miembro(const Json& j, const char* nombre) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(nombre);
    return it == j.end() ? nullptr : &it.value();
}

}  // namespace

// These key names are the stored format and must match the ones from_json reads, because a missing
// key is silently left at its default.
void to_json(Json& j, const DatosTienda& d) {
    j = Json::object();
    j["descripcion"] = d.descripcion;
    j["desarrolladores"] = d.desarrolladores;
    j["editores"] = d.editores;
    j["generos"] = d.generos;
    j["fecha"] = d.fecha;
    j["metacritic"] = d.metacritic;
    j["guardado"] = d.guardado;
}

void from_json(const Json& j, DatosTienda& d) {
    nucleo::json::Lector{j}("descripcion", d.descripcion)("desarrolladores", d.desarrolladores)(
        "editores", d.editores)("generos", d.generos)("fecha", d.fecha)("metacritic", d.metacritic)(
        "guardado", d.guardado)
        .fin();
}

// The top level is checked first, so an array or a bare value gives an error with its own message
// instead of reaching the conversion.
nucleo::Resultado<Fichas> leer_fichas(std::string_view bytes) {
    auto j = nucleo::json::analizar(bytes);
    if (!j) return j.error();
    if (!j->is_object()) return nucleo::fallo("fichas.json no es un objeto");
    return nucleo::json::a_registro<Fichas>(*j);
}

// Map keys are unique, which is what lets each card be appended without a search for an existing
// key.
std::string escribir_fichas(const Fichas& f) {
    Json j = Json::object();
    for (const auto& [clave, ficha] : f) nucleo::json::anadir_nueva(j, clave, ficha);
    return nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

// Makes one pass and never reads its own output again: "&amp;lt;" becomes "&lt;", not "<".
// Anything unrecognised is copied as it stands.
std::string decodificar_entidades(std::string_view t) {
    std::string r;
    r.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '&') {
            r.push_back(t[i++]);
            continue;
        }
        // A name of 1 to 9 characters: the ";" must come within the next 10.
        const auto hasta = std::min(t.size(), i + 11);
        const auto fin = t.substr(0, hasta).find(';', i + 1);
        if (fin != std::string_view::npos) {
            if (auto c = entidad(t.substr(i + 1, fin - i - 1))) {
                nucleo::utf8::agregar(r, *c);
                i = fin + 1;
                continue;
            }
        }
        // Only the "&" is copied and the scan resumes right behind it, so in "&&lt;" the second
        // one is still decoded, giving "&<".
        r.push_back('&');
        ++i;
    }
    return r;
}

// Markup goes before the references are decoded. In the other order, a text that writes
// "&lt;b&gt;" to show "<b>" would lose it as a tag.
std::string limpiar_descripcion(std::string_view texto) {
    std::string sin_marcas;
    sin_marcas.reserve(texto.size());
    bool en_marca = false;
    for (char c : texto) {
        // A "<" that is never closed drops the rest of the text, and a ">" outside a tag is
        // dropped as well.
        if (c == '<') en_marca = true;
        else if (c == '>') en_marca = false;
        else if (!en_marca) sin_marcas.push_back(c);
    }
    // Trimming comes last, so the spaces that "&nbsp;" turns into are removed at the ends too.
    return std::string(nucleo::texto::recortar(decodificar_entidades(sin_marcas)));
}

// The result type moves forward as the answer proves itself: no_json until it parses, sin_datos
// until the app's "data" is found, then ficha. From there a missing or mistyped field stays empty
// and does not reject the card.
Leida leer_respuesta(std::string_view cuerpo, std::uint32_t appid, std::uint64_t ahora) {
    Leida r;
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return r;
    r.tipo = Respuesta::sin_datos;
    // The answer is keyed by the id in text form, as in {"570": {"data": {...}}}.
    const Json* app = miembro(*j, std::to_string(appid).c_str());
    if (!app || !app->is_object()) return r;
    const Json* d = miembro(*app, "data");
    if (!d) return r;

    r.tipo = Respuesta::ficha;
    DatosTienda& f = r.ficha;
    if (const Json* s = miembro(*d, "short_description"); s && s->is_string())
        f.descripcion = limpiar_descripcion(s->get_ref<const std::string&>());
    f.desarrolladores = lista_textos(miembro(*d, "developers"), nullptr);
    f.editores = lista_textos(miembro(*d, "publishers"), nullptr);
    f.generos = lista_textos(miembro(*d, "genres"), "description");
    if (const Json* rd = miembro(*d, "release_date"))
        if (const Json* fecha = miembro(*rd, "date"); fecha && fecha->is_string()) f.fecha = fecha->get<std::string>();
    if (const Json* m = miembro(*d, "metacritic")) {
        if (const Json* s = miembro(*m, "score")) {
            // A whole number may be held as signed or unsigned, so both are accepted. A negative,
            // fractional or text score leaves the field empty, and a larger one keeps its low 32
            // bits.
            if (s->is_number_unsigned()) {
                f.metacritic = static_cast<std::uint32_t>(s->get<std::uint64_t>() & 0xFFFFFFFFu);
            } else if (s->is_number_integer() && s->get<std::int64_t>() >= 0) {
                f.metacritic = static_cast<std::uint32_t>(static_cast<std::uint64_t>(s->get<std::int64_t>()) & 0xFFFFFFFFu);
            }
        }
    }
    // The caller's time, not one from the answer; ficha_steam measures the card's age from it.
    f.guardado = ahora;
    return r;
}

}  // namespace fichas
