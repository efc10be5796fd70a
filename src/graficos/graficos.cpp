/*
 * Turns the graphics record into JSON and gives the readers of settings files their shared tools:
 * file text, a per-answer store, and name matching. The record is written by two routes, a Json
 * tree and text appended directly, which have to agree on keys, order and nulls. A file's text is
 * decoded, put in Lecturas, and only then can a parsed document or line list be kept for it, since
 * storing a text drops what was derived from the previous one. Folder search reduces names to a
 * key of letters and digits and compares keys for equality.
 */
#include "graficos/graficos.hpp"
#include "graficos/json_vistas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "nucleo/campos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/json_texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"

namespace graficos {

namespace {

// A 32-bit float as the shortest decimal that reads back to it, so 1.67f is written 1.67 and
// not as the double it widens to.
Json flotante(float f) {
    // JSON has no way to write NaN or infinity, so they become null here.
    if (!std::isfinite(f)) return nullptr;
    // Widening 1.67f directly would give 1.6699999570846558; going through the text "1.67" gives
    // the double nearest to 1.67.
    return std::stod(fmt::format("{}", f));
}

// Writes the comma before the key, so it suits every key but an object's first. The key is not
// escaped and has to be plain text.
void campo(std::string& out, std::string_view clave) {
    out += ",\"";
    out += clave;
    out += "\":";
}

// An absent value still takes its place as null, because the key has already been written by then.
void texto_o_nulo(std::string& out, const std::optional<std::string>& v) {
    if (v) nucleo::json::anadir_texto(out, *v);
    else out += "null";
}

void natural_o_nulo(std::string& out, const std::optional<std::uint32_t>& v) {
    if (v) out += std::to_string(*v);
    else out += "null";
}

void si_no_o_nulo(std::string& out, const std::optional<bool>& v) {
    if (v) out += *v ? "true" : "false";
    else out += "null";
}

}  // namespace

namespace {

Json calidad_media_json(const std::optional<float>& f) { return f ? flotante(*f) : Json(nullptr); }

Json detalles_json(const std::map<std::string, std::string>& detalles) {
    // Made an object explicitly, so that a record with no details gives {} and not null.
    Json d = Json::object();
    // Room made first: the entries' keys are const, so every growth would copy them all.
    d.get_ref<Json::object_t&>().reserve(detalles.size());
    // A map's keys are distinct, so each one is new to the object.
    for (const auto& [k, v] : detalles) nucleo::json::anadir_nueva(d, k, v);
    return d;
}

using nucleo::json::campo_escrito;

// The frame generations are left out when there are none.
constexpr std::array kCamposAjustesGraficos{
    campo_escrito<&AjustesGraficos::motor>("motor"),
    campo_escrito<&AjustesGraficos::origen>("origen"),
    campo_escrito<&AjustesGraficos::calidad>("calidad"),
    campo_escrito<&AjustesGraficos::calidad_media, &calidad_media_json>("calidad_media"),
    campo_escrito<&AjustesGraficos::resolucion>("resolucion"),
    campo_escrito<&AjustesGraficos::pantalla>("pantalla"),
    campo_escrito<&AjustesGraficos::limite_fps>("limite_fps"),
    campo_escrito<&AjustesGraficos::vsync>("vsync"),
    campo_escrito<&AjustesGraficos::escalado>("escalado"),
    campo_escrito<&AjustesGraficos::escala_render>("escala_render"),
    campo_escrito<&AjustesGraficos::generacion_frames>("generacion_frames"),
    campo_escrito<&AjustesGraficos::generacion_leida>("generacion_leida"),
    campo_escrito<&AjustesGraficos::trazado_rayos>("trazado_rayos"),
    campo_escrito<&AjustesGraficos::detalles, &detalles_json>("detalles"),
    nucleo::json::campo_si_no_es_defecto<&AjustesGraficos::generaciones>("generaciones"),
};

}  // namespace

// The table above sets which keys this route writes. A field added there needs its counterpart in
// anadir_json, at the same position.
void to_json(Json& j, const AjustesGraficos& a) { nucleo::json::escribir_campos(j, a, kCamposAjustesGraficos); }

// Repeats the table's keys by hand, in the same order. "motor" is written together with the
// opening brace because campo would put a comma before it.
void anadir_json(std::string& out, const AjustesGraficos& a) {
    out += "{\"motor\":";
    nucleo::json::anadir_texto(out, a.motor);
    campo(out, "origen");
    nucleo::json::anadir_texto(out, a.origen);
    campo(out, "calidad");
    texto_o_nulo(out, a.calidad);
    campo(out, "calidad_media");
    // Through the same value the tree holds, so both texts round it alike.
    if (a.calidad_media) nucleo::json::anadir(out, flotante(*a.calidad_media));
    else out += "null";
    campo(out, "resolucion");
    texto_o_nulo(out, a.resolucion);
    campo(out, "pantalla");
    texto_o_nulo(out, a.pantalla);
    campo(out, "limite_fps");
    natural_o_nulo(out, a.limite_fps);
    campo(out, "vsync");
    si_no_o_nulo(out, a.vsync);
    campo(out, "escalado");
    texto_o_nulo(out, a.escalado);
    campo(out, "escala_render");
    natural_o_nulo(out, a.escala_render);
    campo(out, "generacion_frames");
    texto_o_nulo(out, a.generacion_frames);
    campo(out, "generacion_leida");
    // A plain bool, unlike the optional switches around it, so this key holds true or false and
    // not null.
    out += a.generacion_leida ? "true" : "false";
    campo(out, "trazado_rayos");
    si_no_o_nulo(out, a.trazado_rayos);
    campo(out, "detalles");
    out += '{';
    bool primero = true;
    for (const auto& [k, v] : a.detalles) {
        // exchange returns the old value: true on the first pass, so no comma is written, and
        // false from then on.
        if (!std::exchange(primero, false)) out += ',';
        nucleo::json::anadir_texto(out, k);
        out += ':';
        nucleo::json::anadir_texto(out, v);
    }
    out += '}';
    // The key goes away with its value, as campo_si_no_es_defecto does in the table; an empty
    // array here would make the two routes differ.
    if (!a.generaciones.empty()) {
        campo(out, "generaciones");
        out += '[';
        for (std::size_t i = 0; i < a.generaciones.size(); ++i) {
            if (i) out += ',';
            nucleo::json::anadir_texto(out, a.generaciones[i]);
        }
        out += ']';
    }
    out += '}';
}

// Paths are compared as written, without asking the file system: two spellings of one file are two
// entries. Null means that nothing was kept under this spelling.
const Lecturas::Leido* Lecturas::leido(const fs::path& ruta) const {
    for (const auto& [r, l] : archivos_)
        if (r == ruta) return &l;
    return nullptr;
}

// Replaces the text of a known path in place or adds a new entry. Views into the replaced text end
// here, so the derived data is dropped before the text is assigned.
const Lecturas::Leido& Lecturas::guardar(fs::path ruta, Leido leido) {
    // A document and lines point into the text they were found in, which is about to go.
    std::erase_if(documentos_, [&](const auto& d) { return d.first == ruta; });
    // Removing an entry can shift the others in the deque, so a reference to kept lines should not
    // be held across a call that stores a text again.
    std::erase_if(lineas_sistema_, [&](const auto& l) { return l.first == ruta; });
    for (auto& [r, l] : archivos_)
        if (r == ruta) return l = std::move(leido);
    return archivos_.emplace_back(std::move(ruta), std::move(leido)).second;
}

const DocumentoJson* Lecturas::documento(const fs::path& ruta) const {
    for (const auto& [r, d] : documentos_)
        if (r == ruta) return d.get();
    return nullptr;
}

// Call it after guardar for the same path, which would otherwise erase the document. The document
// sits behind a pointer, so growth of the vector moves pointers and leaves references already
// given out valid; replacing the document ends them.
const DocumentoJson& Lecturas::guardar_documento(fs::path ruta, DocumentoJson documento) {
    auto d = std::make_shared<const DocumentoJson>(std::move(documento));
    for (auto& [r, actual] : documentos_)
        if (r == ruta) return *(actual = std::move(d));
    return *documentos_.emplace_back(std::move(ruta), std::move(d)).second;
}

const std::vector<LineaSistema>* Lecturas::lineas_sistema(const fs::path& ruta) const {
    for (const auto& [r, l] : lineas_sistema_)
        if (r == ruta) return &l;
    return nullptr;
}

// Has the same order as documents: text first, then its lines. The lines are views and hold no
// characters of their own, so they depend on the text kept in archivos_.
const std::vector<LineaSistema>& Lecturas::guardar_lineas_sistema(fs::path ruta, std::vector<LineaSistema> lineas) {
    for (auto& [r, actual] : lineas_sistema_)
        if (r == ruta) return actual = std::move(lineas);
    return lineas_sistema_.emplace_back(std::move(ruta), std::move(lineas)).second;
}

// With a store, the other overload does the work and the caller gets a copy, leaving the kept text
// in place. Without one, the same decoding is done and nothing is remembered.
std::optional<std::string> leer_texto_bom(const fs::path& ruta, Lecturas* lecturas) {
    if (lecturas) {
        const std::string* t = leer_texto_bom(ruta, *lecturas);
        return t ? std::optional<std::string>(*t) : std::nullopt;
    }
    auto bytes = nucleo::leer_archivo(ruta, kTamanoMaximo);
    if (!bytes) return std::nullopt;
    std::string_view b = *bytes;
    // The two marks share no first byte, so the order of these checks does not matter. The mark
    // itself is cut off before decoding.
    if (b.starts_with("\xFF\xFE")) return nucleo::utf8::de_utf16le(b.substr(2));
    if (b.starts_with("\xEF\xBB\xBF")) b.remove_prefix(3);
    return nucleo::utf8::con_sustitucion(b);
}

// Reads the disk at each call and replaces any text kept for the path; a step that wants the
// earlier bytes asks leido instead. The pointer leads into the store and lasts until that entry is
// replaced or the store ends.
const std::string* leer_texto_bom(const fs::path& ruta, Lecturas& lecturas) {
    auto bytes = nucleo::leer_archivo(ruta, kTamanoMaximo);
    // A failed read leaves the store as it was, including an older text of the same path.
    if (!bytes) return nullptr;
    Lecturas::Leido l;
    std::string_view b = *bytes;
    if (b.starts_with("\xFF\xFE")) {
        // The raw bytes are not kept for UTF-16, and sustituido stays false: the fallback to
        // single bytes concerns UTF-8 files.
        l.texto = nucleo::utf8::de_utf16le(b.substr(2));
    } else {
        const bool marca = b.starts_with("\xEF\xBB\xBF");
        if (marca) b.remove_prefix(3);
        if (nucleo::utf8::es_valido(b)) {
            // Well-formed text is its own bytes: moved, not copied.
            if (marca) bytes->erase(0, 3);
            // The view b pointed into these bytes and must not be used from here on.
            l.texto = std::move(*bytes);
        } else {
            l.texto = nucleo::utf8::con_sustitucion(b);
            l.sustituido = true;
            // Moved last, since the text above is decoded through a view of them. They keep the
            // leading mark, which was removed from the view alone.
            l.bytes = std::move(*bytes);
        }
    }
    return &lecturas.guardar(ruta, std::move(l)).texto;
}

std::string texto_ruta(const fs::path& ruta) { return nucleo::utf8::con_sustitucion(ruta.string()); }

std::optional<fs::path> carpeta_usuario(const plataforma::Entorno& entorno) { return entorno.carpeta(plataforma::Carpeta::perfil); }
std::optional<fs::path> carpeta_local(const plataforma::Entorno& entorno) {
    return entorno.carpeta(plataforma::Carpeta::localappdata);
}

// The table holds 0 for characters to drop and the lower-case form for the rest: "Far Cry 5" fills
// 7 of 9 places with "farcry5", and the view covers just those 7. The text must not lie inside
// `sitio`, which may be reallocated here.
std::string_view clave_juego(std::string_view texto, std::string& sitio) {
    // Each ASCII byte's part of the key from a table, written into room that only ever grows:
    // asked twice of every key of files of hundreds.
    static constexpr auto kTabla = [] {
        std::array<char, 128> t{};
        for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<char>(c);
        for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<char>(c);
        for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<char>(c + 32);
        return t;
    }();
    if (sitio.size() < texto.size()) sitio.resize(texto.size());
    char* destino = sitio.data();
    std::size_t n = 0;
    for (char c : texto) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // One byte outside ASCII discards what was written so far and has the whole text
            // decoded by the other overload, so both give the same key.
            sitio = clave_juego(texto);
            return sitio;
        }
        if (const char k = kTabla[u]) destino[n++] = k;
    }
    return std::string_view(destino, n);
}

std::string clave_juego(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    // Keys and most names are ASCII, which needs no decoding or locale.
    if (std::all_of(texto.begin(), texto.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // Written into room made once: appending a character at a time was most of the cost for
        // readers that ask this of every key of a file.
        r.resize(texto.size());
        // n counts the characters kept and cannot pass the number read, so writes stay within the
        // room made; the final resize cuts the unused tail.
        std::size_t n = 0;
        for (char c : texto) {
            if (c >= 'A' && c <= 'Z') r[n++] = static_cast<char>(c + 32);
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) r[n++] = c;
        }
        r.resize(n);
        return r;
    }
    std::size_t i = 0;
    while (i < texto.size()) {
        // siguiente moves i forward itself, which is why the loop can skip a character with a bare
        // continue.
        const char32_t c = nucleo::utf8::siguiente(texto, i);
        if (c == nucleo::utf8::kSustituto || !nucleo::utf8::es_alfanumerico(c)) continue;
        // The one letter whose full lower case is two characters.
        if (c == 0x130) {
            // The letter i followed by U+0307, the combining dot above; minuscula gives one code
            // point and could not return both.
            r += "i\xCC\x87";
            continue;
        }
        nucleo::utf8::agregar(r, nucleo::utf8::minuscula(c));
    }
    return r;
}

std::vector<fs::path> carpetas_del_juego(const fs::path& base, std::string_view nombre) {
    std::vector<fs::path> r;
    const std::string clave = clave_juego(nombre);
    // Measured on the key, not the name: "Ark!" becomes "ark", 3 bytes, and finds nothing.
    if (clave.size() < 4) return r;
    // The listing tells folders from files itself: a folder of many games costs no look at each.
    auto entradas = plataforma::archivos::listar_tipos(base);
    if (!entradas) return r;
    std::string sitio;
    for (const auto& e : *entradas) {
        using plataforma::archivos::Tipo;
        // A link to a folder counts as a folder, so games moved elsewhere and linked are found
        // too.
        if (e.tipo != Tipo::carpeta && e.tipo != Tipo::enlace_carpeta) continue;
        // Whole keys are compared: "Far Cry 5" finds "FarCry5" but not "Far Cry 5 Demo". The view
        // is used before the next pass overwrites `sitio`.
        if (clave_juego(e.nombre, sitio) == clave) r.push_back(base / e.nombre);
    }
    return r;
}

void mas_recientes_primero(std::vector<fs::path>& rutas) {
    // One path is in order already: its time would cost a look at the file system for nothing.
    if (rutas.size() < 2) return;
    // Each time is read once, before sorting. Asking within the comparison could give different
    // answers for a file being written, and the sort needs a consistent order.
    std::vector<std::pair<std::optional<fs::file_time_type>, fs::path>> con_fecha;
    for (auto& r : rutas) {
        std::error_code ec;
        auto t = fs::last_write_time(r, ec);
        con_fecha.emplace_back(ec ? std::nullopt : std::optional(t), std::move(r));
    }
    std::stable_sort(con_fecha.begin(), con_fecha.end(), [](const auto& a, const auto& b) {
        if (a.first && b.first) return *a.first > *b.first;
        // A path with a time goes before one without. Two without compare as equal, and the stable
        // sort then keeps their order.
        return a.first.has_value() && !b.first.has_value();
    });
    // The paths were moved out above, leaving emptied elements to clear before the sorted ones
    // return.
    rutas.clear();
    for (auto& [t, r] : con_fecha) rutas.push_back(std::move(r));
}

}  // namespace graficos
