#include "graficos/catalogo.hpp"
#include "graficos/json_vistas.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

#include "fichas/modelos/marcas.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/json_texto.hpp"
#include "nucleo/texto.hpp"

namespace graficos_editar {

void to_json(Json& j, const AjusteEditable& a) {
    auto numero = [](const std::optional<double>& v) -> Json {
        if (!v || !std::isfinite(*v)) return nullptr;
        return *v;
    };
    Json opciones(Json::value_t::array);
    auto& lista = opciones.get_ref<Json::array_t&>();
    lista.reserve(a.opciones.size());
    for (const auto& [valor, etiqueta] : a.opciones) {
        Json par(Json::value_t::array);
        auto& dos = par.get_ref<Json::array_t&>();
        dos.reserve(2);
        dos.emplace_back(valor);
        dos.emplace_back(etiqueta);
        lista.push_back(std::move(par));
    }
    // The keys are distinct by construction: appended straight, not looked up one by one.
    j = Json(Json::value_t::object);
    j.get_ref<Json::object_t&>().reserve(12);
    using nucleo::json::anadir_nueva;
    anadir_nueva(j, "clave", a.clave);
    anadir_nueva(j, "nombre", a.nombre);
    anadir_nueva(j, "grupo", a.grupo);
    anadir_nueva(j, "tipo", a.tipo);
    anadir_nueva(j, "valor", a.valor);
    anadir_nueva(j, "opciones", std::move(opciones));
    anadir_nueva(j, "min", numero(a.min));
    anadir_nueva(j, "max", numero(a.max));
    anadir_nueva(j, "paso", numero(a.paso));
    anadir_nueva(j, "principal", a.principal);
    anadir_nueva(j, "pantalla", a.pantalla);
    anadir_nueva(j, "interno", a.interno);
}

namespace {

char* poner(char* p, std::string_view literal) {
    std::memcpy(p, literal.data(), literal.size());
    return p + literal.size();
}

}  // namespace

void anadir_json(std::string& out, const AjusteEditable& a) {
    using nucleo::json::anadir_texto;
    using nucleo::json::cota_texto;
    using namespace std::string_view_literals;
    // Room for the whole record is made at once and written through a pointer: growing the text
    // a piece at a time was most of the cost of an answer of a few hundred entries. The room is on
    // the stack when it fits, since the answer's own room would be filled with zeros first, several
    // times what is written.
    std::size_t cota = 200 + cota_texto(a.clave.size()) + cota_texto(a.nombre.size()) + cota_texto(a.grupo.size()) +
                       cota_texto(a.tipo.size()) + cota_texto(a.valor.size()) + 3 * nucleo::json::kCotaFlotante;
    for (const auto& [valor, etiqueta] : a.opciones) cota += 4 + cota_texto(valor.size()) + cota_texto(etiqueta.size());
    char pila[4096];
    std::string grande;
    char* const inicio = cota <= sizeof pila ? pila : (grande.resize(cota), grande.data());
    char* p = inicio;
    const auto numero = [&](std::string_view clave, const std::optional<double>& v) {
        p = poner(p, clave);
        if (v && std::isfinite(*v)) p = nucleo::json::anadir_flotante(p, *v);
        else p = poner(p, "null"sv);
    };
    p = poner(p, "{\"clave\":"sv);
    p = anadir_texto(p, a.clave);
    p = poner(p, ",\"nombre\":"sv);
    p = anadir_texto(p, a.nombre);
    p = poner(p, ",\"grupo\":"sv);
    p = anadir_texto(p, a.grupo);
    // The kind and a switch's value are nearly always one of a few fixed texts, written as they are.
    using nucleo::texto::iguales;
    if (iguales(a.tipo, "si_no"sv)) p = poner(p, ",\"tipo\":\"si_no\""sv);
    else if (iguales(a.tipo, "numero"sv)) p = poner(p, ",\"tipo\":\"numero\""sv);
    else if (iguales(a.tipo, "lista"sv)) p = poner(p, ",\"tipo\":\"lista\""sv);
    else p = anadir_texto(poner(p, ",\"tipo\":"sv), a.tipo);
    if (iguales(a.valor, "1"sv)) p = poner(p, ",\"valor\":\"1\""sv);
    else if (iguales(a.valor, "0"sv)) p = poner(p, ",\"valor\":\"0\""sv);
    else p = anadir_texto(poner(p, ",\"valor\":"sv), a.valor);
    p = poner(p, ",\"opciones\":["sv);
    for (std::size_t i = 0; i < a.opciones.size(); ++i) {
        p = poner(p, i ? ",["sv : "["sv);
        p = anadir_texto(p, a.opciones[i].first);
        *p++ = ',';
        p = anadir_texto(p, a.opciones[i].second);
        *p++ = ']';
    }
    *p++ = ']';
    numero(",\"min\":"sv, a.min);
    numero(",\"max\":"sv, a.max);
    numero(",\"paso\":"sv, a.paso);
    p = poner(p, a.principal ? ",\"principal\":true"sv : ",\"principal\":false"sv);
    p = poner(p, a.pantalla ? ",\"pantalla\":true"sv : ",\"pantalla\":false"sv);
    p = poner(p, a.interno ? ",\"interno\":true}"sv : ",\"interno\":false}"sv);
    out.append(inicio, static_cast<std::size_t>(p - inicio));
}

namespace {

thread_local bool solo_valores = false;

}  // namespace

SoloValores::SoloValores() : antes_(solo_valores) { solo_valores = true; }
SoloValores::~SoloValores() { solo_valores = antes_; }
bool SoloValores::activo() { return solo_valores; }

namespace {

// An entry with every text made in its place: assigning each field of an empty entry, a few
// hundred times per answer, cost more than the rest of building it. The texts are taken by
// reference, so each is moved once.
AjusteEditable entrada(std::string&& clave, std::string&& nombre, std::string_view grupo, std::string_view tipo,
                       std::string&& valor, bool principal, std::optional<double> min = {}, std::optional<double> max = {},
                       std::optional<double> paso = {}) {
    return AjusteEditable{.clave = std::move(clave),
                          .nombre = std::move(nombre),
                          .grupo = solo_valores ? std::string() : grupo_traducido(grupo),
                          .tipo = std::string(tipo),
                          .valor = std::move(valor),
                          .opciones = {},
                          .min = min,
                          .max = max,
                          .paso = paso,
                          .principal = principal,
                          .pantalla = grupo == "Pantalla"};
}

// A choice's label in the interface language: looked up once per language and text, since
// every list of every entry of a file asks for the same few. A deque, so that a label handed out
// stays where it is while later ones are added.
const std::string& etiqueta(std::string_view es) {
    thread_local const std::string* codigo = nullptr;
    thread_local std::deque<std::pair<std::string, std::string>> hechas;
    if (const std::string* actual = &idioma::codigo_actual(); actual != codigo) {
        hechas.clear();
        codigo = actual;
    }
    for (const auto& [clave, texto] : hechas)
        if (clave == es) return texto;
    return hechas.emplace_back(std::string(es), idioma::traducir(es)).second;
}

}  // namespace

AjusteEditable opcion_lista(std::string clave, std::string nombre, std::string_view grupo, std::string valor,
                            Opciones opciones, bool principal) {
    if (!solo_valores) {
        const bool conocido = std::any_of(opciones.begin(), opciones.end(), [&](const auto& o) { return o.first == valor; });
        if (!valor.empty() && !conocido) opciones.emplace_back(valor, etiqueta("Actual") + " (" + valor + ")");
    }
    auto a = entrada(std::move(clave), std::move(nombre), grupo, "lista", std::move(valor), principal);
    if (!solo_valores) a.opciones = std::move(opciones);
    return a;
}

AjusteEditable opcion_si_no(std::string clave, std::string nombre, std::string_view grupo, bool encendido,
                            bool principal) {
    return entrada(std::move(clave), std::move(nombre), grupo, "si_no", encendido ? "1" : "0", principal);
}

AjusteEditable opcion_numero(std::string clave, std::string nombre, std::string_view grupo, double valor, double min,
                             double max, double paso, bool principal) {
    return entrada(std::move(clave), std::move(nombre), grupo, "numero", formatear_numero(valor), principal, min, max, paso);
}

namespace {

// The same entry made in its place at the end of `r`: an entry built apart and then moved in, a few
// hundred times per answer, cost a move and a destruction of every text each time.
AjusteEditable& anadir_entrada(std::vector<AjusteEditable>& r, std::string&& clave, std::string&& nombre, std::string_view grupo,
                               std::string_view tipo, std::string&& valor, bool principal) {
    auto& a = r.emplace_back();
    a.clave = std::move(clave);
    a.nombre = std::move(nombre);
    if (!solo_valores) a.grupo = grupo_traducido(grupo);
    a.tipo = tipo;
    a.valor = std::move(valor);
    a.principal = principal;
    a.pantalla = grupo == "Pantalla";
    return a;
}

}  // namespace

AjusteEditable& anadir_si_no(std::vector<AjusteEditable>& r, std::string clave, std::string nombre, std::string_view grupo,
                             bool encendido, bool principal) {
    return anadir_entrada(r, std::move(clave), std::move(nombre), grupo, "si_no", encendido ? "1" : "0", principal);
}

AjusteEditable& anadir_numero(std::vector<AjusteEditable>& r, std::string clave, std::string nombre, std::string_view grupo,
                              double valor, double min, double max, double paso, bool principal) {
    auto& a = anadir_entrada(r, std::move(clave), std::move(nombre), grupo, "numero", formatear_numero(valor), principal);
    a.min = min;
    a.max = max;
    a.paso = paso;
    return a;
}

bool anadir_sin_fila(std::vector<AjusteEditable>& r, std::string clave, std::string_view nombre, std::string_view grupo,
                     std::string_view valor, bool textos) {
    valor = nucleo::texto::recortar(valor);
    if (valor.empty()) return false;
    bool solo_legible = false;
    if (const auto b = leer_bool(valor)) {
        marcar_interno(anadir_si_no(r, std::move(clave), nombre_de_clave(nombre, solo_legible), grupo, *b, false), solo_legible);
        return true;
    }
    if (const auto x = leer_decimal(valor); x && std::isfinite(*x)) {
        auto& a = anadir_entrada(r, std::move(clave), nombre_de_clave(nombre, solo_legible), grupo, "numero",
                                 formatear_numero(*x), false);
        // A whole number steps by one; a decimal one as finely as it is written.
        if (valor.find_first_of(".eE") == std::string_view::npos) a.paso = 1.0;
        marcar_interno(a, solo_legible);
        return true;
    }
    // A structure ("(X=1,Y=2)"), a quoted or a long text is the game's own business.
    if (!textos || valor.size() > 64 || valor.find_first_of("()[]{}\"',;=<>") != std::string_view::npos) return false;
    r.push_back(opcion_lista(std::move(clave), nombre_de_clave(nombre, solo_legible), grupo, std::string(valor), {}, false));
    marcar_interno(r.back(), solo_legible);
    return true;
}

std::unordered_set<std::string> claves_de(const std::vector<AjusteEditable>& r) {
    std::unordered_set<std::string> c;
    c.reserve(r.size());
    for (const auto& a : r) c.insert(a.clave);
    return c;
}

Opciones resoluciones(std::string_view actual) {
    if (solo_valores) return {};
    static constexpr std::string_view kLista[] = {"1280x720",  "1366x768",  "1600x900",  "1920x1080",
                                                  "1920x1200", "2560x1080", "2560x1440", "2560x1600",
                                                  "3440x1440", "3840x1600", "3840x2160", "5120x1440"};
    Opciones r;
    r.reserve(std::size(kLista) + 1);
    for (auto t : kLista) r.emplace_back(std::string(t), std::string(t));
    const bool esta = std::any_of(r.begin(), r.end(), [&](const auto& o) { return o.first == actual; });
    if (!actual.empty() && !esta) r.emplace_back(std::string(actual), std::string(actual));
    return r;
}

Opciones modos_pantalla(std::string_view completa, std::string_view sin_bordes, std::string_view ventana) {
    if (solo_valores) return {};
    return {{std::string(completa), etiqueta("Pantalla completa")},
            {std::string(sin_bordes), etiqueta("Ventana sin bordes")},
            {std::string(ventana), etiqueta("Ventana")}};
}

std::string palabra_de_valor(std::string_view valor) {
    struct Palabra {
        std::string_view valor, etiqueta;
    };
    // The tokens these files spell their levels with; anything else is shown made readable, and is
    // still written back exactly as the file has it.
    static constexpr Palabra kPalabras[] = {
        {"off", "Desactivado"},       {"on", "Activado"},         {"none", "Desactivado"},  {"disabled", "Desactivado"},
        {"enabled", "Activado"},      {"true", "Sí"},             {"false", "No"},          {"verylow", "Muy bajo"},
        {"low", "Bajo"},              {"medium", "Medio"},        {"high", "Alto"},         {"veryhigh", "Muy alto"},
        {"ultra", "Ultra"},           {"auto", "Automático"},     {"quality", "Calidad"},   {"balanced", "Equilibrado"},
        {"performance", "Rendimiento"}, {"fullscreen", "Pantalla completa"}, {"windowed", "Ventana"},
        {"borderlesswindowed", "Ventana sin bordes"}, {"borderless", "Ventana sin bordes"}};
    for (const auto& p : kPalabras)
        if (nucleo::texto::iguales_sin_mayusculas_ascii(valor, p.valor)) return etiqueta(p.etiqueta);
    return nombre_legible(valor);
}

std::optional<double> leer_decimal(std::string_view texto) {
    texto = nucleo::texto::recortar(texto);
    if (texto.empty()) return std::nullopt;
    double v = 0;
    const auto [p, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (ec != std::errc() || p != texto.data() + texto.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> entero_redondeado(std::string_view texto) {
    const auto v = leer_decimal(texto);
    if (!v) return std::nullopt;
    if (std::isnan(*v)) return 0;
    const double r = std::round(*v);
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

Opciones limites_fps(std::string_view actual) {
    if (solo_valores) return {};
    static constexpr std::pair<std::string_view, std::string_view> kLimites[] = {
        {"30", "30 FPS"},   {"60", "60 FPS"},   {"75", "75 FPS"},   {"90", "90 FPS"},   {"100", "100 FPS"}, {"120", "120 FPS"},
        {"144", "144 FPS"}, {"165", "165 FPS"}, {"180", "180 FPS"}, {"240", "240 FPS"}, {"360", "360 FPS"}};
    Opciones r;
    r.reserve(std::size(kLimites) + 2);
    r.emplace_back("0", etiqueta("Sin límite"));
    for (const auto& [valor, texto] : kLimites) r.emplace_back(valor, texto);
    if (const auto n = entero_redondeado(actual)) {
        const auto t = std::to_string(*n);
        if (std::none_of(r.begin(), r.end(), [&](const auto& o) { return o.first == t; })) r.emplace_back(t, t + " FPS");
    }
    return r;
}

Opciones niveles(const std::vector<std::string_view>& etiquetas, std::int64_t desde, std::int64_t hasta) {
    Opciones r;
    if (hasta < desde || solo_valores) return r;
    // Every entry of a file asks for the same few lists: each is built once per language and
    // copied after. A range read from a file can be anything, so only the first few are kept.
    struct Hecha {
        std::vector<std::string> etiquetas;
        std::int64_t desde, hasta;
        Opciones opciones;
    };
    thread_local const std::string* codigo = nullptr;
    thread_local std::vector<Hecha> hechas;
    if (const std::string* actual = &idioma::codigo_actual(); actual != codigo) {
        hechas.clear();
        codigo = actual;
    }
    for (const auto& h : hechas)
        if (h.desde == desde && h.hasta == hasta &&
            std::equal(h.etiquetas.begin(), h.etiquetas.end(), etiquetas.begin(), etiquetas.end()))
            return h.opciones;
    // Counted in unsigned steps: a range that ends at the type's last value must not overflow.
    const auto cuenta = std::min<std::uint64_t>(static_cast<std::uint64_t>(hasta) - static_cast<std::uint64_t>(desde) + 1,
                                                static_cast<std::uint64_t>(kMaximoNiveles));
    for (std::uint64_t k = 0; k < cuenta; ++k) {
        const auto i = static_cast<std::int64_t>(static_cast<std::uint64_t>(desde) + k);
        const auto t = std::to_string(i);
        const bool etiquetada = i >= 0 && static_cast<std::uint64_t>(i) < etiquetas.size();
        r.emplace_back(t, etiquetada ? etiqueta(etiquetas[static_cast<std::size_t>(i)]) : t);
    }
    if (hechas.size() < 16) hechas.push_back({std::vector<std::string>(etiquetas.begin(), etiquetas.end()), desde, hasta, r});
    return r;
}

Opciones anisotropico(bool desde_cero) {
    Opciones r;
    if (solo_valores) return r;
    r.emplace_back(desde_cero ? "0" : "1", desde_cero ? "0x" : "1x");
    for (const char* v : {"2", "4", "8", "16"}) r.emplace_back(v, std::string(v) + "x");
    return r;
}

Opciones pantallas(std::uint64_t n) {
    Opciones r;
    if (solo_valores) return r;
    n = std::min(n, kMaximoPantallas);
    for (std::uint64_t k = 1; k <= n; ++k) {
        const auto t = std::to_string(k);
        r.emplace_back(t, idioma::traducir(k == 1 ? "Pantalla {n} (principal)" : "Pantalla {n}", {{"n", t}}));
    }
    return r;
}

// Eight bytes at a time: the keys are short and only told apart, where the library's hash of each
// was a good part of the check.
std::uint64_t resumen_clave(std::string_view s) {
    constexpr std::uint64_t kMezcla = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = s.size() * kMezcla;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + i, 8);
        h = (h ^ x) * kMezcla;
        h ^= h >> 32;
    }
    std::uint64_t resto = 0;
    for (std::size_t k = 0; i + k < s.size(); ++k) resto |= std::uint64_t{static_cast<unsigned char>(s[i + k])} << (8 * k);
    // A product's low bits come from its factors' low bits alone: the high ones are folded down,
    // or keys differing only in their last bytes would all land together.
    h ^= resto;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

void sin_repetidas(std::vector<AjusteEditable>& entradas) {
    // The positions kept so far in a table of twice as many places, found by each key's mix: the
    // first entry of a key is kept, and only keys of the same place are compared. In place: a
    // second list of a few hundred entries, freed at once, makes the allocator hand the memory
    // back to the system on every call.
    std::size_t lugares = 16;
    while (lugares < 2 * entradas.size()) lugares *= 2;
    constexpr std::uint32_t kLibre = 0xFFFFFFFFu;
    std::vector<std::uint32_t> tabla(lugares, kLibre);
    std::size_t n = 0;
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        const std::string& clave = entradas[i].clave;
        bool repetida = false;
        std::size_t lugar = resumen_clave(clave) & (lugares - 1);
        for (; tabla[lugar] != kLibre; lugar = (lugar + 1) & (lugares - 1))
            if (entradas[tabla[lugar]].clave == clave) {
                repetida = true;
                break;
            }
        if (repetida) continue;
        if (n != i) entradas[n] = std::move(entradas[i]);
        tabla[lugar] = static_cast<std::uint32_t>(n);
        ++n;
    }
    entradas.erase(entradas.begin() + static_cast<std::ptrdiff_t>(n), entradas.end());
}

std::optional<Familia> familia_de(std::string_view motor) {
    if (motor == "Unreal Engine") return Familia::unreal;
    if (motor == "Unreal Engine 3") return Familia::unreal3;
    if (motor == "Unity") return Familia::unity;
    if (motor == "Source") return Familia::source;
    if (motor == "RAGE (Rockstar)") return Familia::rage;
    if (motor == "REDengine") return Familia::redengine;
    if (motor == "Dunia (Far Cry)") return Familia::dunia;
    if (motor == "REDengine 3") return Familia::redengine3;
    return std::nullopt;
}

std::vector<AjusteEditable> catalogo_opciones(const graficos::AjustesGraficos& a, graficos::Equipo& equipo,
                                              const graficos::Lecturas* lecturas) {
    const auto f = familia_de(a.motor);
    if (!f) return {};
    if (*f == Familia::unity) return catalogo_unity(leer_dwords_registro(a.origen));
    const graficos::fs::path origen(a.origen);
    // The text the record was read from serves here too, unless replacing its invalid sequences
    // made it differ from this decoding.
    const graficos::Lecturas::Leido* leido = lecturas ? lecturas->leido(origen) : nullptr;
    std::string_view texto;
    std::optional<TextoAjustes> propio;
    if (leido && !leido->sustituido) {
        texto = leido->texto;
    } else {
        auto t = leido ? nucleo::Resultado<TextoAjustes>(decodificar(leido->bytes)) : leer_texto(origen);
        if (!t) return {};
        texto = propio.emplace(std::move(*t)).texto;
    }
    switch (*f) {
        case Familia::unreal: return catalogo_unreal(texto);
        case Familia::unreal3:
            if (const auto* l = leido && !leido->sustituido ? lecturas->lineas_sistema(origen) : nullptr) return catalogo_unreal3(*l);
            return catalogo_unreal3(texto);
        case Familia::source: return catalogo_source(texto);
        case Familia::rage: return catalogo_rage(texto);
        case Familia::redengine: {
            const auto m = maquina_de(equipo);
            if (const auto* doc = lecturas ? documento_redengine(a, *lecturas) : nullptr) return catalogo_redengine_documento(*doc, m);
            return catalogo_redengine(texto, m);
        }
        case Familia::dunia: return catalogo_dunia(texto);
        case Familia::redengine3: return catalogo_redengine3(texto);
        case Familia::unity: break;
    }
    return {};
}

Maquina maquina_de(graficos::Equipo& equipo) {
    Maquina m;
    if (auto modelo = equipo.modelo_gpu()) m.marca_gpu = marca_gpu(*modelo);
    m.monitores = std::max<std::uint64_t>(1, equipo.monitores());
    return m;
}

const graficos::DocumentoJson* documento_redengine(const graficos::AjustesGraficos& a, const graficos::Lecturas& lecturas) {
    if (familia_de(a.motor) != Familia::redengine) return nullptr;
    return lecturas.documento(graficos::fs::path(a.origen));
}

bool es_interno(const AjusteEditable& e) {
    if (e.principal) return false;
    const auto barra = e.clave.rfind('|');
    const std::string_view clave = barra == std::string::npos ? std::string_view(e.clave)
                                                              : std::string_view(e.clave).substr(barra + 1);
    return es_nombre_legible(clave, e.nombre);
}

void marcar_interno(AjusteEditable& e, bool solo_legible) {
    // The label was made from the whole key; only a key with a section part is judged on its last part.
    if (e.clave.find('|') != std::string::npos) e.interno = es_interno(e);
    else e.interno = !e.principal && solo_legible;
}

void marcar_internos(Familia f, std::vector<AjusteEditable>& entradas) {
    if (f != Familia::unreal3 && f != Familia::rage) return;
    for (auto& e : entradas)
        if (!e.principal) e.interno = es_interno(e);
}

std::vector<AjusteEditable> opciones_editables(const graficos::AjustesGraficos& a, graficos::Equipo& equipo,
                                               const graficos::Lecturas* lecturas) {
    return catalogo_opciones(a, equipo, lecturas);
}

std::vector<std::string> claves_desconocidas(const std::map<std::string, std::string>& cambios,
                                             const std::vector<AjusteEditable>& catalogo) {
    std::vector<std::string> r;
    for (const auto& cambio : cambios) {
        const auto& clave = cambio.first;
        if (std::none_of(catalogo.begin(), catalogo.end(), [&](const auto& e) { return e.clave == clave; }))
            r.push_back(clave);
    }
    return r;
}

}  // namespace graficos_editar
