/*
 * Answers the requests that the web views make through the custom schemes for Steam artwork,
 * images and recorded clips. A handler obtained by scheme name first checks which view is asking.
 * It then either answers in place (Steam artwork) or hands the request to a provider on a
 * background task of the application's runtime. Images and clips depend on providers installed
 * later under a mutex, and until one is set the answer is not found. The free functions below do
 * the shared work: parsing a Range header, building full, partial or unsatisfiable answers,
 * reading query parameters and keeping paths inside allowed folders.
 */
#include "app/esquemas.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <charconv>
#include <fstream>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/http.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "replay/clips_carpeta.hpp"
#include "replay/sonido_clip.hpp"
#include "tiendas/steam.hpp"

namespace app::esquemas {

namespace {

// The views allowed to ask for Steam artwork and images. Clips don't use this list: their handler
// accepts "main" alone.
constexpr std::array<std::string_view, 6> kConfiables = {"main",         "chats-barra",   "chats-fondo",
                                                          "replay-chat", "opciones-chat", "chat-teamspeak"};
// The file names a steamcache address may end in, compared whole. Because the name must equal one
// of these, the address can't carry a further path into the Steam folder.
constexpr std::array<std::string_view, 2> kImagenesSteam = {"library_600x900.jpg", "library_hero.jpg"};


// Empty text is not a number here, so callers need no separate check for a missing id or range
// bound.
bool solo_digitos(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Nothing is returned for a sign, a space or a value past 64 bits: "18446744073709551615" parses,
// "18446744073709551616" does not. Callers therefore never see a wrapped or truncated number.
std::optional<std::uint64_t> numero(std::string_view s) {
    if (!solo_digitos(s)) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The headers and status of a ranged answer; `cuerpo` fills the body of the part it is given
// (first byte, length) and is false when it cannot (a 500).
RespuestaEsquema con_rango(Pedido pedido, std::uint64_t tamano, std::string_view tipo, std::string_view cache,
                    const std::function<bool(RespuestaEsquema&, std::uint64_t, std::uint64_t)>& cuerpo) {
    RespuestaEsquema r;
    r.cabeceras.emplace_back("Accept-Ranges", "bytes");
    if (std::holds_alternative<Insatisfacible>(pedido)) {
        r.estado = 416;
        r.cabeceras.emplace_back("Content-Range", fmt::format("bytes */{}", tamano));
        return r;
    }
    // Without a range the whole content is sent and the status stays at the answer's default.
    std::uint64_t inicio = 0, largo = tamano;
    if (auto* rango = std::get_if<Rango>(&pedido)) {
        inicio = rango->inicio;
        // Both ends of a range are inclusive: 0-499 of 1000 bytes gives a length of 500 and "bytes
        // 0-499/1000".
        largo = rango->fin - rango->inicio + 1;
        r.estado = 206;
        r.cabeceras.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", rango->inicio, rango->fin, tamano));
    }
    // A failed body drops everything gathered so far. A fresh answer is built so that the 500
    // doesn't carry a 206's Content-Range.
    if (!cuerpo(r, inicio, largo)) {
        RespuestaEsquema fallo;
        fallo.estado = 500;
        return fallo;
    }
    r.cabeceras.emplace_back("Content-Type", std::string(tipo));
    r.cabeceras.emplace_back("Content-Length", std::to_string(largo));
    if (!cache.empty()) r.cabeceras.emplace_back("Cache-Control", std::string(cache));
    return r;
}

// Both paths already canonical: a strict descendant, compared element by element.
bool dentro_de(const fs::path& ruta, const fs::path& carpeta) {
    auto [c, r] = std::mismatch(carpeta.begin(), carpeta.end(), ruta.begin(), ruta.end());
    return c == carpeta.end() && r != ruta.end();
}

// The bytes of a regular file that is inside `carpeta` once every link is resolved. Steam's cache
// is another program's folder: a link in it may point anywhere on the disk.
std::optional<std::string> leer_dentro(const fs::path& carpeta, const fs::path& archivo) {
    std::error_code ec;
    // The folder is resolved as well as the file. If only the file were, a Steam folder reached
    // through a link would never match its own contents.
    const auto base = fs::canonical(carpeta, ec);
    if (ec) return std::nullopt;
    const auto real = fs::canonical(archivo, ec);
    if (ec || !dentro_de(real, base)) return std::nullopt;
    // Opened without following a link swapped in since, and without waiting on a pipe.
    nucleo::Descriptor d(plataforma::archivos::abrir_archivo(real, true));
    if (!d.valido()) return std::nullopt;
    return nucleo::leer_todo(d.get());
}

}  // namespace




bool origen_permitido(std::string_view etiqueta) {
    for (auto e : kConfiables)
        if (e == etiqueta) return true;
    return false;
}

// Expects "<digits>/<image name>" after any leading slashes: "/730/library_hero.jpg" splits at the
// first slash into id "730" and the file name. Whatever goes wrong, from a refused view to an
// unreadable file, gets the same not-found answer.
RespuestaEsquema responder_steamcache(const Peticion& p, const std::optional<fs::path>& carpeta_steam) {
    if (!origen_permitido(p.webview)) return no_encontrado();
    std::string_view ruta = p.ruta;
    while (!ruta.empty() && ruta.front() == '/') ruta.remove_prefix(1);
    auto barra = ruta.find('/');
    if (barra == std::string_view::npos) return no_encontrado();
    std::string_view id = ruta.substr(0, barra);
    std::string_view archivo = ruta.substr(barra + 1);
    if (!solo_digitos(id)) return no_encontrado();
    bool conocido = false;
    for (auto n : kImagenesSteam) conocido = conocido || n == archivo;
    if (!conocido || !carpeta_steam) return no_encontrado();
    auto imagen = tiendas::steam::imagen_local(*carpeta_steam, id, archivo);
    if (!imagen) return no_encontrado();
    auto leidos = leer_dentro(*carpeta_steam / "appcache" / "librarycache", *imagen);
    if (!leidos) return no_encontrado();
    std::string datos = std::move(*leidos);
    RespuestaEsquema r;
    // The type comes from the first four bytes, not from the name: both accepted names end in
    // .jpg, yet PNG content is announced as PNG.
    bool png = datos.size() >= 4 && datos.compare(0, 4, "\x89PNG") == 0;
    r.cabeceras.emplace_back("Content-Type", png ? "image/png" : "image/jpeg");
    r.cabeceras.emplace_back("Cache-Control", "max-age=86400");
    r.cuerpo = std::move(datos);
    return r;
}

void atender_steamcache(Peticion p, Responder r) {
    // Untrusted senders get their 404 before the registry is even asked.
    if (!origen_permitido(p.webview)) return r(no_encontrado());
    r(responder_steamcache(p, tiendas::steam::carpeta_steam()));
}

void Esquemas::atender_imagenes(Peticion p, Responder r) {
    if (!origen_permitido(p.webview)) return r(no_encontrado());
    ProveedorImagenes proveedor;
    {
        // The provider is copied under the lock and used after it is released, so a slow request
        // doesn't hold up whoever replaces the provider.
        std::lock_guard g(m_);
        proveedor = imagenes_;
    }
    // Held weakly: once the application's context has gone, a late request is answered not found
    // instead of starting work.
    auto contexto = contexto_.lock();
    if (!proveedor || !contexto) return r(no_encontrado());
    // The web engine calls on its own loop with no handle to the application: the work runs on
    // this application's runtime and reads its data folder.
    nucleo::Ambito ambito(contexto);
    auto responder = una_vez(std::move(r));
    // The data folder is looked up in the capture, on the calling thread, while `ambito` is in
    // force. The task receives the path ready-made.
    nucleo::lanzar_bloqueante("imagenes", [proveedor, datos = nucleo::carpeta_datos(), p = std::move(p), responder] {
        proveedor(datos, p, responder);
    });
}

void Esquemas::atender_clips(Peticion p, Responder r) {
    // Clips are for the main window only, never for the chat views.
    if (p.webview != "main") return r(no_encontrado());
    ProveedorClips proveedor;
    {
        std::lock_guard g(m_);
        proveedor = clips_;
    }
    auto contexto = contexto_.lock();
    if (!proveedor || !contexto) return r(no_encontrado());
    nucleo::Ambito ambito(contexto);
    auto responder = una_vez(std::move(r));
    nucleo::lanzar_bloqueante("clips", [proveedor, p = std::move(p), responder] { proveedor(p, responder); });
}

// The returned handlers hold a weak reference, so registering them doesn't keep this object alive,
// and after its end they answer not found. The object has to be owned by a shared_ptr, or that
// reference is empty from the start. The Steam handler needs no state and is a plain function. An
// unknown scheme gives an empty function, which must not be called.
std::function<void(Peticion, Responder)> Esquemas::manejador(std::string_view esquema) {
    if (esquema == "steamcache") return atender_steamcache;
    std::weak_ptr<Esquemas> yo = weak_from_this();
    if (esquema == "imagenes")
        return [yo](Peticion p, Responder r) {
            if (auto e = yo.lock()) return e->atender_imagenes(std::move(p), std::move(r));
            r(no_encontrado());
        };
    if (esquema == "clips")
        return [yo](Peticion p, Responder r) {
            if (auto e = yo.lock()) return e->atender_clips(std::move(p), std::move(r));
            r(no_encontrado());
        };
    return {};
}

void Esquemas::fijar_proveedor_imagenes(ProveedorImagenes p) {
    std::lock_guard g(m_);
    imagenes_ = std::move(p);
}

void Esquemas::fijar_proveedor_clips(ProveedorClips p) {
    std::lock_guard g(m_);
    clips_ = std::move(p);
}

// A header that is absent, malformed, in another unit or asking for several ranges is ignored, and
// the whole content is sent. Only a well-formed range that selects no bytes is unsatisfiable. With
// 1000 bytes, "bytes=900-2000" becomes 900-999, "bytes=1000-" is unsatisfiable and "bytes=5-2" is
// ignored.
Pedido leer_rango(const std::optional<std::string>& cabecera, std::uint64_t tamano) {
    if (!cabecera) return Completo{};
    std::string_view v = nucleo::http::recortar(*cabecera);
    constexpr std::string_view kPrefijo = "bytes=";
    if (v.size() < kPrefijo.size() || !nucleo::texto::iguales_sin_mayusculas_ascii(v.substr(0, kPrefijo.size()), kPrefijo))
        return Completo{};
    v.remove_prefix(kPrefijo.size());
    if (v.find(',') != std::string_view::npos) return Completo{};
    auto guion = v.find('-');
    if (guion == std::string_view::npos) return Completo{};
    std::string_view a = nucleo::http::recortar(v.substr(0, guion)), b = nucleo::http::recortar(v.substr(guion + 1));
    if (a.empty()) {
        // "bytes=-500": the last 500 bytes.
        auto n = numero(b);
        if (!n) return Completo{};
        if (*n == 0 || tamano == 0) return Insatisfacible{};
        // Asking for more than there is yields everything: a suffix of 500 on 200 bytes gives
        // 0-199.
        std::uint64_t largo = std::min(*n, tamano);
        return Rango{tamano - largo, tamano - 1};
    }
    auto inicio = numero(a);
    if (!inicio) return Completo{};
    std::optional<std::uint64_t> fin;
    if (!b.empty()) {
        fin = numero(b);
        if (!fin || *fin < *inicio) return Completo{};
    }
    // Must come before the subtraction below: with size 0 every start is caught here, so `tamano -
    // 1` can't wrap around.
    if (*inicio >= tamano) return Insatisfacible{};
    return Rango{*inicio, std::min(fin.value_or(tamano - 1), tamano - 1)};
}


RespuestaEsquema responder_archivo(const Peticion& p, const fs::path& ruta, std::string_view tipo, std::string_view cache) {
    // Opened once: the size answered and the bytes sent belong to the same file, and a folder or
    // a pipe never gets as far as a read.
    nucleo::Descriptor archivo(plataforma::archivos::abrir_archivo(ruta));
    const auto medida = archivo.valido() ? plataforma::archivos::tamano(archivo.get()) : std::nullopt;
    if (!medida) return no_encontrado();
    const auto tamano = *medida;
    return con_rango(leer_rango(p.cabecera("Range"), tamano), tamano, tipo, cache,
                     [&](RespuestaEsquema& r, std::uint64_t inicio, std::uint64_t largo) {
                         // The open descriptor moves into the answer, so the content isn't loaded
                         // into memory here. Moving is sound because con_rango calls this at most
                         // once.
                         r.tramo = std::make_shared<Tramo>(std::move(archivo), inicio, largo);
                         return true;
                     });
}

RespuestaEsquema responder_bytes(const Peticion& p, std::string datos, std::string_view tipo, std::string_view cache) {
    const std::uint64_t tamano = datos.size();
    return con_rango(leer_rango(p.cabecera("Range"), tamano), tamano, tipo, cache,
                     [&](RespuestaEsquema& r, std::uint64_t inicio, std::uint64_t largo) {
                         // The full content is moved rather than copied; a partial one is cut out
                         // as a new string.
                         if (inicio == 0 && largo == datos.size()) r.cuerpo = std::move(datos);
                         else r.cuerpo = datos.substr(inicio, largo);
                         return true;
                     });
}

// Names are compared after decoding, so an encoded spelling counts as the same parameter. In
// "a=1&b", "b" yields an empty string, while a name that isn't there yields nothing. An
// undecodable name is skipped, but an undecodable value for the wanted name fails the lookup.
std::optional<std::string> parametro(std::string_view consulta, std::string_view nombre) {
    std::optional<std::string> valor;
    while (!consulta.empty()) {
        auto fin = consulta.find('&');
        std::string_view par = consulta.substr(0, fin);
        consulta = fin == std::string_view::npos ? std::string_view() : consulta.substr(fin + 1);
        auto igual = par.find('=');
        auto clave = nucleo::http::decodificar(par.substr(0, igual));
        if (!clave || *clave != nombre) continue;
        // Two values would let two readers of the same address pick different files.
        if (valor) return std::nullopt;
        valor = nucleo::http::decodificar(igual == std::string_view::npos ? std::string_view() : par.substr(igual + 1));
        if (!valor) return std::nullopt;
    }
    return valor;
}

// Returns the resolved path, and callers should open that one rather than the text they passed in,
// since it is the one that was checked. The file must exist, because resolving fails otherwise.
std::optional<fs::path> confinar(std::string_view ruta, const std::vector<fs::path>& carpetas) {
    if (ruta.empty() || ruta.find('\0') != std::string_view::npos) return std::nullopt;
    fs::path pedida(ruta);
    if (!pedida.is_absolute()) return std::nullopt;
    std::error_code ec;
    // Links are resolved before the check: one inside a folder that points out of it stays out.
    auto real = fs::canonical(pedida, ec);
    if (ec) return std::nullopt;
    for (const auto& c : carpetas) {
        // An unset or relative folder is passed over, as is one that can't be resolved below, so
        // one bad entry doesn't block the others.
        if (c.empty() || !c.is_absolute()) continue;
        auto carpeta = fs::canonical(c, ec);
        if (ec) continue;
        if (dentro_de(real, carpeta)) return real;
    }
    return std::nullopt;
}

RespuestaEsquema responder_clip(const Peticion& p, const fs::path& carpeta, std::string_view propio,
                                replay::editor::UltimoClip& sonido) {
    const std::string origen = replay::origen_para_clip(p.cabecera("Origin"), propio);
    auto con_origen = [&](RespuestaEsquema r) {
        if (r.estado != 416) r.cabeceras.emplace_back("Access-Control-Allow-Origin", origen);
        return r;
    };
    auto pedido = replay::pedido_de_clip(p.consulta, carpeta);
    // A state of 0 means the request was accepted; any other value is already the HTTP status to
    // answer with. The track lookup below follows the same convention.
    if (pedido.estado != 0) {
        RespuestaEsquema r;
        r.estado = pedido.estado;
        return con_origen(std::move(r));
    }
    // Without a track number the clip file itself is served; with one, that track is served as WAV
    // audio.
    if (!pedido.pista) return con_origen(responder_archivo(p, pedido.ruta, pedido.tipo, "no-store"));
    auto wav = replay::editor::wav_de_pista(sonido, pedido.ruta, *pedido.pista);
    if (wav.estado != 0) {
        RespuestaEsquema r;
        r.estado = wav.estado;
        return con_origen(std::move(r));
    }
    return con_origen(con_rango(leer_rango(p.cabecera("Range"), wav.largo), wav.largo, "audio/wav", "no-store",
                                [&](RespuestaEsquema& r, std::uint64_t inicio, std::uint64_t largo) {
                                    // The first bytes are made now: a track that cannot be decoded
                                    // is answered as such, not cut off after its headers.
                                    char primero = 0;
                                    if (largo > 0 && !wav.fuente->leer(inicio, &primero, 1)) return false;
                                    // The answer carries the audio source with an offset and a
                                    // length instead of the bytes themselves.
                                    r.tramo = std::make_shared<Tramo>(wav.fuente, inicio, largo);
                                    return true;
                                }));
}

}  // namespace app::esquemas
