// GTA V's settings.xml, the [SystemSettings] of Unreal Engine 3 games and Unity's registry values.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graficos/graficos.hpp"
#include "graficos/reglas.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/registro.hpp"

namespace graficos {

namespace {

using nucleo::texto::minusculas_ascii;
using nucleo::texto::recortar;

void calidad_de(AjustesGraficos& a, float nivel) {
    auto [calidad, media] = etiqueta_de_calidad(nivel);
    a.calidad = std::move(calidad);
    a.calidad_media = media;
}

// maximo is the value that counts as full quality; leer_gta divides by it to bring each element to
// a common scale that ends at 3.
struct CalidadGta {
    std::string_view elemento;
    float maximo;
};
constexpr std::array<CalidadGta, 8> kCalidadesGta = {{
    {"ShadowQuality", 3}, {"ReflectionQuality", 3}, {"TextureQuality", 2}, {"ParticleQuality", 2},
    {"WaterQuality", 2},  {"GrassQuality", 3},      {"ShaderQuality", 2},  {"SSAO", 2},
}};

constexpr std::array<std::string_view, 7> kDetallesUe3 = {"dynamicshadows",   "bloom",         "motionblur",
                                                         "ambientocclusion", "depthoffield",  "maxanisotropy",
                                                         "maxshadowresolution"};

}  // namespace

// The text sought runs from the opening < to the quote that starts the value, so a longer name
// that merely contains this one does not match. A missing closing quote gives nothing, while an
// empty value gives an empty string.
std::optional<std::string> valor_gta(std::string_view texto, std::string_view nombre) {
    const std::string buscado = "<" + std::string(nombre) + " value=\"";
    // The C library's search skips ahead by pairs of characters; a search by the first character
    // stops at every element of the file, since each line starts with "<".
    const void* hallado = ::memmem(texto.data(), texto.size(), buscado.data(), buscado.size());
    if (!hallado) return std::nullopt;
    const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(hallado) - texto.data());
    const std::size_t inicio = p + buscado.size();
    const std::size_t fin = texto.find('"', inicio);
    if (fin == std::string_view::npos) return std::nullopt;
    return std::string(texto.substr(inicio, fin - inicio));
}

namespace {

// What valor_gta finds for each name, from one walk over the text's elements: a search of the
// whole text for each name read the file fifteen times. The names hold no space.
template <std::size_t N>
std::array<std::optional<std::string_view>, N> valores_gta(std::string_view texto, const std::array<std::string_view, N>& nombres) {
    // The views point into texto, which must outlive them. hallado is separate from r because an
    // element can be found and still have no value.
    std::array<std::optional<std::string_view>, N> r;
    std::array<bool, N> hallado{};
    std::size_t faltan = N;
    constexpr std::string_view kValue = " value=\"";
    // Resumes one character on, not after the text just examined. With a graphics tag alone on one
    // line and the VSync element at the start of the next, the first < runs on to the space after
    // VSync and gives a name that matches nothing; the next < gives VSync.
    for (std::size_t p = texto.find('<'); p != std::string_view::npos && faltan > 0; p = texto.find('<', p + 1)) {
        const std::size_t espacio = texto.find(' ', p + 1);
        if (espacio == std::string_view::npos) break;
        if (texto.compare(espacio, kValue.size(), kValue) != 0) continue;
        const auto nombre = texto.substr(p + 1, espacio - p - 1);
        for (std::size_t k = 0; k < N; ++k) {
            if (hallado[k] || nombres[k] != nombre) continue;
            hallado[k] = true;
            --faltan;
            const std::size_t inicio = espacio + kValue.size();
            // The first occurrence decides, as in valor_gta: one without its closing quote gives nothing.
            if (const std::size_t fin = texto.find('"', inicio); fin != std::string_view::npos)
                r[k] = texto.substr(inicio, fin - inicio);
        }
    }
    return r;
}

}  // namespace

std::optional<AjustesGraficos> leer_gta(std::string_view texto, std::string_view ruta) {
    AjustesGraficos a;
    a.motor = "RAGE (Rockstar)";
    a.origen = std::string(ruta);
    constexpr std::size_t kOtros = 5;
    // The eight quality names come first and the five others after, so valor(k) lines up with
    // kCalidadesGta[k] and otro(k) is entry 8 + k: otro(2) is Windowed, entry 10. Reordering otros
    // means changing the calls below.
    const auto valores = valores_gta(texto, [] {
        std::array<std::string_view, kCalidadesGta.size() + kOtros> n{};
        for (std::size_t k = 0; k < kCalidadesGta.size(); ++k) n[k] = kCalidadesGta[k].elemento;
        const std::array<std::string_view, kOtros> otros = {"ScreenWidth", "ScreenHeight", "Windowed", "VSync", "Raytracing_Enabled"};
        for (std::size_t k = 0; k < kOtros; ++k) n[kCalidadesGta.size() + k] = otros[k];
        return n;
    }());
    const auto valor = [&](std::size_t k) { return valores[k]; };
    const auto otro = [&](std::size_t k) { return valores[kCalidadesGta.size() + k]; };
    std::vector<float> niveles;
    for (std::size_t k = 0; k < kCalidadesGta.size(); ++k) {
        const auto& c = kCalidadesGta[k];
        const auto v = valor(k);
        // An absent or unreadable level is skipped, not counted as 0, so it does not pull the
        // average down.
        if (!v) continue;
        const auto n = leer_numero(*v);
        if (!n) continue;
        a.detalles[std::string(c.elemento)] = decimal_corto(*n);
        // ShadowQuality 2 of 3 gives 2 and TextureQuality 2 of 2 gives 3, a mean of 2.5. A value
        // above maximo is held at 3 here, though detalles keeps the file's own figure.
        niveles.push_back(std::min(*n / c.maximo * 3.0f, 3.0f));
    }
    if (!niveles.empty()) {
        float suma = 0;
        for (float n : niveles) suma += n;
        calidad_de(a, suma / static_cast<float>(niveles.size()));
    }
    const auto ancho = otro(0);
    const auto alto = otro(1);
    if (ancho && alto) a.resolucion = std::string(*ancho).append("x").append(*alto);
    if (const auto w = otro(2)) {
        if (*w == "0") a.pantalla = "completa";
        else if (*w == "1") a.pantalla = "ventana";
        else if (*w == "2") a.pantalla = "sin bordes";
    }
    if (const auto v = otro(3)) a.vsync = *v != "0";
    if (const auto r = otro(4)) a.trazado_rayos = *r == "true";
    // A text with neither a quality level nor both screen sizes is not taken for settings,
    // whatever else was found.
    if (!a.calidad && !a.resolucion) return std::nullopt;
    return a;
}

std::vector<LineaSistema> lineas_systemsettings(std::string_view texto) {
    std::vector<LineaSistema> r;
    // About one line per twenty characters in these files: growing a list of a few hundred step by
    // step copied it several times over, and growth covers the rest.
    r.reserve(texto.size() / 20 + 4);
    // Two flags, because a line that opens with [ but lacks the closing ] turns registro off
    // without ending seccion. After [SystemSettings], ResX=1280, [Foo and ResY=720, both settings
    // are listed, but ResY carries registro as false and leer_systemsettings ignores it.
    bool seccion = false;
    bool registro = false;
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t fin = texto.find('\n', i);
        std::string_view l = texto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        i = fin == std::string_view::npos ? texto.size() : fin + 1;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        l = recortado(l);
        if (l.starts_with('[')) {
            registro = nucleo::texto::iguales_sin_mayusculas_ascii(l, "[SystemSettings]");
            if (l.size() >= 2 && l.back() == ']') {
                seccion = registro;
                continue;
            }
        }
        const std::size_t igual = l.find('=');
        // The test for = comes before front, which needs a line that is not empty. The first =
        // splits the line, so A=B=C gives A and B=C.
        if (!seccion || igual == std::string_view::npos || l.front() == ';') continue;
        r.push_back({recortado(l.substr(0, igual)), recortado(l.substr(igual + 1)), registro});
    }
    return r;
}

// The list is a temporary that lives until the inner call returns, so the record must own copies
// of what it keeps.
std::optional<AjustesGraficos> leer_systemsettings(std::string_view texto, std::string_view ruta) {
    return leer_systemsettings(lineas_systemsettings(texto), ruta);
}

std::optional<AjustesGraficos> leer_systemsettings(const std::vector<LineaSistema>& lineas, std::string_view ruta) {
    // Only the keys the record reads are kept: these files hold hundreds of others. A later line
    // wins, as before.
    static constexpr std::array<std::string_view, 7> kLeidas = {"detailmode", "resx",     "resy",           "borderless",
                                                                "fullscreen", "usevsync", "screenpercentage"};
    static constexpr auto kNombres = [] {
        std::array<std::string_view, kLeidas.size() + kDetallesUe3.size()> r{};
        std::copy(kLeidas.begin(), kLeidas.end(), r.begin());
        std::copy(kDetallesUe3.begin(), kDetallesUe3.end(), r.begin() + kLeidas.size());
        return r;
    }();
    // For each length, the names of that length as bits: nearly every key of the file is as long
    // as none of them, and is then let go without a comparison.
    static constexpr auto kPorLargo = [] {
        // Room for names of up to 23 characters and, with 32 bits, for up to 32 names; going past
        // either fails to compile, as the table is built in a constant expression. resx and resy
        // are entries 1 and 2, so slot 4 holds binary 110, which is 6.
        std::array<std::uint32_t, 24> r{};
        for (std::size_t k = 0; k < kNombres.size(); ++k) r[kNombres[k].size()] |= std::uint32_t{1} << k;
        return r;
    }();
    std::array<std::optional<std::string_view>, kNombres.size()> valores;
    auto indice = [&](std::string_view clave) -> std::optional<std::size_t> {
        // A key of 24 characters or more would index past the table.
        if (clave.size() >= kPorLargo.size()) return std::nullopt;
        // Each turn drops the lowest set bit. For ResY the mask is 6: bit 1 is resx, no match;
        // then 6 & 5 leaves 4, whose bit 2 is resy.
        for (auto nombres = kPorLargo[clave.size()]; nombres != 0; nombres &= nombres - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(nombres));
            if (nucleo::texto::iguales_sin_mayusculas_ascii(clave, kNombres[k])) return k;
        }
        return std::nullopt;
    };
    for (const auto& l : lineas)
        if (l.del_registro)
            if (const auto k = indice(l.clave)) valores[*k] = l.valor;
    // Gives null for a key the file lacks and also for a name outside kNombres, so a new key read
    // below must first be listed in kLeidas.
    auto valor = [&](std::string_view k) -> const std::string_view* {
        const auto n = indice(k);
        return n && valores[*n] ? &*valores[*n] : nullptr;
    };
    auto numero = [&](std::string_view k) -> std::optional<float> {
        const auto* v = valor(k);
        return v ? leer_numero(*v) : std::nullopt;
    };

    AjustesGraficos a;
    a.motor = "Unreal Engine 3";
    a.origen = std::string(ruta);
    if (auto d = numero("detailmode")) {
        a.detalles["DetailMode"] = decimal_corto(*d);
        // Stretches 0 to 2 onto 0 to 3: a detail mode of 1 becomes 1.5, and 2 or anything above
        // becomes 3.
        const float media = etiqueta_de_calidad(std::min(*d, 2.0f) * 1.5f).second;
        a.calidad_media = media;
        a.calidad = etiqueta_de_nivel(media);
    }
    for (auto k : kDetallesUe3)
        if (const auto* v = valor(k)) a.detalles[std::string(k)] = std::string(*v);
    const auto x = numero("resx");
    const auto y = numero("resy");
    if (x && y) a.resolucion = std::to_string(truncado(*x)) + "x" + std::to_string(truncado(*y));
    const auto* sin_bordes = valor("borderless");
    const auto* completa = valor("fullscreen");
    // A true borderless wins over fullscreen. If it is absent or not true, fullscreen decides, and
    // without that key pantalla stays unset.
    if (sin_bordes && minusculas_ascii(*sin_bordes) == "true") a.pantalla = "sin bordes";
    else if (completa) a.pantalla = minusculas_ascii(*completa) == "true" ? "completa" : "ventana";
    if (const auto* v = valor("usevsync")) a.vsync = minusculas_ascii(*v) == "true";
    if (auto s = numero("screenpercentage")) a.escala_render = redondeado(*s);
    if (!a.calidad && !a.resolucion) return std::nullopt;
    return a;
}

std::optional<AjustesGraficos> leer_unity(std::string_view empresa, std::string_view producto) {
    const std::string ruta = "Software\\" + std::string(empresa) + "\\" + std::string(producto);
    const auto clave = plataforma::registro()->abrir(plataforma::Raiz::hkcu, ruta);
    if (!clave) return std::nullopt;
    AjustesGraficos a;
    a.motor = "Unity";
    a.origen = "HKCU\\" + ruta;
    // Gathered during the walk and joined after it, since either size may be listed first.
    std::optional<std::uint32_t> ancho, alto;
    for (const auto& v : clave.valores()) {
        if (v.tipo != plataforma::TipoValor::dword) continue;
        const auto n = static_cast<std::uint32_t>(v.numero);
        // Unity stores a preference under its name followed by _h and a hash, so
        // UnityGraphicsQuality_h123 is cut to UnityGraphicsQuality. Without _h, find gives npos
        // and the whole name stays.
        const std::string nombre = v.nombre.substr(0, v.nombre.find("_h"));
        if (nombre == "Screenmanager Fullscreen mode") {
            if (n == 0) a.pantalla = "completa";
            else if (n == 1) a.pantalla = "sin bordes";
            else if (n == 3) a.pantalla = "ventana";
            else a.pantalla.reset();
        } else if (nombre == "Screenmanager Is Fullscreen mode") {
            // This flag fills pantalla in just when it is unset, while the mode above overwrites
            // it, so a mode of 0, 1 or 3 wins whichever of the two is listed first.
            if (!a.pantalla) a.pantalla = n == 1 ? "completa" : "ventana";
        } else if (nombre == "Screenmanager Resolution Width") {
            ancho = n;
        } else if (nombre == "Screenmanager Resolution Height") {
            alto = n;
        } else if (nombre == "UnityGraphicsQuality") {
            a.detalles["Nivel de calidad"] = std::to_string(n);
            // Level 2 gives 1.2 and level 5 gives 3; higher levels count as 5 on this scale, while
            // detalles shows the real number.
            calidad_de(a, static_cast<float>(std::min<std::uint32_t>(n, 5)) * 3.0f / 5.0f);
        }
        // Besides the exact names above, a game's own preferences are matched by a part of their
        // name, in lower case. When several match, the last one accepted wins.
        const std::string l = nucleo::texto::minusculas(nombre);
        if (l.find("vsync") != std::string::npos) a.vsync = n != 0;
        // The range drops numbers unlikely to be a frame rate: 60 is taken, 0 is not, nor is a
        // stored -1, which reads as 4294967295 once unsigned.
        if ((l.find("framerate") != std::string::npos || l.find("fpslimit") != std::string::npos ||
             l.find("targetfps") != std::string::npos || l.find("maxfps") != std::string::npos) &&
            n >= 20 && n <= 1000)
            a.limite_fps = n;
    }
    if (ancho && alto) a.resolucion = std::to_string(*ancho) + "x" + std::to_string(*alto);
    if (!a.calidad && !a.resolucion) return std::nullopt;
    return a;
}

}  // namespace graficos
