#include "nucleo/datos.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "nucleo/cerrojo.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/sistema.hpp"

namespace nucleo {

namespace {

constexpr auto kEsperaReintento = std::chrono::milliseconds(150);

// Both belong to the context: each application remembers the files of its own data folder.
struct SinLeer : Cerrojo<std::set<fs::path>> {};
struct Danados : Cerrojo<std::vector<std::string>> {};

Cerrojo<std::set<fs::path>>& sin_leer() { return contexto().pieza<SinLeer>(); }

Cerrojo<std::vector<std::string>>& danados() { return contexto().pieza<Danados>(); }

std::atomic<std::uint64_t> contador_temporal{0};

std::error_code renombrar(const fs::path& de, const fs::path& a) { return sistema()->renombrar(de, a); }

bool existe_entrada(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

struct Lectura {
    int error = 0;  // errno; 0 when read
    std::string datos;
};

Lectura leer_una_vez(const fs::path& ruta) {
    Lectura r;
    Descriptor d(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    if (d.get() < 0) {
        r.error = errno;
        return r;
    }
    struct stat st;
    if (::fstat(d.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        r.error = EISDIR;
        return r;
    }
    if (auto datos = leer_todo(d.get())) r.datos = std::move(*datos);
    else r.error = errno;
    return r;
}

bool no_existe(int error) { return error == ENOENT || error == ENOTDIR; }

// The sentences of a failed write. The user reads the file's name and the cause in plain words;
// the system's own text goes to the log.
constexpr const char* kSinPermiso = "No se pudo guardar «{archivo}»: no hay permiso para escribir en su carpeta.";
constexpr const char* kDiscoLleno = "No se pudo guardar «{archivo}»: el disco está lleno.";
constexpr const char* kSoloLectura = "No se pudo guardar «{archivo}»: el disco es de solo lectura.";
constexpr const char* kSinCarpeta = "No se pudo guardar «{archivo}»: no se pudo crear su carpeta.";
constexpr const char* kErrorDisco = "No se pudo guardar «{archivo}»: el disco dio un error al escribir.";
constexpr const char* kNoApartado =
    "No se pudo guardar «{archivo}»: el archivo anterior no se podía leer y no se pudo apartar.";
constexpr const char* kNoReemplazado = "No se pudo guardar «{archivo}»: no se pudo reemplazar el archivo anterior.";
constexpr const char* kErrorSistema = "No se pudo guardar «{archivo}»: error {codigo} del sistema.";
constexpr const char* kSinCarpetaDatos = "No se pudo guardar «{archivo}»: no se encuentra la carpeta de datos.";

// Lossy text: a name that is not valid UTF-8 still reaches the user readably.
std::string nombre_de(const fs::path& ruta) { return ruta.filename().string(); }

int codigo_sistema(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category()) return ec.value();
    return 0;
}

// `al_reemplazar`: the new contents were written and only the final rename failed.
Fallo fallo_escritura(const fs::path& ruta, int error, bool al_reemplazar) {
    diag("datos", "no se pudo guardar {}: {}", ruta.string(), error ? std::strerror(error) : "error desconocido");
    std::string archivo = nombre_de(ruta);
    switch (error) {
        case EACCES:
        case EPERM: return fallo_traducible(kSinPermiso, {{"archivo", archivo}});
        case ENOSPC:
        case EDQUOT: return fallo_traducible(kDiscoLleno, {{"archivo", archivo}});
        case EROFS: return fallo_traducible(kSoloLectura, {{"archivo", archivo}});
        case EIO: return fallo_traducible(kErrorDisco, {{"archivo", archivo}});
        case ENOENT:
        case ENOTDIR:
            if (!al_reemplazar) return fallo_traducible(kSinCarpeta, {{"archivo", archivo}});
            break;
        default: break;
    }
    if (al_reemplazar || error == 0) return fallo_traducible(kNoReemplazado, {{"archivo", archivo}});
    return fallo_traducible(kErrorSistema, {{"archivo", archivo}, {"codigo", std::to_string(error)}});
}

}  // namespace

std::optional<fs::path> carpeta_datos() {
    if (const auto& fija = contexto().carpeta_datos_fija()) return *fija;
    return carpeta_datos_del_entorno();
}

std::optional<fs::path> carpeta_datos_del_entorno() {
    auto appdata = sistema()->carpeta_appdata();
    if (!appdata || appdata->empty()) return std::nullopt;
    return *appdata / kIdentificador;
}

std::optional<fs::path> ruta_datos(std::string_view nombre) {
    auto c = carpeta_datos();
    if (!c) return std::nullopt;
    return *c / fs::path(std::string(nombre));
}

void marcar_sin_leer(const fs::path& ruta) { sin_leer().bloquear()->insert(ruta); }

bool esta_sin_leer(const fs::path& ruta) {
    auto g = sin_leer().bloquear();
    return g->count(ruta) > 0;
}

fs::path ruta_apartada(const fs::path& ruta, std::string_view marca) {
    std::string base = ruta.string();
    base += '.';
    base += marca;
    base += '-';
    base += reloj::hora_local(reloj::ahora(), "%Y%m%d-%H%M%S");
    if (!existe_entrada(base)) return base;
    for (std::uint64_t n = 2;; ++n) {
        fs::path candidato = base + "-" + std::to_string(n);
        if (!existe_entrada(candidato)) return candidato;
    }
}

void anotar_danado(const fs::path& ruta) {
    // Lossy text: a name that is not valid UTF-8 still reaches the front end readably.
    danados().bloquear()->push_back(ruta.filename().string());
}

std::vector<std::string> tomar_danados() {
    auto g = danados().bloquear();
    return std::exchange(*g, {});
}

Fallo fallo_sin_carpeta_datos(std::string_view nombre) {
    return fallo_traducible(kSinCarpetaDatos, {{"archivo", std::string(nombre)}});
}

Resultado<void> escribir_atomico(const fs::path& ruta, std::string_view datos) {
    // 1. An unread file is set aside before anything goes over it.
    bool marcado;
    {
        auto g = sin_leer().bloquear();
        marcado = g->count(ruta) > 0;
    }
    if (marcado) {
        if (existe_entrada(ruta)) {
            auto destino = ruta_apartada(ruta, "sinleer");
            if (renombrar(ruta, destino)) {
                diag("datos", "{} no se ha podido leer ni apartar: no se guarda encima", ruta.string());
                return fallo_traducible(kNoApartado, {{"archivo", nombre_de(ruta)}});
            }
            // The user hears of it as of a damaged file: their old contents now sit beside the new.
            anotar_danado(ruta);
        }
        sin_leer().bloquear()->erase(ruta);
    }

    // 2. The folder; a failure shows up when the temporary file is created.
    std::error_code ec;
    if (ruta.has_parent_path()) fs::create_directories(ruta.parent_path(), ec);

    // 3-4. Temporary file beside the target, flushed to the device.
    auto n = contador_temporal.fetch_add(1);
    fs::path temporal = ruta.string() + "." + std::to_string(escritor_propio()) + "." + std::to_string(n) + ".tmp";
    {
        // Readable by the user alone while it is written, and if a kill leaves it behind. A file
        // being replaced gets its own permissions back once the new contents are complete; a new
        // one stays private.
        Descriptor d(::open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (d.get() < 0) return fallo_escritura(ruta, errno, false);
        int error = 0;
        if (!escribir_todo(d.get(), datos) || ::fsync(d.get()) != 0) error = errno;
        struct stat anterior;
        if (error == 0 && ::stat(ruta.c_str(), &anterior) == 0 && S_ISREG(anterior.st_mode) &&
            ::fchmod(d.get(), anterior.st_mode & 0777) != 0)
            error = errno;
        if (!d.cerrar() && error == 0) error = errno;
        if (error != 0) {
            fs::remove(temporal, ec);
            return fallo_escritura(ruta, error, false);
        }
    }

    // 5-6. Rename over the target; three attempts 150 ms apart.
    std::error_code fallo_renombrar;
    for (int intento = 0; intento < 3; ++intento) {
        if (intento > 0) reloj::dormir(kEsperaReintento);
        fallo_renombrar = renombrar(temporal, ruta);
        if (!fallo_renombrar) {
            sincronizar_carpeta(ruta.parent_path());
            return hecho();
        }
    }
    fs::remove(temporal, ec);
    return fallo_escritura(ruta, codigo_sistema(fallo_renombrar), true);
}

Bytes leer_bytes(const fs::path& ruta) {
    Lectura l = leer_una_vez(ruta);
    for (int reintento = 0; l.error != 0 && !no_existe(l.error) && reintento < 3; ++reintento) {
        reloj::dormir(kEsperaReintento);
        l = leer_una_vez(ruta);
    }
    if (l.error == 0) return {Carga::leido, std::move(l.datos)};
    if (no_existe(l.error)) return {Carga::ausente, {}};
    diag("datos", "{} no se puede leer: {}", ruta.string(), std::strerror(l.error));
    marcar_sin_leer(ruta);
    return {Carga::sin_leer, {}};
}

void apartar_danado(const fs::path& ruta, std::string_view error) {
    diag("datos", "{} dañado: {}", ruta.string(), error);
    auto destino = ruta_apartada(ruta, "dañado");
    if (!renombrar(ruta, destino)) {
        anotar_danado(ruta);
    } else {
        // It could not be moved: the next write must not go over it, so treat it as unread.
        marcar_sin_leer(ruta);
    }
}

std::mutex& cerrojo_archivo(const fs::path& ruta) {
    static std::mutex m;
    static std::map<fs::path, std::unique_ptr<std::mutex>> cerrojos;
    std::lock_guard g(m);
    auto& c = cerrojos[ruta];
    if (!c) c = std::make_unique<std::mutex>();
    return *c;
}

std::uint64_t escritor_propio() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace nucleo
