/*
 * Examines folder entries with statx, relative to an open directory descriptor, and turns the
 * result into Windows attributes, reparse tags and times. A single entry and a whole listing go
 * through the same step, so both report the same fields in the same way, and a failure gives an
 * empty result.
 */
#include "contribuir/contenido/listado.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "nucleo/descriptor.hpp"
#include "nucleo/utf8.hpp"

namespace contribuir_contenido {

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kDesde1601 = 11644473600ULL;

std::uint64_t tiempo_windows(const struct statx_timestamp& t) {
    // An earlier time would make the sum negative and wrap round in the unsigned cast, so it
    // becomes 0.
    if (t.tv_sec < -static_cast<std::int64_t>(kDesde1601)) return 0;
    // For tv_sec 0 and tv_nsec 250 this gives 116444736000000000 + 2.
    return (static_cast<std::uint64_t>(t.tv_sec + static_cast<std::int64_t>(kDesde1601)) * 10'000'000ULL) +
           t.tv_nsec / 100;
}

std::optional<EntradaListado> examinar(int dir, const std::filesystem::path& carpeta, const std::string& nombre) {
    struct statx st {};
    const unsigned pedido = STATX_TYPE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    if (::statx(dir, nombre.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, pedido, &st) != 0) return std::nullopt;
    EntradaListado e;
    e.nombre = nucleo::utf8::con_sustitucion(nombre);
    e.ruta = carpeta / nombre;
    // A link to a folder gets only the reparse bit, so es_carpeta() is false for it.
    if (S_ISLNK(st.stx_mode)) {
        e.atributos = kAtributoReparse;
        e.etiqueta = kEtiquetaEnlace;
    } else if (S_ISDIR(st.stx_mode)) {
        e.atributos = kAtributoCarpeta;
    } else {
        e.atributos = kAtributoNormal;
        e.tamano = st.stx_size;
    }
    // stx_mask tells which fields were filled in; a time without its bit stays 0.
    if (st.stx_mask & STATX_BTIME) e.creacion = tiempo_windows(st.stx_btime);
    if (st.stx_mask & STATX_ATIME) e.acceso = tiempo_windows(st.stx_atime);
    if (st.stx_mask & STATX_MTIME) e.escritura = tiempo_windows(st.stx_mtime);
    return e;
}

}  // namespace

std::optional<EntradaListado> entrada_listado(const std::filesystem::path& carpeta, const std::string& nombre) {
    nucleo::Descriptor dir(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valido()) return std::nullopt;
    return examinar(dir.get(), carpeta, nombre);
}

std::vector<EntradaListado> listar_entradas(const std::filesystem::path& carpeta) {
    std::vector<EntradaListado> r;
    std::unique_ptr<DIR, decltype(&::closedir)> d(::opendir(carpeta.c_str()), &::closedir);
    if (!d) return r;
    // The descriptor belongs to the DIR stream and is closed with it, never separately.
    const int dir = ::dirfd(d.get());
    while (const dirent* e = ::readdir(d.get())) {
        const std::string nombre = e->d_name;
        if (nombre == "." || nombre == "..") continue;
        if (auto entrada = examinar(dir, carpeta, nombre)) r.push_back(std::move(*entrada));
    }
    return r;
}

}  // namespace contribuir_contenido
