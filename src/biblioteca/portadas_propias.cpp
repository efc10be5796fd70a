/*
 * Keeps chosen cover images as files in one folder, with a JSON index from game id to file name. A
 * chosen image is checked, reduced, written and then entered in the index; reading all covers
 * first shrinks large stored files and then turns each readable entry into a data address. The
 * folder is the only shared state: nothing stays in memory between calls, so each operation reads
 * the index afresh and writes it whole. Names from the index are checked before a file is opened
 * or deleted, since the index can hold any text.
 */
#include "biblioteca/portadas_propias.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "biblioteca/imagenes.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace portadas_propias {

namespace {

using nucleo::Resultado;

// Shared by elegir and quitar; todas answers an empty map instead when there is no data folder.
Resultado<void> sin_carpeta() { return nucleo::fallo_traducible("sin carpeta de datos", {}); }

// A name the index may hold: one plain file name, never a way out of the folder.
bool nombre_llano(std::string_view n) {
    if (n.empty() || n == "." || n == ".." || n.find_first_of("/\\:") != std::string_view::npos ||
        n.find('\0') != std::string_view::npos)
        return false;
    // The platform's own path rules decide last: a name that still has a folder or root part
    // differs from its filename() and is refused.
    return fs::path(n).filename() == fs::path(n);
}

// Lower case and without the dot: "Foto.JPG" gives "jpg", while a name with no dot, or ending in
// one, gives "".
std::string extension_de(std::string_view nombre) {
    const auto punto = nombre.rfind('.');
    if (punto == std::string_view::npos) return {};
    return nucleo::texto::minusculas_ascii(nombre.substr(punto + 1));
}

// Reads at most `limite` + 1 bytes, so an oversized file is seen without reading it whole.
Resultado<std::string> leer_hasta(const fs::path& ruta, std::uint64_t limite) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) {
        std::error_code ec(errno, std::generic_category());
        return nucleo::fallo(ec.message());
    }
    std::string r;
    r.resize(static_cast<std::size_t>(limite) + 1);
    f.read(r.data(), static_cast<std::streamsize>(r.size()));
    // A file shorter than the buffer sets the end and fail flags, which is the normal case here;
    // only bad() means a real read error, and gcount() then gives the true length.
    if (f.bad()) return nucleo::fallo(std::error_code(EIO, std::generic_category()).message());
    r.resize(static_cast<std::size_t>(f.gcount()));
    return r;
}

// A failed deletion is ignored, and a name that is not plain deletes nothing.
void borrar(const fs::path& carpeta, std::string_view nombre) {
    if (!nombre_llano(nombre)) return;
    std::error_code ec;
    fs::remove(carpeta / fs::path(nombre), ec);
}

}  // namespace

std::optional<fs::path> carpeta(const std::optional<fs::path>& carpeta_datos) {
    if (!carpeta_datos) return std::nullopt;
    return *carpeta_datos / kCarpeta;
}

Indice leer_indice(const fs::path& c) {
    Indice r;
    std::ifstream f(c / kIndice, std::ios::binary);
    if (!f) return r;
    const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto j = nucleo::json::analizar(texto);
    if (!j || !j->is_object()) return r;
    // An entry whose value is not text is skipped alone and the others are kept; the next
    // guardar_indice then writes the index without it.
    for (auto it = j->begin(); it != j->end(); ++it)
        if (it.value().is_string()) r[it.key()] = it.value().get<std::string>();
    return r;
}

Resultado<void> guardar_indice(const fs::path& c, const Indice& indice) {
    std::error_code ec;
    // The folder may not exist yet, as quitar can run before a cover was ever chosen; an existing
    // folder is not an error.
    fs::create_directories(c, ec);
    if (ec) return nucleo::fallo(ec.message());
    Json j = Json::object();
    for (const auto& [id, nombre] : indice) nucleo::json::anadir_nueva(j, id, nombre);
    if (!nucleo::escribir_atomico(c / kIndice, nucleo::json::escribir(j, nucleo::json::Formato::bonito)))
        return nucleo::fallo_traducible("no se pudo guardar", {});
    return nucleo::hecho();
}

std::optional<std::string> tipo_por_extension(std::string_view extension) {
    const std::string e = nucleo::texto::minusculas_ascii(extension);
    if (e == "png") return "image/png";
    if (e == "jpg" || e == "jpeg") return "image/jpeg";
    if (e == "webp") return "image/webp";
    return std::nullopt;
}

// Depends on the id alone, so a new cover with the same extension overwrites the old file, and one
// with another extension gets a second name.
std::string nombre_base(std::string_view id) { return nucleo::http::sha256(id).substr(0, 16); }

std::pair<std::string, std::string> ajustar(std::string bytes, std::string extension) {
    std::string r = imagenes::reducir_imagen(bytes, kAnchoMaximo, kAltoMaximo);
    const auto tipo = imagenes::tipo_imagen(r);
    std::string nueva;
    if (tipo == "image/png") nueva = "png";
    if (tipo == "image/jpeg") nueva = "jpg";
    // The type is read from the reduced bytes because reducing may change the format. A 600 KB
    // webp reduced to a 200 KB JPEG is stored as "jpg"; a result that is no shorter, or neither
    // PNG nor JPEG, leaves the input as it was.
    if (!nueva.empty() && r.size() < bytes.size()) return {std::move(r), std::move(nueva)};
    return {std::move(bytes), std::move(extension)};
}

std::optional<std::string> url_datos(const fs::path& c, std::string_view nombre) {
    if (!nombre_llano(nombre)) return std::nullopt;
    auto tipo = tipo_por_extension(extension_de(nombre));
    if (!tipo) return std::nullopt;
    // Stored files are at most the size of a chosen one; anything larger was not put there by us.
    auto bytes = leer_hasta(c / fs::path(nombre), kTamanoMaximo);
    if (!bytes || bytes->size() > kTamanoMaximo) return std::nullopt;
    return imagenes::url_datos(*tipo, *bytes);
}

Resultado<std::string> elegir(const std::optional<fs::path>& carpeta_datos, std::string_view id, const fs::path& elegida) {
    const auto no_imagen = nucleo::fallo_traducible("Tiene que ser una imagen PNG, JPG o WEBP", {});
    const auto grande = nucleo::fallo_traducible("La imagen es demasiado grande (máximo 8 MB)", {});
    const std::string extension = extension_de(elegida.filename().string());
    const auto tipo = tipo_por_extension(extension);
    if (!tipo) return no_imagen;
    std::error_code ec;
    // A device or a pipe under an image's name would be read for ever or block.
    if (fs::exists(elegida, ec) && !fs::is_regular_file(elegida, ec)) return no_imagen;
    // Refuses a large file before reading it. An error here is not final, because leer_hasta below
    // reports an unreadable file, and the size is tested again on the bytes read in case the file
    // grew meanwhile.
    const auto tamano = fs::file_size(elegida, ec);
    if (!ec && tamano > kTamanoMaximo) return grande;

    auto c = carpeta(carpeta_datos);
    if (!c) return sin_carpeta().error();
    fs::create_directories(*c, ec);
    if (ec) return nucleo::fallo(ec.message());

    auto bytes = leer_hasta(elegida, kTamanoMaximo);
    if (!bytes) return bytes.error();
    if (bytes->size() > kTamanoMaximo) return grande;
    // The name only says what the user meant; the bytes must agree before anything is decoded.
    if (imagenes::tipo_imagen(*bytes) != tipo) return no_imagen;

    auto [guardar, ext] = ajustar(std::move(*bytes), extension);
    const std::string nombre = nombre_base(id) + "." + ext;
    if (!nucleo::escribir_atomico(*c / nombre, guardar)) return nucleo::fallo_traducible("no se pudo guardar", {});

    auto indice = leer_indice(*c);
    const auto anterior = indice.find(std::string(id));
    std::optional<std::string> viejo;
    // Set only when the name changes: going from png to jpg marks the png for deletion, but png to
    // png has already overwritten the file, and deleting it would lose the new cover.
    if (anterior != indice.end() && anterior->second != nombre) viejo = anterior->second;
    indice[std::string(id)] = nombre;
    // The old cover goes only once the index no longer names it; an index that was not saved
    // still names the old file, which must then still be there.
    if (auto r = guardar_indice(*c, indice); !r) {
        // With another old name, the new file is one the saved index does not mention, so it is
        // removed. Without one, it may be the very file the index names, so it stays.
        if (viejo) borrar(*c, nombre);
        return r.error();
    }
    if (viejo) borrar(*c, *viejo);

    auto url = url_datos(*c, nombre);
    if (!url) return nucleo::fallo_traducible("no se pudo leer la imagen", {});
    return *url;
}

std::map<std::string, std::string> todas(const std::optional<fs::path>& carpeta_datos) {
    std::map<std::string, std::string> r;
    auto c = carpeta(carpeta_datos);
    if (!c) return r;

    auto indice = leer_indice(*c);
    bool cambiado = false;
    // Walks a copy, so `nombre` still holds the old name after indice[id] receives the new one.
    for (const auto& [id, nombre] : Indice(indice)) {
        if (!nombre_llano(nombre)) continue;
        std::error_code ec;
        const auto tamano = fs::file_size(*c / nombre, ec);
        // Exactly 400 KiB (409,600 bytes) is left alone; a file whose size cannot be read is
        // skipped and keeps its entry.
        if (ec || tamano <= kUmbralReducir) continue;
        auto bytes = leer_hasta(*c / nombre, kTamanoMaximo);
        if (!bytes || bytes->size() > kTamanoMaximo) continue;
        std::string ext = extension_de(nombre);
        if (ext.empty()) ext = "png";
        const std::size_t antes = bytes->size();
        auto [nuevos, nueva_ext] = ajustar(std::move(*bytes), ext);
        // ajustar hands back the input when reducing gains nothing, so an equal size means there
        // is nothing to write.
        if (nuevos.size() >= antes) continue;
        std::string tallo = fs::path(nombre).stem().string();
        if (tallo.empty()) tallo = "portada";
        const std::string nuevo = tallo + "." + nueva_ext;
        if (!nucleo::escribir_atomico(*c / nuevo, nuevos)) continue;
        if (nuevo != nombre) {
            borrar(*c, nombre);
            indice[id] = nuevo;
            cambiado = true;
        }
    }
    if (cambiado)
        if (auto g = guardar_indice(*c, indice); !g) nucleo::diag("biblioteca", "{}", g.mensaje());

    // The answer follows the index on disk; entries that cannot be read are left out.
    for (const auto& [id, nombre] : leer_indice(*c))
        if (auto url = url_datos(*c, nombre)) r[id] = std::move(*url);
    return r;
}

Resultado<void> quitar(const std::optional<fs::path>& carpeta_datos, std::string_view id) {
    auto c = carpeta(carpeta_datos);
    if (!c) return sin_carpeta();
    auto indice = leer_indice(*c);
    auto it = indice.find(std::string(id));
    // An id without a cover is no error: the index is written unchanged, and that write decides
    // the result.
    if (it != indice.end()) {
        borrar(*c, it->second);
        indice.erase(it);
    }
    return guardar_indice(*c, indice);
}

}  // namespace portadas_propias
