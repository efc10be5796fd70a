// The Witcher 3's user.settings (or dx12user.settings): quality interpolated from nine numeric
// settings, the upscaler by the AAMode index, frame generation by three switches.
#include <array>

#include "graficos/graficos.hpp"
#include "graficos/reglas.hpp"
#include "nucleo/texto.hpp"

namespace graficos {

namespace {

using nucleo::texto::iguales_sin_mayusculas_ascii;
using nucleo::texto::recortar;

// The four references of a row are the values for levels 0, 1, 2 and 3. They must rise strictly,
// or fall strictly with the last field true, because the interpolation divides by the gap between
// neighbours.
constexpr std::array<FilaWitcher3, 9> kFilas = {{
    {"Rendering", "GrassDensity", {1400, 2400, 3500, 4750}, false},
    {"Rendering/SpeedTree", "FoliageDistanceScale", {1.0f, 1.2f, 1.5f, 1.8f}, false},
    {"Rendering/SpeedTree", "GrassDistanceScale", {1.0f, 1.5f, 2.0f, 2.5f}, false},
    {"PostProcess", "GTAOQuality", {0, 1, 2, 3}, false},
    {"Foliage", "MaxVisibilityDepth", {4, 8, 12, 24}, false},
    {"Rendering", "GlobalOceanTesselationFactor", {8, 16, 32, 48}, false},
    {"Rendering", "MaxTextureAnizotropy", {1, 4, 8, 16}, false},
    {"LevelOfDetail", "DecalsHideDistance", {15, 30, 40, 80}, false},
    {"Rendering", "TerrainScreenSpaceErrorThreshold", {4, 3, 2, 1.6f}, true},
}};

// The first name belongs to the value 2, so FSR2Quality runs from 2 to 5 here and XESSQuality from
// 2 to 7 in the next table.
constexpr std::array<std::string_view, 4> kModosFsr = {"calidad", "equilibrado", "rendimiento", "ultra rendimiento"};
constexpr std::array<std::string_view, 6> kModosXess = {"ultra calidad plus", "ultra calidad", "calidad",
                                                        "equilibrado",        "rendimiento",   "ultra rendimiento"};

constexpr std::array<std::string_view, 5> kSeccionesDetalle = {"Viewport", "Engine", "PostProcess", "Rendering",
                                                               "Rendering/RT"};

// Accepts "true" in any case but not "1", unlike interruptor_witcher3. A missing value counts as
// false.
bool verdad(const std::string* v) { return v && nucleo::texto::minusculas_ascii(*v) == "true"; }

}  // namespace

// Keeps the file's order and its repeats. Entries before the first header get an empty section,
// and a line that is neither a header nor holds an equals sign is skipped.
EntradasWitcher3 entradas_witcher3(std::string_view texto) {
    EntradasWitcher3 r;
    std::string seccion;
    std::size_t i = 0;
    while (i <= texto.size()) {
        const std::size_t fin = texto.find('\n', i);
        std::string_view l = texto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        l = recortar(l);
        // The length is tested first because front and back need a text that is not empty.
        if (l.size() >= 2 && l.front() == '[' && l.back() == ']') {
            seccion = std::string(l.substr(1, l.size() - 2));
        } else if (const std::size_t igual = l.find('='); igual != std::string_view::npos) {
            r.push_back({seccion, std::string(recortar(l.substr(0, igual))), std::string(recortar(l.substr(igual + 1)))});
        }
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return r;
}

const std::string* valor_witcher3(const EntradasWitcher3& e, std::string_view seccion, std::string_view clave) {
    // The first match wins when a key is repeated. The pointer leads into e, so e must outlive it
    // and stay unchanged.
    for (const auto& x : e)
        if (iguales_sin_mayusculas_ascii(x.seccion, seccion) && iguales_sin_mayusculas_ascii(x.clave, clave)) return &x.valor;
    return nullptr;
}

std::optional<float> nivel_witcher3(const EntradasWitcher3& e, const FilaWitcher3& fila) {
    const auto* texto = valor_witcher3(e, fila.seccion, fila.clave);
    if (!texto) return std::nullopt;
    auto v = leer_numero(*texto);
    if (!v) return std::nullopt;
    std::array<float, 4> r = fila.referencias;
    // Changing every sign turns a falling row into a rising one, so the same comparisons serve
    // both. A threshold of 2.5 becomes -2.5, between -3 and -2, and gives level 1.5.
    if (fila.descendente) {
        *v = -*v;
        for (float& x : r) x = -x;
    }
    if (*v <= r[0]) return 0.0f;
    // The level grows in a straight line between two references: GrassDensity 1900 lies halfway
    // from 1400 to 2400 and gives 0.5. Values beyond either end stay at 0 or 3.
    for (int k = 1; k <= 3; ++k)
        if (*v <= r[k]) return static_cast<float>(k - 1) + (*v - r[k - 1]) / (r[k] - r[k - 1]);
    return 3.0f;
}

// A missing switch gives nothing, which leer_witcher3 needs to tell apart from one that is off.
std::optional<bool> interruptor_witcher3(const EntradasWitcher3& e, std::string_view clave) {
    const auto* v = valor_witcher3(e, "PostProcess", clave);
    if (!v) return std::nullopt;
    return *v == "true" || *v == "True" || *v == "1";
}

std::optional<fs::path> archivo_witcher3(const fs::path& carpeta) {
    std::vector<fs::path> dos;
    for (const char* n : {"user.settings", "dx12user.settings"}) {
        fs::path p = carpeta / n;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) dos.push_back(std::move(p));
    }
    // When both files exist, the one changed last is read.
    mas_recientes_primero(dos);
    if (dos.empty()) return std::nullopt;
    return dos.front();
}

std::optional<AjustesGraficos> leer_witcher3(std::string_view texto, std::string_view ruta) {
    const auto e = entradas_witcher3(texto);
    AjustesGraficos a;
    a.motor = "REDengine 3";
    a.origen = std::string(ruta);

    if (const auto* r = valor_witcher3(e, "Viewport", "Resolution")) {
        std::string_view v = *r;
        while (!v.empty() && v.front() == '"') v.remove_prefix(1);
        while (!v.empty() && v.back() == '"') v.remove_suffix(1);
        // The quotes around the value are gone by now; a text without an "x" is not taken as a
        // resolution.
        if (v.find('x') != std::string_view::npos) a.resolucion = std::string(v);
    }
    if (const auto* m = valor_witcher3(e, "Viewport", "FullScreenMode")) {
        if (*m == "0") a.pantalla = "ventana";
        else if (*m == "1") a.pantalla = "sin bordes";
        else if (*m == "2") a.pantalla = "completa";
    }
    if (const auto* v = valor_witcher3(e, "Viewport", "VSync")) a.vsync = verdad(v);
    if (const auto* f = valor_witcher3(e, "Engine", "LimitFPS"))
        if (auto n = nucleo::texto::leer_u32(*f)) a.limite_fps = *n;
    if (const auto* rt = valor_witcher3(e, "Rendering/RT", "EnableRT")) a.trazado_rayos = verdad(rt);

    std::vector<float> niveles;
    // A setting that is missing or unreadable is left out of the average and does not count as 0.
    for (const auto& f : kFilas)
        if (auto n = nivel_witcher3(e, f)) niveles.push_back(*n);
    if (!niveles.empty()) {
        float suma = 0;
        for (float n : niveles) suma += n;
        auto [calidad, media] = etiqueta_de_calidad(suma / static_cast<float>(niveles.size()));
        a.calidad = std::move(calidad);
        a.calidad_media = media;
    }

    if (const auto* modo = valor_witcher3(e, "PostProcess", "AAMode")) {
        auto poner = [&](std::string tipo, const char* clave, const auto& etiquetas) {
            std::string texto_escalado = tipo;
            if (const auto* q = valor_witcher3(e, "PostProcess", clave))
                if (auto n = nucleo::texto::leer_u32(*q); n && *n >= 2 && *n - 2 < etiquetas.size())
                    texto_escalado += " (" + std::string(etiquetas[*n - 2]) + ")";
            a.escalado = std::move(texto_escalado);
        };
        // Any other AAMode leaves the upscaler unset.
        if (*modo == "5") poner("FSR", "FSR2Quality", kModosFsr);
        else if (*modo == "7") poner("XeSS", "XESSQuality", kModosXess);
    }

    struct Gen {
        const char* clave;
        const char* tipo;
    };
    bool alguna = false;
    std::optional<std::string> encendida;
    for (const Gen g : {Gen{"FSRFramegen", "FSR"}, Gen{"DLSSGMode", "DLSS"}, Gen{"XessFrameGeneration", "XeSS"}}) {
        const auto s = interruptor_witcher3(e, g.clave);
        if (!s) continue;
        // One switch present is enough to mark frame generation as read, so an empty result then
        // means off. If several are on, the first in this order is reported.
        alguna = true;
        if (*s && !encendida) encendida = g.tipo;
    }
    if (alguna) {
        a.generacion_leida = true;
        a.generacion_frames = encendida;
    }

    for (const auto& x : e)
        for (auto s : kSeccionesDetalle)
            if (iguales_sin_mayusculas_ascii(x.seccion, s)) {
                // Details are stored by key without the section, so a later entry with the same
                // key replaces the earlier one.
                a.detalles[x.clave] = x.valor;
                break;
            }

    // Quality alone does not make a result here: a resolution or a window mode must have been
    // read.
    if (!a.resolucion && !a.pantalla) return std::nullopt;
    return a;
}

}  // namespace graficos
