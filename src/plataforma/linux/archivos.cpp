/*
 * Gives the rest of the program its file operations on Linux: listing, looking up, opening,
 * copying, renaming, flushing and setting times, mostly by direct system calls. The listings share
 * one folder walk and differ in how much they ask about each entry. Paths given as text are first
 * brought to local form and then matched to the letter case on disk. Failures come back as values:
 * an empty optional, false, an invalid descriptor, an error code or a result with the system's
 * message. Where a folder may change meanwhile, work goes through its open descriptor instead of
 * its path.
 */
#include "plataforma/archivos.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/rutas.hpp"

namespace plataforma::archivos {

namespace {

using nucleo::fallo;
using nucleo::Resultado;

std::int64_t ns_de(const struct timespec& t) {
    // The cast comes before the product, so the arithmetic is 64-bit: 1 s and 500'000'000 ns give
    // 1'500'000'000.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Looks at the name itself first and at its target only when it is a link. The name is resolved
// from `dirfd`, so renaming the folder during a listing does no harm.
std::optional<Entrada> entrada_de(int dirfd, const char* nombre) {
    struct stat st {};
    if (::fstatat(dirfd, nombre, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    Entrada e;
    e.nombre = nombre;
    e.tamano = static_cast<std::uint64_t>(st.st_size);
    e.escrito_ns = ns_de(st.st_mtim);
    if (S_ISREG(st.st_mode)) {
        e.tipo = Tipo::archivo;
    } else if (S_ISDIR(st.st_mode)) {
        e.tipo = Tipo::carpeta;
    } else if (S_ISLNK(st.st_mode)) {
        // A link to a folder stands for a junction; a link to a file is read through.
        struct stat destino {};
        // With flag 0 the link is followed. If the target is gone, or is neither folder nor file,
        // the entry keeps the link's own size and time and the default type.
        if (::fstatat(dirfd, nombre, &destino, 0) == 0) {
            if (S_ISDIR(destino.st_mode)) {
                e.tipo = Tipo::enlace_carpeta;
            } else if (S_ISREG(destino.st_mode)) {
                e.tipo = Tipo::archivo;
                e.tamano = static_cast<std::uint64_t>(destino.st_size);
                e.escrito_ns = ns_de(destino.st_mtim);
            }
        }
    }
    return e;
}

}  // namespace

std::string texto_error(int codigo) { return std::strerror(codigo); }

namespace {

// The layout getdents64 fills; glibc 2.36 has no wrapper for it.
struct Dirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Every entry of a folder but "." and "..", each made by `hacer` from the folder's descriptor.
// The folder is read with the system's own listing call: the C library's directory stream adds
// a look at the folder and a large buffer for each listing, and some searches list several
// folders for one answer.
template <class Hacer>
Resultado<std::vector<Entrada>> recorrer(const fs::path& carpeta, Hacer hacer) {
    nucleo::Descriptor fd(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valido()) return fallo(texto_error(errno));
    std::vector<Entrada> v;
    alignas(Dirent64) char buffer[8192];
    while (true) {
        const long n = ::syscall(SYS_getdents64, fd.get(), buffer, sizeof buffer);
        // An error halfway fails the whole listing; the entries gathered so far are not handed out
        // as if they were complete.
        if (n < 0) return fallo(texto_error(errno));
        if (n == 0) break;
        for (long pos = 0; pos < n;) {
            const auto* ent = reinterpret_cast<const Dirent64*>(buffer + pos);
            // Moved on before the test below can skip the entry; otherwise "." would be read
            // forever.
            pos += ent->d_reclen;
            if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) continue;
            // An entry for which `hacer` gives nothing, such as a file deleted since the folder
            // was read, is left out.
            if (auto e = hacer(fd.get(), *ent)) v.push_back(std::move(*e));
        }
    }
    return v;
}

}  // namespace

Resultado<std::vector<Entrada>> listar(const fs::path& carpeta) {
    // Costs one look per entry, and a second for each link.
    return recorrer(carpeta, [](int fd, const Dirent64& ent) { return entrada_de(fd, ent.d_name); });
}

// Gives names and types with as few looks as it can: the listing already tells a folder from a
// file, so only links and entries of unknown type are looked up.
Resultado<std::vector<Entrada>> listar_tipos(const fs::path& carpeta) {
    return recorrer(carpeta, [](int fd, const Dirent64& ent) -> std::optional<Entrada> {
        if (ent.d_type == DT_LNK || ent.d_type == DT_UNKNOWN) {
            // A link's type is its target's; some file systems do not say at all.
            auto e = entrada_de(fd, ent.d_name);
            if (e) {
                // Cleared so that no entry of this listing carries a size or time, whichever way
                // its type was found.
                e->tamano = 0;
                e->escrito_ns = 0;
            }
            return e;
        }
        Entrada e;
        e.nombre = ent.d_name;
        if (ent.d_type == DT_DIR) e.tipo = Tipo::carpeta;
        else if (ent.d_type == DT_REG) e.tipo = Tipo::archivo;
        return e;
    });
}

// Describes each entry as itself, never following a link: a link comes out as `Tipo::otro` with
// its own size and time, where `listar` would report its target.
Resultado<std::vector<Entrada>> listar_propios(const fs::path& carpeta) {
    return recorrer(carpeta, [](int fd, const Dirent64& ent) -> std::optional<Entrada> {
        struct stat st {};
        if (::fstatat(fd, ent.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        Entrada e;
        e.nombre = ent.d_name;
        e.tamano = static_cast<std::uint64_t>(st.st_size);
        e.escrito_ns = ns_de(st.st_mtim);
        e.tipo = S_ISREG(st.st_mode) ? Tipo::archivo : S_ISDIR(st.st_mode) ? Tipo::carpeta : Tipo::otro;
        return e;
    });
}

// Looks up one path by the rules of `listar`, through its parent folder. "a.txt" has no parent
// part and is sought in the current folder; "datos/" has an empty last part and gives nothing.
std::optional<Entrada> detalles(const fs::path& ruta) {
    auto padre = ruta.parent_path();
    int dirfd = padre.empty() ? AT_FDCWD : ::open(padre.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // AT_FDCWD is itself a negative number, so it must be told apart from a failed open.
    if (dirfd < 0 && dirfd != AT_FDCWD) return std::nullopt;
    auto nombre = ruta.filename();
    std::optional<Entrada> e = nombre.empty() ? std::nullopt : entrada_de(dirfd, nombre.c_str());
    if (dirfd != AT_FDCWD) ::close(dirfd);
    return e;
}

// With `seguir_enlace` a link is described by its target, yet the name is still the last part of
// the path asked for. Without it, a link is `Tipo::otro`.
std::optional<Entrada> detalles_propios(const fs::path& ruta, bool seguir_enlace) {
    struct stat st {};
    if ((seguir_enlace ? ::stat(ruta.c_str(), &st) : ::lstat(ruta.c_str(), &st)) != 0) return std::nullopt;
    Entrada e;
    e.nombre = ruta.filename().string();
    e.tamano = static_cast<std::uint64_t>(st.st_size);
    e.escrito_ns = ns_de(st.st_mtim);
    e.tipo = S_ISREG(st.st_mode) ? Tipo::archivo : S_ISDIR(st.st_mode) ? Tipo::carpeta : Tipo::otro;
    return e;
}

namespace {

// Whether a path is there as written; nothing when the system would not say (no permission, too
// long, a loop).
std::optional<bool> hay_tal_cual(const fs::path& p) {
    std::error_code ec;
    auto t = fs::symlink_status(p, ec).type();
    // Tested before `ec`, because a missing path may set the error code as well, and that case has
    // a definite answer.
    if (t == fs::file_type::not_found) return false;
    if (ec) return std::nullopt;
    return true;
}

// How many leading parts of `partes` are there as written (the first always counts), found with
// one look from the end instead of one per part from the root: without "." or "..", a path that
// the system resolves has every leading part there too. Nothing when that cannot be told.
std::optional<std::size_t> partes_tal_cual(const std::vector<fs::path>& partes) {
    for (const auto& p : partes)
        if (p == "." || p == "..") return std::nullopt;
    std::vector<fs::path> prefijos;
    fs::path p;
    for (const auto& parte : partes) {
        p = p.empty() ? parte : p / parte;
        prefijos.push_back(p);
    }
    std::size_t k = prefijos.size();
    // For "/a/b/c" the parts are "/", "a", "b" and "c". If "/a/b" is there and "/a/b/c" is not,
    // the loop looks twice and returns 3. It stops at 1 without looking at the first part.
    for (; k > 1; --k) {
        auto hay = hay_tal_cual(prefijos[k - 1]);
        if (!hay) return std::nullopt;
        if (*hay) break;
    }
    return k;
}

}  // namespace

// Goes through the path part by part, and where a part is not there as written, searches its
// folder for a name that differs only in case. With "/srv/datos/foto.jpg" on disk,
// "/srv/Datos/Foto.JPG" keeps "/srv", then finds "datos" and "foto.jpg". It gives a path in every
// case, so the result need not exist.
fs::path buscar_sin_mayusculas(const fs::path& ruta) {
    const std::vector<fs::path> partes(ruta.begin(), ruta.end());
    // Most paths asked for are there, or miss only their last parts.
    const std::size_t hasta_aqui = partes_tal_cual(partes).value_or(1);
    fs::path actual;
    bool perdido = false;  // once a component is missing, the rest stay as written
    std::size_t i = 0;
    for (const auto& parte : partes) {
        if (actual.empty() || i < hasta_aqui) {
            actual = actual.empty() ? parte : actual / parte;
            ++i;
            continue;
        }
        ++i;
        fs::path exacta = actual / parte;
        std::error_code ec;
        // An exact spelling wins over one in another case. A part that the system will not answer
        // for, say for lack of permission, also stays as written.
        if (perdido || parte == "." || parte == ".." || fs::symlink_status(exacta, ec).type() != fs::file_type::not_found) {
            actual = std::move(exacta);
            continue;
        }
        auto buscada = nucleo::texto::minusculas(parte.string());
        std::optional<std::string> hallada;
        if (DIR* d = ::opendir(actual.empty() ? "." : actual.c_str())) {
            while (auto* ent = ::readdir(d)) {
                // If several names differ only in case, the first one that the folder gives is
                // taken, and that order is not defined.
                if (nucleo::texto::minusculas(ent->d_name) == buscada) {
                    hallada = ent->d_name;
                    break;
                }
            }
            ::closedir(d);
        }
        // Nothing can be found below a missing part, so the later ones are not searched for.
        if (!hallada) perdido = true;
        actual /= hallada ? fs::path(*hallada) : parte;
    }
    return actual;
}

// Two passes, so that an exact match further down the list wins over an earlier one in another
// case. The pointer leads into `listado` and lasts only while that vector is left unchanged.
const Entrada* entrada_sin_mayusculas(const std::vector<Entrada>& listado, std::string_view nombre) {
    for (const auto& e : listado)
        if (e.nombre == nombre) return &e;
    const std::string buscada = nucleo::texto::minusculas(nombre);
    for (const auto& e : listado)
        if (nucleo::texto::minusculas(e.nombre) == buscada) return &e;
    return nullptr;
}

Resultado<fs::path> ruta_de_texto_tal_cual(std::string_view texto) {
    // A backslash anywhere, or a letter and a colon at the start, marks Windows text: "C:/datos"
    // and "a\b" are converted, "/home/x" and "ab:c" are not. A Linux name that contains a
    // backslash is therefore read as Windows text too.
    bool windows = texto.find('\\') != std::string_view::npos ||
                   (texto.size() >= 2 && texto[1] == ':' &&
                    ((texto[0] >= 'A' && texto[0] <= 'Z') || (texto[0] >= 'a' && texto[0] <= 'z')));
    if (!windows) return fs::path(std::string(texto));
    return ruta_local(texto);
}

Resultado<fs::path> ruta_de_texto(std::string_view texto) {
    auto r = ruta_de_texto_tal_cual(texto);
    if (!r) return r.error();
    return buscar_sin_mayusculas(*r);
}

bool es_carpeta(const fs::path& ruta) {
    std::error_code ec;
    // A link to a folder does not count here, whereas `es_archivo` does follow links.
    return fs::symlink_status(ruta, ec).type() == fs::file_type::directory;
}

bool es_archivo(const fs::path& ruta) {
    std::error_code ec;
    return fs::is_regular_file(ruta, ec);
}

bool existe(const fs::path& ruta) {
    std::error_code ec;
    auto t = fs::symlink_status(ruta, ec).type();
    // A dangling link exists by this test. `none` means that the system could not tell, and that
    // counts as absent.
    return t != fs::file_type::not_found && t != fs::file_type::none;
}

nucleo::Descriptor abrir_lectura(const fs::path& ruta, bool sin_enlace) {
    return nucleo::Descriptor(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | (sin_enlace ? O_NOFOLLOW : 0)));
}

// An existing file is emptied and keeps its permissions; the mode, less the umask, applies only to
// a new one. A link in the last place makes the open fail.
nucleo::Descriptor crear_escritura(const fs::path& ruta, bool privado) {
    return nucleo::Descriptor(
        ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, privado ? 0600 : 0666));
}

nucleo::Descriptor crear_lectura_escritura(const fs::path& ruta) {
    return nucleo::Descriptor(::open(ruta.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
}

// Only the nine permission bits get through: 04755 becomes 0755.
nucleo::Descriptor crear_escritura_con_modo(const fs::path& ruta, unsigned modo) {
    return nucleo::Descriptor(
        ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(modo & 0777)));
}

std::optional<unsigned> modo(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 0777);
}

// Copies the first `n` bytes of `de` to the current position of `a`, inside the kernel if it can
// and through memory if not. `entrada` counts the progress of both ways, so a change of way goes
// on where the first one stopped, and the file position of `de` is not moved. On failure `a` may
// hold part of the data.
bool copiar_principio(int de, int a, std::uint64_t n) {
    loff_t entrada = 0;
    bool por_el_nucleo = true;
    while (entrada < static_cast<loff_t>(n)) {
        const auto falta = static_cast<std::size_t>(std::min<std::uint64_t>(n - static_cast<std::uint64_t>(entrada), 1u << 30));
        if (por_el_nucleo) {
            const auto r = ::copy_file_range(de, &entrada, a, nullptr, falta, 0);
            if (r > 0) continue;
            if (r < 0 && errno == EINTR) continue;
            // Zero means that the source ended before `n` bytes, which counts as a failure.
            if (r == 0) return false;
            // These errors say that this pair of files cannot be copied inside the kernel, for
            // instance across file systems; any other is a real failure. After the change, the
            // rest of the copy stays with plain reads and writes.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
            por_el_nucleo = false;
        }
        std::string bloque(std::min<std::size_t>(falta, 1u << 20), '\0');
        std::size_t hecho = 0;
        // A read may return less than asked, so the block, 1 MiB at most, is filled before it is
        // written.
        while (hecho < bloque.size()) {
            const long r = leer_en(de, bloque.data() + hecho, bloque.size() - hecho, static_cast<std::uint64_t>(entrada) + hecho);
            if (r <= 0) return false;
            hecho += static_cast<std::size_t>(r);
        }
        if (!nucleo::escribir_todo(a, bloque)) return false;
        entrada += static_cast<loff_t>(bloque.size());
    }
    return true;
}

// O_NONBLOCK keeps the open from waiting when the path is a pipe with no writer. The type is then
// checked on the descriptor, so what was checked is what gets read, and anything but a regular
// file is refused with EINVAL.
nucleo::Descriptor abrir_archivo(const fs::path& ruta, bool sin_enlace) {
    nucleo::Descriptor d(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (sin_enlace ? O_NOFOLLOW : 0)));
    struct stat st {};
    if (!d.valido()) return d;
    if (::fstat(d.get(), &st) != 0) return nucleo::Descriptor(-1);
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return nucleo::Descriptor(-1);
    }
    return d;
}

std::optional<std::uint64_t> tamano(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool es_propio(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
}

std::optional<Version> version(const fs::path& ruta) {
    struct stat st {};
    if (::stat(ruta.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // The change time is included because it moves even when a file is rewritten at the same size
    // and its write time is put back.
    return Version{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size), ns_de(st.st_mtim), ns_de(st.st_ctim)};
}

// Only repeats a read that a signal interrupted. It may return fewer bytes than asked, 0 at the
// end of the file, or -1 with errno set.
long leer(int fd, char* destino, std::size_t n) {
    ssize_t r;
    do {
        r = ::read(fd, destino, n);
    } while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

// Like `leer`, but at a given position and without moving the descriptor's own, so readers that
// share a descriptor do not disturb each other.
long leer_en(int fd, char* destino, std::size_t n, std::uint64_t posicion) {
    ssize_t r;
    do {
        r = ::pread(fd, destino, n, static_cast<off_t>(posicion));
    } while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

bool escribir_en(int fd, const char* datos, std::size_t n, std::uint64_t posicion) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, datos, n, static_cast<off_t>(posicion));
        if (w < 0 && errno == EINTR) continue;
        // A write of zero bytes is taken as a failure, since repeating it could go on forever.
        // Earlier parts may already be in the file.
        if (w <= 0) return false;
        datos += w;
        n -= static_cast<std::size_t>(w);
        posicion += static_cast<std::uint64_t>(w);
    }
    return true;
}

bool sincronizar(int fd) { return ::fsync(fd) == 0; }

// Length 0 means up to the end of the file. This starts the writing without waiting for it and
// promises nothing about what is on disk; `sincronizar` does the waiting.
void empezar_escritura(int fd) { (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

std::optional<std::uint64_t> creado_s(const fs::path& ruta) {
    struct statx sx {};
    if (::statx(AT_FDCWD, ruta.c_str(), 0, STATX_BTIME, &sx) != 0) return std::nullopt;
    // The mask tells whether the file system really filled in the creation time; a time of zero or
    // less also counts as unknown.
    if (!(sx.stx_mask & STATX_BTIME) || sx.stx_btime.tv_sec <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(sx.stx_btime.tv_sec);
}

std::optional<std::int64_t> escrito_ns(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

namespace {

Ocupacion ocupacion_de(const struct stat& st) {
    Ocupacion o;
    o.carpeta = S_ISDIR(st.st_mode);
    o.enlace = S_ISLNK(st.st_mode);
    if (!o.carpeta && !o.enlace) {
        o.tamano = static_cast<std::uint64_t>(st.st_size);
        o.bloques_512 = static_cast<std::uint64_t>(st.st_blocks);
    }
    return o;
}

}  // namespace

// Size and kind come from the target, but `enlace` tells about the path itself: a link to a
// 10-byte file gives size 10 and `enlace` true. A broken link gives nothing.
std::optional<Ocupacion> ocupacion(const fs::path& ruta) {
    struct stat st {};
    if (::stat(ruta.c_str(), &st) != 0) return std::nullopt;
    Ocupacion o = ocupacion_de(st);
    struct stat lst {};
    o.enlace = ::lstat(ruta.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    return o;
}

// Calls `cada` for the direct entries of one folder, without going down into subfolders. The
// result tells whether the folder could be opened; with `seguir_enlace` false, a link in its place
// is refused.
bool recorrer_ocupacion(const fs::path& carpeta, bool seguir_enlace,
                        const std::function<void(std::string_view nombre, const Ocupacion& o)>& cada) {
    nucleo::Descriptor fd(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (seguir_enlace ? 0 : O_NOFOLLOW)));
    if (!fd.valido()) return false;
    // On the heap and separate for each call, so a callback may walk a subfolder in turn without
    // using 64 KiB of stack per level or overwriting these entries.
    std::vector<char> buffer(1 << 16);
    while (true) {
        const long n = ::syscall(SYS_getdents64, fd.get(), buffer.data(), buffer.size());
        if (n <= 0) break;
        for (long pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const Dirent64*>(buffer.data() + pos);
            pos += d->d_reclen;
            // Points into the buffer, which the next read overwrites; a callback that keeps the
            // name must copy it.
            const char* nombre = d->d_name;
            if (nombre[0] == '.' && (nombre[1] == 0 || (nombre[1] == '.' && nombre[2] == 0))) continue;
            // The listing tells folders and links apart for free; only files cost a look.
            if (d->d_type == DT_DIR || d->d_type == DT_LNK) {
                Ocupacion o;
                o.carpeta = d->d_type == DT_DIR;
                o.enlace = d->d_type == DT_LNK;
                cada(nombre, o);
                continue;
            }
            // Entries whose type the file system does not tell come here too, and their mode then
            // shows whether they are folders or links.
            struct stat e {};
            if (::fstatat(fd.get(), nombre, &e, AT_SYMLINK_NOFOLLOW) != 0) continue;
            cada(nombre, ocupacion_de(e));
        }
    }
    return true;
}

Resultado<void> sincronizar_archivo(const fs::path& ruta) {
    nucleo::Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valido()) return fallo(texto_error(errno));
    if (::fsync(fd.get()) != 0) return fallo(texto_error(errno));
    return nucleo::hecho();
}

void sincronizar_carpeta(const fs::path& carpeta) { nucleo::sincronizar_carpeta(carpeta); }

std::optional<std::uint64_t> disco_de(const fs::path& ruta) {
    struct stat st {};
    if (::stat(ruta.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
}

// syncfs flushes a whole file system, so folders on the same device cost one flush: three folders
// on two disks make two calls. The first failure stops the work, and its message names the folder.
Resultado<void> sincronizar_discos(const std::vector<fs::path>& carpetas) {
    std::vector<dev_t> hechos;
    for (const auto& c : carpetas) {
        nucleo::Descriptor fd(::open(c.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (!fd.valido() || ::fstat(fd.get(), &st) != 0) return fallo(c.string() + ": " + texto_error(errno));
        if (std::find(hechos.begin(), hechos.end(), st.st_dev) != hechos.end()) continue;
        if (::syncfs(fd.get()) != 0) return fallo(c.string() + ": " + texto_error(errno));
        hechos.push_back(st.st_dev);
    }
    return nucleo::hecho();
}

// Flushes the folder itself, which makes creations and renames inside it last; flushing a file
// does not cover the entry that names it.
Resultado<void> sincronizar_entradas(const fs::path& carpeta) {
    nucleo::Descriptor fd(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valido() || ::fsync(fd.get()) != 0) return fallo(carpeta.string() + ": " + texto_error(errno));
    return nucleo::hecho();
}

// A file already at `a` is replaced in one step. Moving between file systems fails, since rename
// does not copy.
Resultado<void> renombrar(const fs::path& de, const fs::path& a) {
    if (::rename(de.c_str(), a.c_str()) != 0) return fallo(texto_error(errno));
    return nucleo::hecho();
}

namespace {

// Gives back the system's error number instead of a text, so that a caller can tell one failure
// from another, and is reached through a holder that takes a replacement.
class RenombradorSistema final : public Renombrador {
public:
    std::error_code renombrar(const fs::path& de, const fs::path& a) override {
        if (::rename(de.c_str(), a.c_str()) != 0) return {errno, std::system_category()};
        return {};
    }
};

constinit Instancia<Renombrador> instancia_renombrador([]() -> std::shared_ptr<Renombrador> {
    return std::make_shared<RenombradorSistema>();
});

}  // namespace

std::shared_ptr<Renombrador> renombrador() { return instancia_renombrador.obtener(); }

void fijar_renombrador(std::shared_ptr<Renombrador> r) { instancia_renombrador.fijar(std::move(r)); }

fs::path carpeta_temporal() {
    if (auto t = entorno()->carpeta(Carpeta::temporal); t && !t->empty()) return *t;
    return "/tmp";
}

Resultado<nucleo::Descriptor> temporal_anonimo(const fs::path& carpeta) {
    fs::path dir = carpeta.empty() ? carpeta_temporal() : carpeta;
    // The file never has a name, so it disappears when its last descriptor closes, even if the
    // process is killed.
    nucleo::Descriptor fd(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd.valido()) return fd;
    // File systems without unnamed files: a private name, unlinked at once.
    std::string plantilla = (dir / "kestrun_temporal_XXXXXX").string();
    // mkostemp writes the chosen name over the X's in `plantilla`, and that is the name removed
    // below. The data stay reachable through the descriptor.
    int f = ::mkostemp(plantilla.data(), O_CLOEXEC);
    if (f < 0) return fallo(texto_error(errno));
    ::unlink(plantilla.c_str());
    return nucleo::Descriptor(f);
}

bool fijar_tiempos(int fd, std::int64_t ns) {
    std::int64_t s = ns / 1'000'000'000, resto = ns % 1'000'000'000;
    // The nanoseconds must lie between 0 and 999'999'999, but division rounds toward zero. For -1
    // it gives 0 s and -1 ns, corrected here to -1 s and 999'999'999 ns.
    if (resto < 0) {
        resto += 1'000'000'000;
        --s;
    }
    const struct timespec t{static_cast<time_t>(s), static_cast<long>(resto)};
    const struct timespec tiempos[2] = {t, t};
    return ::futimens(fd, tiempos) == 0;
}

// Moves `de` only if nothing is at `a`, with the check and the move in one kernel step. In the
// hard link fallback both names exist for a moment, and folders, which cannot be hard linked, give
// an error.
std::error_code mover_sin_reemplazar(const fs::path& de, const fs::path& a) {
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE) == 0) return {};
    const int e = errno;
    // Only these two lead to the fallback. Any other error, such as EEXIST when `a` is taken, is
    // the answer.
    if (e != EINVAL && e != ENOSYS) return {e, std::generic_category()};
    // A file system without the no-replace rename: a hard link never replaces either.
    if (::link(de.c_str(), a.c_str()) != 0) return {errno, std::generic_category()};
    ::unlink(de.c_str());
    return {};
}

// O_EXCL joins the check and the creation, so of two callers at once only one gets true. False can
// also mean another failure, such as a missing folder.
bool crear_nuevo(const fs::path& ruta) {
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool carpeta_propia(const fs::path& carpeta) {
    struct stat st {};
    return ::lstat(carpeta.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool truncar(int fd, std::uint64_t tamano) { return ::ftruncate(fd, static_cast<off_t>(tamano)) == 0; }

bool carpeta_privada(const fs::path& carpeta) {
    struct stat st {};
    if (::lstat(carpeta.c_str(), &st) != 0) return false;
    // No permission may be left for group or others: 0700 passes, 0750 does not. lstat makes a
    // link to such a folder fail as well.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A folder that is already there is accepted only if it is a real one owned by this user, and that
// is settled before its mode is changed.
bool hacer_carpeta_privada(const fs::path& carpeta) {
    if (::mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(carpeta.c_str(), 0700) != 0) return false;
    // Read again from disk, because some file systems accept a chmod without applying it.
    return carpeta_privada(carpeta);
}

// With O_APPEND each write lands at the current end of the file. O_NONBLOCK makes a pipe without a
// reader fail at once instead of waiting, and the type check turns away whatever else is not a
// regular file.
nucleo::Descriptor abrir_anadir(const fs::path& ruta) {
    nucleo::Descriptor d(::open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!d.valido()) return d;
    struct stat st {};
    if (::fstat(d.get(), &st) != 0) return nucleo::Descriptor(-1);
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return nucleo::Descriptor(-1);
    }
    return d;
}

bool puede_ejecutar(const fs::path& ruta) {
    struct stat st {};
    // The type matters because execute permission on a folder only means that it can be entered.
    return ::stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(ruta.c_str(), X_OK) == 0;
}

namespace {

// The last access left alone, the last write at `ns`.
struct TiemposEscritura {
    // In the order that the system calls expect: last access, then last write.
    struct timespec t[2];
    explicit TiemposEscritura(std::int64_t ns) {
        t[0].tv_sec = 0;
        t[0].tv_nsec = UTIME_OMIT;
        t[1].tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        t[1].tv_nsec = static_cast<long>(ns % 1'000'000'000);
        // Same correction as in `fijar_tiempos`: -1'500'000'000 splits into -1 s and -500'000'000
        // ns and becomes -2 s and 500'000'000 ns.
        if (t[1].tv_nsec < 0) {
            t[1].tv_nsec += 1'000'000'000;
            t[1].tv_sec -= 1;
        }
    }
};

}  // namespace

Resultado<void> fijar_escritura(const fs::path& ruta, std::int64_t ns) {
    const TiemposEscritura tiempos(ns);
    if (::utimensat(AT_FDCWD, ruta.c_str(), tiempos.t, 0) != 0) return fallo(texto_error(errno));
    return nucleo::hecho();
}

bool fijar_escritura(int fd, std::int64_t ns) {
    const TiemposEscritura tiempos(ns);
    return ::futimens(fd, tiempos.t) == 0;
}

// Opens `carpeta` one part at a time from `base`, each from the descriptor of the part before, so
// no link below `base` is followed. For base "/srv/datos" and "/srv/datos/a/b" it opens "a" and
// then "b". With `crear`, missing folders are made on the way.
nucleo::Descriptor abrir_carpeta_bajo(const fs::path& base, const fs::path& carpeta, bool crear) {
    // Compared as text only, with ".." already resolved: a folder outside `base` starts with ".."
    // and is refused. If both are the same the remainder is ".", which the loop skips, and `base`
    // itself is returned.
    const fs::path resto = carpeta.lexically_normal().lexically_relative(base.lexically_normal());
    if (resto.empty() || *resto.begin() == "..") {
        errno = EXDEV;
        return nucleo::Descriptor();
    }
    nucleo::Descriptor actual(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const auto& parte : resto) {
        if (!actual.valido()) return actual;
        const std::string nombre = parte.string();
        if (nombre.empty() || nombre == ".") continue;
        int fd = ::openat(actual.get(), nombre.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && crear) {
            // EEXIST is no failure: another process may have made the folder in the meantime. The
            // open that follows still refuses a link.
            if (::mkdirat(actual.get(), nombre.c_str(), 0777) != 0 && errno != EEXIST) return nucleo::Descriptor();
            fd = ::openat(actual.get(), nombre.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        // A link on the way answers ELOOP (or ENOTDIR): it is not followed.
        actual = nucleo::Descriptor(fd);
    }
    return actual;
}

nucleo::Descriptor crear_en(int carpeta, const std::string& nombre, unsigned modo) {
    // Whatever has the name (an earlier attempt's file, or a link planted there) goes first; the
    // name is then created anew, and only a new file is ever written.
    if (::unlinkat(carpeta, nombre.c_str(), 0) != 0 && errno != ENOENT) return nucleo::Descriptor();
    // O_EXCL makes this fail if something takes the name again between the removal and the
    // creation.
    return nucleo::Descriptor(
        ::openat(carpeta, nombre.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo & 0777));
}

// Flag 0 removes files and links, a link itself and not its target, but no folders.
bool borrar_en(int carpeta, const std::string& nombre) { return ::unlinkat(carpeta, nombre.c_str(), 0) == 0; }

Resultado<void> renombrar_en(int carpeta, const std::string& de, const std::string& a) {
    // Both names are resolved from the same open folder, so the rename still reaches it if its
    // path has changed.
    if (::renameat(carpeta, de.c_str(), carpeta, a.c_str()) != 0) return fallo(texto_error(errno));
    return nucleo::hecho();
}

// Makes earlier changes to the folder's entries, such as those of `renombrar_en`, last through a
// power cut.
bool sincronizar_carpeta_abierta(int carpeta) { return ::fsync(carpeta) == 0; }

}  // namespace plataforma::archivos
