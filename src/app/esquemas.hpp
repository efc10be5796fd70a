#pragma once
// The custom URI schemes of the application's web views: "steamcache" (the Steam client's own
// library images, answered here), "imagenes" (covers and store images) and "clips" (recorded
// clips), the last two handed to the areas that own them.
//
// The shell delivers each request with the label of the web view that sent it and a responder
// that must be called exactly once, from any thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "puente/esquema.hpp"

namespace nucleo {
class Contexto;
}
namespace replay::editor {
class UltimoClip;
}

namespace app::esquemas {

namespace fs = std::filesystem;

using puente::no_encontrado;
using puente::Peticion;
using puente::Responder;
using puente::RespuestaEsquema;
using puente::Tramo;
using puente::una_vez;

// The six web views that may use the schemes.
bool origen_permitido(std::string_view etiqueta);

// ---- steamcache ----------------------------------------------------------------------------

// The answer for one request, given the Steam client's folder (nothing: no Steam here).
RespuestaEsquema responder_steamcache(const Peticion& p, const std::optional<fs::path>& carpeta_steam);

// ---- the three handlers the shell registers, in this order --------------------------------

inline constexpr const char* kEsquemas[] = {"steamcache", "imagenes", "clips"};

void atender_steamcache(Peticion p, Responder r);

// The areas that own "imagenes" and "clips" install their server here; until then every request
// answers 404. A provider runs as blocking work of the task runtime and answers through `r`.
// "imagenes" gets the data folder (nothing when it does not resolve).
using ProveedorImagenes = std::function<void(std::optional<fs::path> datos, Peticion p, Responder r)>;
using ProveedorClips = std::function<void(Peticion p, Responder r)>;

// The schemes of one application: its providers, its data folder and its task runtime. The shell
// holds the handlers; a request that arrives once the application is gone answers 404.
class Esquemas : public std::enable_shared_from_this<Esquemas> {
public:
    explicit Esquemas(std::weak_ptr<nucleo::Contexto> contexto) : contexto_(std::move(contexto)) {}

    void fijar_proveedor_imagenes(ProveedorImagenes p);
    void fijar_proveedor_clips(ProveedorClips p);

    void atender_imagenes(Peticion p, Responder r);
    void atender_clips(Peticion p, Responder r);
    // The handler of a scheme by name, for the shell to register; nothing for another name.
    std::function<void(Peticion, Responder)> manejador(std::string_view esquema);

private:
    std::weak_ptr<nucleo::Contexto> contexto_;
    std::mutex m_;
    ProveedorImagenes imagenes_;
    ProveedorClips clips_;
};

// ---- byte ranges, for the providers that serve files and media -----------------------------

struct Rango {
    std::uint64_t inicio = 0;
    std::uint64_t fin = 0;  // inclusive
    bool operator==(const Rango&) const = default;
};
struct Completo {};
struct Insatisfacible {};
using Pedido = std::variant<Completo, Rango, Insatisfacible>;

// The part of a resource of `tamano` bytes that a Range header asks for. A header that is absent,
// not in bytes, malformed or asks for several ranges gets the whole resource.
Pedido leer_rango(const std::optional<std::string>& cabecera, std::uint64_t tamano);

// Answers a file: 200 with the whole file, 206 with the asked part, 416 for a part outside it;
// always with "Accept-Ranges: bytes". 404 when it is not a regular file that can be read. An
// open-ended range gets the whole rest: the web view's media player takes a shorter part as the
// end of the clip. The body is a Tramo of the file, never its bytes.
RespuestaEsquema responder_archivo(const Peticion& p, const fs::path& ruta, std::string_view tipo,
                            std::string_view cache = {});
// The same for bytes in memory.
RespuestaEsquema responder_bytes(const Peticion& p, std::string datos, std::string_view tipo, std::string_view cache = {});

// ---- clips ---------------------------------------------------------------------------------

// The "clips" provider's answer: the clip (or WAV file) of the recordings folder `carpeta` that
// the query's "r" names, in byte ranges, "no-store"; with "p" a number, that audio track of the
// clip as a WAV file made on the fly (404 for a track it does not have, 500 when the clip cannot
// be read). 400 without "r", 404 for anything that does not resolve inside the folder or is no
// clip. Every answer but 416 allows the origin `propio` (the front end's). `sonido` keeps the
// last clip whose tracks were asked for.
RespuestaEsquema responder_clip(const Peticion& p, const fs::path& carpeta, std::string_view propio,
                                replay::editor::UltimoClip& sonido);

// ---- paths that arrive in a request ---------------------------------------------------------

// The value of query parameter `nombre` of `consulta` (the text after "?"), percent-decoded
// ("+" stays "+"). Nothing when it is absent, given twice or badly encoded.
std::optional<std::string> parametro(std::string_view consulta, std::string_view nombre);

// The file that a decoded absolute path names, with every link resolved, when it exists and lies
// inside one of `carpetas` (themselves resolved); nothing otherwise. A path from a request goes
// through here before it touches a file.
std::optional<fs::path> confinar(std::string_view ruta, const std::vector<fs::path>& carpetas);

}  // namespace app::esquemas
