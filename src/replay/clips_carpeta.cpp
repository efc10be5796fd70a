/*
 * Turns paths and query text that come from the page into files under the recordings folder, and
 * carries out the clip library's work on them. Paths are resolved on disk first and then compared
 * with the resolved folder, so links and ".." are gone before the decision is made. Listing goes
 * game folder by game folder and pairs each clip with companions that share its stem and differ
 * only in extension. Renaming and deleting take a clip path that has already been checked, deal
 * with the clip first and let its companions follow. Still images are decoded, checked and written
 * beside their clip. Nothing is cached here between calls, so the disk is the only record of a
 * clip.
 */
#include "replay/clips_carpeta.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "replay/ajustes.hpp"
#include "replay/carpeta.hpp"
#include "replay/estado.hpp"
#include "replay/grabacion.hpp"
#include "replay/marcas.hpp"

namespace replay {

namespace {

// A companion holds a link or a name; anything longer is not one of ours.
constexpr std::size_t kMaxCompanero = 4096;
constexpr std::string_view kTiendaAv1 = "https://apps.microsoft.com/detail/9MVZQVXJBQ9V";

std::string no_es_clip() { return idioma::traducir("Ese archivo no es un clip de Replayvyr"); }

// Only the last extension is swapped: "a.b.mp4" with "enlace" gives "a.b.enlace".
fs::path companero(const fs::path& clip, const char* extension) {
    fs::path r = clip;
    r.replace_extension(extension);
    return r;
}

// Looks at the name alone, so a folder called "x.mp4" passes too; callers have to test for a
// regular file themselves.
bool extension_de_clip(const fs::path& p) {
    const std::string e = p.extension().string();
    if (!nucleo::utf8::es_valido(e)) return false;
    const auto m = nucleo::texto::minusculas_ascii(e);
    return m == ".mkv" || m == ".mp4";
}

// Both resolved: a strict descendant, element by element.
bool dentro_de(const fs::path& ruta, const fs::path& carpeta) {
    // Comparing elements rather than text keeps "/v/clips2/a.mp4" out of "/v/clips", which a plain
    // prefix test would let in. The folder itself is refused as well, because nothing of `ruta` is
    // left after the match. The four-iterator form of mismatch stops at the shorter path, so
    // neither one is read past its end.
    auto [c, r] = std::mismatch(carpeta.begin(), carpeta.end(), ruta.begin(), ruta.end());
    return c == carpeta.end() && r != ruta.end();
}

std::uint64_t segundos_desde_1970(fs::file_time_type t) {
    // The file clock's epoch is up to the library, so the time goes through the system clock
    // before it is counted from 1970.
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                       fs::file_time_type::clock::to_sys(t).time_since_epoch())
                       .count();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// One scanned folder: its clip files, with the companions looked up among the same listing
// rather than asked of the disk one by one.
void escanear(const fs::path& carpeta, const std::string& juego, bool editado, bool grabacion, NubeClips& nube,
              std::vector<ClipEnCarpeta>& salida) {
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    // A folder that is not there ends the scan quietly; a game need not have a "Clips" or
    // "Grabaciones" folder.
    if (ec) return;
    std::vector<fs::directory_entry> clips;
    // The whole listing is read before any clip is built, since a companion may turn up after its
    // clip in directory order.
    std::unordered_set<std::string> nombres;
    for (const fs::directory_entry& e : it) {
        const auto nombre = e.path().filename().string();
        nombres.insert(nombre);
        if (extension_de_clip(e.path())) clips.push_back(e);
    }
    for (const auto& e : clips) {
        std::error_code ec2;
        if (!e.is_regular_file(ec2)) continue;
        ClipEnCarpeta c;
        c.bytes = e.file_size(ec2);
        // A clip whose size cannot be read is left out, while one whose date cannot be read stays
        // with date 0 and so sorts last.
        if (ec2) continue;
        const auto escrito = e.last_write_time(ec2);
        c.fecha = ec2 ? 0 : segundos_desde_1970(escrito);
        const fs::path& p = e.path();
        c.ruta = nucleo::utf8::con_sustitucion(p.string());
        c.nombre = nucleo::utf8::con_sustitucion(p.stem().string());
        c.juego = juego;
        c.editado = editado;
        c.grabacion = grabacion;
        const bool hay_enlace = nombres.count(companero(p, "enlace").filename().string()) > 0;
        const bool hay_nube = nombres.count(companero(p, "nube").filename().string()) > 0;
        if (hay_enlace) c.enlace = leer_enlace(p);
        c.nombre_nube = nube.leer_subido(p).value_or("");
        // Goes by the companions' presence, not their content: a link file whose text is refused
        // leaves `enlace` empty but still marks the clip as uploaded.
        c.subido = hay_nube || hay_enlace;
        salida.push_back(std::move(c));
    }
}

}  // namespace

fs::path carpeta_de_clips() { return carpeta_grabaciones(leer_ajustes()); }

// The text is tested before the disk is touched: a NUL would cut the path short in the system
// call, and a relative path would depend on the working folder. canonical fails for a path that
// does not exist, so a missing file is refused here too.
std::optional<fs::path> resuelta_dentro(const fs::path& carpeta, std::string_view ruta) {
    if (ruta.empty() || ruta.find('\0') != std::string_view::npos || !fs::path(ruta).is_absolute()) return std::nullopt;
    std::error_code ec;
    const fs::path base = fs::canonical(carpeta, ec);
    if (ec) return std::nullopt;
    const fs::path real = fs::canonical(fs::path(ruta), ec);
    if (ec || !dentro_de(real, base)) return std::nullopt;
    return real;
}

// The folder is resolved before the path is looked at, so an unreachable folder reports the
// system's text even when the path is bad as well. The extension is taken from the resolved path:
// a link "a.mp4" that leads to "b.txt" is no clip.
nucleo::Resultado<std::string> ruta_de_clip_en(const fs::path& carpeta, std::string_view ruta) {
    std::error_code ec;
    const fs::path base = fs::canonical(carpeta, ec);
    if (ec) return nucleo::fallo(ec.message());
    // A relative path would resolve against wherever this process happens to stand.
    if (ruta.empty() || ruta.find('\0') != std::string_view::npos || !fs::path(ruta).is_absolute())
        return nucleo::fallo(no_es_clip());
    const fs::path real = fs::canonical(fs::path(ruta), ec);
    if (ec) return nucleo::fallo(ec.message());
    // A folder named like a clip is no clip: trashing or playing it is never what was asked.
    if (!extension_de_clip(real) || !dentro_de(real, base) ||
        !fs::is_regular_file(real, ec))
        return nucleo::fallo(no_es_clip());
    return real.string();
}

nucleo::Resultado<std::string> ruta_de_clip(std::string_view ruta) { return ruta_de_clip_en(carpeta_de_clips(), ruta); }

// Every key is written for each clip; a missing link becomes null rather than an absent key.
Json escribir_clip(const ClipEnCarpeta& c) {
    Json j = Json::object();
    j["ruta"] = c.ruta;
    j["nombre"] = c.nombre;
    j["juego"] = c.juego;
    j["fecha"] = c.fecha;
    j["bytes"] = c.bytes;
    j["editado"] = c.editado;
    j["grabacion"] = c.grabacion;
    j["enlace"] = c.enlace ? Json(*c.enlace) : Json(nullptr);
    j["nombre_nube"] = c.nombre_nube;
    j["subido"] = c.subido;
    return j;
}

// Trimming comes first, so the newline that ends a companion file does not count as a control
// byte. The cast to unsigned char matters where char is signed: the bytes of a non-ASCII character
// would be negative there and would fall below 0x20.
std::optional<std::string> enlace_de_texto(std::string_view texto) {
    const std::string_view t = nucleo::texto::recortar(texto);
    if (t.size() <= 7 || t.substr(0, 8) != "https://" || !nucleo::utf8::es_valido(t)) return std::nullopt;
    // A control byte is no part of a link, wherever it sits.
    if (std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return std::nullopt;
    return std::string(t);
}

// A missing, unreadable or refused companion all come back as no link, so callers cannot tell them
// apart.
std::optional<std::string> leer_enlace(const fs::path& clip) {
    auto t = nucleo::leer_archivo(companero(clip, "enlace"), kMaxCompanero);
    if (!t) return std::nullopt;
    return enlace_de_texto(*t);
}

std::vector<ClipEnCarpeta> listar_clips(const fs::path& carpeta, NubeClips& nube,
                                        const std::vector<std::string>& escribiendose) {
    std::vector<ClipEnCarpeta> r;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) return r;
    for (const fs::directory_entry& e : it) {
        const std::string nombre = e.path().filename().string();
        std::error_code ec2;
        if (nombre.empty() || nombre.front() == '.' || !e.is_directory(ec2)) continue;
        const std::string juego = nucleo::utf8::con_sustitucion(nombre);
        // The three scans do not overlap, because escanear does not go down into subfolders; the
        // flags record which of the three places a clip came from.
        escanear(e.path(), juego, false, false, nube, r);
        escanear(e.path() / "Clips", juego, true, false, nube, r);
        escanear(e.path() / "Grabaciones", juego, false, true, nube, r);
    }
    std::stable_sort(r.begin(), r.end(), [](const ClipEnCarpeta& a, const ClipEnCarpeta& b) { return a.fecha > b.fecha; });
    // Left out by comparing text, so the paths in `escribiendose` must be spelled as the listing
    // builds them from `carpeta`; another spelling of the same file would not match. Erasing keeps
    // the sorted order.
    std::erase_if(r, [&](const ClipEnCarpeta& c) {
        return std::find(escribiendose.begin(), escribiendose.end(), c.ruta) != escribiendose.end();
    });
    return r;
}

// The inner block lets go of the first lock before the second is taken, so this function never
// holds both and sets no lock order between them.
std::vector<std::string> clips_escribiendose(Grabador& grabador) {
    std::vector<std::string> r;
    {
        auto g = grabador.estado.bloquear();
        if (*g && (*g)->grabacion) r.push_back((*g)->grabacion->ruta);
    }
    // The stream's recording is written in the same folder tree.
    auto d = grabador.grabacion_estado.bloquear();
    if (!d.envenenado() && *d && !(*d)->ruta.empty()) r.push_back((*d)->ruta);
    return r;
}

// The extension comes from the old path, so a name cannot change the file type. Asking for the
// name the clip already has succeeds without touching anything. The test for an existing file has
// to come before the rename, because on POSIX a rename replaces its target without a word.
nucleo::Resultado<std::string> renombrar_clip(const fs::path& clip, std::string_view nombre, NubeClips& nube) {
    const fs::path nueva = clip.parent_path() / (limpiar_nombre(nombre) + clip.extension().string());
    if (nueva == clip) return nueva.string();
    // Where names compare without case, a change of case alone finds the clip itself here.
    if (existe_archivo(nueva)) return nucleo::fallo(idioma::traducir("Ya hay un clip con ese nombre"));
    std::error_code ec;
    fs::rename(clip, nueva, ec);
    if (ec) return nucleo::fallo(ec.message());

    // The companions follow; none of them can undo the rename that has happened.
    fs::rename(companero(clip, "marcas"), companero(nueva, "marcas"), ec);
    // Both companions are looked up under the old name, so this must run before the two renames
    // below; once the link file had moved, the test would find nothing and the uploaded name would
    // not be recorded.
    const fs::path enlace = companero(clip, "enlace"), en_nube = companero(clip, "nube");
    // The cloud copy keeps the name it was uploaded under.
    if (fs::exists(enlace, ec) && !fs::exists(en_nube, ec))
        (void)nube.marcar_subido(clip, nucleo::utf8::con_sustitucion(clip.filename().string()));
    fs::rename(enlace, companero(nueva, "enlace"), ec);
    fs::rename(en_nube, companero(nueva, "nube"), ec);
    return nueva.string();
}

// The clip goes first: if that fails, the error is returned with the companions still in place, so
// a clip that stays keeps its markers and link.
nucleo::Resultado<void> borrar_clip(const fs::path& clip) {
    auto acciones = plataforma::acciones();
    auto r = acciones->a_la_papelera(clip);
    if (!r) return r;
    for (const char* e : {"marcas", "enlace", "nube"}) {
        const fs::path c = companero(clip, e);
        std::error_code ec;
        // symlink_status does not follow links, so a companion that is a dangling link is also
        // sent to the bin.
        if (fs::exists(fs::symlink_status(c, ec))) (void)acciones->a_la_papelera(c);
    }
    return nucleo::hecho();
}

// Each group of four characters gives 24 bits, and each "=" takes one byte off the result. "TWE="
// has the values 19, 22, 4 and 0, which make 0x4D6100: the low byte is zero and "Ma" comes out.
// "TWF=" makes 0x4D6140 and is refused, since its padding hides set bits. Empty text decodes to an
// empty string, not to an error.
nucleo::Resultado<std::string> decodificar_base64(std::string_view texto) {
    // Indexed by the character as an unsigned byte, so every possible byte has an entry; -1 marks
    // those outside the alphabet, "=" among them.
    static constexpr auto kValores = [] {
        std::array<std::int8_t, 256> v{};
        v.fill(-1);
        const char* alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(alfabeto[i])] = static_cast<std::int8_t>(i);
        return v;
    }();
    const auto mal = [] { return nucleo::fallo(idioma::traducir("Los datos de la imagen no son Base64 válido")); };
    if (texto.size() % 4 != 0) return mal();
    std::string r;
    r.reserve(texto.size() / 4 * 3);
    for (std::size_t i = 0; i < texto.size(); i += 4) {
        const bool ultimo = i + 4 == texto.size();
        std::array<int, 4> v{};
        int relleno = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = texto[i + k];
            // Padding counts only in the third and fourth places of the last group. Anywhere else
            // "=" falls through to the table, finds -1 and is refused.
            if (c == '=' && ultimo && k >= 2) {
                ++relleno;
                v[k] = 0;
                continue;
            }
            if (relleno > 0) return mal();  // a character after the padding
            v[k] = kValores[static_cast<unsigned char>(c)];
            if (v[k] < 0) return mal();
        }
        const std::uint32_t n = (static_cast<std::uint32_t>(v[0]) << 18) | (static_cast<std::uint32_t>(v[1]) << 12) |
                                (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
        // Canonical padding: the bits the padding stands over must be zero.
        if (relleno == 1 && (n & 0xFF) != 0) return mal();
        if (relleno == 2 && (n & 0xFFFF) != 0) return mal();
        r.push_back(static_cast<char>(n >> 16));
        if (relleno < 2) r.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (relleno < 1) r.push_back(static_cast<char>(n & 0xFF));
    }
    return r;
}

std::string texto_segundo(double segundo) {
    // Not-a-number needs its own test: std::max would hand it straight back, as every comparison
    // with it is false.
    const double s = std::isnan(segundo) ? 0.0 : std::max(segundo, 0.0);
    std::string t = fmt::format("{:.1f}", s);
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

// Numbering starts at 2, because the first try has no number. symlink_status makes a dangling link
// count as a taken name, which fs::exists on the path itself would report as free.
fs::path nombre_imagen_libre(const fs::path& carpeta, std::string_view tallo, std::string_view segundo) {
    for (std::uint64_t n = 1;; ++n) {
        const std::string nombre = n == 1 ? fmt::format("{} {} s.png", tallo, segundo)
                                          : fmt::format("{} {} s ({}).png", tallo, segundo, n);
        const fs::path p = carpeta / nombre;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(p, ec))) return p;
    }
}

nucleo::Resultado<std::string> guardar_imagen(const fs::path& clip, double segundo, std::string_view datos) {
    // Checked before decoding: the page's text would otherwise be copied whole, however long.
    if (datos.size() > kMaxImagenBase64)
        return nucleo::fallo(idioma::traducir("La imagen pesa demasiado para guardarla"));
    auto bytes = decodificar_base64(datos);
    if (!bytes) return bytes.error();
    // Text that decodes to nothing or to another kind of file stops here, before a name is chosen
    // or anything is written.
    if (bytes->size() < 4 || bytes->compare(0, 4, "\x89PNG") != 0) return nucleo::fallo("PNG");
    const fs::path ruta =
        nombre_imagen_libre(clip.parent_path(), clip.stem().string(), texto_segundo(segundo));
    auto r = nucleo::escribir_atomico(ruta, *bytes);
    if (!r) return r.error();
    return ruta.string();
}

// Goes through the entries in order and takes the first match. With "bin::/usr/bin" the relative
// "bin" and the empty entry are passed over and only "/usr/bin/vlc" is tried. On the last entry
// find gives npos, and substr then takes all that is left.
std::optional<fs::path> buscar_vlc_en(std::string_view path) {
    while (true) {
        const auto dos_puntos = path.find(':');
        const std::string_view carpeta = path.substr(0, dos_puntos);
        // An empty entry means the working folder: never a place to take a program from.
        if (!carpeta.empty() && carpeta.front() == '/') {
            const fs::path p = fs::path(carpeta) / "vlc";
            if (plataforma::archivos::puede_ejecutar(p)) return p;
        }
        if (dos_puntos == std::string_view::npos) return std::nullopt;
        path.remove_prefix(dos_puntos + 1);
    }
}

std::optional<fs::path> buscar_vlc() {
    auto path = plataforma::entorno()->variable("PATH");
    if (!path) return std::nullopt;
    return buscar_vlc_en(*path);
}

nucleo::Resultado<std::string> enlace_extension(std::string_view formato) {
    if (formato != "AV1") return nucleo::fallo(idioma::traducir("Enlace no permitido"));
    // No store protocol is registered on this host: the store's web page of the same product.
    return std::string(kTiendaAv1);
}

// The value comes back still percent-encoded and is a view into `consulta`, which must outlive it.
// "r=" gives an empty value, which is not the same as no value; when a key is repeated, the first
// one wins.
std::optional<std::string_view> pieza_de_consulta(std::string_view consulta, char clave) {
    while (true) {
        const auto fin = consulta.find('&');
        const std::string_view pieza = consulta.substr(0, fin);
        if (pieza.size() >= 2 && pieza[0] == clave && pieza[1] == '=') return pieza.substr(2);
        if (fin == std::string_view::npos) return std::nullopt;
        consulta.remove_prefix(fin + 1);
    }
}

// A "%" without two hex digits after it is kept as it stands: "100%" stays "100%", while "%2F"
// becomes "/". "+" is not turned into a space. UTF-8 is checked only after the whole text is
// decoded, since one character may be spread over several escapes.
std::string decodificar_por_ciento(std::string_view texto) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string r;
    r.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '%' && i + 2 < texto.size() && hex(texto[i + 1]) >= 0 && hex(texto[i + 2]) >= 0) {
            r.push_back(static_cast<char>(hex(texto[i + 1]) * 16 + hex(texto[i + 2])));
            i += 2;
        } else {
            r.push_back(texto[i]);
        }
    }
    return nucleo::utf8::con_sustitucion(r);
}

// A query without "r" is 400; a path that is empty, missing, outside the folder or of another type
// is 404. `ruta` is filled in only once every check has passed.
PedidoEsquemaClip pedido_de_clip(std::string_view consulta, const fs::path& carpeta) {
    PedidoEsquemaClip r;
    const auto valor = pieza_de_consulta(consulta, 'r');
    if (consulta.empty() || !valor) {
        r.estado = 400;
        return r;
    }
    // Decoded after the query is split, so an "&" written as %26 inside a file name does not end
    // the value.
    auto real = resuelta_dentro(carpeta, decodificar_por_ciento(*valor));
    if (!real) {
        r.estado = 404;
        return r;
    }
    const std::string extension = real->extension().string();
    const std::string e = nucleo::utf8::es_valido(extension) ? nucleo::texto::minusculas_ascii(extension) : "";
    if (e == ".mkv") r.tipo = "video/x-matroska";
    else if (e == ".mp4") r.tipo = "video/mp4";
    else if (e == ".wav") r.tipo = "audio/wav";
    else {
        r.estado = 404;
        return r;
    }
    r.ruta = std::move(*real);
    if (e != ".wav") {
        if (auto p = pieza_de_consulta(consulta, 'p')) {
            std::string_view v = *p;
            // One leading "+" is dropped, so "+2" is read as "2".
            if (!v.empty() && v.front() == '+') v.remove_prefix(1);
            r.pista = nucleo::texto::leer_u64(v);
        }
    }
    return r;
}

std::string origen_para_clip(const std::optional<std::string>& pedido, std::string_view propio) {
    if (pedido && *pedido == propio) return *pedido;
    return std::string(propio);
}

}  // namespace replay
