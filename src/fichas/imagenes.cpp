/*
 * Answers image requests from a disk cache, and downloads and shrinks what is not there yet.
 * atender picks one of three sources by path prefix: store cards, free-game pictures, or covers,
 * which can also be asked for in a smaller copy. Cover and card addresses are rebuilt from the
 * request only when their host is on a fixed list, and a hash of the address names the cached
 * file. hilo_portadas fills the same cover folder ahead of time and clears out what is no longer
 * wanted, while podar_tarjetas keeps the card folder under a size limit.
 */
#include "fichas/imagenes.hpp"

#include <algorithm>
#include <array>
#include <set>

#include <fmt/core.h>

#include "fichas/estado.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"

namespace imagenes {

namespace {

using namespace std::chrono_literals;

// The same eleven hosts the web pages send through the scheme (web/src/imagenes.ts).
constexpr std::array<std::string_view, 11> kHostsImagenes = {
    "shared.akamai.steamstatic.com", "cdn.akamai.steamstatic.com", "cdn.cloudflare.steamstatic.com",
    "steamcdn-a.akamaihd.net",       "cdn1.epicgames.com",         "cdn2.unrealengine.com",
    "images.gog.com",                "images.gog-statics.com",     "m.media-amazon.com",
    "thumbnails.libretro.com",       "img.itch.zone",
};
// Separate from the list above: a host allowed for covers is not thereby allowed for store cards,
// nor the reverse.
constexpr std::array<std::string_view, 6> kHostsTarjetas = {
    "shared.akamai.steamstatic.com", "shared.fastly.steamstatic.com", "cdn.akamai.steamstatic.com",
    "images.gog-statics.com",        "cdn1.epicgames.com",            "store-images.s-microsoft.com",
};
// Also the order in which stored files are looked for, so "jpg" wins if one key exists with
// several extensions.
constexpr std::array<std::string_view, 5> kExtensiones = {"jpg", "png", "webp", "gif", "avif"};

// Download caps: 8 MiB for a cover and 12 MiB for a store card, measured before any reduction.
constexpr std::size_t kMaximoImagen = 8'388'608;
constexpr std::size_t kMaximoTarjeta = 12'582'912;
// Pruning is considered once 10 MiB of cards have been written. It acts above 200 MiB and deletes
// down to 180 MiB, a gap that keeps each following write from setting off another deletion.
constexpr std::uint64_t kEntrePodas = 10'485'760;
constexpr std::uint64_t kLimiteTarjetas = 209'715'200;
constexpr std::uint64_t kObjetivoTarjetas = 188'743'680;
constexpr auto kTiempoImagen = 20s;
constexpr auto kTiempoTarjeta = 15s;
constexpr auto kEntreDescargas = 40ms;
constexpr int kPasajerasSeguidas = 5;
// Seven days in seconds; hilo_portadas compares it with the age of a file's last write.
constexpr std::int64_t kSinUso = 604'800;
// A temporary file this young may still be a write of the scheme's in progress.
constexpr std::int64_t kTemporalViejo = 60;
// Marks a folder whose stored images have been through a full pass. The leading dot keeps it out
// of the clean-up; under another name, the next pass would look over every listed image again.
constexpr const char* kMarca = ".reducidas1";

// Compares whole strings, so neither a subdomain nor a different letter case of a listed host
// matches.
bool en(std::string_view h, const auto& lista) { return std::find(lista.begin(), lista.end(), h) != lista.end(); }

// "no-store" keeps the web view from remembering the failure, so an image that can be had later is
// asked for again.
Respuesta no_encontrada() {
    Respuesta r;
    r.estado = 404;
    r.cabeceras.emplace_back("Cache-Control", "no-store");
    return r;
}

// Only what a web view may safely decode is served: an image past the pixel or scan bounds gets
// the not-found answer, and the page shows its placeholder.
Respuesta servir(std::string bytes) {
    // The content type comes from the bytes themselves, never from the file's extension or the
    // server's header.
    auto tipo = tipo_imagen(bytes);
    if (!tipo || !imagen_admisible(bytes)) return no_encontrada();
    Respuesta r;
    r.estado = 200;
    r.cabeceras.emplace_back("Content-Type", *tipo);
    r.cabeceras.emplace_back("Cache-Control", "max-age=604800");
    r.cuerpo = std::move(bytes);
    return r;
}

// Where a source address is really fetched: itself, or under KESTRUN_IMAGENES_URL, which stands
// in for every image host (a mirror, the tests' loopback server).
std::string direccion_real(std::string_view url) {
    // Changes only where the request goes. Cache names are made from the source address, so
    // setting the variable does not invalidate stored files. With base B, host h and path a.jpg
    // are fetched from B/h/a.jpg.
    auto v = plataforma::entorno()->variable("KESTRUN_IMAGENES_URL");
    if (!v || v->empty() || !url.starts_with("https://")) return std::string(url);
    std::string base = *v;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/" + std::string(url.substr(8));
}

std::string con_consulta(std::string url, std::optional<std::string_view> consulta) {
    // An empty query adds no "?", so an address with a bare "?" and one without it share a cached
    // file.
    if (consulta && !consulta->empty()) {
        url += '?';
        url += *consulta;
    }
    return url;
}

std::optional<std::string> leer_archivo(const fs::path& ruta) {
    auto b = nucleo::leer_bytes(ruta);
    if (b.estado != nucleo::Carga::leido) return std::nullopt;
    return std::move(b.datos);
}

fs::file_time_type hora_archivo(nucleo::reloj::Sistema::time_point t) {
    return std::chrono::file_clock::from_sys(std::chrono::time_point_cast<std::chrono::system_clock::duration>(t));
}

std::int64_t segundos_de(fs::file_time_type t) {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(t).time_since_epoch()).count();
}

// Cover and card downloads both build their requests here, which is how the address override, the
// size cap and the limit of five redirects reach them all.
nucleo::http::Peticion peticion(std::string_view url, std::chrono::seconds tiempo, std::size_t maximo) {
    nucleo::http::Peticion p;
    p.url = direccion_real(url);
    p.tiempo_conexion = tiempo;
    p.tiempo_total = tiempo;
    p.tamano_maximo = maximo;
    p.redirecciones = 5;
    return p;
}

// Takes the leading hexadecimal digits of the hash, 4 bits each: 24 digits keep 96 bits and 32
// keep 128.
std::string hex_de_sha(std::string_view datos, std::size_t digitos) { return nucleo::http::sha256(datos).substr(0, digitos); }

// Looks for the small copy if one was asked for, then the full image on disk, then the network. A
// small copy is made from the full one, so asking for both sizes costs one download.
Respuesta atender_imagen(fichas::Estado& estado, std::string_view ruta, std::optional<std::string_view> consulta,
                         const fs::path& datos) {
    bool mini = false;
    if (ruta.size() > 6 && ruta.starts_with("/_mini/")) {
        mini = true;
        // The prefix has 7 characters and 6 are removed, so "/_mini/host/a.jpg" becomes
        // "/host/a.jpg", the same form as a request for the full image.
        ruta.remove_prefix(6);
    }
    auto url = url_de_ruta(ruta, consulta);
    if (!url) return no_encontrada();
    const auto carpeta = datos / "imagenes";
    const auto completa = carpeta / clave(*url);
    const auto reducida = carpeta / nombre_mini(*url);
    if (mini)
        if (auto g = leer_guardada(reducida)) return servir(std::move(g->bytes));

    std::string bytes;
    if (auto g = leer_guardada(completa)) {
        bytes = std::move(g->bytes);
    } else {
        // Checked only after the disk, so an image that hilo_portadas or an earlier request stored
        // is still served.
        if (fallo_conocido(estado, *url)) return no_encontrada();
        auto d = descargar(estado, *url);
        if (d.tipo != Descarga::imagen) return no_encontrada();
        bytes = std::move(d.bytes);
        std::error_code ec;
        // The error is ignored here: if the folder cannot be made, the write below fails and the
        // image is served from memory.
        fs::create_directories(carpeta, ec);
        // A failed write still serves what was downloaded.
        (void)nucleo::escribir_atomico(completa, bytes);
    }
    if (mini) {
        auto pequena = reducir_imagen_ajena(bytes, 960, 450);
        if (!pequena) return no_encontrada();
        // Only a copy: an unwritten one is reduced again at the next request.
        (void)nucleo::escribir_atomico(reducida, *pequena);
        return servir(std::move(*pequena));
    }
    return servir(std::move(bytes));
}

// Adds up the bytes written and prunes when they reach the threshold: 9 MiB counted plus a card of
// 2 MiB starts a pruning and resets the count to 0. The counter is empty until the first card of
// the run, so that one prunes at once and deals with what earlier runs left.
void anotar_tarjeta(fichas::Estado& estado, const fs::path& carpeta, std::uint64_t escrito) {
    {
        // The inner block frees the counter's lock before the folder is walked, so other requests
        // do not wait for the disk.
        auto g = estado.escrito_tarjetas.bloquear();
        if (*g && **g + escrito < kEntrePodas) {
            **g += escrito;
            return;
        }
        *g = 0;
    }
    podar_tarjetas(carpeta);
}

Respuesta atender_tarjeta(fichas::Estado& estado, std::string_view resto, std::optional<std::string_view> consulta,
                          const fs::path& datos) {
    if (resto.find('\\') != std::string_view::npos) return no_encontrada();
    std::string_view host;
    // Walks the parts between slashes, with n as the part's index and i as its start. An empty
    // part, as in "host//a" or "host/a/", and a ".." are refused; part 0 is the host.
    for (std::size_t i = 0, n = 0;; ++n) {
        auto fin = resto.find('/', i);
        auto parte = resto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (parte.empty() || parte == "..") return no_encontrada();
        if (n == 0) host = parte;
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    if (!en(host, kHostsTarjetas)) return no_encontrada();
    const std::string url = con_consulta("https://" + std::string(resto), consulta);
    // The query is part of the hashed address, so two sizes of one picture requested by query are
    // stored apart.
    const auto k = hex_de_sha(url, 32);
    const auto carpeta = datos / "shopvyr" / "tarjetas";
    // The name holds the hash but not the format, which is known only after the download, so each
    // extension is tried in turn.
    for (auto ext : kExtensiones) {
        const auto ruta = carpeta / fmt::format("{}.{}", k, ext);
        auto b = leer_archivo(ruta);
        if (!b) continue;
        // A stored file that fails the check is deleted and the search goes on. If no other copy
        // turns up, the card is downloaded again.
        if (!imagen_admisible(*b)) {
            std::error_code ec;
            fs::remove(ruta, ec);
            continue;
        }
        std::error_code ec;
        // A hit renews the file's time, and podar_tarjetas deletes the oldest times first, so the
        // cards in use outlast the rest. If this fails, the card is still served.
        fs::last_write_time(ruta, hora_archivo(nucleo::reloj::ahora()), ec);
        return servir(std::move(*b));
    }
    auto r = nucleo::http::enviar(peticion(url, kTiempoTarjeta, kMaximoTarjeta));
    if (!r || r->estado >= 400 || !tipo_imagen(r->cuerpo)) return no_encontrada();
    auto reducida = reducir_imagen_ajena(r->cuerpo, 600, 450);
    if (!reducida) return no_encontrada();
    auto bytes = std::move(*reducida);
    // Read again because the reduced image may be in another format than the one received, and the
    // extension must describe the bytes stored.
    auto tipo = tipo_imagen(bytes);
    if (!tipo) return no_encontrada();
    std::string_view ext = "jpg";
    if (*tipo == "image/webp") ext = "webp";
    else if (*tipo == "image/avif") ext = "avif";
    else if (*tipo == "image/png") ext = "png";
    else if (*tipo == "image/gif") ext = "gif";
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    // Only a write that succeeded is counted, since a failed one takes up no room in the folder.
    if (nucleo::escribir_atomico(carpeta / fmt::format("{}.{}", k, ext), bytes)) anotar_tarjeta(estado, carpeta, bytes.size());
    return servir(std::move(bytes));
}

// Serves "id/portada.ext" or "id/fondo.ext" from disk and never downloads. Splitting at the first
// slash and the first dot leaves anything extra inside a piece that must match exactly:
// "portada.jpg.png" has the extension "jpg.png" and is refused.
Respuesta atender_gratis(std::string_view resto, const fs::path& datos) {
    auto barra = resto.find('/');
    if (barra == std::string_view::npos) return no_encontrada();
    auto id = resto.substr(0, barra);
    auto archivo = resto.substr(barra + 1);
    auto punto = archivo.find('.');
    if (punto == std::string_view::npos) return no_encontrada();
    auto nombre = archivo.substr(0, punto);
    auto ext = archivo.substr(punto + 1);
    // All three pieces are checked before a path is built from them. id_valido admits neither dots
    // nor slashes, so the path cannot leave its folder.
    if (!id_valido(id) || (nombre != "portada" && nombre != "fondo") || !en(ext, kExtensiones)) return no_encontrada();
    auto b = leer_archivo(datos / "gratis" / std::string(id) / std::string(archivo));
    if (!b) return no_encontrada();
    return servir(std::move(*b));
}

}  // namespace

// Both prefixes are 9 characters long, and what follows them is passed on without a leading slash.
// Any other path is taken as a cover address; without a data folder every request gets the
// not-found answer.
Respuesta atender(fichas::Estado& estado, std::string_view ruta, std::optional<std::string_view> consulta,
                  const std::optional<fs::path>& carpeta_datos) {
    if (!carpeta_datos) return no_encontrada();
    if (ruta.size() >= 9 && ruta.starts_with("/_gratis/")) return atender_gratis(ruta.substr(9), *carpeta_datos);
    if (ruta.size() >= 9 && ruta.starts_with("/_tienda/")) return atender_tarjeta(estado, ruta.substr(9), consulta, *carpeta_datos);
    return atender_imagen(estado, ruta, consulta, *carpeta_datos);
}

bool id_valido(std::string_view id) {
    if (id.empty() || id.size() > 100) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// Turns "/host/path" back into a full address, or nothing if the host is not listed or the path is
// empty. A ".." is refused anywhere, even inside a name such as "a..b".
std::optional<std::string> url_de_ruta(std::string_view ruta, std::optional<std::string_view> consulta) {
    while (!ruta.empty() && ruta.front() == '/') ruta.remove_prefix(1);
    auto barra = ruta.find('/');
    if (barra == std::string_view::npos) return std::nullopt;
    auto host = ruta.substr(0, barra);
    auto resto = ruta.substr(barra + 1);
    if (!en(host, kHostsImagenes) || resto.empty() || resto.find("..") != std::string_view::npos ||
        resto.find('\\') != std::string_view::npos)
        return std::nullopt;
    return con_consulta(fmt::format("https://{}/{}", host, resto), consulta);
}

// Cover files carry no extension. The "m" of a small copy's name is not a hexadecimal digit, so it
// can never equal the name of a full image.
std::string clave(std::string_view url) { return hex_de_sha(url, 24); }
std::string nombre_mini(std::string_view url) { return clave(url) + "m"; }

// Deletes a file that is not an acceptable image, so a damaged copy is replaced by a new download
// and does not block its address for good.
std::optional<Guardada> leer_guardada(const fs::path& ruta) {
    auto b = leer_archivo(ruta);
    if (!b) return std::nullopt;
    auto tipo = tipo_imagen(*b);
    if (!tipo || !imagen_admisible(*b)) {
        std::error_code ec;
        fs::remove(ruta, ec);
        return std::nullopt;
    }
    return Guardada{std::move(*b), std::move(*tipo)};
}

bool fallo_conocido(fichas::Estado& estado, std::string_view url) {
    return estado.imagenes_fallidas.bloquear()->contains(url);
}

// Tries the candidates in order and returns the first image that can be reduced. Failures come in
// two kinds: a lasting one is remembered for the run and stops further attempts, a passing one
// leaves the address open to another try.
Descargada descargar(fichas::Estado& estado, std::string_view url) {
    std::vector<std::string> candidatas;
    constexpr std::string_view k2x = "/library_600x900_2x.jpg";
    // For a double-size cover the normal size is asked for first, and the original address remains
    // as the fallback. Callers store the result under the original address either way.
    if (url.ends_with(k2x))
        candidatas.push_back(std::string(url.substr(0, url.size() - k2x.size())) + "/library_600x900.jpg");
    candidatas.emplace_back(url);
    bool duradera = false;
    for (const auto& c : candidatas) {
        auto r = nucleo::http::enviar(peticion(c, kTiempoImagen, kMaximoImagen));
        if (!r) {
            // A body past the cap is the server's answer, not a missing one.
            if (nucleo::http::es_demasiado_grande(r.error())) duradera = true;
            continue;
        }
        // A server error says nothing about the image itself, so on its own it does not mark the
        // address as failed.
        if (r->estado >= 500) continue;
        // A refusal, an oversized body or one that is no image would come out the same next time,
        // so it counts as lasting.
        if (r->estado >= 400 || r->cuerpo.size() > kMaximoImagen || !tipo_imagen(r->cuerpo)) {
            duradera = true;
            continue;
        }
        // An image the codec refuses (past the pixel or scan bounds, or broken) is never stored.
        auto reducida = reducir_imagen_ajena(r->cuerpo, 1920, 900);
        if (!reducida) {
            duradera = true;
            continue;
        }
        return {Descarga::imagen, std::move(*reducida)};
    }
    if (!duradera) return {};
    // Recorded under the address asked for, not the candidate, because that is the one
    // fallo_conocido is given.
    estado.imagenes_fallidas.bloquear()->insert(std::string(url));
    return {Descarga::duradera, {}};
}

// Deletes the cards unused for longest once the folder passes its limit. With 205 MiB stored,
// files go until 180 MiB or less remain; with 200 MiB or less nothing is touched.
void podar_tarjetas(const fs::path& carpeta) {
    struct Archivo {
        fs::path ruta;
        std::uint64_t tamano;
        fs::file_time_type hora;
    };
    std::vector<Archivo> archivos;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) return;
    std::uint64_t total = 0;
    for (fs::directory_iterator fin; it != fin; it.increment(ec)) {
        if (ec) break;
        std::error_code e2;
        // Links are not followed, so a link or a folder is neither counted nor deleted.
        const auto st = it->symlink_status(e2);
        if (e2 || !fs::is_regular_file(st)) continue;
        const auto tamano = fs::file_size(it->path(), e2);
        // A file can disappear between the listing and these reads; it is then left out and the
        // walk goes on.
        if (e2) continue;
        const auto hora = fs::last_write_time(it->path(), e2);
        if (e2) continue;
        archivos.push_back({it->path(), tamano, hora});
        total += tamano;
    }
    if (total <= kLimiteTarjetas) return;
    std::stable_sort(archivos.begin(), archivos.end(), [](const Archivo& a, const Archivo& b) { return a.hora < b.hora; });
    for (const auto& a : archivos) {
        if (total <= kObjetivoTarjetas) break;
        std::error_code e2;
        // Only a file really deleted lowers the total. If one cannot be removed, the next oldest
        // goes in its place.
        if (fs::remove(a.ruta, e2) && !e2) total -= a.tamano;
    }
}

// Works in three stages: turn the addresses into the form the image scheme uses, download what is
// missing, then delete what no address needs. A stop request or repeated network failures end it
// before the mark and the clean-up, so an unfinished pass deletes nothing.
void hilo_portadas(fichas::Estado& estado, const fs::path& carpeta_datos, const std::vector<std::string>& urls,
                   std::stop_token parada) {
    const auto carpeta = carpeta_datos / "imagenes";
    std::error_code ec;
    fs::create_directories(carpeta, ec);

    std::vector<std::string> direcciones;
    std::set<std::string> vistas, conservar;
    for (const auto& u : urls) {
        if (u.size() < 8 || !u.starts_with("https://")) continue;
        std::string_view resto = std::string_view(u).substr(8);
        std::optional<std::string_view> consulta;
        // Split at the first "?" because url_de_ruta takes path and query apart, as a request
        // delivers them. This makes the cache names here equal to those atender_imagen looks for.
        if (auto q = resto.find('?'); q != std::string_view::npos) {
            consulta = resto.substr(q + 1);
            resto = resto.substr(0, q);
        }
        auto d = url_de_ruta(resto, consulta);
        // url_de_ruta drops leading "/" of a request path; an address has none to drop.
        if (!d || resto.starts_with('/') || !vistas.insert(*d).second) continue;
        // Names are kept even for images that later fail to download, and the small copy is
        // protected although this pass never makes one.
        conservar.insert(clave(*d));
        conservar.insert(nombre_mini(*d));
        direcciones.push_back(std::move(*d));
    }

    const bool revisadas = fs::exists(carpeta / kMarca, ec);
    // Counts passing failures in a row. An image or a lasting failure proves that a server answers
    // and returns it to 0; the fifth in a row ends the pass.
    int pasajeras = 0;
    for (const auto& d : direcciones) {
        if (parada.stop_requested()) return;
        const auto archivo = carpeta / clave(d);
        if (fs::exists(archivo, ec)) {
            if (revisadas) continue;
            if (auto b = leer_archivo(archivo)) {
                // An unchanged size is taken to mean there was nothing to reduce, which saves
                // rewriting the file.
                auto r = reducir_imagen(*b, 1920, 900);
                // Unwritten, the larger image stays and is reduced at the next pass.
                if (r.size() != b->size()) (void)nucleo::escribir_atomico(archivo, r);
            }
            continue;
        }
        if (fallo_conocido(estado, d)) continue;
        auto r = descargar(estado, d);
        switch (r.tipo) {
            case Descarga::imagen:
                // Unwritten, the image is fetched again at the next pass.
                (void)nucleo::escribir_atomico(archivo, r.bytes);
                pasajeras = 0;
                break;
            case Descarga::duradera:
                pasajeras = 0;
                break;
            case Descarga::pasajera:
                // The network or the image servers are down: the next run tries again.
                if (++pasajeras >= kPasajerasSeguidas) return;
                break;
        }
        // Reached only after a download attempt, so images already stored or known to fail go by
        // without a pause.
        if (!nucleo::reloj::esperar(parada, kEntreDescargas)) return;
    }

    // Without the mark the next pass only looks over the stored images again.
    (void)nucleo::escribir_atomico(carpeta / kMarca, "");
    // With no usable address every stored image would look unwanted, so the clean-up is skipped.
    if (conservar.empty()) return;
    const auto ahora = nucleo::reloj::segundos_utc();
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        const auto nombre = it->path().filename().string();
        if (nombre.starts_with('.') || conservar.contains(nombre)) continue;
        std::error_code e2;
        const auto hora = fs::last_write_time(it->path(), e2);
        if (e2) continue;
        // A file dated in the future gets a negative age and is kept.
        const auto edad = ahora - segundos_de(hora);
        const bool temporal = nombre.ends_with(".tmp");
        // An unlisted image is deleted only after a week without being written, which leaves time
        // for covers that requests stored outside this list. A temporary file has 60 seconds.
        if ((temporal && edad > kTemporalViejo) || (!temporal && edad > kSinUso)) fs::remove(it->path(), e2);
    }
}

// Returns the path of the first extension that exists, without reading the file or checking that
// it is an image.
std::optional<fs::path> buscar_imagen_guardada(const fs::path& carpeta, std::string_view nombre) {
    for (auto ext : kExtensiones) {
        auto p = carpeta / fmt::format("{}.{}", nombre, ext);
        std::error_code ec;
        if (fs::exists(p, ec)) return p;
    }
    return std::nullopt;
}

}  // namespace imagenes
