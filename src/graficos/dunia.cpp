// The Far Cry games' GamerProfile.xml: single attributes of single elements, looked up by name,
// and the quality attributes of one element read by splitting it at its double quotes.
#include "graficos/graficos.hpp"
#include "graficos/reglas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace graficos {

// Whether the character that ends just before byte `fin` is white space.
bool espacio_antes(std::string_view t, std::size_t fin) {
    if (fin == 0) return false;
    // Steps back over UTF-8 continuation bytes, three at the most, to reach the lead byte of a
    // character of up to four bytes.
    std::size_t inicio = fin - 1;
    while (inicio > 0 && fin - inicio < 4 && (static_cast<unsigned char>(t[inicio]) & 0xC0) == 0x80) --inicio;
    std::size_t i = inicio;
    const char32_t c = nucleo::utf8::siguiente(t, i);
    // The decoded character has to end exactly at `fin`; bytes that decode to another length do
    // not count as white space.
    return i == fin && nucleo::utf8::es_espacio(c);
}

// The part after the last white-space character; empty when the text ends with one.
std::string_view tras_ultimo_espacio(std::string_view t) {
    std::size_t i = 0, desde = 0;
    while (i < t.size()) {
        const char32_t c = nucleo::utf8::siguiente(t, i);
        // `siguiente` has already moved `i` past the character, so `desde` lands on the first byte
        // after the space.
        if (nucleo::utf8::es_espacio(c)) desde = i;
    }
    return t.substr(desde);
}

namespace {

// Where `aguja` (lower case) first starts in `texto` at or after `desde`, ASCII letters matched in
// either case, without a lower-cased copy of the whole file for every attribute asked for.
std::size_t buscar_sin_mayusculas(std::string_view texto, std::string_view aguja, std::size_t desde) {
    if (aguja.empty() || texto.size() < aguja.size()) return std::string_view::npos;
    const char primera = aguja[0];
    // For a non-letter `otra` equals `primera`, and that equality is what selects the library
    // search in the loop.
    const char otra = (primera >= 'a' && primera <= 'z') ? static_cast<char>(primera - 32) : primera;
    const auto bajo = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = desde; i + aguja.size() <= texto.size(); ++i) {
        // A first byte that is no letter (an element's '<') is found by the library's search,
        // which is much faster than a byte at a time over a file of hundreds of elements.
        if (primera == otra) {
            i = texto.find(primera, i);
            // `npos` is tested first, because adding the needle's length to it would wrap round to
            // a small number.
            if (i == std::string_view::npos || i + aguja.size() > texto.size()) return std::string_view::npos;
        } else if (texto[i] != primera && texto[i] != otra) {
            continue;
        }
        if (aguja.size() > 1 && bajo(texto[i + 1]) != aguja[1]) continue;
        if (nucleo::texto::iguales_sin_mayusculas_ascii(texto.substr(i, aguja.size()), aguja)) return i;
    }
    return std::string_view::npos;
}

}  // namespace

// The result is a view into `texto`, which must outlive it. Only the first element of that name is
// searched, so an attribute held by a later one of the same name is not found.
std::optional<std::string_view> atributo_xml(std::string_view texto, std::string_view elemento, std::string_view atributo) {
    // The trailing space ends the name: a search for VideoMode must not stop at
    // VideoModeProfileWindow.
    const std::string abre = "<" + nucleo::texto::minusculas_ascii(elemento) + " ";
    const std::size_t inicio = buscar_sin_mayusculas(texto, abre, 0);
    if (inicio == std::string::npos) return std::nullopt;
    const std::size_t cierre = texto.find('>', inicio);
    if (cierre == std::string::npos) return std::nullopt;
    // Cut only at its end, so that a position found in the tag is also a position in `texto`.
    const std::string_view etiqueta = texto.substr(0, cierre);
    const std::string buscado = nucleo::texto::minusculas_ascii(atributo) + "=\"";
    std::size_t desde = inicio;
    while (true) {
        const std::size_t p = buscar_sin_mayusculas(etiqueta, buscado, desde);
        if (p == std::string_view::npos) return std::nullopt;
        // Asked for Quality where the tag has ShadowQuality="3" Quality="high", the first hit lies
        // inside ShadowQuality, after a 'w', and is passed over; the second follows a space and
        // gives high.
        if (espacio_antes(texto, p)) {
            const std::size_t valor = p + buscado.size();
            // The closing quote is sought in the whole text, so a value that itself holds a '>' is
            // still read to its end.
            const std::size_t fin = texto.find('"', valor);
            if (fin == std::string_view::npos) return std::nullopt;
            return texto.substr(valor, fin - valor);
        }
        desde = p + 1;
    }
}

std::optional<AjustesGraficos> leer_dunia(std::string_view texto, std::string_view ruta) {
    AjustesGraficos a;
    a.motor = "Dunia (Far Cry)";
    a.origen = std::string(ruta);
    auto p = [&](std::string_view x) { return atributo_xml(texto, "RenderProfile", x); };

    // 1. Quality: the profile's word, else the average of the quality element's attributes.
    std::vector<float> niveles;
    std::size_t q = texto.find("<quality ");
    if (q == std::string_view::npos) q = texto.find("<Quality ");
    if (q != std::string_view::npos)
        if (const std::size_t fin = texto.find('>', q); fin != std::string_view::npos) {
            std::vector<std::string_view> piezas;
            // Splitting ShadowQuality="high" at the quotes leaves names at even places and values
            // at odd ones: the name with its '=', then high, then whatever follows the closing
            // quote.
            std::string_view resto = texto.substr(q, fin - q);
            while (true) {
                const std::size_t c = resto.find('"');
                piezas.push_back(resto.substr(0, c));
                if (c == std::string_view::npos) break;
                resto.remove_prefix(c + 1);
            }
            // The last piece has no value after it, so the loop stops before it.
            for (std::size_t i = 0; i + 1 < piezas.size(); i += 2) {
                std::string_view nombre = nucleo::texto::recortar(piezas[i]);
                while (!nombre.empty() && nombre.back() == '=') nombre.remove_suffix(1);
                // The first piece still carries the element's own name; keeping what follows the
                // last space drops it.
                nombre = tras_ultimo_espacio(nombre);
                if (!nombre.ends_with("Quality")) continue;
                const auto nivel = nivel_de_preset(piezas[i + 1]);
                // A value without a known level is left out of both the details and the average.
                if (!nivel) continue;
                // The key is the name up to Quality, so ShadowQuality is stored under Shadow, with
                // the file's own word as its value.
                a.detalles[std::string(nombre.substr(0, nombre.find("Quality")))] = std::string(piezas[i + 1]);
                niveles.push_back(*nivel);
            }
        }
    std::optional<float> nivel = nivel_de_preset(p("Quality").value_or(""));
    if (!nivel && !niveles.empty()) {
        float suma = 0;
        for (float n : niveles) suma += n;
        nivel = suma / static_cast<float>(niveles.size());
    }
    if (nivel) {
        auto [calidad, media] = etiqueta_de_calidad(*nivel);
        a.calidad = std::move(calidad);
        a.calidad_media = media;
    }

    // 2 to 4. The video mode.
    const auto perfil = p("VideoModeProfile");
    // Without a VideoModeProfile the VideoMode element is read; "1" selects the full-screen
    // element and any other value the window one.
    const std::string_view e = !perfil ? "VideoMode" : *perfil == "1" ? "VideoModeProfileFullscreen" : "VideoModeProfileWindow";
    auto ancho = atributo_xml(texto, e, "width");
    // Width and height fall back to the profile separately, but a resolution is reported only when
    // both are found.
    if (!ancho) ancho = p("ResolutionX");
    auto alto = atributo_xml(texto, e, "height");
    if (!alto) alto = p("ResolutionY");
    if (ancho && alto) a.resolucion = std::string(*ancho) + "x" + std::string(*alto);
    const auto m = atributo_xml(texto, e, "windowMode");
    // A windowMode of "0" means full screen in whichever element was chosen. Another value is
    // named after the element, and under VideoMode it falls through to the Fullscreen attribute.
    if (m && *m == "0") a.pantalla = "completa";
    else if (m && e == "VideoModeProfileFullscreen") a.pantalla = "sin bordes";
    else if (m && e == "VideoModeProfileWindow") a.pantalla = "ventana";
    else if (auto f = p("Fullscreen")) a.pantalla = *f == "1" ? "completa" : "ventana";

    // 5 to 9.
    if (auto v = p("VSyncPreset")) a.vsync = nucleo::texto::minusculas_ascii(*v) != "off";
    else if (auto v2 = p("VSync")) a.vsync = *v2 != "0";
    if (auto activo = p("FrameRateLockEnabled")) {
        // Zero stands for no limit, and it also remains when the lock is on but its value is
        // missing or unreadable. Without the attribute the field stays unset.
        a.limite_fps = 0;
        if (*activo == "1") {
            auto valor = p("FrameRateLockValue");
            if (!valor) valor = p("FrameRateLock");
            if (valor)
                if (auto n = nucleo::texto::leer_u32(*valor)) a.limite_fps = *n;
        }
    }
    if (auto escala = p("ResolutionScale"))
        if (auto n = leer_numero(*escala)) a.escala_render = redondeado(*n * 100.0f);
    if (atributo_xml(texto, "ResolutionConfig", "FidelityFxSuperResolutionEnabled") == std::optional<std::string_view>("1")) {
        std::string e2 = "FSR";
        if (auto modo = atributo_xml(texto, "ResolutionConfig", "FidelityFxSuperResolutionMode")) {
            if (*modo == "0") e2 += " (ultra calidad)";
            else if (*modo == "1") e2 += " (calidad)";
            else if (*modo == "2") e2 += " (equilibrado)";
            else if (*modo == "3") e2 += " (rendimiento)";
        }
        a.escalado = std::move(e2);
    }
    const auto reflejos = p("DxrReflections");
    const auto sombras = p("DxrShadows");
    // Stays unset when the file has neither attribute, which differs from both being off.
    if (reflejos || sombras) a.trazado_rayos = (reflejos && *reflejos == "1") || (sombras && *sombras == "1");

    // A text that yields neither a quality nor a resolution counts as not read, whatever else was
    // found in it.
    if (!a.calidad && !a.resolucion) return std::nullopt;
    return a;
}

}  // namespace graficos
