/*
 * Creates, recognises and deletes the private folders that hold rewritten videos. The folder name
 * carries the process number, and that is the only record kept: ownership is read back from the
 * name, with no list in memory or on disk. Creation and parsing must therefore agree on the
 * prefix, the number and the dash after it. Deletion checks both the name and the folder's owner
 * before it removes anything.
 */
#include "tvvyr/web/copia.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <string>

#include "plataforma/entorno.hpp"

namespace tvvyr::web {
namespace {

constexpr std::string_view kPrefijo = "kestrun-tv-";
constexpr const char* kNombre = "video.mp4";

std::filesystem::path raiz() {
    // Only an absolute path is accepted; an unset, empty or relative value falls back to the
    // temporary folder, and to /tmp if that lookup fails.
    if (auto r = plataforma::entorno()->variable("XDG_RUNTIME_DIR"); r && !r->empty() && r->front() == '/') return *r;
    std::error_code ec;
    auto t = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : t;
}

// The process a folder name belongs to: "kestrun-tv-<pid>-XXXXXX".
std::optional<pid_t> dueno(const std::string& nombre) {
    if (!nombre.starts_with(kPrefijo)) return std::nullopt;
    std::string_view resto = std::string_view(nombre).substr(kPrefijo.size());
    long pid = 0;
    auto [p, ec] = std::from_chars(resto.data(), resto.data() + resto.size(), pid);
    // "kestrun-tv-812-a1B2c3" gives 812, while "kestrun-tv-812" has no dash after the number and
    // gives nothing. Zero and negatives are refused because `kill` would take them for process
    // groups.
    if (ec != std::errc{} || p == resto.data() || p == resto.data() + resto.size() || *p != '-' || pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool propia(const std::filesystem::path& carpeta) {
    struct stat st{};
    // `lstat` does not follow links, so a link that points to a folder is not taken for one.
    return ::lstat(carpeta.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

nucleo::Resultado<Copia> nueva_copia() {
    // `mkdtemp` writes the final name over the X's in this same string, which is why it is not
    // const and is read again below.
    std::string plantilla = (raiz() / fmt::format("{}{}-XXXXXX", kPrefijo, ::getpid())).string();
    if (!::mkdtemp(plantilla.data())) return nucleo::fallo(fmt::format("mkdtemp: {}", std::strerror(errno)));
    Copia c{plantilla, std::filesystem::path(plantilla) / kNombre};
    const int fd = ::open(c.archivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Kept aside because the removal that follows may change errno.
        const int e = errno;
        std::error_code ec;
        std::filesystem::remove(c.carpeta, ec);
        return nucleo::fallo(fmt::format("open: {}", std::strerror(e)));
    }
    ::close(fd);
    return c;
}

bool es_copia(const std::filesystem::path& ruta) {
    return ruta.filename() == kNombre && dueno(ruta.parent_path().filename().string()) == ::getpid() &&
           ruta.parent_path().parent_path() == raiz();
}

void borrar_copia(const std::filesystem::path& ruta) {
    if (!es_copia(ruta) || !propia(ruta.parent_path())) return;
    std::error_code ec;
    std::filesystem::remove(ruta, ec);
    // Neither removal is recursive: the file has to go first, and a folder holding anything else
    // stays. Errors are ignored.
    std::filesystem::remove(ruta.parent_path(), ec);
}

void borrar_copias_viejas() {
    std::error_code ec;
    // If the root cannot be opened, `ec` is set and the loop has no entries.
    for (const auto& d : std::filesystem::directory_iterator(raiz(), ec)) {
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it has
        // ended; EPERM means it runs under another user, so its folder is kept.
        const auto pid = dueno(d.path().filename().string());
        // A running program keeps its own, this one too (its stop removes them).
        if (!pid || *pid == ::getpid() || ::kill(*pid, 0) == 0 || errno != ESRCH || !propia(d.path())) continue;
        std::error_code e2;
        std::filesystem::remove(d.path() / kNombre, e2);
        std::filesystem::remove(d.path(), e2);
    }
}

}  // namespace tvvyr::web
