// Editable settings of Source games (quoted key/value lines) and RAGE games (settings.xml).
#include <algorithm>
#include <array>

#include "graficos/catalogo.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/texto.hpp"

namespace graficos_editar {

namespace {

using nucleo::texto::recortar;

// Views into the file's text, which outlives the catalogue: a copy of every key and value was
// most of the work on files of hundreds of lines.
struct EntradaSource {
    // Both are trimmed and hold no quotes. An empty value is kept as an entry, so a setting
    // written as "" still counts as present.
    std::string_view clave, valor;
};

// Yields at most one entry per line, in file order and with repeats kept, so the callers decide
// which duplicate counts. A line with fewer than three quotes, such as a lone quoted block name or
// a brace, gives nothing.
std::vector<EntradaSource> entradas_source(std::string_view texto) {
    std::vector<EntradaSource> r;
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto fin = texto.find('\n', i);
        // The cut includes the newline, so the position advances even on a blank line and the loop
        // ends. A last line without a newline is cut at the end of the text.
        const std::size_t corte = fin == std::string_view::npos ? texto.size() : fin + 1;
        auto linea = texto.substr(i, corte - i);
        i = corte;
        // The newline has to go first: in a line ending in CR LF the carriage return is only the
        // last character once the newline is gone.
        if (linea.ends_with('\n')) linea.remove_suffix(1);
        if (linea.ends_with('\r')) linea.remove_suffix(1);
        // The second and fourth pieces between quotes; the fourth runs to the end of the line
        // when its closing quote is missing.
        const auto q0 = linea.find('"');
        if (q0 == std::string_view::npos) continue;
        const auto q1 = linea.find('"', q0 + 1);
        if (q1 == std::string_view::npos) continue;
        const auto q2 = linea.find('"', q1 + 1);
        if (q2 == std::string_view::npos) continue;
        const auto q3 = linea.find('"', q2 + 1);
        // For "a" "12" the quotes sit at 0, 2, 4 and 7, so the value is the 2 characters from
        // position 5. A backslash has no special meaning here: the next quote closes the value
        // whatever precedes it.
        const auto valor = q3 == std::string_view::npos ? linea.substr(q2 + 1) : linea.substr(q2 + 1, q3 - q2 - 1);
        r.push_back({recortar(linea.substr(q0 + 1, q1 - q0 - 1)), recortar(valor)});
    }
    return r;
}

// Returns the first entry whose key matches, ignoring ASCII case, or null when the key is absent;
// an empty value gives a non-null pointer. The pointer leads into the vector, so it holds only
// while that vector lives and isn't changed.
const std::string_view* valor_source(const std::vector<EntradaSource>& e, std::string_view clave) {
    for (const auto& x : e)
        if (nucleo::texto::iguales_sin_mayusculas_ascii(x.clave, clave)) return &x.valor;
    return nullptr;
}

// The position in the list is the level number: 0 is "Bajo" and 3 is "Muy alto".
const std::vector<std::string_view> kNivelesSource = {"Bajo", "Medio", "Alto", "Muy alto"};

struct FilaPreset {
    std::string_view clave;
    // One value per general level, in the order of kNivelesSource.
    std::array<std::string_view, 4> valores;
};
// Neighbouring levels may share a value, as texture detail does with 2 for both upper levels; the
// shadow row differs in all four columns and tells them apart. Values are compared as text, so
// they must be spelled exactly as in the settings file.
constexpr FilaPreset kPresetSource[] = {
    {"setting.videocfg_shadow_quality", {"0", "1", "2", "3"}},
    {"setting.videocfg_texture_detail", {"0", "1", "2", "2"}},
    {"setting.r_texturefilteringquality", {"0", "1", "3", "5"}},
    {"setting.shaderquality", {"0", "0", "1", "1"}},
    {"setting.videocfg_particle_detail", {"0", "1", "2", "3"}},
    {"setting.videocfg_ao_detail", {"0", "1", "2", "2"}},
    {"setting.msaa_samples", {"0", "2", "4", "8"}},
    {"setting.videocfg_hdr_detail", {"3", "3", "-1", "-1"}},
};

struct Eleccion {
    // The value is the file's own text and need not be consecutive: MSAA uses 0, 2, 4 and 8, and
    // HDR uses 3 and -1.
    std::string_view valor, etiqueta;
    // False for technical labels such as "AF 4x", which are shown as they stand instead of going
    // through the translation.
    bool traducida;
};
struct FilaDetalle {
    std::string_view clave, es, en;
    std::vector<Eleccion> elecciones;
};
// Built once, on the first call, and shared afterwards. The rows hold vectors, which keeps this
// from being a constexpr array like the other tables. Row order is the order in which the settings
// appear in the catalogue.
const std::vector<FilaDetalle>& detalles_source() {
    static const std::vector<FilaDetalle> filas = {
        {"setting.videocfg_shadow_quality", "Calidad de las sombras", "Shadow quality",
         {{"0", "Bajo", true}, {"1", "Medio", true}, {"2", "Alto", true}, {"3", "Muy alto", true}}},
        {"setting.videocfg_dynamic_shadows", "Sombras dinámicas", "Dynamic shadows",
         {{"0", "Solo el sol", true}, {"1", "Todas", true}}},
        {"setting.videocfg_texture_detail", "Detalle de modelos y texturas", "Model / texture detail",
         {{"0", "Bajo", true}, {"1", "Medio", true}, {"2", "Alto", true}}},
        {"setting.r_texturefilteringquality", "Filtrado de texturas", "Texture filtering",
         {{"0", "Bilineal", true},
          {"1", "Trilineal", true},
          {"2", "AF 2x", false},
          {"3", "AF 4x", false},
          {"4", "AF 8x", false},
          {"5", "AF 16x", false}}},
        {"setting.shaderquality", "Detalle del sombreado", "Shader detail", {{"0", "Bajo", true}, {"1", "Alto", true}}},
        {"setting.videocfg_particle_detail", "Detalle de partículas", "Particle detail",
         {{"0", "Bajo", true}, {"1", "Medio", true}, {"2", "Alto", true}, {"3", "Muy alto", true}}},
        {"setting.videocfg_ao_detail", "Oclusión ambiental", "Ambient occlusion",
         {{"0", "Desactivada", true}, {"1", "Media", true}, {"2", "Alta", true}}},
        {"setting.msaa_samples", "Antialiasing (MSAA)", "Anti-aliasing (MSAA)",
         {{"0", "Ninguno", true}, {"2", "2x MSAA", false}, {"4", "4x MSAA", false}, {"8", "8x MSAA", false}}},
        {"setting.videocfg_hdr_detail", "Alto rango dinámico", "High dynamic range",
         {{"3", "Rendimiento", true}, {"-1", "Calidad", true}}},
        {"setting.videocfg_fsr_detail", "FidelityFX Super Resolution", "FidelityFX Super Resolution",
         {{"0", "Desactivado", true},
          {"1", "Ultra calidad", true},
          {"2", "Calidad", true},
          {"3", "Equilibrado", true},
          {"4", "Rendimiento", true}}},
        {"setting.r_low_latency", "Baja latencia (Reflex / Anti-Lag)", "Low latency (Reflex / Anti-Lag)",
         {{"0", "Desactivado", true}, {"1", "Activado", true}, {"2", "Activado + Boost", true}}},
    };
    return filas;
}

struct FilaNivel {
    std::string_view clave, es, en;
    // Highest level offered, itself included: 2 gives levels 0, 1 and 2.
    int maximo;
};
// Used just for files without any videocfg key. "setting.shaderquality" is also in
// detalles_source, but the two tables are never applied to the same file.
constexpr FilaNivel kNivelesAntiguos[] = {
    {"setting.gpu_level", "Efectos", "Effects", 3},
    {"setting.cpu_level", "Detalle (procesador)", "Detail (CPU)", 2},
    {"setting.gpu_mem_level", "Texturas", "Textures", 2},
    {"setting.mem_level", "Memoria", "Memory", 2},
    {"setting.shaderquality", "Sombreado", "Shading", 1},
    {"setting.csm_quality_level", "Sombras", "Shadows", 3},
};

}  // namespace

// Combined entries come first, then the quality settings of whichever layout the file uses, and
// last the remaining keys. The order matters: the final pass skips what is already in the result.
std::vector<AjusteEditable> catalogo_source(std::string_view texto) {
    const auto entradas = entradas_source(texto);
    std::vector<AjusteEditable> r;
    const auto* ancho = valor_source(entradas, "setting.defaultres");
    const auto* alto = valor_source(entradas, "setting.defaultresheight");
    // Width and height form one choice, 1920 and 1080 becoming "1920x1080", so both must be
    // present. When one is missing, the other isn't offered alone either, because the last pass
    // leaves out both keys.
    if (ancho && alto) {
        const auto v = std::string(*ancho).append("x").append(*alto);
        r.push_back(opcion_lista("@resolucion", idioma::traducir("Resolución"), "Pantalla", v, resoluciones(v), true));
    }
    if (const auto* f = valor_source(entradas, "setting.fullscreen")) {
        const auto* sin_bordes = valor_source(entradas, "setting.nowindowborder");
        // Full screen wins over the border setting. With fullscreen 0 and nowindowborder 1 the
        // mode is "sin_bordes"; with nowindowborder missing or different from 1 it is "ventana".
        const std::string v = *f == "1" ? "completa" : (sin_bordes && *sin_bordes == "1") ? "sin_bordes" : "ventana";
        r.push_back(opcion_lista("@pantalla", idioma::traducir("Modo de pantalla"), "Pantalla", v,
                                 modos_pantalla("completa", "sin_bordes", "ventana"), true));
    }
    if (const auto* v = valor_source(entradas, "setting.mat_vsync"))
        r.push_back(opcion_si_no("setting.mat_vsync", "VSync", "Pantalla", *v == "1", true));

    // A single key with this prefix is enough to treat the file as the newer layout.
    const bool nueva = std::any_of(entradas.begin(), entradas.end(), [](const auto& e) { return e.clave.starts_with("setting.videocfg_"); });
    if (nueva) {
        std::string nivel;
        // Tries the levels from lowest to highest and stops at the first that fits, so a tie goes
        // to the lower one. No fit leaves the level empty.
        for (int n = 0; n < 4 && nivel.empty(); ++n) {
            const bool coincide = std::all_of(std::begin(kPresetSource), std::end(kPresetSource), [&](const auto& f) {
                const auto* v = valor_source(entradas, f.clave);
                // A key the file lacks doesn't rule a level out. Shadows 2, textures 2, filtering
                // 3, shader 1, particles 2, AO 2, MSAA 4 and HDR -1 fail levels 0 and 1 and fit
                // level 2; with MSAA changed to 8 no level fits.
                return !v || *v == f.valores[static_cast<std::size_t>(n)];
            });
            if (coincide) nivel = std::to_string(n);
        }
        auto a = opcion_lista("@calidad", idioma::traducir("Calidad general"), "Calidad", nivel, {}, true);
        Opciones opciones;
        // The empty choice matches the empty level, giving a mixed configuration a label; it is
        // not offered when a level fits.
        if (nivel.empty()) opciones.emplace_back("", idioma::traducir("Personalizada"));
        for (auto& o : niveles(kNivelesSource, 0, 3)) opciones.push_back(std::move(o));
        a.opciones = std::move(opciones);
        r.push_back(std::move(a));
        for (const auto& f : detalles_source()) {
            const auto* v = valor_source(entradas, f.clave);
            // Only settings the file already has are offered.
            if (!v) continue;
            Opciones opciones_fila;
            for (const auto& e : f.elecciones)
                opciones_fila.emplace_back(std::string(e.valor), e.traducida ? idioma::traducir(e.etiqueta) : std::string(e.etiqueta));
            r.push_back(opcion_lista(std::string(f.clave), nombre_en_idioma(f.es, f.en), "Calidad", std::string(*v),
                                     std::move(opciones_fila), false));
        }
    } else {
        for (const auto& f : kNivelesAntiguos) {
            const auto* v = valor_source(entradas, f.clave);
            if (!v) continue;
            // The flag is true for gpu_level alone, which in this layout stands where "@calidad"
            // does in the other.
            r.push_back(opcion_lista(std::string(f.clave), nombre_en_idioma(f.es, f.en), "Calidad", std::string(*v),
                                     niveles(kNivelesSource, 0, f.maximo), f.clave == "setting.gpu_level"));
        }
    }
    // Every other setting of the file, by its kind; what the entries above write together and the
    // engine's own note of the card it knows are left to them.
    static constexpr std::string_view kDeOtras[] = {"setting.defaultres", "setting.defaultresheight", "setting.fullscreen",
                                                    "setting.nowindowborder", "setting.knowndevice"};
    // Combined entries are stored under names such as "@resolucion", so the real keys behind them
    // don't appear in this set and need the separate list above.
    auto hechas = claves_de(r);
    for (const auto& e : entradas) {
        if (!e.clave.starts_with("setting.")) continue;
        if (std::any_of(std::begin(kDeOtras), std::end(kDeOtras), [&](auto k) { return nucleo::texto::iguales_sin_mayusculas_ascii(e.clave, k); }))
            continue;
        // The insertion both tests and records the key, so a repeated setting keeps its first
        // value, the same one valor_source would find.
        if (!hechas.insert(std::string(e.clave)).second) continue;
        anadir_sin_fila(r, std::string(e.clave), e.clave, "Otros", e.valor, false);
    }
    sin_repetidas(r);
    return r;
}

std::vector<AjusteEditable> catalogo_rage(std::string_view texto) {
    const auto elementos = leer_elementos_rage_vistas(texto);
    // Exact, case-sensitive search for the first element of that name, in whatever section it is.
    // Null means absent; the pointers stay valid because the list is constant until the function
    // returns.
    auto buscar = [&](std::string_view nombre) -> const std::string_view* {
        for (const auto& e : elementos)
            if (e.nombre == nombre) return &e.valor;
        return nullptr;
    };
    static const std::vector<std::string_view> kNivelesRage = {"Normal", "Alta", "Muy alta", "Ultra"};
    static const std::vector<std::string_view> kNivelesSsao = {"No", "Normal", "Alta"};
    static constexpr std::string_view kCalidades[] = {"ShadowQuality", "ReflectionQuality", "TextureQuality",
                                                      "ParticleQuality", "WaterQuality",  "GrassQuality",
                                                      "ShaderQuality", "PostFX",          "Tessellation"};
    std::vector<AjusteEditable> r;
    const auto* ancho = buscar("ScreenWidth");
    const auto* alto = buscar("ScreenHeight");
    if (ancho && alto) {
        const auto v = std::string(*ancho).append("x").append(*alto);
        r.push_back(opcion_lista("@resolucion", idioma::traducir("Resolución"), "Pantalla", v, resoluciones(v), true));
    }
    // The arguments follow the same order as in catalogo_source: 0 is full screen, 2 borderless
    // and 1 a window.
    if (const auto* v = buscar("Windowed"))
        r.push_back(opcion_lista("Windowed", idioma::traducir("Modo de pantalla"), "Pantalla", std::string(*v),
                                 modos_pantalla("0", "2", "1"), true));
    if (const auto* v = buscar("VSync"))
        r.push_back(opcion_lista("VSync", "VSync", "Pantalla", std::string(*v),
                                 {{"0", idioma::traducir("No")}, {"1", idioma::traducir("Sí")}, {"2", idioma::traducir("A la mitad")}},
                                 true));
    if (const auto* v = buscar("FrameLimit"))
        r.push_back(opcion_lista("FrameLimit", idioma::traducir("Límite de FPS"), "Pantalla", std::string(*v), limites_fps(*v), true));
    // The general choice makes sense only when the file has at least one of the settings it
    // covers.
    if (std::any_of(std::begin(kCalidades), std::end(kCalidades), [&](auto k) { return buscar(k) != nullptr; })) {
        // No level is worked out from the file here, so the current value is the empty one and
        // this prompt is its label.
        Opciones opciones = {{"", idioma::traducir("Elige…")}};
        for (auto& o : niveles(kNivelesRage, 0, 3)) opciones.push_back(std::move(o));
        r.push_back(opcion_lista("@calidad", idioma::traducir("Calidad general"), "Calidad", "", std::move(opciones), true));
    }
    for (auto k : kCalidades) {
        const auto* v = buscar(k);
        if (!v) continue;
        // Text that isn't an unsigned number counts as 0, which still gives the usual four levels:
        // the original text is passed on as the current value.
        const auto n = nucleo::texto::leer_u64(*v).value_or(0);
        // A huge level asks for a huge list; the list stops at its cap and the value shows as its own choice.
        const auto hasta = static_cast<std::int64_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(n, 3), kMaximoNiveles));
        r.push_back(opcion_lista(std::string(k), nombre_de_clave(k), "Calidad", std::string(*v), niveles(kNivelesRage, 0, hasta),
                                 false));
    }
    for (std::string_view k : {"SSAO", "SSAOType"})
        if (const auto* v = buscar(k))
            r.push_back(opcion_lista(std::string(k), nombre_de_clave(k), "Calidad", std::string(*v), niveles(kNivelesSsao, 0, 2),
                                     false));
    if (const auto* v = buscar("AnisotropicFiltering"))
        r.push_back(opcion_lista("AnisotropicFiltering", nombre_de_clave("AnisotropicFiltering"), "Calidad", std::string(*v),
                                 anisotropico(true), false));
    for (std::string_view k : {"CityDensity", "PedVarietyMultiplier", "VehicleVarietyMultiplier", "MotionBlurStrength"})
        if (const auto* v = buscar(k))
            if (const auto x = leer_decimal(*v))
                r.push_back(opcion_numero(std::string(k), nombre_de_clave(k), "Calidad", *x, 0, 1, 0.05, false));
    // Covers the entries made so far; the switches added further down get their mark from
    // marcar_interno.
    for (auto& a : r) a.interno = es_interno(a);
    auto hechas = claves_de(r);
    // What the entries above write together.
    for (std::string_view k : {"ScreenWidth", "ScreenHeight"}) hechas.insert(std::string(k));
    for (const auto& e : elementos) {
        if (e.seccion != "graphics" && e.seccion != "video") continue;
        // Splits the elements by whether the value reads as a boolean. Past this block it is known
        // to do so, which is what allows the later dereference of leer_bool without another check.
        if (!leer_bool(e.valor)) {
            // Every other level, distance, bias and display setting, by its kind.
            if (hechas.insert(std::string(e.nombre)).second)
                anadir_sin_fila(r, std::string(e.nombre), e.nombre, e.seccion == "video" ? "Pantalla" : "Calidad", e.valor, false);
            continue;
        }
        // Switches are taken from the graphics section only, while the other kinds of value above
        // are also taken from video.
        if (e.seccion != "graphics") continue;
        // A key is offered once, even when the file repeats it or an earlier entry already holds it.
        if (!hechas.insert(std::string(e.nombre)).second) continue;
        const bool rt = e.nombre.starts_with("Raytracing") || e.nombre.starts_with("RT");
        bool solo_legible = false;
        // This call fills solo_legible, so it must stay a statement of its own: the evaluation
        // order of function arguments isn't fixed, and inside the next call the flag could be read
        // before being set.
        auto nombre = nombre_de_clave(e.nombre, solo_legible);
        marcar_interno(anadir_si_no(r, std::string(e.nombre), std::move(nombre), rt ? "Ray tracing" : "Otros", *leer_bool(e.valor),
                                    e.nombre == "Raytracing_Enabled"),
                       solo_legible);
    }
    sin_repetidas(r);
    return r;
}

}  // namespace graficos_editar
