// Editable settings of REDengine games (UserSettings.json), Dunia games (GamerProfile.xml) and
// REDengine 3 games (user.settings).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "graficos/catalogo.hpp"
#include "graficos/json_vistas.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace graficos_editar {

namespace {

using nucleo::texto::minusculas_ascii;
using nucleo::texto::recortar;

using nucleo::texto::empieza_por;
using nucleo::texto::iguales;
using nucleo::texto::iguales_sin_mayusculas_ascii;

// The array comes in by reference so that its length N is deduced at the call. The scan is linear,
// enough for the lists of six to eight names passed to it below, and equality goes through
// `iguales`, so the tables must hold each name whole.
template <std::size_t N>
bool una_de(std::string_view a, const std::string_view (&lista)[N]) {
    for (const auto& b : lista)
        if (iguales(a, b)) return true;
    return false;
}

}  // namespace

// ---- REDengine ---------------------------------------------------------------------------------

std::vector<AjusteEditable> catalogo_redengine(std::string_view texto, const Maquina& m) {
    // `doc` owns the parsed file and has to outlive the walk, which works on views into it. The
    // entries hold their own strings, so the list can be returned once `doc` is gone. Text that
    // does not parse gives an empty list, not an error.
    const auto doc = graficos::DocumentoJson::analizar(texto);
    if (!doc) return {};
    return catalogo_redengine_documento(*doc, m);
}

namespace {

// A string's own text, anything else compact: what texto_valor_json gives for the same value.
std::string texto_valor(graficos::ValorJson v) { return v.es_texto() ? std::string(v.texto()) : graficos::escribir_json(v); }

// The member's text when it is a string.
std::optional<std::string_view> texto_de(graficos::ValorJson o, std::string_view clave) {
    // A missing member and one of another kind both give nullopt, so callers need one test. The
    // view returned points into the document and is good for as long as the document is.
    const auto v = o.buscar(clave);
    if (!v.es_texto()) return std::nullopt;
    return v.texto();
}

}  // namespace

namespace {

// An option's label: a few have their own, the others are their name made readable.
std::string nombre_redengine(std::string_view n, bool lista) {
    // `lista` says which kind of entry asks. Three names have their own label only as lists: a
    // "Resolution" option whose type is a number is labelled from its key like any other. The
    // product names are the same in every interface language and skip the translation.
    if (iguales(n, "MaximumFPS_OnOff")) return idioma::traducir("Limitar FPS");
    if (iguales(n, "MaximumFPS_Value")) return idioma::traducir("Límite de FPS");
    if (iguales(n, "ReflexMode")) return "NVIDIA Reflex";
    if (iguales(n, "XellMode")) return "Intel XeLL";
    if (iguales(n, "FSR_AntiLag2Mode")) return "AMD Anti-Lag 2";
    if (lista && iguales(n, "Resolution")) return idioma::traducir("Resolución");
    if (lista && iguales(n, "WindowMode")) return idioma::traducir("Modo de pantalla");
    if (lista && iguales(n, "OutputMonitor")) return idioma::traducir("Pantalla para jugar");
    return nombre_de_clave(n);
}

// Every entry of a REDengine file in order, each handed to `destino` made in one entry that is
// reused from one to the next: the answer's writer writes it where it is, without a key on the heap
// per option of a file of hundreds, and the list keeps a move of it. A key the file repeats is
// handed over only the first time. `reservar` is told first how many entries there can be at most.
template <class Reservar, class Destino>
void recorrer_redengine(const graficos::DocumentoJson& documento, const Maquina& m, Reservar&& reservar, Destino&& destino) {
    // The walk has three stages: read the display group for the two flags that hide other options,
    // count the options to size the tables, then make the entries. A root that is not an object,
    // or has no "data" list, hands over nothing and does not call `reservar`.
    const auto doc = documento.raiz();
    if (!doc.es_objeto()) return;
    const auto datos = doc.buscar("data");
    if (!datos.es_lista()) return;

    // These need a pass of their own because an option they hide can come earlier in the file than
    // the one that decides. With HDRModes at "None", for instance, PaperWhiteLevel is left out
    // wherever it stands.
    bool hdr = false, estereo = false;
    for (const auto g : datos) {
        if (!g.es_objeto()) continue;
        const auto nombre = texto_de(g, "group_name");
        const auto opciones = g.buscar("options");
        if (!nombre || *nombre != "/video/display" || !opciones.es_lista()) continue;
        for (const auto o : opciones) {
            if (!o.es_objeto()) continue;
            const auto n = texto_de(o, "name");
            const auto v = o.buscar("value");
            if (!n || !v) continue;
            // HDR counts as on for any text that is neither empty nor "None". A value that is not
            // text leaves the flag as it was.
            if (*n == "HDRModes" && v.es_texto() && !v.texto().empty() && v.texto() != "None") hdr = true;
            if (*n == "Odyssey3D_StereoEnabled" && v.booleano()) estereo = true;
        }
    }

    static constexpr std::string_view kHdr[] = {"TonemappingMidpoint", "MinMonitorBrightness", "MaxMonitorBrightness",
                                                "HDR10PlusGaming",     "PaperWhiteLevel",      "Saturation"};
    static constexpr std::string_view kPrincipales[] = {"OutputMonitor",    "Resolution",     "WindowMode", "MaximumFPS_OnOff",
                                                        "MaximumFPS_Value", "TextureQuality", "RayTracing"};
    static constexpr std::string_view kGrupos[] = {"/video/display", "/graphics/presets", "/graphics/advanced",
                                                   "/graphics/raytracing"};
    // Every option is counted, also those of groups that are skipped later, so this is an upper
    // bound: an entry comes from exactly one option. Both the caller's reserve and the size of the
    // key table rest on it.
    std::size_t cuantas = 0;
    for (const auto g : datos)
        if (const auto o = g.buscar("options"); o.es_lista())
            for ([[maybe_unused]] const auto x : o) ++cuantas;
    reservar(cuantas);
    // The keys handed over so far, as their group's place in kGrupos and their name in the
    // document, in a table of at least twice as many places found by the name's mix.
    struct Dada {
        std::size_t grupo;
        std::string_view nombre;
    };
    // The names are views into `documento`, which the caller keeps alive during the walk, so
    // remembering a key copies no text.
    std::vector<Dada> dadas;
    dadas.reserve(cuantas);
    // The size is a power of two so that `& (lugares - 1)` can wrap a place around. With 100
    // options the loop goes 16, 32, 64, 128, 256 and stops, as 256 is not below 200. At least half
    // the places stay free, which is what ends the search in `nueva`.
    std::size_t lugares = 16;
    while (lugares < 2 * cuantas) lugares *= 2;
    // Marks an empty place. Any other content of `tabla` is an index into `dadas`.
    constexpr std::uint32_t kLibre = 0xFFFFFFFFu;
    std::vector<std::uint32_t> tabla(lugares, kLibre);
    // Tells whether this group and name come for the first time, and records them if so. Since it
    // records, it has to be called after every test that can drop the option: a dropped option
    // would otherwise claim the key and hide a later valid one with the same name.
    const auto nueva = [&](std::size_t grupo, std::string_view nombre) {
        // Adding the group makes one name in two groups start from different places. That merely
        // spreads them: the comparison below checks both group and name, so a clash costs another
        // step and does not lose an entry.
        std::size_t lugar = (resumen_clave(nombre) + grupo) & (lugares - 1);
        for (; tabla[lugar] != kLibre; lugar = (lugar + 1) & (lugares - 1))
            if (dadas[tabla[lugar]].grupo == grupo && iguales(dadas[tabla[lugar]].nombre, nombre)) return false;
        tabla[lugar] = static_cast<std::uint32_t>(dadas.size());
        dadas.push_back({grupo, nombre});
        return true;
    };

    // Read once for the whole walk, since it holds for the thread while a SoloValores lives.
    const bool solo = SoloValores::activo();
    // Groups of the picture beyond the four known ones (basic settings, dynamic resolution...),
    // numbered after them in the order they come.
    std::vector<std::string_view> otros_grupos;
    // The one entry that is refilled for each option. `destino` may have moved it away, which
    // leaves its texts unspecified and its optional numbers still set, so both branches below must
    // give every field a new value.
    AjusteEditable a;
    for (const auto g : datos) {
        if (!g.es_objeto()) continue;
        const auto grupo_nombre = texto_de(g, "group_name");
        if (!grupo_nombre) continue;
        // An unknown group gives the end of the table, that is index 4, which the block below
        // replaces with a number of its own.
        const auto* const k = std::find(std::begin(kGrupos), std::end(kGrupos), *grupo_nombre);
        std::size_t indice = static_cast<std::size_t>(k - std::begin(kGrupos));
        if (k == std::end(kGrupos)) {
            // Groups outside the picture, such as one starting with "/audio/", give no entries.
            if (!grupo_nombre->starts_with("/graphics/") && !grupo_nombre->starts_with("/video/")) continue;
            // A group that comes twice in the file finds its first number again, so keys repeated
            // across its two parts are still caught by `nueva`. The first unknown group gets 4,
            // the next new one 5, and so on.
            auto o = std::find(otros_grupos.begin(), otros_grupos.end(), *grupo_nombre);
            if (o == otros_grupos.end()) o = otros_grupos.insert(o, *grupo_nombre);
            indice = std::size(kGrupos) + static_cast<std::size_t>(o - otros_grupos.begin());
        }
        // The four known groups go by index and three more by their full name. Any other takes
        // what follows its last '/', made readable; the slash is surely there, because the prefix
        // test above asked for it.
        std::string grupo;
        if (indice == 0) grupo = "Pantalla";
        else if (indice == 1) grupo = nombre_en_idioma("Escalado y calidad", "Upscaling and quality");
        else if (indice == 2) grupo = nombre_en_idioma("Avanzados", "Advanced");
        else if (indice == 3) grupo = nombre_en_idioma("Ray tracing", "Ray tracing");
        else if (*grupo_nombre == "/graphics/basic") grupo = nombre_en_idioma("Básicos", "Basic");
        else if (*grupo_nombre == "/graphics/dynamicresolution") grupo = nombre_en_idioma("Resolución dinámica", "Dynamic resolution");
        else if (*grupo_nombre == "/graphics/performance") grupo = nombre_en_idioma("Rendimiento", "Performance");
        else grupo = nombre_legible(grupo_nombre->substr(grupo_nombre->rfind('/') + 1));
        // What a switch or number entry shows of its group, worked out once per group.
        const std::string grupo_mostrado = solo ? std::string() : grupo_traducido(grupo);
        const bool pantalla = grupo == "Pantalla";
        // The presets group mixes the upscalers with the texture detail: a texture setting is a
        // matter of quality and sits with the game's other quality settings.
        const std::string calidad = "Calidad";
        // Returns a reference to one of two strings that live as long as this turn of the loop, so
        // no text is copied per option. In "/graphics/presets", "TextureQuality" goes to "Calidad"
        // and a DLSS option stays with its group.
        const auto grupo_de = [&](std::string_view n) -> const std::string& {
            return indice == 1 && empieza_por(n, "Texture") ? calidad : grupo;
        };
        const auto opciones = g.buscar("options");
        if (!opciones.es_lista()) continue;
        for (const auto o : opciones) {
            if (!o.es_objeto()) continue;
            // The fields of an option in one walk over its members (keys are never repeated):
            // a search per field walked them seven times.
            graficos::ValorJson nombre_v, tipo_v, valor, mn, mx, paso, valores;
            for (const auto h : o) {
                // "values" wins over "possible_values" in either order: coming second it
                // overwrites, and coming first it makes the last test fail. Fields left out stay
                // empty, and the checks further down rely on that.
                const auto k = h.clave();
                if (iguales(k, "name")) nombre_v = h;
                else if (iguales(k, "type")) tipo_v = h;
                else if (iguales(k, "value")) valor = h;
                else if (iguales(k, "min_value")) mn = h;
                else if (iguales(k, "max_value")) mx = h;
                else if (iguales(k, "step_value")) paso = h;
                else if (iguales(k, "values")) valores = h;
                else if (iguales(k, "possible_values") && !valores) valores = h;
            }
            // `!valor` asks whether the option has a value at all, not whether it is false: a
            // switch that is off must get through and give "0".
            if (!nombre_v.es_texto() || !tipo_v.es_texto() || !valor) continue;
            const std::string_view n = nombre_v.texto(), tipo = tipo_v.texto();
            if (n.ends_with("_UNSUPPORTED")) continue;
            // The HDR and stereo options depend on the flags of the first pass, and are dropped
            // before `nueva` so that they claim no key.
            if (!hdr && una_de(n, kHdr)) continue;
            if (!estereo && empieza_por(n, "Odyssey3D_")) continue;
            // With no known maker nothing is hidden. With "AMD", the Reflex, DLSS, DLAA, XeLL and
            // XeSS options go, while the FSR ones stay; of those, FSR_AntiLag2Mode alone asks for
            // a maker.
            if (m.marca_gpu) {
                const auto& marca = *m.marca_gpu;
                if ((iguales(n, "ReflexMode") || empieza_por(n, "DLSS") || empieza_por(n, "DLAA")) && !iguales(marca, "NVIDIA")) continue;
                if ((empieza_por(n, "Xell") || empieza_por(n, "XESS")) && !iguales(marca, "Intel")) continue;
                if (iguales(n, "FSR_AntiLag2Mode") && !iguales(marca, "AMD")) continue;
            }
            const bool principal = una_de(n, kPrincipales);
            // Switches and numbers are read from the value itself; only the other kinds need its text.
            // The game spells its types in either case; a true or false of any other type is still a
            // switch, never a list of its one current value.
            const bool es_numero = iguales_sin_mayusculas_ascii(tipo, "int") || iguales_sin_mayusculas_ascii(tipo, "float");
            // The number types are settled first, so a true under "int" does not become a switch:
            // it reaches the number branch and is dropped there. A true under a type such as
            // "string_list" does become one.
            const bool es_bool = iguales_sin_mayusculas_ascii(tipo, "bool") || iguales_sin_mayusculas_ascii(tipo, "boolean") ||
                                 (!es_numero && valor.es_booleano());
            if (es_bool || es_numero) {
                if (es_numero && !valor.es_numero()) continue;
                // Called after the check of the value, so an "int" option holding text does not
                // block a later one of the same name that holds a number.
                if (!nueva(indice, n)) continue;
                // Made in place in the reused entry, so that its texts keep their room.
                a.clave.assign(*grupo_nombre).append(1, '|').append(n);
                a.nombre = nombre_redengine(n, false);
                // Most options show the group text already worked out above. Only a texture option
                // moved to "Calidad" needs its own translation.
                a.grupo = grupo_de(n) == grupo ? grupo_mostrado : grupo_traducido(grupo_de(n));
                a.opciones.clear();
                if (es_bool) {
                    a.tipo = "si_no";
                    a.valor = valor.booleano() ? "1" : "0";
                    // Clears what a number entry before this one may have left in the reused
                    // entry; a switch would otherwise carry the bounds of another setting.
                    a.min = a.max = a.paso = std::nullopt;
                } else {
                    a.tipo = "numero";
                    a.valor = formatear_numero(valor.numero());
                    // Without both bounds the page asks for the number in a field of its own.
                    const bool acotado = mn.es_numero() && mx.es_numero();
                    // One bound without the other is not used: a minimum of 10 with no maximum
                    // gives neither. The step is kept apart from that and is 1 when the file gives
                    // none.
                    a.min = acotado ? std::optional<double>(mn.numero()) : std::nullopt;
                    a.max = acotado ? std::optional<double>(mx.numero()) : std::nullopt;
                    a.paso = paso.es_numero() ? paso.numero() : 1.0;
                }
                a.principal = principal;
                a.pantalla = pantalla;
                a.interno = false;
                destino(a);
                continue;
            }
            // These three can build their choices without the file's help, so they are kept even
            // when the file lists none. Any other option without a list needs a plain value that
            // is not empty.
            const bool resolucion = iguales(n, "Resolution"), modo = iguales(n, "WindowMode"), monitor = iguales(n, "OutputMonitor");
            const std::string v = texto_valor(valor);
            // A list whose choices the file leaves out still shows what it holds now.
            if (!resolucion && !modo && !monitor && !valores.es_lista() && (v.empty() || valor.es_objeto() || valor.es_lista()))
                continue;
            // From here on nothing drops the option, so its key can be recorded.
            if (!nueva(indice, n)) continue;
            // The string is made at its full length filled with '|', and the two copies leave just
            // the separator. For "/video/display" and "Resolution" that is 14 + 1 + 10 = 25
            // characters: the group takes 0 to 13, the '|' stays at 14 and the name starts at 15.
            std::string clave(grupo_nombre->size() + 1 + n.size(), '|');
            std::memcpy(clave.data(), grupo_nombre->data(), grupo_nombre->size());
            std::memcpy(clave.data() + grupo_nombre->size() + 1, n.data(), n.size());
            Opciones elecciones;
            // Displays are kept out of this branch because their number is a matter of the
            // machine, not of the file. When only the values are wanted, copying the file's
            // choices is skipped as well.
            if (valores.es_lista() && !monitor && !solo) {
                // The file's own choices are the ones the game takes; a generic list could offer a
                // resolution or a mode the game would throw away.
                for (const auto x : valores) {
                    // The label has to be made before `t` is moved into the pair. A resolution is
                    // its own label, while a word such as "High" goes through `palabra_de_valor`.
                    auto t = texto_valor(x);
                    auto etiqueta = resolucion ? t : palabra_de_valor(t);
                    elecciones.emplace_back(std::move(t), std::move(etiqueta));
                }
            } else if (resolucion) {
                // Reached when the file gives no list for the resolution, or when only values are
                // wanted. The current value is passed along so that the shared list can take it
                // into account.
                elecciones = resoluciones(v);
            } else if (modo) {
                elecciones = modos_pantalla("Fullscreen", "BorderlessWindowed", "Windowed");
            } else if (monitor) {
                // The display the file asks for. Text that is empty, negative or not a number
                // leaves it at 1. With two displays and a file that says 5, `pantallas` is asked
                // for five; with two displays and a file that says 1, for two.
                std::uint64_t pedidas = 1;
                if (!v.empty() && v[0] != '-')
                    if (auto k = nucleo::texto::leer_u64(v)) pedidas = *k;
                // A display number far above the machine's is shown as its own choice past the cap.
                elecciones = pantallas(std::max(std::max<std::uint64_t>(m.monitores, 1), pedidas));
            }
            // Replaces the whole entry, so nothing of the previous option remains. The group is
            // passed as its source text, not as the `grupo_mostrado` that switches and numbers
            // take.
            a = opcion_lista(std::move(clave), nombre_redengine(n, true), grupo_de(n), v, std::move(elecciones), principal);
            destino(a);
        }
    }
}

}  // namespace

// Taking each entry by move is allowed because the walk fills it again before its next use. The
// reserve uses the count of all options, so the vector does not reallocate while it grows.
std::vector<AjusteEditable> catalogo_redengine_documento(const graficos::DocumentoJson& documento, const Maquina& m) {
    std::vector<AjusteEditable> r;
    recorrer_redengine(
        documento, m, [&](std::size_t cuantas) { r.reserve(cuantas); }, [&](AjusteEditable& a) { r.push_back(std::move(a)); });
    return r;
}

// Appends to what `out` already holds and writes no brackets around the entries, which are left to
// the caller. A file with no entries adds nothing.
void anadir_json_redengine(std::string& out, const graficos::DocumentoJson& documento, const Maquina& m) {
    // Near what an entry of these files takes written, for every option: growing the answer
    // copies all of it written so far.
    constexpr std::size_t kLargoEntrada = 240;
    // `exchange` gives true once and false from then on, so a comma goes before every entry but
    // the first: three entries come out as a,b,c with none at the end.
    bool primera = true;
    // The reserve counts from the current length: 300 options ask for 72000 more characters. The
    // entry is taken as const and not moved, so its strings keep their capacity from one option to
    // the next.
    recorrer_redengine(
        documento, m, [&](std::size_t cuantas) { out.reserve(out.size() + cuantas * kLargoEntrada); },
        [&](const AjusteEditable& a) {
            if (!std::exchange(primera, false)) out += ',';
            anadir_json(out, a);
        });
}

// ---- Dunia -------------------------------------------------------------------------------------

namespace {

// Copies the attribute into a string of its own, so callers can join it or change it without
// minding the life of `texto`. Nullopt means absent; an attribute that is present but empty is
// still a value.
std::optional<std::string> atributo(std::string_view texto, std::string_view elemento, std::string_view nombre) {
    if (auto v = graficos::atributo_xml(texto, elemento, nombre)) return std::string(*v);
    return std::nullopt;
}

constexpr std::string_view kPalabrasDunia[] = {"low", "medium", "high", "veryhigh", "ultrahigh"};

// The labels pair with kPalabrasDunia by position, so the two arrays must keep the same order and
// the same five places. Empty when only values are wanted.
Opciones niveles_dunia() {
    static constexpr std::string_view kEtiquetas[] = {"Bajo", "Medio", "Alto", "Muy alto", "Ultra"};
    Opciones r;
    if (SoloValores::activo()) return r;
    for (std::size_t i = 0; i < 5; ++i) r.emplace_back(std::string(kPalabrasDunia[i]), idioma::traducir(kEtiquetas[i]));
    return r;
}

bool es_palabra_dunia(std::string_view v) {
    // The case is ignored for the test alone: "VeryHigh" counts as one of the words, and the
    // callers go on using the file's own spelling.
    const auto l = minusculas_ascii(v);
    return std::find(std::begin(kPalabrasDunia), std::end(kPalabrasDunia), l) != std::end(kPalabrasDunia);
}

// The attributes of the first element of that name (exact spelling), as views into `texto`.
std::vector<std::pair<std::string_view, std::string_view>> atributos_de(std::string_view texto, std::string_view elemento) {
    std::vector<std::pair<std::string_view, std::string_view>> r;
    const std::string abre = "<" + std::string(elemento);
    std::size_t inicio = texto.find(abre);
    // The text found must be the whole element name, so a blank has to follow it. Looking for
    // "RenderProfile", a "<RenderProfileExtra " is passed over and the search goes on one
    // character further.
    while (inicio != std::string_view::npos && inicio + abre.size() < texto.size() &&
           texto[inicio + abre.size()] != ' ' && texto[inicio + abre.size()] != '\t' && texto[inicio + abre.size()] != '\n' &&
           texto[inicio + abre.size()] != '\r')
        inicio = texto.find(abre, inicio + 1);
    if (inicio == std::string_view::npos) return r;
    // Keeps what lies between the element's name and the first '>', or the rest of the text when
    // there is none.
    auto etiqueta = texto.substr(inicio + abre.size());
    etiqueta = etiqueta.substr(0, etiqueta.find('>'));
    const auto piezas = partir_en_comillas(etiqueta);
    // The pieces alternate: text outside the quotes at even places, a value at odd ones. From
    // Quality="high" VSync="1" come `Quality=`, `high`, `VSync=`, `1`. The condition k + 1 leaves
    // out a last piece with no value after it.
    for (std::size_t k = 0; k + 1 < piezas.size(); k += 2) {
        auto nombre = recortar(piezas[k]);
        // A piece that does not end in '=' names no attribute, so its value is skipped. Of the
        // rest, only the last word before the '=' is the name.
        if (!nombre.ends_with('=')) continue;
        while (nombre.ends_with('=')) nombre.remove_suffix(1);
        nombre = graficos::tras_ultimo_espacio(nombre);
        if (!nombre.empty()) r.emplace_back(nombre, piezas[k + 1]);
    }
    return r;
}

// `raiz` is the attribute's name without its "Quality" ending, so "ShadowQuality" is looked up as
// "Shadow". The match is exact, and a root with no row gets its own name made readable.
std::string etiqueta_calidad_dunia(std::string_view raiz) {
    struct Fila {
        std::string_view raiz, es, en;
    };
    static constexpr Fila kFilas[] = {
        {"Water", "Agua", "Water"},
        {"PostFx", "Posprocesado", "Post-processing"},
        {"Shadow", "Sombras", "Shadows"},
        {"Texture", "Texturas", "Textures"},
        {"Terrain", "Terreno", "Terrain"},
        {"Ambient", "Oclusión ambiental", "Ambient occlusion"},
        {"Shading", "Sombreado", "Shading"},
        {"Geometry", "Geometría", "Geometry"},
        {"Vegetation", "Vegetación", "Vegetation"},
        {"Environment", "Entorno", "Environment"},
        {"VolumetricFog", "Niebla volumétrica", "Volumetric fog"},
        {"VolumetricClouds", "Nubes volumétricas", "Volumetric clouds"},
    };
    for (const auto& f : kFilas)
        if (f.raiz == raiz) return nombre_en_idioma(f.es, f.en);
    return nombre_legible(raiz);
}

}  // namespace

std::optional<OrigenResolucion> origen_resolucion_dunia(std::string_view texto) {
    // The first form found decides, and the order matters: a profile number says which of two
    // elements is in use, "1" the full screen one and anything else the window one. The choice
    // stands even if that element has no size, and then catalogo_dunia offers no resolution.
    if (auto perfil = atributo(texto, "RenderProfile", "VideoModeProfile"))
        return OrigenResolucion{*perfil == "1" ? "VideoModeProfileFullscreen" : "VideoModeProfileWindow", "width", "height"};
    if (atributo(texto, "VideoMode", "width")) return OrigenResolucion{"VideoMode", "width", "height"};
    if (atributo(texto, "RenderProfile", "ResolutionX")) return OrigenResolucion{"RenderProfile", "ResolutionX", "ResolutionY"};
    return std::nullopt;
}

std::vector<AjusteEditable> catalogo_dunia(std::string_view texto) {
    std::vector<AjusteEditable> r;
    if (const auto o = origen_resolucion_dunia(texto)) {
        // Width and height are two attributes shown as one value, "1920" and "1080" giving
        // "1920x1080", hence the pseudo-key. With either one missing there is no entry.
        const auto ancho = atributo(texto, o->elemento, o->ancho);
        const auto alto = atributo(texto, o->elemento, o->alto);
        if (ancho && alto) {
            const auto v = *ancho + "x" + *alto;
            r.push_back(opcion_lista("@resolucion", idioma::traducir("Resolución"), "Pantalla", v, resoluciones(v), true));
        }
    }
    // Two attributes make one mode, and both must be there. A profile other than "1" is a window
    // whatever windowMode says; with "1", a windowMode of "0" is full screen and any other is
    // borderless.
    const auto perfil = atributo(texto, "RenderProfile", "VideoModeProfile");
    const auto modo = atributo(texto, "VideoModeProfileFullscreen", "windowMode");
    if (perfil && modo) {
        const std::string v = *perfil == "1" ? (*modo == "0" ? "completa" : "sin_bordes") : "ventana";
        r.push_back(opcion_lista("@pantalla", idioma::traducir("Modo de pantalla"), "Pantalla", v,
                                 modos_pantalla("completa", "sin_bordes", "ventana"), true));
    }
    // VSyncPreset goes before VSync, so a file with both offers one switch. The preset is a word,
    // off for "off" in any case, while VSync is off for "0".
    if (const auto v = atributo(texto, "RenderProfile", "VSyncPreset"))
        r.push_back(opcion_si_no("@vsync", "VSync", "Pantalla", !nucleo::texto::iguales_sin_mayusculas_ascii(*v, "off"), true));
    else if (const auto v2 = atributo(texto, "RenderProfile", "VSync"))
        r.push_back(opcion_si_no("RenderProfile|VSync", "VSync", "Pantalla", *v2 != "0", true));
    // The limit is offered whenever the switch attribute exists. "0" stands for no limit, and is
    // also what is left when the lock is on but neither value attribute is present.
    // FrameRateLockValue goes before FrameRateLock.
    if (const auto activo = atributo(texto, "RenderProfile", "FrameRateLockEnabled")) {
        std::string v = "0";
        if (*activo == "1") {
            if (auto x = atributo(texto, "RenderProfile", "FrameRateLockValue")) v = *x;
            else if (auto y = atributo(texto, "RenderProfile", "FrameRateLock")) v = *y;
        }
        r.push_back(opcion_lista("@limite", idioma::traducir("Límite de FPS"), "Pantalla", v, limites_fps(v), true));
    }
    // The file holds a factor and the page a percentage: 0.75 becomes 75. The rounding removes
    // what the multiplication adds, as with 1.1, where the product is a little over 110. A factor
    // that cannot be read gives no entry.
    if (const auto e = atributo(texto, "RenderProfile", "ResolutionScale"))
        if (const auto x = leer_decimal(*e))
            r.push_back(opcion_numero("@escala", idioma::traducir("Escala de resolución (%)"), "Pantalla", std::round(*x * 100), 50,
                                      200, 5, false));
    // Off needs a value of its own, "no", because mode "0" is already one of the qualities. When
    // it is on but names no mode, it shows as "1".
    if (const auto fsr = atributo(texto, "ResolutionConfig", "FidelityFxSuperResolutionEnabled")) {
        std::string v = "no";
        if (*fsr == "1") v = atributo(texto, "ResolutionConfig", "FidelityFxSuperResolutionMode").value_or("1");
        r.push_back(opcion_lista("@fsr", "FidelityFX Super Resolution", "Pantalla", v,
                                 {{"no", idioma::traducir("Desactivado")},
                                  {"0", idioma::traducir("Ultra calidad")},
                                  {"1", idioma::traducir("Calidad")},
                                  {"2", idioma::traducir("Equilibrado")},
                                  {"3", idioma::traducir("Rendimiento")}},
                                 false));
    }
    // The choices are set after the entry is made, so that a value outside the five words is
    // labelled "Personalizada" and comes first in the list.
    if (const auto q = atributo(texto, "RenderProfile", "Quality")) {
        auto a = opcion_lista("RenderProfile|Quality", idioma::traducir("Calidad general"), "Calidad", *q, {}, true);
        Opciones opciones;
        if (!es_palabra_dunia(*q)) opciones.emplace_back(*q, idioma::traducir("Personalizada"));
        for (auto& o : niveles_dunia()) opciones.push_back(std::move(o));
        a.opciones = std::move(opciones);
        r.push_back(std::move(a));
    }
    // Makes lists of the attributes whose name ends in "Quality" and whose value is one of the
    // five words. The others of this element are left for the last loop, which goes by what the
    // value is.
    if (const auto inicio = texto.find("<quality "); inicio != std::string_view::npos) {
        auto etiqueta = texto.substr(inicio);
        etiqueta = etiqueta.substr(0, etiqueta.find('>'));
        const auto piezas = partir_en_comillas(etiqueta);
        // Starts from the keys made so far and grows with each new one, so an attribute repeated
        // in the element gives one entry, the first.
        auto hechas = claves_de(r);
        for (std::size_t k = 0; k + 1 < piezas.size(); k += 2) {
            auto nombre = recortar(piezas[k]);
            while (nombre.ends_with('=')) nombre.remove_suffix(1);
            nombre = graficos::tras_ultimo_espacio(nombre);
            const auto valor = piezas[k + 1];
            if (!nombre.ends_with("Quality") || !es_palabra_dunia(valor)) continue;
            // 7 is the length of "Quality", which the test above has made sure is there.
            const auto raiz = nombre.substr(0, nombre.size() - 7);
            const std::string clave = "quality|" + std::string(nombre);
            if (!hechas.insert(clave).second) continue;
            r.push_back(opcion_lista(clave, etiqueta_calidad_dunia(raiz), "Calidad", std::string(valor), niveles_dunia(), false));
        }
    }
    struct Interruptor {
        std::string_view atributo, es, en;
    };
    static constexpr Interruptor kInterruptores[] = {
        {"MotionBlur", "Desenfoque de movimiento", "Motion blur"},
        {"HDTexturesEnabled", "Texturas HD", "HD textures"},
        {"DxrReflections", "Reflejos con trazado de rayos", "Ray-traced reflections"},
        {"DxrShadows", "Sombras con trazado de rayos", "Ray-traced shadows"},
    };
    for (const auto& s : kInterruptores)
        if (const auto v = atributo(texto, "RenderProfile", s.atributo))
            r.push_back(opcion_si_no("RenderProfile|" + std::string(s.atributo), nombre_en_idioma(s.es, s.en), "Otros", *v != "0", false));
    // Every other attribute of the profile and the quality element, by its kind; those the
    // entries above write together are theirs.
    static constexpr std::string_view kDeOtras[] = {"VideoModeProfile", "VSyncPreset", "VSync", "FrameRateLockEnabled",
                                                    "FrameRateLockValue", "FrameRateLock", "ResolutionScale", "Quality"};
    // Taken again because entries have been added since. It keeps this loop from offering as plain
    // fields the attributes that already have a row, such as "quality|ShadowQuality" or
    // "RenderProfile|MotionBlur".
    auto hechas = claves_de(r);
    for (const char* elemento : {"RenderProfile", "quality"})
        for (const auto& [nombre, valor] : atributos_de(texto, elemento)) {
            // These need a list by name because several of their entries have pseudo-keys:
            // "@vsync" in `hechas` would not stop "RenderProfile|VSyncPreset" from being offered
            // as well.
            if (std::string_view(elemento) == "RenderProfile" && una_de(nombre, kDeOtras)) continue;
            std::string clave = std::string(elemento) + "|" + std::string(nombre);
            // The set takes a copy here, and the key itself is moved into the entry on the next
            // line, so the two steps must stay in this order.
            if (!hechas.insert(clave).second) continue;
            anadir_sin_fila(r, std::move(clave), nombre, elemento[0] == 'q' ? "Calidad" : "Otros", valor, false);
        }
    sin_repetidas(r);
    return r;
}

// ---- REDengine 3 -------------------------------------------------------------------------------

std::vector<AjusteEditable> catalogo_redengine3(std::string_view texto) {
    const auto entradas = leer_ini(texto);
    // Returns the first match with the case of section and key ignored, or null when there is
    // none. The pointer goes into `entradas`, which must not change while it is in use.
    auto buscar = [&](std::string_view seccion, std::string_view clave) -> const std::string* {
        for (const auto& e : entradas)
            if (nucleo::texto::iguales_sin_mayusculas_ascii(e.seccion, seccion) && nucleo::texto::iguales_sin_mayusculas_ascii(e.clave, clave)) return &e.valor;
        return nullptr;
    };
    std::vector<AjusteEditable> r;
    // Quotes around the value are taken off, so "1920x1080" in quotes is compared and shown as the
    // bare size. The pseudo-key marks that the entry's value is not the file's text as it stands.
    if (const auto* v = buscar("Viewport", "Resolution")) {
        std::string_view t = *v;
        while (t.starts_with('"')) t.remove_prefix(1);
        while (t.ends_with('"')) t.remove_suffix(1);
        r.push_back(opcion_lista("@resolucion", idioma::traducir("Resolución"), "Pantalla", std::string(t), resoluciones(t), true));
    }
    // The arguments go in the order full screen, borderless, window, so here 2 is full screen, 1
    // borderless and 0 a window.
    if (const auto* v = buscar("Viewport", "FullScreenMode"))
        r.push_back(opcion_lista("Viewport|FullScreenMode", idioma::traducir("Modo de pantalla"), "Pantalla", *v,
                                 modos_pantalla("2", "1", "0"), true));
    // A value that `leer_bool` cannot read makes no switch here; it is left to the loop at the
    // end, which judges it by its kind.
    if (const auto* v = buscar("Viewport", "VSync"))
        if (const auto b = leer_bool(*v)) r.push_back(opcion_si_no("Viewport|VSync", "VSync", "Pantalla", *b, true));
    // The shared list's "0" choice is removed before the entry is made, unlike in the Dunia
    // catalogue, where "0" stands for the lock being off.
    if (const auto* v = buscar("Engine", "LimitFPS")) {
        auto opciones = limites_fps(*v);
        std::erase_if(opciones, [](const auto& o) { return o.first == "0"; });
        r.push_back(opcion_lista("Engine|LimitFPS", idioma::traducir("Límite de FPS"), "Pantalla", *v, std::move(opciones), true));
    }
    // A list and not a switch, since the setting has three values: 1 and 2 choose between two
    // methods.
    if (const auto* v = buscar("PostProcess", "SSAOEnabled"))
        r.push_back(opcion_lista("PostProcess|SSAOEnabled", idioma::traducir("Oclusión ambiental"), "Calidad", *v,
                                 {{"0", idioma::traducir("No")}, {"1", "SSAO"}, {"2", "HBAO+"}}, true));
    if (const auto* v = buscar("Rendering", "HairWorksLevel"))
        r.push_back(opcion_lista("Rendering|HairWorksLevel", idioma::traducir("Pelo y pelaje (HairWorks)"), "Calidad", *v,
                                 {{"0", idioma::traducir("No")}, {"1", idioma::traducir("Solo Geralt")}, {"2", idioma::traducir("Todos")}},
                                 false));
    if (const auto* v = buscar("Rendering", "MaxTextureAnizotropy"))
        r.push_back(opcion_lista("Rendering|MaxTextureAnizotropy", idioma::traducir("Filtrado anisotrópico"), "Calidad", *v,
                                 anisotropico(false), false));
    struct Interruptor {
        std::string_view seccion, clave, etiqueta;
    };
    static constexpr Interruptor kInterruptores[] = {
        {"Rendering/RT", "EnableRT", "Trazado de rayos"},
        {"Rendering/RT", "RTAOEnabled", "Oclusión ambiental (RT)"},
        {"Rendering", "SSREnabled", "Reflejos en pantalla (SSR)"},
        {"PostProcess", "AllowAntialias", "Antialiasing"},
        {"PostProcess", "AllowMotionBlur", "Desenfoque de movimiento"},
        {"PostProcess", "AllowBlur", "Desenfoque"},
        {"PostProcess", "AllowBloom", "Resplandor (bloom)"},
        {"PostProcess", "AllowDOF", "Profundidad de campo"},
        {"PostProcess", "AllowLightShafts", "Rayos de luz"},
        {"PostProcess", "AllowVignette", "Viñeta"},
        {"PostProcess", "AllowChromaticAberration", "Aberración cromática"},
        {"PostProcess", "AllowLensEffects", "Efectos de lente"},
    };
    // A row gives an entry only if the file holds its key and the value reads as true or false. Of
    // all these switches, EnableRT alone is a main setting.
    for (const auto& s : kInterruptores)
        if (const auto* v = buscar(s.seccion, s.clave))
            if (const auto b = leer_bool(*v))
                r.push_back(opcion_si_no(std::string(s.seccion) + "|" + std::string(s.clave), idioma::traducir(s.etiqueta), "Calidad", *b,
                                         s.clave == "EnableRT"));
    // Every other setting of the picture's sections, by its kind.
    // Sections and keys are read with their case ignored, so they are told apart that way too.
    std::unordered_set<std::string> hechas;
    // The keys go in lower case for the comparison only; the entries keep the spelling they were
    // made with.
    for (const auto& a : r) hechas.insert(minusculas_ascii(a.clave));
    // The resolution's entry is called "@resolucion", so its real key has to be added by hand, or
    // the loop below would take Viewport's Resolution for a setting not yet handled.
    hechas.insert("viewport|resolution");
    for (const auto& e : entradas) {
        const std::string_view sec = e.seccion;
        const bool pantalla = nucleo::texto::iguales_sin_mayusculas_ascii(sec, "Viewport");
        // Lets through Viewport, PostProcess, Visuals, Rendering and the sections under it.
        // "Rendering/" has 10 characters and something must follow: "Rendering/RT" passes, the
        // bare prefix does not.
        if (!pantalla && !nucleo::texto::iguales_sin_mayusculas_ascii(sec, "PostProcess") &&
            !nucleo::texto::iguales_sin_mayusculas_ascii(sec, "Visuals") && !nucleo::texto::iguales_sin_mayusculas_ascii(sec, "Rendering") &&
            !(sec.size() > 10 && nucleo::texto::iguales_sin_mayusculas_ascii(sec.substr(0, 10), "Rendering/")))
            continue;
        // Built from the file's own spelling, while the set gets the lower-case form. A key
        // repeated in another case is therefore dropped, and the first one stays.
        std::string clave = e.seccion + "|" + e.clave;
        if (!hechas.insert(minusculas_ascii(clave)).second) continue;
        // The last argument is false, so only switches and numbers are added from here; other text
        // gives no entry.
        anadir_sin_fila(r, std::move(clave), e.clave, pantalla ? "Pantalla" : "Calidad", e.valor, false);
    }
    sin_repetidas(r);
    return r;
}

}  // namespace graficos_editar
