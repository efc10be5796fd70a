#pragma once
// The file operations the save engine needs, with the semantics its rules were written for:
// path components found without regard to letter case, drive-form text mapped through the drive
// table, a directory link (a junction) told apart from a folder, listings that carry each entry's
// size and last-write time, and flushes of a file and of its folder before a rename is trusted.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "nucleo/descriptor.hpp"
#include "nucleo/resultado.hpp"

namespace plataforma::archivos {

namespace fs = std::filesystem;

enum class Tipo : std::uint8_t { archivo, carpeta, enlace_carpeta, otro };

struct Entrada {
    std::string nombre;
    Tipo tipo = Tipo::otro;
    std::uint64_t tamano = 0;
    // Last write in nanoseconds since 1970 (negative before it).
    std::int64_t escrito_ns = 0;
};

// The folder's entries in the order the system lists them ("." and ".." left out). An entry
// whose details cannot be read is left out too.
nucleo::Resultado<std::vector<Entrada>> listar(const fs::path& carpeta);

// The same entries with only the name and the type filled in: cheaper where the system tells
// the type while listing, so no entry costs a look of its own unless it is a link.
nucleo::Resultado<std::vector<Entrada>> listar_tipos(const fs::path& carpeta);

// The folder's entries as the system keeps them, with size and last write: a link is `otro`
// whatever it points at, as `detalles_propios` without `seguir_enlace` says.
nucleo::Resultado<std::vector<Entrada>> listar_propios(const fs::path& carpeta);

// Details of one path without following a final link.
std::optional<Entrada> detalles(const fs::path& ruta);

// A path's own type and last write, as the system keeps them: a link is `otro` whatever it points
// at, unless `seguir_enlace`, where a final link stands for its target. Nothing when it cannot be
// reached.
std::optional<Entrada> detalles_propios(const fs::path& ruta, bool seguir_enlace);

// The path with each component that does not exist as written replaced by the first entry of
// its folder whose name is the same ignoring letter case (full Unicode lower-casing). Components
// with no such entry stay as written.
fs::path buscar_sin_mayusculas(const fs::path& ruta);

// The entry of a listing that a lookup without regard to letter case takes for `nombre`: the one
// written so, else the first in listing order with the same lower-case form (as above).
const Entrada* entrada_sin_mayusculas(const std::vector<Entrada>& listado, std::string_view nombre);

// A path text as the engine receives it: Windows text (a drive letter, backslashes) through the
// drive table, a host path as it is; then found without regard to letter case.
nucleo::Resultado<fs::path> ruta_de_texto(std::string_view texto);
// The same conversion without looking at the disk: every component stays as written.
nucleo::Resultado<fs::path> ruta_de_texto_tal_cual(std::string_view texto);

bool es_carpeta(const fs::path& ruta);   // a real folder, not a link to one
bool es_archivo(const fs::path& ruta);   // a regular file, links followed
bool existe(const fs::path& ruta);       // anything at that name, links not followed

// Flushes a written file's data to the device. The system's text on failure.
nucleo::Resultado<void> sincronizar_archivo(const fs::path& ruta);
// Flushes a folder's entries (after a rename into it). Best effort.
void sincronizar_carpeta(const fs::path& carpeta);
// Everything written so far to the file systems holding these folders reaches the disk: one flush
// per file system, however many folders and files. Cheaper than a flush per file for many files.
// Which file system holds a path (equal numbers: the same disk); nothing when it cannot be reached.
std::optional<std::uint64_t> disco_de(const fs::path& ruta);
nucleo::Resultado<void> sincronizar_discos(const std::vector<fs::path>& carpetas);
// A folder's own entries (new names, renames) reach the disk; the error names the folder.
nucleo::Resultado<void> sincronizar_entradas(const fs::path& carpeta);

// The engine's own reads and writes through descriptors. On failure the descriptor is not
// valid, or the answer says so, and errno holds the reason (texto_error words it).
// Opens a file to read; `sin_enlace`: a link at the final name is not followed.
nucleo::Descriptor abrir_lectura(const fs::path& ruta, bool sin_enlace = false);
// Creates a file to write, or empties it, never through a link at the final name (one planted
// under a temporary name is not followed either). `privado`: only this user may read it.
nucleo::Descriptor crear_escritura(const fs::path& ruta, bool privado = false);
// The same for a file written and read back, for this user alone.
nucleo::Descriptor crear_lectura_escritura(const fs::path& ruta);
// Creates or empties a file to write with the permission bits `modo` (as the user's mask leaves
// them).
nucleo::Descriptor crear_escritura_con_modo(const fs::path& ruta, unsigned modo);
// The permission bits of an open file.
std::optional<unsigned> modo(int fd);
// The first `n` bytes of the open file `de` to where `a` stands, by the kernel where it can. False
// when `de` is shorter or a read or write fails (errno set).
bool copiar_principio(int de, int a, std::uint64_t n);
// Opens a regular file to read without ever waiting on a pipe or a device: anything but a
// regular file gives a descriptor that is not valid. `sin_enlace` as above.
nucleo::Descriptor abrir_archivo(const fs::path& ruta, bool sin_enlace = false);
// The size of an open file.
std::optional<std::uint64_t> tamano(int fd);
// Whether an open file belongs to this user.
bool es_propio(int fd);

// What tells one saving of a file from another under the same name. Two equal answers: the same
// bytes, as far as the system can tell without reading them.
struct Version {
    std::uint64_t disco = 0, nodo = 0, tamano = 0;
    std::int64_t escrito_ns = 0, cambiado_ns = 0;
    bool operator==(const Version&) const = default;
};
// A regular file's, links followed; nothing when it is missing or anything else.
std::optional<Version> version(const fs::path& ruta);
// Reads at most `n` bytes, going on after interruptions: how many, 0 at the end, -1 on failure.
long leer(int fd, char* destino, std::size_t n);
// Reads and writes at a position of an open file, leaving its offset alone: reading answers as
// leer does; writing answers whether all `n` bytes were written.
long leer_en(int fd, char* destino, std::size_t n, std::uint64_t posicion);
bool escribir_en(int fd, const char* datos, std::size_t n, std::uint64_t posicion);
// Flushes an open file's data to the device.
bool sincronizar(int fd);
// Starts writing an open file's data to the device without waiting for it, so that several files
// reach the disk while the next ones are still being copied. Best effort.
void empezar_escritura(int fd);
// When a path was created, in seconds since 1970; nothing where the file system does not say.
std::optional<std::uint64_t> creado_s(const fs::path& ruta);
// The last write of an open file, in nanoseconds since 1970.
std::optional<std::int64_t> escrito_ns(int fd);

// What a disk measurement needs of a name: whether it is a folder or a link, and what a file
// holds and takes on the device (in 512-byte blocks).
struct Ocupacion {
    bool carpeta = false;
    bool enlace = false;
    std::uint64_t tamano = 0;
    std::uint64_t bloques_512 = 0;
};
// One path, a final link followed for the rest, `enlace` saying whether it was one. Nothing when
// it cannot be reached.
std::optional<Ocupacion> ocupacion(const fs::path& ruta);
// Every entry of one folder, read in large batches for the speed a whole-disk measurement needs:
// folders and links as such (a link never followed, nor its size read), anything else with its
// size and space. An entry whose details cannot be read is left out. `seguir_enlace`: the folder
// may itself be reached through a link. False when the folder cannot be opened.
bool recorrer_ocupacion(const fs::path& carpeta, bool seguir_enlace,
                        const std::function<void(std::string_view nombre, const Ocupacion& o)>& cada);

// Renames, replacing a file at `a`; the system's text on failure.
nucleo::Resultado<void> renombrar(const fs::path& de, const fs::path& a);

// Moves `de` to `a` only when nothing is called `a`; EEXIST in the error code when something is.
std::error_code mover_sin_reemplazar(const fs::path& de, const fs::path& a);

// The rename the data files' writer ends with and sets damaged files aside by. A facility of its
// own so a test can have the disk refuse one.
class Renombrador {
public:
    virtual ~Renombrador() = default;
    virtual std::error_code renombrar(const fs::path& de, const fs::path& a) = 0;
};
std::shared_ptr<Renombrador> renombrador();
void fijar_renombrador(std::shared_ptr<Renombrador> r);  // nullptr: back to the host's

// An unnamed temporary file in `carpeta` (or the system's temporary folder when empty), gone
// when its descriptor is closed.
nucleo::Resultado<nucleo::Descriptor> temporal_anonimo(const fs::path& carpeta = {});

// Cuts an open file to `tamano` bytes. False with errno set when it cannot.
bool truncar(int fd, std::uint64_t tamano);

// Sets a file's last-write time (nanoseconds since 1970), other times unchanged.
nucleo::Resultado<void> fijar_escritura(const fs::path& ruta, std::int64_t ns);
// Sets an open file's last access and last write to `ns` nanoseconds since 1970; errno on failure.
bool fijar_tiempos(int fd, std::int64_t ns);
// Sets an open file's last write (nanoseconds since 1970), its last access unchanged.
bool fijar_escritura(int fd, std::int64_t ns);

// Writes that must stay below a folder: `carpeta` opened from `base` (itself reached as the
// system finds it) one step at a time, no step a link; `crear` makes the missing steps. Not
// valid, with errno set, when a step is a link (ELOOP or ENOTDIR), is missing, or `carpeta` does
// not lie below `base` (EXDEV).
nucleo::Descriptor abrir_carpeta_bajo(const fs::path& base, const fs::path& carpeta, bool crear);
// In an open folder: a new file to write, with the permission bits `modo`, created exclusively
// and never through a link; whatever had the name first (a file left behind, a planted link) is
// removed, never followed.
nucleo::Descriptor crear_en(int carpeta, const std::string& nombre, unsigned modo);
bool borrar_en(int carpeta, const std::string& nombre);
nucleo::Resultado<void> renombrar_en(int carpeta, const std::string& de, const std::string& a);
// An open folder's entries reach the disk.
bool sincronizar_carpeta_abierta(int carpeta);

// Takes a name by creating an empty file there (read and write for the user, read for others),
// never through a link. False when it cannot, with errno set (EEXIST: the name is taken).
bool crear_nuevo(const fs::path& ruta);

// Whether `carpeta` is a real folder (not a link to one) that this user owns.
bool carpeta_propia(const fs::path& carpeta);
// Whether `carpeta` is a folder only this user can enter: its own, not a link, nobody else's
// bits set.
bool carpeta_privada(const fs::path& carpeta);
// Makes `carpeta` such a folder: created when missing, others' bits taken away when it is this
// user's own. False when it cannot be made so (a link, someone else's, not a folder).
bool hacer_carpeta_privada(const fs::path& carpeta);
// Opens a regular file to append, created for this user alone when missing, never through a
// link nor waiting on a pipe. Not valid otherwise, with errno set.
nucleo::Descriptor abrir_anadir(const fs::path& ruta);

// A regular file this user may run, links followed.
bool puede_ejecutar(const fs::path& ruta);

// The system's temporary folder.
fs::path carpeta_temporal();

// Text of an errno value, as the system words it.
std::string texto_error(int codigo);

}  // namespace plataforma::archivos
