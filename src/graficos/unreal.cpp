// Unreal Engine 4 and 5: GameUserSettings.ini with Engine.ini's console variables beside it, and
// Marvel Rivals' upscaler from its benchmark results.
#include <algorithm>
#include <array>

#include "graficos/graficos.hpp"
#include "graficos/reglas.hpp"
#include "nucleo/texto.hpp"

namespace graficos {

namespace {

using nucleo::texto::minusculas;
using nucleo::texto::recortar;

// Lines at line feeds, one carriage return dropped at each end of line.
template <class F>
void por_lineas(std::string_view texto, F&& f) {
    std::size_t i = 0;
    // An empty text still gives f one empty line, as does the end of a text that closes with a
    // line feed.
    while (i <= texto.size()) {
        const std::size_t fin = texto.find('\n', i);
        std::string_view l = texto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        f(l);
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
}

// Gives one part more than there are separators, so an empty text gives one empty part. The parts
// are views into s. sep must not be empty, or i would never advance.
std::vector<std::string_view> partir(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while (true) {
        const std::size_t p = s.find(sep, i);
        if (p == std::string_view::npos) {
            r.push_back(s.substr(i));
            return r;
        }
        r.push_back(s.substr(i, p - i));
        i = p + sep.size();
    }
}

// The value of the last pair whose key is `clave`, ASCII case ignored.
const std::string_view* ultimo(const ParesVista& a, std::string_view clave) {
    // Lengths first, in place: the lists hold hundreds of keys and this is asked a dozen times.
    for (auto it = a.rbegin(); it != a.rend(); ++it)
        if (it->first.size() == clave.size() && nucleo::texto::iguales_sin_mayusculas_ascii(it->first, clave)) return &it->second;
    return nullptr;
}

// Null passes through as no number, so the result of ultimo can be handed over unchecked.
std::optional<float> numero_de(const std::string_view* v) {
    if (!v) return std::nullopt;
    return leer_numero(*v);
}

// The list must not be empty, since its size is the divisor; both places that lead here test it
// first.
float media(const std::vector<float>& niveles) {
    float suma = 0;
    for (float n : niveles) suma += n;
    return suma / static_cast<float>(niveles.size());
}

// Replaces the word and the average together, so a second call leaves nothing of the first.
void poner_calidad(AjustesGraficos& a, const std::vector<float>& niveles) {
    auto [calidad, valor] = etiqueta_de_calidad(media(niveles));
    a.calidad = std::move(calidad);
    a.calidad_media = valor;
}

bool verdadero(const std::string_view* v) { return v && minusculas(*v) == "true"; }

// These names must match the keys left in detalles once "sg." and "Quality" are cut off:
// sg.ShadowQuality is stored as Shadow.
constexpr std::array<std::string_view, 9> kGruposMarvel = {
    "ViewDistance", "AntiAliasing", "Shadow", "GlobalIllumination", "Reflection", "PostProcess", "Texture", "Effects",
    "Foliage"};

}  // namespace

namespace {

// With tecnicas false the shared searches for the upscaler and for frame generation are skipped;
// everything else, the Marvel block included, runs the same.
std::optional<AjustesGraficos> leer_gameusersettings_de(std::string_view texto, std::string_view ruta, bool tecnicas) {
    AjustesGraficos a;
    a.motor = "Unreal Engine";
    a.origen = std::string(ruta);

    // The first list as views into the text: a copy of every key and value of a file of
    // hundreds was most of the reading.
    ParesVista lista_a;
    // Pairs found inside quoted list values. These are copies, while lista_a only points into
    // texto.
    Pares lista_b;
    bool saltar = false;
    por_lineas(texto, [&](std::string_view linea) {
        linea = recortado(linea);
        if (linea.starts_with("[")) {
            // Only ASCII letters lower-case to these seven, so they are compared in place.
            saltar = linea.size() >= 8 && nucleo::texto::iguales_sin_mayusculas_ascii(linea.substr(1, 7), "default");
            return;
        }
        if (saltar) return;
        const std::size_t igual = linea.find('=');
        if (igual == std::string_view::npos) return;
        const std::string_view crudo = linea.substr(igual + 1);
        // The key ends at the first equals sign; any further ones belong to the value.
        lista_a.emplace_back(recortado(linea.substr(0, igual)), recortado(crudo));
        std::string_view sin_espacio = crudo;
        while (!sin_espacio.empty() && (sin_espacio.front() == ' ' || sin_espacio.front() == '\t')) sin_espacio.remove_prefix(1);
        if (!sin_espacio.starts_with("((\"")) return;
        // A value such as (("Shadows","High"),("Textures","Low")) splits into two pieces. Cutting
        // each at its quotes puts the name in part 1 and the word in part 3, whatever brackets are
        // left around them.
        for (auto trozo : partir(crudo, "),(")) {
            const auto partes = partir(trozo, "\"");
            if (partes.size() >= 4) lista_b.emplace_back(std::string(recortado(partes[1])), std::string(recortado(partes[3])));
        }
    });

    // Scalability groups.
    std::vector<float> niveles;
    for (const auto& [k, v] : lista_a) {
        if (!k.starts_with("sg.")) continue;
        const std::string_view resto = k.substr(3);
        // The resolution group is a render scale and not a quality level, so it stays out of the
        // average. The last such line decides: zero or an unreadable value clears an earlier
        // scale.
        if (nucleo::texto::iguales_sin_mayusculas_ascii(resto, "ResolutionQuality")) {
            const auto n = leer_numero(v);
            if (n && *n > 0) a.escala_render = redondeado(*n);
            else a.escala_render.reset();
            continue;
        }
        const auto n = leer_numero(v);
        if (!n) continue;
        // sg.ShadowQuality=4 is stored as Shadow with the text 4, but counts as 3 in the average.
        // A name without "Quality" is kept whole.
        a.detalles[std::string(resto.substr(0, resto.find("Quality")))] = v;
        niveles.push_back(std::min(*n, 3.0f));
    }

    // Quality words in quoted pair lists replace the groups when there are enough of them.
    {
        std::vector<float> de_b;
        // Pointers into lista_b, which gets no more pairs after the scan, so they stay valid.
        std::vector<const std::pair<std::string, std::string>*> con_nivel;
        for (const auto& par : lista_b)
            if (auto n = nivel_de_palabra(par.second)) {
                de_b.push_back(*n);
                con_nivel.push_back(&par);
            }
        // From three recognised words on, the sg. levels are dropped from the average, but their
        // details stay, with the quoted ones added or written over them. With one or two words
        // neither the levels nor the details are used.
        if (de_b.size() >= 3) {
            niveles = std::move(de_b);
            for (const auto* p : con_nivel) a.detalles[p->first] = p->second;
        }
    }
    if (!niveles.empty()) poner_calidad(a, niveles);

    // Comes after the average so that it can replace it: a preset word that is recognised decides
    // the quality alone. Any other word leaves the average standing.
    if (const auto* preset = ultimo(lista_a, "ActiveGraphicsPreset"))
        if (auto n = nivel_de_palabra(*preset)) {
            a.calidad_media = *n;
            a.calidad = etiqueta_de_nivel(*n);
        }

    // Resolution.
    auto lado = [&](std::string_view principal, std::string_view confirmado) -> std::optional<float> {
        // A size of zero counts as missing: ResolutionSizeX=0 with a confirmed 1920 gives 1920.
        if (auto n = numero_de(ultimo(lista_a, principal)); n && *n > 0) return n;
        return numero_de(ultimo(lista_a, confirmado));
    };
    const auto ancho = lado("ResolutionSizeX", "LastUserConfirmedResolutionSizeX");
    const auto alto = lado("ResolutionSizeY", "LastUserConfirmedResolutionSizeY");
    if (ancho && alto && *ancho > 0 && *alto > 0)
        a.resolucion = std::to_string(truncado(*ancho)) + "x" + std::to_string(truncado(*alto));

    // Window mode: the first key present decides, whatever it holds.
    const std::string_view* modo = ultimo(lista_a, "FullscreenMode");
    if (!modo) modo = ultimo(lista_a, "LastConfirmedFullscreenMode");
    if (!modo) modo = ultimo(lista_a, "PreferredFullscreenMode");
    if (modo) {
        const auto m = recortar(*modo);
        // Here 0 is full screen and 2 a window; the Witcher 3 reader has these two numbers the
        // other way round. Any other value leaves the mode unset.
        if (m == "0") a.pantalla = "completa";
        else if (m == "1") a.pantalla = "sin bordes";
        else if (m == "2") a.pantalla = "ventana";
    }

    // Frame limit.
    if (auto n = numero_de(ultimo(lista_a, "FrameRateLimit"))) a.limite_fps = redondeado(*n);
    static constexpr std::array<std::string_view, 6> kInterruptores = {
        "limitframerate",        "blimitframerate",        "useframeratelimit",
        "buseframeratelimit",    "frameratelimitenabled",  "bframeratelimitenabled"};
    // Worked out from the table, so that a new name cannot break the length filter below; with
    // these six it is 14, from limitframerate. A new name must also hold an "f" to pass the second
    // filter.
    static constexpr std::size_t kMasCorto = [] {
        std::size_t m = kInterruptores[0].size();
        for (auto w : kInterruptores) m = std::min(m, w.size());
        return m;
    }();
    std::string sitio;
    for (const auto& [k, v] : lista_a) {
        // A key's letters and digits are never more than its bytes: a key shorter than every
        // switch's name is none of them.
        if (k.size() < kMasCorto) continue;
        // Every switch's name holds an "f", and in a key only an ASCII "f" or "F" lower-cases to one.
        if (std::none_of(k.begin(), k.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80 || (c | 0x20) == 'f'; }))
            continue;
        const std::string_view n = clave_juego(k, sitio);
        if (std::find(kInterruptores.begin(), kInterruptores.end(), n) == kInterruptores.end()) continue;
        const std::string l = minusculas(v);
        // The first switch that is off removes the limit and ends the search. A switch that is on
        // changes nothing, so the number read before it stays.
        if (l == "0" || l == "off" || l == "false" || l == "disabled") {
            a.limite_fps = 0;
            break;
        }
    }
    if (const auto* modo_fps = ultimo(lista_a, "FrameRateLimitMode")) {
        const std::string m = clave_juego(*modo_fps);
        if (m == "custom") {
            // In custom mode only the custom number counts; if it cannot be read, the limit found
            // so far is cleared too.
            if (auto n = numero_de(ultimo(lista_a, "CustomFrameRateLimit"))) a.limite_fps = redondeado(*n);
            else a.limite_fps.reset();
        } else if (m == "unlimited") {
            a.limite_fps = 0;
        } else {
            // Other modes may carry the number in their name: the digits are gathered in order, so
            // a mode written as FPS_144 gives 144.
            std::string digitos;
            for (char c : *modo_fps)
                if (c >= '0' && c <= '9') digitos += c;
            if (auto n = nucleo::texto::leer_u32(digitos)) a.limite_fps = *n;
        }
    }

    if (const auto* v = ultimo(lista_a, "bUseVSync")) a.vsync = minusculas(*v) == "true";

    // Upscaler: the shared scan, else the named pairs of the quoted lists.
    if (tecnicas) a.escalado = escalado_de_vistas(lista_a);
    if (tecnicas && !a.escalado) {
        const std::pair<std::string, std::string>* metodo = nullptr;
        for (const auto& p : lista_b) {
            const std::string n = clave_juego(p.first);
            // The first pair that names a method wins. The key may have more text around
            // "upscalingmethod", but "upscaler" must be the whole key.
            if (n.find("upscalingmethod") != std::string::npos || n == "upscaler") {
                metodo = &p;
                break;
            }
        }
        if (metodo) {
            std::string v = metodo->second;
            // ASCII capitals let the three searches below match any spelling, so XeSS is found as
            // XESS.
            for (char& c : v)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            std::string tipo;
            if (v.find("DLSS") != std::string::npos) tipo = "DLSS";
            else if (v.find("FSR") != std::string::npos) tipo = "FSR";
            else if (v.find("XESS") != std::string::npos) tipo = "XeSS";
            // A method that is none of the three, such as TAA, leaves the upscaler unset.
            if (!tipo.empty()) {
                std::string calidad;
                for (const auto& p : lista_b) {
                    const std::string n = clave_juego(p.first);
                    if (n == "upscalingquality" || n == "upscalingmode" || n == "upscaling") {
                        calidad = p.second;
                        break;
                    }
                }
                // The lower-cased type stands in for the key, with the quality word as its value.
                // Unless that makes a complete label, the bare type is shown.
                auto e = etiqueta_de_escalado(minusculas(tipo), calidad);
                a.escalado = e.tipo == Escalado::completo ? e.texto : tipo;
            }
        }
    }

    // Both lists in order; the first alone when the second is empty, as it nearly always is.
    if (tecnicas && lista_b.empty()) {
        generacion_de_vistas(a, lista_a);
    } else if (tecnicas) {
        // Only this copy of the views is extended. The added ones point into the strings of
        // lista_b, which must stay unchanged until the call returns.
        ParesVista ambas = lista_a;
        for (const auto& [k, v] : lista_b) ambas.emplace_back(k, v);
        generacion_de_vistas(a, ambas);
    }

    if (texto.find("[/Script/Marvel.MarvelGameUserSettings]") != std::string_view::npos) {
        std::vector<float> marvel;
        for (auto g : kGruposMarvel) {
            const std::string grupo(g);
            // A group missing from the file counts as 2 and is shown as 2. With Shadow at 3 and
            // the other eight missing, the average is 19 / 9, about 2.11.
            if (!a.detalles.count(grupo)) a.detalles[grupo] = "2";
            if (auto n = detalle_numerico(a.detalles, grupo)) marvel.push_back(std::min(*n, 3.0f));
        }
        // Replaces any quality set above, the one from the preset included.
        if (!marvel.empty()) poner_calidad(a, marvel);
        a.escalado.reset();
        // Marked as read even when all three switches are off or missing, so an empty
        // generacion_frames here means that none is on. The first one on, in this order, is the
        // one reported.
        a.generacion_leida = true;
        a.generacion_frames.reset();
        if (verdadero(ultimo(lista_a, "bDlssFrameGeneration"))) a.generacion_frames = "DLSS";
        else if (verdadero(ultimo(lista_a, "bFSRFrameGeneration"))) a.generacion_frames = "FSR";
        else if (verdadero(ultimo(lista_a, "bXeFrameGeneration"))) a.generacion_frames = "XeSS";
    }

    // Without a quality or a resolution the text gives no result, whatever else was found.
    if (!a.calidad && !a.resolucion) return std::nullopt;
    return a;
}

}  // namespace

std::optional<AjustesGraficos> leer_gameusersettings(std::string_view texto, std::string_view ruta) {
    return leer_gameusersettings_de(texto, ruta, true);
}

std::optional<AjustesGraficos> leer_gameusersettings_valores(std::string_view texto, std::string_view ruta) {
    return leer_gameusersettings_de(texto, ruta, false);
}

// Sections are ignored, and order and repeats are kept. The prefix is tested in lower case, but
// the key is returned as written. A line that begins with a semicolon fails the prefix test.
std::vector<std::pair<std::string, std::string>> variables_r(std::string_view texto) {
    Pares r;
    por_lineas(texto, [&](std::string_view linea) {
        linea = recortar(linea);
        const std::size_t igual = linea.find('=');
        if (igual == std::string_view::npos) return;
        std::string clave(recortar(linea.substr(0, igual)));
        const std::string l = minusculas(clave);
        if (l.size() >= 2 && l.starts_with("r.")) r.emplace_back(std::move(clave), std::string(recortar(linea.substr(igual + 1))));
    });
    return r;
}

// Fills only what is still empty, so it has to run after the values of GameUserSettings.ini are in
// a; those win over the console variables.
void completar_con_engine_ini(AjustesGraficos& a, std::string_view texto) {
    const Pares pares = variables_r(texto);
    if (!a.escalado) a.escalado = escalado_de_pares(pares);
    if (!a.generacion_frames && !pares.empty()) deteccion_de_generacion(a, pares);
}

// A missing detail and one that is not a number both give nothing.
std::optional<float> detalle_numerico(const std::map<std::string, std::string>& detalles, std::string_view clave) {
    auto it = detalles.find(std::string(clave));
    if (it == detalles.end()) return std::nullopt;
    return leer_numero(it->second);
}

// ---- Marvel Rivals ---------------------------------------------------------------------------

std::vector<fs::path> archivos_csv(const fs::path& carpeta) {
    std::vector<fs::path> r;
    std::error_code ec;
    // Errors go to ec instead of being thrown: a missing folder gives an empty list, and a failure
    // midway ends the loop with the files found so far.
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec))
        if (nucleo::texto::minusculas_ascii(it->path().extension().string()) == ".csv") r.push_back(it->path());
    return r;
}

std::map<std::string, std::pair<std::string, std::string>> leer_benchmark(std::string_view texto) {
    std::map<std::string, std::pair<std::string, std::string>> r;
    por_lineas(texto, [&](std::string_view linea) {
        const std::size_t dos_puntos = linea.find(": ");
        if (dos_puntos == std::string_view::npos) return;
        const std::string_view nombre = recortar(linea.substr(0, dos_puntos));
        const std::string_view resto = recortar(linea.substr(dos_puntos + 2));
        // A line such as "SSMode: 1 (Quality)" gives SSMode the pair 1 and Quality. Lines without
        // a bracket are skipped, and a repeated name keeps its last line.
        const std::size_t parentesis = resto.find('(');
        if (parentesis == std::string_view::npos) return;
        std::string_view descripcion = resto.substr(parentesis + 1);
        while (!descripcion.empty() && descripcion.back() == ')') descripcion.remove_suffix(1);
        r[std::string(nombre)] = {std::string(recortar(resto.substr(0, parentesis))), std::string(recortar(descripcion))};
    });
    return r;
}

void escalado_de_benchmark(AjustesGraficos& a, std::string_view texto_ini) {
    // Without the settings folder a is left as it was; past this point the upscaler is cleared and
    // set only if the benchmark agrees with the ini.
    const auto saved = buscar_configs_locales();
    if (!saved) return;
    auto archivos = archivos_csv(*saved / "Benchmark");
    mas_recientes_primero(archivos);
    std::map<std::string, std::pair<std::string, std::string>> mapa;
    if (!archivos.empty())
        if (auto t = leer_texto_bom(archivos.front())) mapa = leer_benchmark(*t);

    a.escalado.reset();
    const auto aa = mapa.find("AntiAliasingSuperSamplingMode");
    if (aa == mapa.end()) return;
    const auto en_ini = valor_ini(texto_ini, "AntiAliasingSuperSamplingMode");
    // The benchmark's description is used only while its mode, compared as text, is still the one
    // in the ini.
    if (!en_ini || *en_ini != aa->second.first) return;
    const auto ss = mapa.find("SSMode");
    const auto calidad = valor_ini(texto_ini, "SuperSamplingQuality");
    std::string texto = sin_marca_gpu(aa->second.second);
    // The quality needs its own match: SSMode's number must equal SuperSamplingQuality. DLSS with
    // Quality then becomes "DLSS (quality)"; without the match the name stands alone.
    if (ss != mapa.end() && calidad && *calidad == ss->second.first)
        texto += " (" + minusculas(ss->second.second) + ")";
    a.escalado = std::move(texto);
}

}  // namespace graficos
