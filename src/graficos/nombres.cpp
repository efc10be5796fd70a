// Labels of settings keys: a table of known stems, the interface language's choice between its
// Spanish and English labels, and the key itself made readable for everything else.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "graficos/catalogo.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace graficos_editar {

namespace {

struct Fila {
    std::string_view raiz, es, en;
};

constexpr std::array<Fila, 47> kRaices = {{
    {"viewdistance", "Distancia de visión", "View distance"},
    {"antialiasing", "Antialiasing", "Anti-aliasing"},
    {"tessellation", "Teselado", "Tessellation"},
    {"shadow", "Sombras", "Shadows"},
    {"shader", "Sombreadores", "Shaders"},
    {"postfx", "Efectos de posprocesado", "Post FX"},
    {"globalillumination", "Iluminación global", "Global illumination"},
    {"water", "Agua", "Water"},
    {"grass", "Hierba", "Grass"},
    {"vsync", "VSync", "VSync"},
    {"usevsync", "VSync", "VSync"},
    {"bloom", "Resplandor (bloom)", "Bloom"},
    {"texture", "Texturas", "Textures"},
    {"effects", "Efectos", "Effects"},
    {"foliage", "Vegetación", "Foliage"},
    {"shading", "Sombreado", "Shading"},
    {"particle", "Partículas", "Particles"},
    {"landscape", "Terreno", "Landscape"},
    {"reflection", "Reflejos", "Reflections"},
    {"ssao", "Oclusión ambiental", "Ambient occlusion"},
    {"ssaotype", "Oclusión ambiental", "Ambient occlusion"},
    {"ambientocclusion", "Oclusión ambiental", "Ambient occlusion"},
    {"anisotropy", "Filtrado anisotrópico", "Anisotropic filtering"},
    {"maxanisotropy", "Filtrado anisotrópico", "Anisotropic filtering"},
    {"anisotropicfiltering", "Filtrado anisotrópico", "Anisotropic filtering"},
    {"motionblur", "Desenfoque de movimiento", "Motion blur"},
    {"bmotionblur", "Desenfoque de movimiento", "Motion blur"},
    {"motionblurstrength", "Desenfoque de movimiento", "Motion blur"},
    {"dynamicshadows", "Sombras dinámicas", "Dynamic shadows"},
    {"depthoffield", "Profundidad de campo", "Depth of field"},
    {"dof", "Profundidad de campo", "Depth of field"},
    {"raytracing", "Trazado de rayos", "Ray tracing"},
    {"raytracing_enabled", "Trazado de rayos", "Ray tracing"},
    {"detailmode", "Nivel de detalle", "Detail level"},
    {"postprocess", "Posprocesado", "Post-processing"},
    {"benableperobjectmotionblur", "Desenfoque de movimiento (objetos)", "Per-object motion blur"},
    {"benablecameramotionblur", "Desenfoque de movimiento (cámara)", "Camera motion blur"},
    {"benablecas", "Nitidez (AMD CAS)", "Sharpening (AMD CAS)"},
    {"bcassharpening", "Nitidez (AMD CAS)", "Sharpening (AMD CAS)"},
    {"bchromaticaberration", "Aberración cromática", "Chromatic aberration"},
    {"bflashlightshadows", "Sombras de la linterna", "Flashlight shadows"},
    {"busehdrdisplayoutput", "HDR", "HDR"},
    {"busedynamicresolution", "Resolución dinámica", "Dynamic resolution"},
    {"citydensity", "Densidad de población", "Population density"},
    {"pedvarietymultiplier", "Variedad de peatones", "Pedestrian variety"},
    {"vehiclevarietymultiplier", "Variedad de vehículos", "Vehicle variety"},
    {"msaa", "MSAA", "MSAA"},
}};

static_assert(kRaices.size() <= 64);

// For each stem length, the rows of that length as bits: a key is compared only with the few
// stems as long as it, and most keys are as long as none.
constexpr auto kPorLargo = [] {
    std::array<std::uint64_t, 32> r{};
    for (std::size_t i = 0; i < kRaices.size(); ++i) r[kRaices[i].raiz.size()] |= std::uint64_t{1} << i;
    return r;
}();

// Eight bytes at a time: asked of every key of files of hundreds.
bool es_ascii(std::string_view s) {
    std::size_t i = 0;
    std::uint64_t altos = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + i, 8);
        altos |= x;
    }
    for (; i < s.size(); ++i) altos |= static_cast<unsigned char>(s[i]);
    return (altos & 0x8080808080808080ull) == 0;
}

// Written into `r`, which is cleared first, so a caller that only compares can keep one buffer.
template <class Car>
void legible(std::basic_string_view<Car> c, std::basic_string<Car>& r) {
    const auto punto = [](Car ch) { return static_cast<char32_t>(static_cast<std::make_unsigned_t<Car>>(ch)); };
    // Bytes come here only from ASCII keys: tested in place, they spare a call per character of
    // every key of a file of hundreds.
    const auto es_mayuscula = [](char32_t ch) {
        if constexpr (sizeof(Car) == 1) return ch >= U'A' && ch <= U'Z';
        else return nucleo::utf8::es_mayuscula(ch);
    };
    const auto es_minuscula = [](char32_t ch) {
        if constexpr (sizeof(Car) == 1) return ch >= U'a' && ch <= U'z';
        else return nucleo::utf8::es_minuscula(ch);
    };
    if (c.size() >= 2 && c[0] == Car('b') && es_mayuscula(punto(c[1]))) c.remove_prefix(1);
    // Written into room on the stack and handed to `r` in one go: a key of a file of hundreds
    // would otherwise grow the text a character at a time. The key goes first, with '_' as a
    // space; a space may come before each of its characters, so twice its length always fits.
    const std::size_t n = c.size();
    constexpr std::size_t kEnPila = 128;
    Car pila[3 * kEnPila];
    std::basic_string<Car> grande;
    Car* const t = n <= kEnPila ? pila : (grande.resize(3 * n), grande.data());
    Car* const inicio = t + n;
    for (std::size_t i = 0; i < n; ++i) t[i] = c[i] == Car('_') ? Car(' ') : c[i];
    Car* p = inicio;
    for (std::size_t i = 0; i < n; ++i) {
        const Car ch = t[i];
        if (i == 0 || !es_mayuscula(punto(ch))) {
            *p++ = ch;
            continue;
        }
        const bool siguiente_minuscula = i + 1 < n && es_minuscula(punto(t[i + 1]));
        const char32_t antes = punto(t[i - 1]);
        if (!es_minuscula(antes) && !(es_mayuscula(antes) && siguiente_minuscula)) {
            *p++ = ch;
            continue;
        }
        if (p != inicio && p[-1] != Car(' ')) *p++ = Car(' ');
        *p++ = (siguiente_minuscula && ch >= Car('A') && ch <= Car('Z')) ? Car(ch + 32) : ch;
    }
    const Car* a = inicio;
    const Car* b = p;
    while (a < b && *a == Car(' ')) ++a;
    while (b > a && b[-1] == Car(' ')) --b;
    r.assign(a, static_cast<std::size_t>(b - a));
}

// The same for an ASCII key, in one pass without a copy first: asked of every key of files of
// hundreds. '_' and ' ' are neither capital nor small letters, so the key's own bytes tell each
// letter's neighbours; only what is written turns '_' into a space. Written into `sitio`, which
// holds twice the key's length, and handed back as a view into it: the caller makes a text of it
// once, or only compares.
std::string_view legible_ascii(std::string_view c, char* sitio) {
    const auto mayuscula = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
    const auto minuscula = [](char ch) { return ch >= 'a' && ch <= 'z'; };
    if (c.size() >= 2 && c[0] == 'b' && mayuscula(c[1])) c.remove_prefix(1);
    const std::size_t n = c.size();
    char* const inicio = sitio;
    char* p = inicio;
    for (std::size_t i = 0; i < n; ++i) {
        const char ch = c[i];
        if (i == 0 || !mayuscula(ch)) {
            *p++ = ch == '_' ? ' ' : ch;
            continue;
        }
        const bool siguiente_minuscula = i + 1 < n && minuscula(c[i + 1]);
        const char antes = c[i - 1];
        if (!minuscula(antes) && !(mayuscula(antes) && siguiente_minuscula)) {
            *p++ = ch;
            continue;
        }
        if (p != inicio && p[-1] != ' ') *p++ = ' ';
        *p++ = siguiente_minuscula ? static_cast<char>(ch + 32) : ch;
    }
    const char* a = inicio;
    const char* b = p;
    while (a < b && *a == ' ') ++a;
    while (b > a && b[-1] == ' ') --b;
    return {a, static_cast<std::size_t>(b - a)};
}

// Room on the stack for legible_ascii, on the heap only for a key too long for it.
class SitioLegible {
public:
    explicit SitioLegible(std::size_t n) : datos_(n <= kEnPila ? pila_ : (grande_.resize(2 * n), grande_.data())) {}
    SitioLegible(const SitioLegible&) = delete;
    SitioLegible& operator=(const SitioLegible&) = delete;
    char* datos() { return datos_; }

private:
    static constexpr std::size_t kEnPila = 128;
    char pila_[2 * kEnPila];
    std::string grande_;
    char* datos_;
};

std::string_view sin_prefijos(std::string_view clave) {
    if (nucleo::texto::empieza_por(clave, "sg.")) clave.remove_prefix(3);
    if (nucleo::texto::empieza_por(clave, "setting.")) clave.remove_prefix(8);
    return clave;
}

// nombre_legible of a key already known to be ASCII, without its prefixes.
std::string nombre_legible_ascii(std::string_view clave) {
    SitioLegible sitio(clave.size());
    return std::string(legible_ascii(clave, sitio.datos()));
}

}  // namespace

namespace {

// The label; whether it is only the key made readable is worked out only when asked, since a
// stem's label then has to be compared with the key made readable.
std::string etiqueta_de_clave(std::string_view clave, bool* solo_legible) {
    if (SoloValores::activo()) {
        if (solo_legible) *solo_legible = false;
        return {};
    }
    std::string_view resto = clave;
    if (nucleo::texto::empieza_por(resto, "sg.")) resto.remove_prefix(3);
    const Fila* fila = nullptr;
    const bool ascii = es_ascii(resto);
    if (ascii) {
        // Compared without a lower-case copy: asked once per entry of files of hundreds.
        using nucleo::texto::iguales_sin_mayusculas_ascii;
        constexpr std::string_view kCalidad = "quality";
        while (resto.size() >= kCalidad.size() && (resto.back() | 0x20) == 'y' &&
               iguales_sin_mayusculas_ascii(resto.substr(resto.size() - kCalidad.size()), kCalidad))
            resto.remove_suffix(kCalidad.size());
        if (resto.size() < kPorLargo.size())
            for (auto filas = kPorLargo[resto.size()]; filas != 0; filas &= filas - 1) {
                const auto& f = kRaices[static_cast<std::size_t>(std::countr_zero(filas))];
                if (iguales_sin_mayusculas_ascii(f.raiz, resto)) {
                    fila = &f;
                    break;
                }
            }
    } else {
        std::string raiz = nucleo::texto::minusculas(resto);
        while (raiz.ends_with("quality")) raiz.resize(raiz.size() - 7);
        for (const auto& f : kRaices)
            if (f.raiz == raiz) {
                fila = &f;
                break;
            }
    }
    if (fila) {
        auto r = nombre_en_idioma(fila->es, fila->en);
        if (solo_legible) *solo_legible = es_nombre_legible(clave, r);
        return r;
    }
    if (solo_legible) *solo_legible = true;
    // Whether the key is ASCII is known already: "sg." is, and so is every other prefix dropped.
    return ascii ? nombre_legible_ascii(sin_prefijos(clave)) : nombre_legible(clave);
}

}  // namespace

std::string nombre_de_clave(std::string_view clave) { return etiqueta_de_clave(clave, nullptr); }

std::string nombre_de_clave(std::string_view clave, bool& solo_legible) { return etiqueta_de_clave(clave, &solo_legible); }

std::string nombre_en_idioma(std::string_view es, std::string_view en, std::string_view codigo,
                             const idioma::Mapa* tabla) {
    if (codigo == "es") return std::string(es);
    if (codigo == "en") return std::string(en);
    if (tabla && !tabla->empty()) {
        const auto it = tabla->find(std::string(es));
        if (it != tabla->end()) return it->second;
    }
    return std::string(en);
}

std::string nombre_en_idioma(std::string_view es, std::string_view en) {
    const auto& codigo = idioma::codigo_actual();
    return nombre_en_idioma(es, en, codigo, idioma::mapa_de(codigo));
}

std::string nombre_legible(std::string_view clave) {
    clave = sin_prefijos(clave);
    // Nearly every key is ASCII; only the others pay for the conversion to code points.
    if (es_ascii(clave)) return nombre_legible_ascii(clave);
    std::u32string r;
    const auto puntos = nucleo::utf8::a_u32(clave);
    legible(std::u32string_view(puntos), r);
    return nucleo::utf8::a_utf8(r);
}

bool es_nombre_legible(std::string_view clave, std::string_view nombre) {
    clave = sin_prefijos(clave);
    if (!es_ascii(clave)) return nombre_legible(clave) == nombre;
    // Asked once per entry of a file of hundreds: compared where it was written, without a text.
    SitioLegible sitio(clave.size());
    return legible_ascii(clave, sitio.datos()) == nombre;
}

std::string grupo_traducido(std::string_view grupo) {
    static constexpr std::array<std::string_view, 3> kGrupos = {"Pantalla", "Calidad", "Otros"};
    for (std::size_t k = 0; k < kGrupos.size(); ++k) {
        if (!nucleo::texto::iguales(grupo, kGrupos[k])) continue;
        // Asked once per entry of files of hundreds: the three names are looked up again only
        // when the interface language changes (each language's code is one text that stays put).
        thread_local const std::string* codigo = nullptr;
        thread_local std::array<std::string, kGrupos.size()> traducidos;
        if (const std::string* actual = &idioma::codigo_actual(); actual != codigo) {
            for (std::size_t j = 0; j < kGrupos.size(); ++j) traducidos[j] = idioma::traducir(kGrupos[j]);
            codigo = actual;
        }
        return traducidos[k];
    }
    return std::string(grupo);
}

}  // namespace graficos_editar
