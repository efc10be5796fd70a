// Source engine video files: the newer "setting.videocfg_" family with the frame limit of
// cs2_machine_convars.vcfg beside it, and the older "setting.gpu_level" family.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "graficos/graficos.hpp"
#include "graficos/reglas.hpp"
#include "nucleo/texto.hpp"

namespace graficos {

namespace {

using nucleo::texto::recortar;

// (second part, fourth part) of each line that splits at double quotes into four parts or more.
template <class F>
void pares_entre_comillas(std::string_view texto, F&& f) {
    std::size_t i = 0;
    // The test allows i equal to the length, so an empty text, or one that ends in a line feed,
    // gives one last empty line; it splits into one part and is passed over.
    while (i <= texto.size()) {
        const std::size_t fin = texto.find('\n', i);
        std::string_view l = texto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        std::array<std::string_view, 4> partes;
        std::size_t n = 0, desde = 0;
        // For "setting.gpu_level" "2" the parts are nothing, the key, the space between, and 2.
        // The fourth part ends at the fourth quote, or at the end of the line if there is none.
        while (n < 4) {
            const std::size_t q = l.find('"', desde);
            partes[n++] = l.substr(desde, q == std::string_view::npos ? std::string_view::npos : q - desde);
            if (q == std::string_view::npos) break;
            desde = q + 1;
        }
        // A true from f ends the whole scan. The views it gets point into texto and live only as
        // long as that text.
        if (n == 4 && f(recortar(partes[1]), recortar(partes[3]))) return;
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
}

// One setting: its key in lower case, the label it gets in detalles, and the conversion of its raw
// value to the common scale of levels, where 3 is the top.
struct Nivel {
    std::string_view clave;
    std::string_view etiqueta;
    float (*nivel)(float);
};

// The factors bring settings with different ranges to one scale: texture detail 2, filtering 5,
// shader quality 1 and MSAA 8 all come to 3. Keys must stay in lower case, because they are looked
// up exactly among lower-cased ones.
constexpr std::array<Nivel, 7> kNuevas = {{
    {"setting.videocfg_shadow_quality", "Sombras", [](float v) { return v; }},
    {"setting.videocfg_texture_detail", "Texturas", [](float v) { return v * 1.5f; }},
    {"setting.r_texturefilteringquality", "Filtrado de texturas", [](float v) { return v * 0.6f; }},
    {"setting.shaderquality", "Sombreado", [](float v) { return v * 3.0f; }},
    {"setting.videocfg_particle_detail", "Partículas", [](float v) { return v; }},
    {"setting.videocfg_ao_detail", "Oclusión ambiental", [](float v) { return v * 1.5f; }},
    {"setting.msaa_samples", "Antialiasing (MSAA)",
     [](float v) { return v >= 8 ? 3.0f : v >= 4 ? 2.0f : v >= 2 ? 1.0f : 0.0f; }},
}};

// Here the raw value is the level. setting.shaderquality is in both tables, but a 1 counts as 1
// here and as 3 in kNuevas.
constexpr std::array<Nivel, 6> kAntiguas = {{
    {"setting.gpu_level", "Efectos", [](float v) { return v; }},
    {"setting.cpu_level", "Detalle del modelo/CPU", [](float v) { return v; }},
    {"setting.gpu_mem_level", "Texturas", [](float v) { return v; }},
    {"setting.mem_level", "Memoria", [](float v) { return v; }},
    {"setting.shaderquality", "Sombreado", [](float v) { return v; }},
    {"setting.csm_quality_level", "Sombras", [](float v) { return v; }},
}};

}  // namespace

std::optional<AjustesGraficos> leer_video_txt(std::string_view texto, std::string_view ruta) {
    // Keys in order, each once with its last value, built as one sorted list with the values left
    // in the text: a tree of copied keys and values was most of the reading.
    // The lower-cased keys are written one after another into one text, not a text each.
    std::string bajas;
    bajas.reserve(texto.size());
    // Offsets and not views, because bajas may still move while it grows: lower-casing a key
    // outside ASCII can change its length, so the reserve is no guarantee.
    struct Trozo {
        std::size_t inicio, largo;
        std::string_view valor;
    };
    std::vector<Trozo> trozos;
    pares_entre_comillas(texto, [&](std::string_view k, std::string_view v) {
        const std::size_t inicio = bajas.size();
        if (std::all_of(k.begin(), k.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            for (char c : k) bajas += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        } else {
            bajas += nucleo::texto::minusculas(k);
        }
        // The value stays a view into texto; only keys are copied. Returning false keeps the scan
        // going to the last line.
        trozos.push_back({inicio, bajas.size() - inicio, v});
        return false;
    });
    std::vector<std::pair<std::string_view, std::string_view>> ajustes;
    ajustes.reserve(trozos.size());
    // Views into bajas can be taken from here on, since nothing is appended to it any more.
    for (const auto& t : trozos) ajustes.emplace_back(std::string_view(bajas).substr(t.inicio, t.largo), t.valor);
    // The sort must be stable: equal keys keep their file order, so the last of each run is the
    // last one written in the file.
    std::stable_sort(ajustes.begin(), ajustes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    {
        // Keeps the last pair of each run, moving it forward. With keys a, a, b and values 1, 2,
        // 3, the first is dropped, a=2 goes to place 0 and b=3 to place 1, and the list is cut to
        // two.
        std::size_t escritos = 0;
        for (std::size_t i = 0; i < ajustes.size(); ++i)
            if (i + 1 == ajustes.size() || ajustes[i + 1].first != ajustes[i].first) {
                if (escritos != i) ajustes[escritos] = std::move(ajustes[i]);
                ++escritos;
            }
        ajustes.resize(escritos);
    }
    // The binary search needs the sorted list with one pair for each key, and k in lower case. A
    // missing key gives no value.
    auto numero = [&](std::string_view k) -> std::optional<float> {
        const auto it = std::lower_bound(ajustes.begin(), ajustes.end(), k,
                                         [](const auto& par, std::string_view c) { return par.first < c; });
        return it == ajustes.end() || it->first != k ? std::nullopt : leer_numero(it->second);
    };
    bool nuevas = false;
    for (const auto& [k, v] : ajustes)
        if (k.starts_with("setting.videocfg_")) nuevas = true;

    AjustesGraficos a;
    a.motor = "Source";
    a.origen = std::string(ruta);
    std::vector<float> niveles;
    auto recorrer = [&](const auto& tabla) {
        for (const auto& n : tabla)
            if (auto v = numero(n.clave)) {
                // The detail shows the file's own number, while the average takes the converted
                // level, capped at 3.
                a.detalles[std::string(n.etiqueta)] = decimal_corto(*v);
                niveles.push_back(std::min(n.nivel(*v), 3.0f));
            }
    };
    if (nuevas) {
        recorrer(kNuevas);
        if (auto f = numero("setting.videocfg_fsr_detail")) {
            // The fraction is dropped, so 2.9 counts as 2. Numbers outside 1 to 4 leave the
            // upscaler unset.
            switch (static_cast<long long>(std::trunc(static_cast<double>(*f)))) {
                case 1: a.escalado = "FSR (ultra calidad)"; break;
                case 2: a.escalado = "FSR (calidad)"; break;
                case 3: a.escalado = "FSR (equilibrado)"; break;
                case 4: a.escalado = "FSR (rendimiento)"; break;
                default: break;
            }
        }
        const fs::path convars = fs::path(std::string(ruta)).parent_path() / "cs2_machine_convars.vcfg";
        if (auto t = leer_texto_bom(convars))
            pares_entre_comillas(*t, [&](std::string_view k, std::string_view v) {
                // The first fps_max line ends the scan, even when its number cannot be read; the
                // video settings above keep the last value instead.
                if (!nucleo::texto::iguales_sin_mayusculas_ascii(k, "fps_max")) return false;
                if (auto n = leer_numero(v)) a.limite_fps = redondeado(*n);
                return true;
            });
    } else {
        recorrer(kAntiguas);
        // As escalado_de_pares decides, from the pairs where they are instead of a copy of them all.
        std::optional<std::string> escalado;
        // A complete label ends the search, while a later candidate replaces an earlier one. The
        // pairs come in key order, not in file order.
        for (const auto& [k, v] : ajustes) {
            auto e = etiqueta_de_escalado(k, v);
            if (e.tipo == Escalado::candidato) escalado = std::move(e.texto);
            if (e.tipo != Escalado::completo) continue;
            escalado = std::move(e.texto);
            break;
        }
        a.escalado = std::move(escalado);
    }
    // With no level found there is nothing to divide by, and the quality stays unset.
    if (!niveles.empty()) {
        float suma = 0;
        for (float n : niveles) suma += n;
        auto [calidad, media] = etiqueta_de_calidad(suma / static_cast<float>(niveles.size()));
        a.calidad = std::move(calidad);
        a.calidad_media = media;
    }
    const auto ancho = numero("setting.defaultres");
    const auto alto = numero("setting.defaultresheight");
    if (ancho && alto) a.resolucion = std::to_string(truncado(*ancho)) + "x" + std::to_string(truncado(*alto));
    const auto completa = numero("setting.fullscreen");
    const auto borde = numero("setting.nowindowborder");
    // Full screen wins over the border setting. A window is reported only when setting.fullscreen
    // is present and below 1, and the border setting is not on.
    if (completa && *completa >= 1) a.pantalla = "completa";
    else if (borde && *borde >= 1) a.pantalla = "sin bordes";
    else if (completa) a.pantalla = "ventana";
    if (auto v = numero("setting.mat_vsync")) a.vsync = *v >= 1;
    // A limit, a vsync value or a window mode alone is not enough for a result.
    if (!a.calidad && !a.resolucion) return std::nullopt;
    return a;
}

}  // namespace graficos
