/*
 * Changes a game's graphics settings, in its settings file or, for Unity games, in the registry,
 * and can put the earlier ones back. A change is validated in full, then a copy of the untouched
 * settings is stored, and only then is anything written. The copy's name is derived from the
 * settings' origin, which is how restaurar_copia finds what aplicar_cambios stored. Both hold the
 * same mutex from the graphics state while they work, and both resolve links through
 * destino_escritura before writing a file.
 */
#include "graficos/aplicar.hpp"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "graficos/capacidades.hpp"
#include "graficos/catalogo.hpp"
#include "graficos/estado.hpp"
#include "graficos/primitivas.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/registro.hpp"

namespace graficos_editar {

namespace fs = std::filesystem;

namespace {

// The template is the text to translate; the pairs fill its named places, such as {v}, so the
// values themselves are not translated.
nucleo::Fallo fallo_traducido(std::string_view plantilla,
                              std::initializer_list<std::pair<std::string_view, std::string_view>> valores = {}) {
    return nucleo::fallo(idioma::traducir(plantilla, valores));
}

std::string base64(std::string_view bytes) {
    // The length sodium gives includes a final zero byte: three input bytes need 4 characters plus
    // 1, and the last is cut off below.
    std::string r(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(r.data(), r.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    r.resize(r.size() - 1);  // the terminator
    return r;
}

nucleo::Resultado<std::string> de_base64(std::string_view texto) {
    // Room for the largest result: 8 characters decode to at most 6 bytes and get 9. The real
    // length is set at the end.
    std::string r(texto.size() / 4 * 3 + 3, '\0');
    std::size_t largo = 0;
    const char* fin = nullptr;
    // Given an end pointer, sodium stops at the first character it cannot use and still reports
    // success. Comparing that pointer with the end of the text is what rejects trailing rubbish.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(r.data()), r.size(), texto.data(), texto.size(), nullptr,
                          &largo, &fin, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        fin != texto.data() + texto.size())
        return nucleo::fallo("invalid Base64 in the settings copy");
    r.resize(largo);
    return r;
}

bool existe(const fs::path& p) {
    // Looks at the entry itself and not through a link, so a link whose target is gone still
    // counts as existing. An error counts as not existing.
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The file's owner cannot write it. Tests run as root, for whom access() always answers yes, and
// the user's intent is the bit, not whether this process could get around it.
bool solo_lectura(const fs::path& p) {
    std::error_code ec;
    // Follows links, so for a linked settings file the target's permissions count. A file that is
    // missing or cannot be examined is not reported as read-only.
    const auto s = fs::status(p, ec);
    if (ec || !fs::exists(s)) return false;
    return (s.permissions() & fs::perms::owner_write) == fs::perms::none;
}

// A number as the page or a preset writes it: white space around it, a decimal comma.
std::string texto_numero(std::string_view v) {
    std::string t(nucleo::texto::recortar(v));
    std::replace(t.begin(), t.end(), ',', '.');
    return t;
}
std::optional<double> numero_escrito(std::string_view v) {
    const std::string t = texto_numero(v);
    std::string_view s = t;
    // Drops one leading plus, so "+5" reads as "5". A second sign keeps it in place, so "+-5" is
    // not turned into "-5".
    if (s.starts_with('+') && s.size() > 1 && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    const auto x = leer_decimal(s);
    // NaN must not get through: its comparisons are all false, so it would pass the range check in
    // aplicar_cambios.
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

bool es_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// What a value may not hold in this family's file: a control character could start a new line
// or section anywhere; a quote, "<", ">" or "&" would end or break the quoted value or the XML
// element it sits in.
bool admitido(Familia f, std::string_view clave, std::string_view valor) {
    // These families get the stricter rule for each value, while redengine3 gets it only for the
    // resolution.
    const bool entre_comillas = f == Familia::source || f == Familia::rage || f == Familia::dunia ||
                                (f == Familia::redengine3 && clave == "@resolucion");
    std::size_t i = 0;
    while (i < valor.size()) {
        // Decodes whole characters instead of testing bytes: the second byte of "É" in UTF-8 is
        // 0x89, which on its own would look like a control character.
        const char32_t c = nucleo::utf8::siguiente(valor, i);
        if (es_control(c)) return false;
        if (entre_comillas && (c == '"' || c == '<' || c == '>' || c == '&')) return false;
    }
    return true;
}

constexpr std::string_view kEnlaceFuera =
    "El archivo de ajustes es un enlace que lleva fuera de su carpeta: por seguridad no se cambia.";
constexpr std::string_view kCarpetaFuera =
    "La carpeta de los ajustes es un enlace que lleva fuera de la carpeta del juego: por seguridad no se cambia.";

// Where the settings' bytes are read from and go: a settings file that is a link is replaced at
// its target, in the target's folder, so the link the user made stays a link. A link that leads
// out of the folder the search found the file in (a planted link to a shell start-up file) is
// refused: nothing is read from or written through it.
nucleo::Resultado<fs::path> destino_escritura(const fs::path& origen) {
    std::error_code ec;
    // The settings' own folder as a link is held to the same rule: it may lead only to a folder
    // inside the one that holds it (the game's), never out of it (to ~/.config/autostart).
    const fs::path carpeta_ajustes = origen.parent_path();
    if (fs::is_symlink(fs::symlink_status(carpeta_ajustes, ec))) {
        // Both sides are fully resolved before they are compared, so a chain of links or a ".."
        // cannot make an outside folder look like an inner one.
        const auto real = fs::canonical(carpeta_ajustes, ec);
        if (ec) return fallo_traducido("No se pudieron guardar los ajustes del juego");
        const auto del_juego = fs::canonical(carpeta_ajustes.parent_path(), ec);
        if (ec) return fallo_traducido("No se pudieron guardar los ajustes del juego");
        if (del_juego.empty() || !nucleo::identidad::dentro_de(real.string(), del_juego.string(), '/'))
            return fallo_traducido(kCarpetaFuera);
    }
    // A plain file is returned as it came. Only a link needs resolving to the file behind it.
    if (!fs::is_symlink(fs::symlink_status(origen, ec))) return origen;
    // Resolving fails when the target does not exist, so a dangling link ends in an error and no
    // file is created through it. The folder is resolved too, because it may itself be an allowed
    // link and the two paths must be comparable.
    auto destino = fs::canonical(origen, ec);
    if (ec) return fallo_traducido("No se pudieron guardar los ajustes del juego");
    const auto carpeta = fs::canonical(origen.parent_path(), ec);
    if (ec) return fallo_traducido("No se pudieron guardar los ajustes del juego");
    if (carpeta.empty() || !nucleo::identidad::dentro_de(destino.string(), carpeta.string(), '/'))
        return fallo_traducido(kEnlaceFuera);
    return destino;
}

std::optional<std::uint32_t> u32(std::string_view v) { return nucleo::texto::leer_u32(v); }

// Works in two passes: the first turns every change into a name and a number, the second writes. A
// value that is not a number therefore ends the call before the registry has been touched.
nucleo::Resultado<void> escribir_registro(const graficos::AjustesGraficos& a, const Cambios& cambios) {
    auto clave = abrir_clave_registro(a.origen, true);
    if (!clave) return clave.error();
    const auto existentes = leer_dwords_registro(a.origen);
    std::vector<std::pair<std::string, std::uint32_t>> pendientes;
    for (const auto& [k, v] : cambios) {
        if (k == "@resolucion") {
            const auto x = v.find('x');
            if (x == std::string::npos) continue;
            // "2560x1440" becomes width 2560 and height 1440. A side that cannot be read falls
            // back to 1920 or 1080, and a text without "x" is skipped.
            pendientes.emplace_back("Screenmanager Resolution Width", u32(std::string_view(v).substr(0, x)).value_or(1920));
            pendientes.emplace_back("Screenmanager Resolution Height", u32(std::string_view(v).substr(x + 1)).value_or(1080));
        } else if (k.starts_with('@')) {
            // The remaining keys with "@" are not names of registry values, so they are passed
            // over without an error.
            continue;
        } else {
            const auto n = u32(v);
            if (!n) return fallo_traducido("valor no válido: {v}", {{"v", v}});
            pendientes.emplace_back(k, *n);
        }
    }
    for (const auto& [nombre, n] : pendientes)
        for (const auto& e : existentes) {
            // Unity stores a setting under its name plus "_h" and a hash, so "Quality_h123"
            // matches the change "Quality". The last "_h" is the one cut at, since the name may
            // contain another. The write uses the full stored name, or it would create a second
            // value the game does not read. A setting with no stored value is not created.
            const auto h = e.first.rfind("_h");
            if (e.first != nombre && (h == std::string::npos || std::string_view(e.first).substr(0, h) != nombre)) continue;
            if (const int error = clave->escribir(plataforma::Valor::dword(e.first, n)))
                return nucleo::fallo(std::system_category().message(error));
        }
    return nucleo::hecho();
}

}  // namespace

// The lock lasts as long as the returned object, so the caller must keep it in a variable. The
// mutex is not recursive: code that holds it must not call aplicar_cambios or restaurar_copia,
// which take it themselves.
std::unique_lock<std::mutex> bloquear_cambios_graficos(graficos::Estado& e) {
    return std::unique_lock<std::mutex>(e.cambios);
}

std::string nombre_copia(std::string_view origen) {
    // Lower-casing first makes spellings of one origin that differ only in case share a copy.
    // Changing this formula would leave the copies already stored impossible to find.
    return nucleo::http::sha256(nucleo::texto::minusculas(origen)).substr(0, 16) + ".json";
}

// Puts the edited text back into the encoding the flags describe. UTF-16 takes precedence over the
// other two flags and gets its byte order mark in every case; otherwise the mark is written only
// when the flag asks for it.
std::string codificar(const TextoAjustes& t) {
    if (t.utf16) return "\xFF\xFE" + nucleo::utf8::a_utf16le(t.texto);
    std::string r;
    if (t.bom) r = "\xEF\xBB\xBF";
    if (!t.latin1) return r + t.texto;
    r.reserve(r.size() + t.texto.size());
    std::size_t i = 0;
    while (i < t.texto.size()) {
        const char32_t c = nucleo::utf8::siguiente(t.texto, i);
        // Latin-1 holds code points up to 0xFF: "é" becomes the single byte 0xE9, while "€",
        // U+20AC, has no place there and becomes "?".
        r += c < 0x100 ? static_cast<char>(c) : '?';
    }
    return r;
}

nucleo::Resultado<fs::path> ruta_graficos_originales() {
    auto r = nucleo::ruta_datos("graficos_originales");
    if (!r) return nucleo::fallo_sin_carpeta_datos("graficos_originales");
    return *r;
}

// On success the result lists the keys that claves_desconocidas reported, so an empty list means
// there were none. The steps run in a fixed order: check the values, resolve the destination,
// store the copy, edit, write. A refused value thus leaves neither a copy nor a changed setting.
nucleo::Resultado<std::vector<std::string>> aplicar_cambios(graficos::Estado& estado, const graficos::AjustesGraficos& a,
                                                            const Cambios& pedidos,
                                                            const fs::path& carpeta_copias, graficos::Equipo& equipo) {
    const auto familia = familia_de(a.motor);
    if (!familia) return fallo_traducido("Los ajustes de este juego todavía no se pueden cambiar desde Kestrun");
    if (pedidos.empty()) return std::vector<std::string>{};
    // Taken before the catalogue is built and held until the write is done; otherwise two changes
    // could edit the same old text and the later one would undo the earlier.
    auto cerrojo = bloquear_cambios_graficos(estado);

    const auto catalogo = catalogo_opciones(a, equipo);
    // A number accepted with a decimal comma must reach the writer as the number it was taken
    // for; the writers read only a point, and would otherwise leave the setting as it was.
    Cambios cambios = pedidos;
    for (auto& cambio : cambios)
        if (std::any_of(catalogo.begin(), catalogo.end(),
                        [&](const AjusteEditable& x) { return x.tipo == "numero" && x.clave == cambio.first; }))
            cambio.second = texto_numero(cambio.second);
    for (const auto& cambio : cambios) {
        const auto& k = cambio.first;
        const auto& v = cambio.second;
        const auto e = std::find_if(catalogo.begin(), catalogo.end(),
                                    [&](const AjusteEditable& x) { return x.tipo == "numero" && x.clave == k; });
        if (e == catalogo.end()) continue;
        const auto nuevo = numero_escrito(v);
        if (!nuevo) return fallo_traducido("«{n}»: escribe un número", {{"n", e->nombre}});
        // A number equal to the present one passes before the range is looked at. If the file
        // already holds 150 where the maximum is 100, sending 150 back unchanged is accepted,
        // while 140 is refused.
        if (const auto actual = leer_decimal(e->valor); actual && std::fabs(*nuevo - *actual) < 1e-9) continue;
        // Applies only when the catalogue gives both limits. The small margin keeps a value equal
        // to a limit from failing through rounding.
        if (e->min && e->max && (*nuevo < *e->min - 1e-9 || *nuevo > *e->max + 1e-9)) {
            const auto min = formatear_numero(*e->min), max = formatear_numero(*e->max);
            return fallo_traducido("«{n}» tiene que estar entre {min} y {max}", {{"n", e->nombre}, {"min", min}, {"max", max}});
        }
    }
    // Covers every change, also those whose key is not in the catalogue; the message then shows
    // the key in place of a name.
    for (const auto& cambio : cambios) {
        const auto& k = cambio.first;
        if (admitido(*familia, k, cambio.second)) continue;
        const auto e = std::find_if(catalogo.begin(), catalogo.end(), [&](const AjusteEditable& x) { return x.clave == k; });
        return fallo_traducido("«{n}»: ese valor lleva caracteres que el archivo de ajustes del juego no admite",
                               {{"n", e == catalogo.end() ? std::string_view(k) : std::string_view(e->nombre)}});
    }
    auto no_cambiados = claves_desconocidas(cambios, catalogo);

    const fs::path origen(a.origen);
    std::optional<fs::path> archivo;
    // For Unity the origin is a registry key and not a path, so there is no file or link to
    // resolve.
    if (*familia != Familia::unity) {
        auto d = destino_escritura(origen);
        if (!d) return d.error();
        archivo = std::move(*d);
    }

    const fs::path copia = carpeta_copias / nombre_copia(a.origen);
    // An existing copy is left alone. It holds the settings from before the first change, and a
    // second change would otherwise replace them with settings already edited.
    if (!existe(copia)) {
        std::error_code ec;
        fs::create_directories(carpeta_copias, ec);
        if (ec) return nucleo::fallo(ec.message());
        Json j = Json::object();
        j["origen"] = a.origen;
        if (*familia == Familia::unity) {
            Json registro = Json::array();
            // Each entry is a pair of full stored name and number, the shape restaurar_copia
            // expects.
            for (const auto& [nombre, n] : leer_dwords_registro(a.origen)) registro.push_back(Json::array({nombre, n}));
            j["registro"] = std::move(registro);
        } else {
            const auto bytes = leer_bytes(*archivo);
            if (!bytes) return bytes.error();
            // The raw bytes are kept, not the decoded text, so restoring brings back the exact
            // encoding and line ends. Base64 is needed because a JSON string cannot carry
            // arbitrary bytes.
            j["archivo"] = base64(*bytes);
        }
        // Without a stored copy there would be no way back, so a failure here ends the change
        // before the settings are touched.
        if (!nucleo::escribir_atomico(copia, nucleo::json::escribir(j)))
            return fallo_traducido("No se pudo guardar la copia de tus ajustes");
    }

    if (*familia == Familia::unity) {
        if (auto r = escribir_registro(a, cambios); !r) return r.error();
        return no_cambiados;
    }

    // The writers below edit this text in memory only. Its encoding flags stay with it for
    // codificar.
    auto t = leer_texto(*archivo);
    if (!t) return t.error();
    switch (*familia) {
        case Familia::unreal: escribir_unreal(t->texto, cambios); break;
        case Familia::unreal3: escribir_unreal3(t->texto, cambios); break;
        case Familia::redengine3: escribir_redengine3(t->texto, cambios); break;
        case Familia::source: escribir_source(t->texto, cambios); break;
        case Familia::rage: escribir_rage(t->texto, cambios, es_enhanced(a.origen)); break;
        case Familia::dunia: escribir_dunia(t->texto, cambios); break;
        case Familia::redengine:
            // This writer can fail; leaving here means the half-edited text is dropped and the
            // file stays as it was.
            if (auto r = escribir_redengine(t->texto, cambios); !r) return r.error();
            break;
        // Unity has already returned above; the case keeps the switch complete.
        case Familia::unity: break;
    }
    // The permission must be asked about explicitly: replacing a file as a whole can succeed even
    // when the file itself is not writable, and the user's lock would be lost.
    if (solo_lectura(origen))
        return fallo_traducido(
            "El archivo de ajustes es de solo lectura (quizá lo bloqueaste tú a propósito). Quita el «solo lectura» para "
            "cambiarlo desde Kestrun.");
    if (!nucleo::escribir_atomico(*archivo, codificar(*t)))
        return fallo_traducido("No se pudieron guardar los ajustes del juego");
    if (*familia == Familia::redengine3) refrescar_bak(origen);
    return no_cambiados;
}

nucleo::Resultado<void> restaurar_copia(graficos::Estado& estado, const graficos::AjustesGraficos& a,
                                        const fs::path& carpeta_copias) {
    auto cerrojo = bloquear_cambios_graficos(estado);
    const fs::path copia = carpeta_copias / nombre_copia(a.origen);
    const auto bytes = leer_bytes(copia);
    if (!bytes) return bytes.error();
    const auto j = nucleo::json::analizar(*bytes);
    if (!j) return j.error();
    // The copy's content, not the engine, decides the way back: "archivo" holds a file's bytes,
    // and otherwise the registry is restored.
    if (j->is_object() && j->contains("archivo") && (*j)["archivo"].is_string()) {
        const auto archivo = de_base64((*j)["archivo"].get_ref<const std::string&>());
        if (!archivo) return archivo.error();
        // The link rule is applied again, because the link may have been pointed elsewhere since
        // the copy was made.
        const auto destino = destino_escritura(fs::path(a.origen));
        if (!destino) return destino.error();
        if (!nucleo::escribir_atomico(*destino, *archivo))
            return fallo_traducido("No se pudieron guardar los ajustes del juego");
        if (a.motor == "REDengine 3") refrescar_bak(fs::path(a.origen));
    } else {
        auto clave = abrir_clave_registro(a.origen, true);
        if (!clave) return clave.error();
        if (j->is_object() && j->contains("registro") && (*j)["registro"].is_array()) {
            for (const auto& e : (*j)["registro"]) {
                // Entries of another shape, and negative numbers on the next line, are skipped
                // without stopping the rest. Names are written as stored, with no "_h" matching,
                // and values absent from the copy stay as they are.
                if (!e.is_array() || e.size() < 2 || !e[0].is_string() || !e[1].is_number_integer()) continue;
                if (!e[1].is_number_unsigned() && e[1].get<std::int64_t>() < 0) continue;
                const auto n = static_cast<std::uint32_t>(e[1].get<std::uint64_t>());
                if (const int error = clave->escribir(plataforma::Valor::dword(e[0].get<std::string>(), n)))
                    return nucleo::fallo(std::system_category().message(error));
            }
        }
    }
    std::error_code ec;
    // Removed last, so a failed restore keeps the copy for another try. Once it is gone, the next
    // change stores a fresh one. Removing a file that is not there gives false without an error
    // code, hence the separate message.
    if (!fs::remove(copia, ec) || ec) return nucleo::fallo(ec ? ec.message() : std::string("the copy was already gone"));
    return nucleo::hecho();
}

}  // namespace graficos_editar
