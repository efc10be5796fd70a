// Clips in the cloud: the upload with its share link, the listing of the cloud's clips, the
// deletion of a clip's cloud copy, and the two companion files beside each clip.
#include <fstream>
#include <iterator>

#include "idioma/idioma.hpp"
#include "nube/nube.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace nube {

namespace {

namespace pv = proveedores;

constexpr std::uint64_t kMaximoClip = 2'000'000'000;
constexpr const char* kCarpetaClips = "Clips/";
// A companion holds one name; anything longer is not one of ours.
constexpr std::size_t kMaximoCompanero = 4096;

fs::path companero(const fs::path& clip, const char* extension) {
    fs::path r = clip;
    r.replace_extension(extension);
    return r;
}

bool extension_de_clip(const fs::path& p) {
    const auto e = nucleo::texto::minusculas_ascii(p.extension().string());
    return e == ".mkv" || e == ".mp4";
}

// Whether `ruta` lies below `raiz`, both already resolved.
bool dentro_de(const fs::path& ruta, const fs::path& raiz) {
    auto r = ruta.begin();
    for (auto c = raiz.begin(); c != raiz.end(); ++c, ++r) {
        if (c->empty()) continue;  // the trailing separator of a folder path
        if (r == ruta.end() || *r != *c) return false;
    }
    return r != ruta.end();
}

std::string no_es_clip() { return idioma::traducir("Ese archivo no es un clip de tu carpeta de grabaciones."); }

}  // namespace

Resultado<void> marcar_subido(const fs::path& clip, std::string_view nombre) {
    return nucleo::escribir_atomico(companero(clip, "nube"), nombre);
}

Resultado<void> guardar_enlace(const fs::path& clip, std::string_view enlace) {
    return nucleo::escribir_atomico(companero(clip, "enlace"), enlace);
}

std::optional<std::string> leer_subido(const fs::path& clip) {
    std::optional<std::string> propio;
    if (clip.has_filename()) propio = nucleo::utf8::con_sustitucion(clip.filename().string());
    std::ifstream f(companero(clip, "nube"), std::ios::binary);
    if (!f) return propio;
    std::string texto;
    texto.resize(kMaximoCompanero + 1);
    f.read(texto.data(), static_cast<std::streamsize>(texto.size()));
    texto.resize(static_cast<std::size_t>(f.gcount()));
    if (texto.size() > kMaximoCompanero) return propio;
    // The name becomes a remote path: it must stay one name inside the clips folder.
    const std::string nombre(nucleo::texto::recortar(nucleo::utf8::con_sustitucion(texto)));
    if (nombre.empty() || nombre == ".." || nombre.find('/') != std::string::npos || nombre.find('\\') != std::string::npos)
        return propio;
    return nombre;
}

Resultado<ClipSubido> subir_clip(Estado& nube, const fs::path& grabaciones, const fs::path& clip) {
    const auto estado = estado_clips(nube);
    if (!estado.subir) return nucleo::fallo(idioma::traducir("Tienes apagado subir clips a la nube (en Ajustes de clips)."));
    if (!estado.proveedor)
        return nucleo::fallo(idioma::traducir("Conecta una nube para subir clips (en Savevyr o en Ajustes de clips)"));

    // Google Drive shares the upload with anyone who has its link: only a real clip of the
    // recordings folder may ever be sent, never a file a link or a page points at.
    std::error_code ec;
    const fs::path real = fs::canonical(clip, ec);
    if (ec) return nucleo::fallo(ec.message());
    std::error_code ec_raiz;
    const fs::path raiz = fs::canonical(grabaciones, ec_raiz);
    if (ec_raiz || !dentro_de(real, raiz) || !fs::is_regular_file(real, ec) || !extension_de_clip(real) ||
        !extension_de_clip(clip))
        return nucleo::fallo(no_es_clip());
    const auto tamano = fs::file_size(real, ec);
    if (ec) return nucleo::fallo(ec.message());
    if (tamano > kMaximoClip)
        return nucleo::fallo(idioma::traducir("Este clip pesa demasiado para subirlo: como mucho {n} GB. Exporta un trozo.",
                                              {{"n", "2"}}));
    if (!clip.has_filename()) return nucleo::fallo(idioma::traducir("clip sin nombre"));
    const std::string nombre = nucleo::utf8::con_sustitucion(clip.filename().string());

    auto enlace = con_sesion(nube, ranura_clips(local(nube)), [&](pv::Sesion& s) {
        return pv::subir_con_enlace(s, kCarpetaClips + nombre, real);
    });
    if (!enlace) return enlace.error();
    // The clip is uploaded and its link answered now; an unkept note only loses the link shown
    // later and the mark that spares a second upload.
    if (*enlace) (void)guardar_enlace(clip, **enlace);
    (void)marcar_subido(clip, nombre);
    return ClipSubido{std::string(pv::nombre(*estado.proveedor)), *enlace};
}

Resultado<std::vector<std::string>> clips_en_nube(Estado& nube) {
    if (!estado_clips(nube).proveedor) return std::vector<std::string>{};
    auto lista = con_sesion(nube, ranura_clips(local(nube)), [](pv::Sesion& s) { return pv::listar(s, "Clips"); });
    if (!lista) return lista.error();
    std::vector<std::string> nombres;
    for (auto& a : *lista) nombres.push_back(std::move(a.nombre));
    return nombres;
}

Resultado<void> borrar_clip_de_nube(Estado& nube, const fs::path& clip) {
    if (!estado_clips(nube).proveedor) return nucleo::fallo(idioma::traducir("No hay ninguna nube conectada"));
    auto nombre = leer_subido(clip);
    if (!nombre) return nucleo::fallo(idioma::traducir("clip sin nombre"));
    auto r = con_sesion(nube, ranura_clips(local(nube)), [&](pv::Sesion& s) { return pv::borrar(s, kCarpetaClips + *nombre); });
    if (!r) return r;
    std::error_code ec;
    fs::remove(companero(clip, "nube"), ec);
    fs::remove(companero(clip, "enlace"), ec);
    return nucleo::hecho();
}

}  // namespace nube
