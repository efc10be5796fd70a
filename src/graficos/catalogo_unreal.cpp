// Editable settings of Unreal Engine (GameUserSettings.ini), Unreal Engine 3 (SystemSettings) and
// Unity (registry DWORD values) games.
#include <algorithm>

#include "graficos/catalogo.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/texto.hpp"

namespace graficos_editar {

namespace {

using nucleo::texto::minusculas_ascii;

// Turns the stored settings of three engines into lists of editable rows. Each catalogue first
// builds the well-known rows by hand, with fixed choices and a group, then walks the entries again
// to add the rest generically, and ends with sin_repetidas. The set taken from claves_de(r) links
// the two stages, so it must be built after the hand-made rows. Row keys that start with "@" stand
// for a value put together from several entries, so they match no key in the source and the
// entries behind them have to be skipped by name.
const std::vector<std::string_view> kNivelesUnreal = {"Bajo", "Medio", "Alto", "Épico", "Cine"};
const std::vector<std::string_view> kNivelesUnity = {"Muy bajo", "Bajo", "Medio", "Alto", "Muy alto", "Ultra"};
const std::vector<std::string_view> kNivelesUe3 = {"Bajo", "Medio", "Alto"};

// Linear search that ignores ASCII case; the first of several equal keys wins, and null means
// absent. The result points into the vector, so it holds only while that vector is alive and
// unchanged.
template <class Entrada>
const Entrada* buscar(const std::vector<Entrada>& e, std::string_view clave) {
    for (const auto& x : e)
        if (nucleo::texto::iguales_sin_mayusculas_ascii(x.clave, clave)) return &x;
    return nullptr;
}

bool contiene(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// A main entry's label in the interface language, left out when only the values are read: the
// pass over every installed game would look each one up for every game.
std::string rotulo(std::string_view es) { return SoloValores::activo() ? std::string() : idioma::traducir(es); }

}  // namespace

// The quality groups are collected from every section, while the generic pass at the end accepts
// only sections that look like user settings.
std::vector<AjusteEditable> catalogo_unreal(std::string_view texto) {
    const auto entradas = leer_ini_vistas(texto);
    std::vector<AjusteEditable> r;
    r.reserve(entradas.size() + 8);
    // Pointers into entradas, which stays unchanged until the return. The resolution scale is kept
    // out because it is a percentage, not a level, and gets a numeric row of its own.
    std::vector<const VistaIni*> escalas;
    for (const auto& e : entradas)
        if (e.clave.starts_with("sg.") && !nucleo::texto::iguales_sin_mayusculas_ascii(e.clave, "sg.ResolutionQuality")) escalas.push_back(&e);

    if (!escalas.empty()) {
        // Values are compared as text. Groups that are all "3" give the general row "3"; a mix of
        // "3" and "2" gives an empty value, which the extra choice below matches.
        const bool iguales = std::all_of(escalas.begin(), escalas.end(), [&](auto* e) { return e->valor == escalas[0]->valor; });
        auto a = opcion_lista("@calidad", rotulo("Calidad general"), "Calidad",
                              iguales ? std::string(escalas[0]->valor) : std::string(), {}, true);
        // Set after building, so a level beyond the scale gets no "Actual" choice.
        Opciones opciones;
        if (!iguales) opciones.emplace_back("", idioma::traducir("Personalizada"));
        for (auto& o : niveles(kNivelesUnreal, 0, 4)) opciones.push_back(std::move(o));
        a.opciones = std::move(opciones);
        r.push_back(std::move(a));
    }
    // Both halves are needed: 1920 and 1080 become "1920x1080", while one alone gives no row.
    const auto* x = buscar(entradas, "ResolutionSizeX");
    const auto* y = buscar(entradas, "ResolutionSizeY");
    if (x && y) {
        const auto v = std::string(x->valor).append("x").append(y->valor);
        r.push_back(opcion_lista("@resolucion", rotulo("Resolución"), "Pantalla", v, resoluciones(v), true));
    }
    if (const auto* e = buscar(entradas, "FullscreenMode"))
        r.push_back(opcion_lista("FullscreenMode", rotulo("Modo de pantalla"), "Pantalla", std::string(e->valor),
                                 modos_pantalla("0", "1", "2"), true));
    if (const auto* e = buscar(entradas, "FrameRateLimit")) {
        // The limit may be stored with decimals: 60.000000 becomes "60", the form a list choice
        // can match. An unreadable number still gives a row, with an empty value.
        const auto n = entero_redondeado(e->valor);
        const std::string v = n ? std::to_string(*n) : "";
        r.push_back(opcion_lista("FrameRateLimit", rotulo("Límite de FPS"), "Pantalla", v, limites_fps(v), true));
    }
    // A value that is not a readable boolean makes no row here, so its key stays out of hechas and
    // the generic pass can still take the entry.
    if (const auto* e = buscar(entradas, "bUseVSync"))
        if (const auto b = leer_bool(e->valor)) r.push_back(opcion_si_no("bUseVSync", "VSync", "Pantalla", *b, true));
    if (const auto* e = buscar(entradas, "sg.ResolutionQuality"))
        if (const auto v = leer_decimal(e->valor))
            r.push_back(opcion_numero("sg.ResolutionQuality", rotulo("Escala de resolución (%)"), "Pantalla", *v, 25,
                                      100, 1, false));
    for (const auto* e : escalas)
        r.push_back(opcion_lista(std::string(e->clave), nombre_de_clave(e->clave), "Calidad", std::string(e->valor),
                                 niveles(kNivelesUnreal, 0, 4), false));

    // What the engine keeps for itself (versions, window places, the last confirmed and
    // recommended values, benchmark results) and what is not about the picture.
    static constexpr std::string_view kExcluidas[] = {
        "benchmark", "hasperformed", "primaryis", "dirty",      "upgrade",       "firstrun",          "voice",
        "pushtotalk", "survey",      "overriden", "voip",       "audio",         "sound",             "streamer",
        "profanity", "splitscreen",  "stamina",   "retching",   "engoodification", "subtitle",        "crossplay",
        "tutorial",  "lastuserconfirmed", "desiredscreen", "lastconfirmed", "lastrecommended", "preferredfullscreen",
        "resolutionsize", "windowpos", "version", "mouse", "sensitivity", "volume", "invert", "gamepad", "controller",
        "keybind", "language", "culture"};
    // Entries of one section come together: its test is made once per section, not per entry.
    const std::string_view* seccion_vista = nullptr;
    // The null pointer above forces the test on the first entry, even when its section name is
    // empty. A section that turns up again later is simply tested again.
    bool seccion_de_ajustes = false;
    auto hechas = claves_de(r);
    for (const auto& e : entradas) {
        if (!seccion_vista || *seccion_vista != e.seccion) {
            const auto seccion = minusculas_ascii(e.seccion);
            // A substring test on the lower-cased name, so both "/Script/Engine.GameUserSettings"
            // and a game's own "MyGameUserSettings" pass.
            seccion_de_ajustes = contiene(seccion, "gameusersettings") || contiene(seccion, "playersettings") ||
                                 contiene(seccion, "graphicssettings") || contiene(seccion, "videosettings");
            seccion_vista = &e.seccion;
        }
        if (!seccion_de_ajustes) continue;
        // These keys were dealt with above, so a resolution scale that could not be read as a
        // number gets no row at all.
        if (e.clave.starts_with("sg.")) continue;
        const auto l = minusculas_ascii(e.clave);
        // The words are matched anywhere in the lower-cased key, so they must be written in lower
        // case and a short one reaches far: "audio" also drops "AudioQualityLevel".
        // "resolutionsize" is what keeps out the two entries already joined in "@resolucion".
        if (std::any_of(std::begin(kExcluidas), std::end(kExcluidas), [&](auto w) { return contiene(l, w); })) continue;
        std::string clave(e.clave);
        if (hechas.contains(clave)) continue;
        const bool de_pantalla = contiene(l, "hdrdisplayoutput") || contiene(l, "dynamicresolution");
        // A key is recorded only when a row was really added, so a refused entry does not block a
        // later one with the same key. The string is moved last, after its other uses.
        if (anadir_sin_fila(r, clave, e.clave, de_pantalla ? "Pantalla" : "Otros", e.valor, true)) hechas.insert(std::move(clave));
    }
    sin_repetidas(r);
    return r;
}

// The temporary list lives until the call returns, so the pointers taken into it stay valid
// throughout.
std::vector<AjusteEditable> catalogo_unreal3(std::string_view texto) { return catalogo_unreal3(graficos::lineas_systemsettings(texto)); }

// Screen mode is spread over two switches here, and most of the special handling comes from
// folding them into one row.
std::vector<AjusteEditable> catalogo_unreal3(const std::vector<graficos::LineaSistema>& entradas) {
    std::vector<AjusteEditable> r;
    // Room for every entry at once: growing a list of a few hundred entries step by step leaves
    // the copies it outgrew behind.
    r.reserve(entradas.size() + 4);
    const auto* x = buscar(entradas, "ResX");
    const auto* y = buscar(entradas, "ResY");
    if (x && y) {
        const auto v = std::string(x->valor).append("x").append(y->valor);
        r.push_back(opcion_lista("@resolucion", rotulo("Resolución"), "Pantalla", v, resoluciones(v), true));
    }
    if (const auto* f = buscar(entradas, "Fullscreen"))
        if (const auto completa = leer_bool(f->valor)) {
            const auto* b = buscar(entradas, "Borderless");
            // Borderless wins over Fullscreen: both True give "sin_bordes", and Fullscreen=False
            // without the other gives "ventana". An unreadable Borderless counts as off, because
            // an empty optional never equals true.
            const bool sin_bordes = b && leer_bool(b->valor) == true;
            const std::string v = sin_bordes ? "sin_bordes" : *completa ? "completa" : "ventana";
            // Borderless is the second argument and so sits at index 1, the choice removed when
            // the file has no Borderless entry to store it in.
            auto opciones = modos_pantalla("completa", "sin_bordes", "ventana");
            // Read for the values alone, the list is left empty.
            if (!b && !opciones.empty()) opciones.erase(opciones.begin() + 1);
            r.push_back(opcion_lista("@pantalla", rotulo("Modo de pantalla"), "Pantalla", v, std::move(opciones), true));
        }
    if (const auto* e = buscar(entradas, "UseVsync"))
        if (const auto b = leer_bool(e->valor)) r.push_back(opcion_si_no("UseVsync", "VSync", "Pantalla", *b, true));
    if (const auto* e = buscar(entradas, "DetailMode"))
        r.push_back(opcion_lista("DetailMode", nombre_de_clave("DetailMode"), "Calidad", std::string(e->valor),
                                 niveles(kNivelesUe3, 0, 2), true));
    if (const auto* e = buscar(entradas, "MaxAnisotropy"))
        r.push_back(opcion_lista("MaxAnisotropy", nombre_de_clave("MaxAnisotropy"), "Calidad", std::string(e->valor),
                                 anisotropico(true), false));
    if (const auto* e = buscar(entradas, "ScreenPercentage"))
        if (const auto v = leer_decimal(e->valor))
            r.push_back(opcion_numero("ScreenPercentage", rotulo("Escala de resolución (%)"), "Pantalla", *v, 25, 100,
                                      1, false));
    // Marks only the rows built so far; the switches added below get their mark from
    // nombre_de_clave instead.
    for (auto& a : r) a.interno = es_interno(a);
    auto hechas = claves_de(r);
    for (const auto& e : entradas) {
        // Named one by one because "@resolucion" and "@pantalla" do not put these keys in hechas.
        // An unreadable Fullscreen therefore gets no row.
        if (nucleo::texto::iguales_sin_mayusculas_ascii(e.clave, "Fullscreen") || nucleo::texto::iguales_sin_mayusculas_ascii(e.clave, "Borderless") ||
            nucleo::texto::iguales_sin_mayusculas_ascii(e.clave, "UseVsync") || nucleo::texto::iguales_sin_mayusculas_ascii(e.clave, "ResX") ||
            nucleo::texto::iguales_sin_mayusculas_ascii(e.clave, "ResY"))
            continue;
        const auto b = leer_bool(e.valor);
        // The insertion comes first, so hand-made rows such as DetailMode are not added twice and
        // the first of several equal keys wins, even if it yields no row.
        if (!b) {
            // Every other switch, bias, distance and size of the section, known rows first.
            if (hechas.insert(std::string(e.clave)).second) anadir_sin_fila(r, std::string(e.clave), e.clave, "Calidad", e.valor, false);
            continue;
        }
        bool solo_legible = false;
        // A separate statement on purpose: the call fills solo_legible, which must be set before
        // the next line reads it, and arguments of one call have no fixed order.
        auto nombre = nombre_de_clave(e.clave, solo_legible);
        marcar_interno(anadir_si_no(r, std::string(e.clave), std::move(nombre), "Calidad", *b, false), solo_legible);
    }
    sin_repetidas(r);
    return r;
}

// Rows keep the full registry name, hash included, as their key; the shortened name serves only
// for matching and labels.
std::vector<AjusteEditable> catalogo_unity(const std::vector<std::pair<std::string, std::uint32_t>>& valores) {
    // Cuts at the last "_h": "Music_high_h123" gives "Music_high", and a name without it is
    // returned whole. The result is a view into the argument.
    auto corto = [](std::string_view nombre) {
        const auto h = nombre.rfind("_h");
        return h == std::string_view::npos ? nombre : nombre.substr(0, h);
    };
    // Unlike buscar, this comparison is case-sensitive.
    auto buscar_valor = [&](std::string_view nombre) -> const std::pair<std::string, std::uint32_t>* {
        for (const auto& v : valores)
            if (corto(v.first) == nombre) return &v;
        return nullptr;
    };
    std::vector<AjusteEditable> r;
    const auto* ancho = buscar_valor("Screenmanager Resolution Width");
    const auto* alto = buscar_valor("Screenmanager Resolution Height");
    if (ancho && alto) {
        const auto v = std::to_string(ancho->second) + "x" + std::to_string(alto->second);
        r.push_back(opcion_lista("@resolucion", rotulo("Resolución"), "Pantalla", v, resoluciones(v), true));
    }
    // Windowed is 3 here, not 2 as in Unreal, because Unity uses 2 for a maximized window.
    if (const auto* m = buscar_valor("Screenmanager Fullscreen mode"))
        r.push_back(opcion_lista(m->first, rotulo("Modo de pantalla"), "Pantalla", std::to_string(m->second),
                                 modos_pantalla("0", "1", "3"), true));
    if (const auto* q = buscar_valor("UnityGraphicsQuality"))
        r.push_back(opcion_lista(q->first, rotulo("Calidad general"), "Calidad", std::to_string(q->second),
                                 niveles(kNivelesUnity, 0, 5), true));
    for (const auto& v : valores) {
        // A value above 1 is a count rather than a switch, so it is left for the last loop, which
        // offers it as a number.
        if (!contiene(minusculas_ascii(corto(v.first)), "vsync") || v.second > 1) continue;
        r.push_back(opcion_si_no(v.first, "VSync", "Pantalla", v.second == 1, true));
    }
    // Every other whole number the game keeps, by its name without the hash Unity adds; the
    // engine's own records of sessions and window places are not settings.
    auto hechas = claves_de(r);
    for (const auto& v : valores) {
        const std::string_view nombre = corto(v.first);
        const std::string l = minusculas_ascii(nombre);
        // The insertion stands last in the chain, so only names that pass the other tests are
        // recorded. Width and height are skipped even when one is missing and no "@resolucion" row
        // exists.
        if (l.starts_with("unity.") || contiene(l, "window position") || nombre == "Screenmanager Resolution Width" ||
            nombre == "Screenmanager Resolution Height" || !hechas.insert(v.first).second)
            continue;
        bool solo_legible = false;
        auto etiqueta = nombre_de_clave(nombre, solo_legible);
        // The limits cover the whole DWORD range, and a double holds each of those integers
        // exactly.
        anadir_numero(r, v.first, std::move(etiqueta), l.starts_with("screenmanager") ? "Pantalla" : "Otros",
                      static_cast<double>(v.second), 0, 4294967295.0, 1, false)
            .interno = solo_legible;
    }
    sin_repetidas(r);
    return r;
}

}  // namespace graficos_editar
