// Writing a copy: save locations walked into a zip archive whose entries are compressed on
// several threads, then checked and renamed into place.
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/reg.hpp"
#include "plataforma/registro.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/podar.hpp"
#include "savevyr/rutas.hpp"

namespace savevyr::copias {

namespace {

namespace arch = plataforma::archivos;
using nucleo::fallo;

// Source files are read in large pieces: a save folder is often thousands of files and each read
// is a system call.
constexpr std::size_t kBloque = 512 * 1024;
// This is the untranslated key; error_sin_partidas turns it into the text that callers see and
// compare.
constexpr const char* kSinPartidas = "No se han encontrado partidas de este juego";

// Reads errno at the moment of the call, so it must follow the failed call directly: another
// library call in between could replace the code.
std::string texto_errno() { return arch::texto_error(errno); }

// ---- compression on worker threads ------------------------------------------------------------

// One file to put in the archive: compressed by a worker into its own unnamed spool file, then
// copied from there into the archive as already-deflated data.
struct Trabajo {
    // Set by encargar before the job is queued, and not changed by the worker afterwards.
    fs::path origen;
    int nivel = 6;
    // Filled by the worker.
    bool hecho = false;
    // Stays false until comprimir reaches its last line, so every early return there leaves a
    // failed job with its reason in error.
    bool ok = false;
    std::string error;
    // Borrowed from the Compresor, which owns and closes it. It remains -1 when the source file
    // could not be opened.
    int espacio = -1;  // the spool's descriptor
    // Offset of this job's first byte in a spool shared by all the jobs of one worker. If the
    // first job deflates to 1000 bytes, it has desde 0 and comprimido 1000, and the next one
    // starts at 1000.
    std::uint64_t desde = 0;
    std::uint64_t comprimido = 0;
    // Counted from the bytes really read and not from the file's reported size, so it agrees with
    // crc even when the game changes the file's length during the read.
    std::uint64_t tamano = 0;
    std::uint32_t crc = 0;
    std::time_t escrito = 0;
    // The full-precision time, later handed to poner_hora; escrito is the same moment in whole
    // seconds for libzip. Empty when the time could not be read, and then the entry gets no
    // poner_hora call.
    std::optional<std::int64_t> escrito_ns;
    // Read position of the archive writer.
    std::uint64_t leido = 0;
};

// A pool of workers fed from one queue, each appending to a spool of its own, so spool writes need
// no lock. Jobs are held until the pool is destroyed, which keeps the pointers from encargar valid
// for the archive that reads them at closing time.
class Compresor {
public:
    Compresor(fs::path carpeta_espacio, unsigned hilos) : carpeta_(std::move(carpeta_espacio)) {
        hilos = std::max(1u, hilos);
        for (unsigned i = 0; i < hilos; ++i) {
            // A spool is first tried in the folder given by the caller and then in the default
            // temporary place. If neither works the loop stops with error_ set, and escribir_copia
            // gives up even if some earlier spools did open.
            auto fd = arch::temporal_anonimo(carpeta_);
            if (!fd) fd = arch::temporal_anonimo();
            if (!fd) {
                error_ = fd.mensaje();
                break;
            }
            espacios_.push_back(std::move(*fd));
        }
        // Threads start only after the last spool is in place, because trabajar reads espacios_
        // without a lock and the vector must not grow under it.
        for (std::size_t i = 0; i < espacios_.size(); ++i)
            hilos_.emplace_back(fmt::format("savevyr-comprimir-{}", i), [this, i](std::stop_token) { trabajar(i); });
    }
    // Workers leave only when the queue is empty, so jobs still queued are compressed before the
    // join, even for an archive that has been discarded.
    ~Compresor() {
        {
            // Setting the flag under the mutex keeps a worker from testing it, missing the
            // notification and then sleeping for good.
            std::lock_guard g(m_);
            fin_ = true;
        }
        cv_.notify_all();
        hilos_.clear();  // joins
    }

    const std::string& error() const { return error_; }

    // Returns at once with a pointer the Compresor keeps owning. The result fields belong to the
    // worker until esperar has returned for this job.
    Trabajo* encargar(fs::path origen, int nivel) {
        std::lock_guard g(m_);
        auto& t = trabajos_.emplace_back(std::make_unique<Trabajo>());
        t->origen = std::move(origen);
        t->nivel = nivel;
        cola_.push_back(t.get());
        cv_.notify_one();
        return t.get();
    }

    // Returns for failed jobs too, so the caller must look at ok afterwards. With no worker
    // running it would never return, which is why error() has to be checked before the first job
    // is queued.
    void esperar(Trabajo* t) {
        std::unique_lock g(m_);
        listo_.wait(g, [&] { return t->hecho; });
    }

private:
    // A worker's deflate state lives as long as the worker and is reset between files: setting one
    // up for every file cost more than compressing a small save, and its freed memory went back to
    // the system only to be faulted in again for the next file.
    class Deflador {
    public:
        Deflador() = default;
        // zlib's internal state points back at the z_stream it was set up with, and a copy would
        // also end the same state twice, so copying is ruled out.
        Deflador(const Deflador&) = delete;
        Deflador& operator=(const Deflador&) = delete;
        ~Deflador() {
            // nivel_ holds a value exactly while z_ is initialised; it serves as the flag for
            // whether there is anything to end.
            if (nivel_) deflateEnd(&z_);
        }

        // Ready for a new file at this level; nothing when zlib cannot set one up.
        z_stream* para(int nivel) {
            // deflateReset keeps the old level, so another level needs the state torn down and
            // built again. Within one archive every job carries the same level, and this branch is
            // not taken.
            if (nivel_ && *nivel_ != nivel) {
                deflateEnd(&z_);
                nivel_.reset();
            }
            if (nivel_) {
                if (deflateReset(&z_) == Z_OK) return &z_;
                deflateEnd(&z_);
                nivel_.reset();
            }
            z_ = z_stream{};
            // Negative window bits make zlib emit raw deflate without its own header and checksum,
            // which is the form a zip entry holds. The CRC that zip needs is computed separately
            // in comprimir.
            if (deflateInit2(&z_, nivel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
            nivel_ = nivel;
            return &z_;
        }

    private:
        z_stream z_{};
        std::optional<int> nivel_;
    };

    void trabajar(std::size_t i) {
        int fd = espacios_[i].get();
        // End of the data in this worker's spool. It outlives the single job, since each job is
        // appended after the one before it.
        std::uint64_t fin_espacio = 0;
        std::string entrada(kBloque, '\0');
        // The size sets only how much goes to the spool in one write: comprimir calls deflate
        // again whenever this buffer comes back full.
        std::string salida(kBloque + 1024, '\0');
        Deflador deflador;
        while (true) {
            Trabajo* t;
            {
                std::unique_lock g(m_);
                cv_.wait(g, [&] { return fin_ || !cola_.empty(); });
                // The test is on the queue and not on fin_, so that work queued before the
                // shutdown is still done.
                if (cola_.empty()) return;
                t = cola_.front();
                cola_.pop_front();
            }
            // Runs without the mutex so that workers compress in parallel. Nobody else reads the
            // job's results until hecho is set under the mutex below, which also makes the fields
            // written here visible to the waiting thread.
            comprimir(*t, deflador, fd, fin_espacio, entrada, salida);
            {
                std::lock_guard g(m_);
                // Set after failures as well; otherwise a file that cannot be read would leave
                // esperar waiting forever.
                t->hecho = true;
            }
            listo_.notify_all();
        }
    }

    // Reads the file once from start to end, feeding the CRC and deflate from the same buffer.
    // When a read or write fails midway, the bytes already spooled stay there as an unused
    // stretch, and the next job begins after them because fin_espacio has moved on.
    static void comprimir(Trabajo& t, Deflador& deflador, int espacio, std::uint64_t& fin_espacio, std::string& entrada,
                          std::string& salida) {
        nucleo::Descriptor f(arch::abrir_lectura(t.origen));
        if (!f.valido()) {
            t.error = texto_errno();
            return;
        }
        // Taken from the open descriptor, so the time belongs to the very file being read even if
        // the path is replaced meanwhile.
        if (auto ns = arch::escrito_ns(f.get())) {
            t.escrito_ns = *ns;
            // Division truncates toward zero, so times before 1970 with a fraction are lowered by
            // one second. For -1,500,000,000 ns the quotient is -1 and the remainder negative,
            // which gives -2; exactly -2,000,000,000 ns has no remainder and also gives -2.
            t.escrito = static_cast<std::time_t>(*ns / 1'000'000'000 - (*ns % 1'000'000'000 < 0 ? 1 : 0));
        }
        z_stream* z = deflador.para(t.nivel);
        if (!z) {
            t.error = "zlib";
            return;
        }
        t.espacio = espacio;
        t.desde = fin_espacio;
        uLong crc = crc32(0, nullptr, 0);
        bool final = false;
        while (!final) {
            const long n = arch::leer(f.get(), entrada.data(), entrada.size());
            if (n < 0) {
                t.error = texto_errno();
                return;
            }
            // The end is known only from a read of zero bytes, and that last round makes deflate
            // finish the stream. An empty file goes through here once and still gets a short,
            // complete stream with tamano 0.
            final = n == 0;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(entrada.data()), static_cast<uInt>(n));
            t.tamano += static_cast<std::uint64_t>(n);
            z->next_in = reinterpret_cast<Bytef*>(entrada.data());
            z->avail_in = static_cast<uInt>(n);
            // A full output buffer means deflate may be holding more, so it is called again.
            // Leaving with room to spare means the input was consumed, and only then may entrada
            // be overwritten by the next read.
            do {
                z->next_out = reinterpret_cast<Bytef*>(salida.data());
                z->avail_out = static_cast<uInt>(salida.size());
                deflate(z, final ? Z_FINISH : Z_NO_FLUSH);
                std::size_t hay = salida.size() - z->avail_out;
                // Nothing to write is normal here: deflate keeps small inputs to itself until it
                // has enough or is told to finish.
                if (hay && !arch::escribir_en(espacio, salida.data(), hay, fin_espacio)) {
                    t.error = texto_errno();
                    return;
                }
                fin_espacio += hay;
                t.comprimido += hay;
            } while (z->avail_out == 0);
        }
        t.crc = static_cast<std::uint32_t>(crc);
        t.ok = true;
    }

    fs::path carpeta_;
    std::string error_;
    std::vector<nucleo::Descriptor> espacios_;
    std::mutex m_;
    // Wakes workers for a new job or for the shutdown; listo_ goes the other way and wakes whoever
    // waits for a finished job.
    std::condition_variable cv_;
    std::condition_variable listo_;
    // Jobs not yet taken by a worker; the pointers are not owned here but by trabajos_.
    std::deque<Trabajo*> cola_;
    // Each job has its own allocation and none is removed before destruction, so its address never
    // changes while the archive refers to it.
    std::deque<std::unique_ptr<Trabajo>> trabajos_;
    bool fin_ = false;
    std::vector<nucleo::Hilo> hilos_;  // last: joined before the rest goes
};

// The archive reads a finished job's deflated bytes back from its spool.
zip_int64_t fuente(void* datos, void* destino, zip_uint64_t largo, zip_source_cmd_t orden) {
    auto* t = static_cast<Trabajo*>(datos);
    switch (orden) {
        // Opening rewinds to the job's first byte, so the source can be read again from the start
        // if libzip opens it another time.
        case ZIP_SOURCE_OPEN: t->leido = 0; return 0;
        case ZIP_SOURCE_READ: {
            auto quedan = t->comprimido - t->leido;
            auto n = std::min<std::uint64_t>(largo, quedan);
            if (n == 0) return 0;
            const long r = arch::leer_en(t->espacio, static_cast<char*>(destino), n, t->desde + t->leido);
            // Bytes are still due at this point, so a read of zero means that the spool is shorter
            // than recorded. It is reported as an error, since returning 0 would pass for a normal
            // end and cut the entry short.
            if (r <= 0) return -1;
            t->leido += static_cast<std::uint64_t>(r);
            return r;
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(destino);
            zip_stat_init(st);
            // Declaring the deflate method together with both sizes and the CRC tells libzip that
            // the data is already compressed, so it is copied as it is. The values are final only
            // when the job is done, which is why the writer waits for every job before zip_close.
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
            st->size = t->tamano;
            st->comp_size = t->comprimido;
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = t->crc;
            st->mtime = t->escrito;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(nullptr, destino, largo);
        // Nothing is released here because the job belongs to the Compresor, not to the zip
        // source.
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
    }
}

// A name that is UTF-8 is marked so; any other is stored byte for byte without the mark, as
// archivers on this system do, so a restore writes back the very name the game used.
zip_flags_t codificacion(std::string_view nombre) {
    return nucleo::utf8::es_valido(nombre) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
}

unsigned hilos_compresion() {
    // The library may answer 0 when it does not know the number of cores, and 2 is used then. The
    // clamp caps the rest: 3 cores give 3 threads, 16 give 4.
    auto n = std::thread::hardware_concurrency();
    return std::clamp(n == 0 ? 2u : n, 1u, 4u);
}

// Local time with its offset, and a fraction of no, three, six or nine digits, whichever is the
// shortest that loses nothing. 250,000,000 ns gives ".250", 250,000 ns gives ".000250" and 1,500
// ns gives ".000001500".
std::string fecha_rfc3339(nucleo::reloj::Sistema::time_point t) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    std::time_t s = static_cast<std::time_t>(ns / 1'000'000'000);
    long frac = static_cast<long>(ns % 1'000'000'000);
    // Brings the fraction back into the range from 0 up to one second for times before 1970. At
    // -1.25 s, s is -1 and frac -250,000,000; they become -2 and 750,000,000, the same moment.
    if (frac < 0) {
        frac += 1'000'000'000;
        --s;
    }
    std::tm tm{};
    localtime_r(&s, &tm);
    char base[32];
    std::strftime(base, sizeof(base), "%Y-%m-%dT%H:%M:%S", &tm);
    std::string r = base;
    if (frac) {
        if (frac % 1'000'000 == 0) r += fmt::format(".{:03}", frac / 1'000'000);
        else if (frac % 1'000 == 0) r += fmt::format(".{:06}", frac / 1'000);
        else r += fmt::format(".{:09}", frac);
    }
    long off = tm.tm_gmtoff;
    char signo = off < 0 ? '-' : '+';
    // The sign is taken off before dividing so that hours and minutes both come out positive. An
    // offset of -12600 seconds is written as "-03:30", and zero as "+00:00".
    off = off < 0 ? -off : off;
    r += fmt::format("{}{:02}:{:02}", signo, off / 3600, (off % 3600) / 60);
    return r;
}

// One archive being written.
class Escritor {
public:
    // Everything but the level is kept by reference or pointer, so the archive, the compressor and
    // the conservar set must all outlive this object.
    Escritor(Estado& e, zip* z, Compresor& c, bool estricto, const Conservar& conservar)
        : e_(e), z_(z), c_(c), estricto_(estricto), conservar_(conservar), nivel_(static_cast<int>(e.nivel_compresion())) {}

    Escritos escritos;

    // An entry whose bytes a worker is compressing; checked once every worker is done.
    Resultado<void> encargar(const fs::path& origen, const std::string& entrada) {
        // The entry is added while its bytes may not exist yet. That works because libzip reads
        // the source only in zip_close, after cerrar_pendientes has waited for the job.
        Trabajo* t = c_.encargar(origen, nivel_);
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* s = zip_source_function_create(fuente, t, &err);
        if (!s) return fallo(zip_error_strerror(&err));
        auto idx = zip_file_add(z_, entrada.c_str(), s, codificacion(entrada));
        if (idx < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it is
            // still ours to free.
            zip_source_free(s);
            return fallo(zip_strerror(z_));
        }
        // The index stays right until the archive is closed, because entries deleted later do not
        // renumber the others.
        pendientes_.push_back({idx, t});
        return nucleo::hecho();
    }

    // A single file whose success decides whether its part exists.
    Resultado<bool> archivo_suelto(const fs::path& origen, const std::string& entrada) {
        // Unlike encargar, this waits before adding an entry. The caller must know whether the
        // part exists before it gives out the next part number, and it may delete the source file
        // as soon as this returns.
        Trabajo* t = c_.encargar(origen, nivel_);
        c_.esperar(t);
        if (!t->ok) {
            if (estricto_) return fallo(t->error);
            // Outside strict mode an unreadable file is a count and a false result, not an error,
            // and no entry has been added for it.
            ++escritos.omitidos;
            return false;
        }
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* s = zip_source_function_create(fuente, t, &err);
        if (!s) return fallo(zip_error_strerror(&err));
        const auto idx = zip_file_add(z_, entrada.c_str(), s, codificacion(entrada));
        if (idx < 0) {
            zip_source_free(s);
            return fallo(zip_strerror(z_));
        }
        if (t->escrito_ns)
            if (auto r = poner_hora(z_, static_cast<zip_uint64_t>(idx), *t->escrito_ns); !r) return r.error();
        return true;
    }

    // Folders get entries of their own, so one that is empty or whose files are all left out is
    // still in the archive. Callers pass the name with its trailing slash.
    Resultado<void> carpeta_entrada(const std::string& entrada) {
        if (zip_dir_add(z_, entrada.c_str(), codificacion(entrada)) < 0) return fallo(zip_strerror(z_));
        return nucleo::hecho();
    }

    // Walks one folder in one of three ways. Strict mode takes everything without exclusion rules;
    // the normal mode applies the rules; solo_conservar, used below an excluded folder, takes only
    // the files listed in conservar_. A folder that cannot be listed fails the whole copy, while
    // an unreadable file is settled later in cerrar_pendientes.
    Resultado<void> anadir_carpeta(const fs::path& carpeta, const std::string& prefijo, bool solo_conservar) {
        std::optional<ReglasCarpeta> reglas;
        if (!estricto_ && !solo_conservar) reglas = reglas_carpeta(e_, carpeta);
        auto lista = arch::listar(carpeta);
        if (!lista) return lista.error();
        for (const auto& ent : *lista) {
            fs::path ruta = carpeta / ent.nombre;
            bool es_carpeta = ent.tipo == arch::Tipo::carpeta;
            std::string entrada = prefijo + "/" + ent.nombre;
            // An excluded entry is not dropped outright: it may be in conservar_ itself, or be a
            // folder with such a file somewhere below it.
            if (solo_conservar || (reglas && excluida_por_reglas(e_, *reglas, ent.nombre, es_carpeta))) {
                auto clave = clave_conservar(ruta);
                if (es_carpeta) {
                    // The set is sorted, so if any kept path lies under this folder, the first key
                    // not less than the folder's key plus a backslash is one of them. The
                    // backslash matters: for the folder "x\logs" it accepts "x\logs\a.sav" but not
                    // "x\logs2\a.sav".
                    auto it = conservar_.lower_bound(clave + "\\");
                    if (it == conservar_.end() || !it->starts_with(clave + "\\")) continue;
                    if (auto r = carpeta_entrada(entrada + "/"); !r) return r;
                    if (auto r = anadir_carpeta(ruta, entrada, true); !r) return r;
                } else if (ent.tipo == arch::Tipo::archivo && conservar_.count(clave)) {
                    if (auto r = encargar(ruta, entrada); !r) return r;
                }
                continue;
            }
            // Links to folders are counted but not followed, so a link back to a parent cannot
            // make the walk endless.
            if (ent.tipo == arch::Tipo::enlace_carpeta) {
                ++escritos.enlaces;
                continue;
            }
            if (es_carpeta) {
                // Folders that hold copies are left out, or a save location containing them would
                // pack earlier copies, and the archive being written, into the new one.
                if (e_.dentro_de_carpetas_de_copias(ruta)) continue;
                if (auto r = carpeta_entrada(entrada + "/"); !r) return r;
                if (auto r = anadir_carpeta(ruta, entrada, false); !r) return r;
            } else if (ent.tipo == arch::Tipo::archivo) {
                if (auto r = encargar(ruta, entrada); !r) return r;
            }
        }
        return nucleo::hecho();
    }

    // Waits for every worker; a file that could not be read leaves no entry behind.
    Resultado<void> cerrar_pendientes() {
        // Runs once, after the last entry is queued and before the index is built, since only here
        // does the omitted count become final.
        for (auto& [idx, t] : pendientes_) {
            c_.esperar(t);
            if (t->ok) {
                // The time is known once the worker has opened the file.
                if (t->escrito_ns)
                    if (auto r = poner_hora(z_, static_cast<zip_uint64_t>(idx), *t->escrito_ns); !r) return r;
                continue;
            }
            if (estricto_) return fallo(t->error);
            // The entry was added before the result was known and has no complete data behind it,
            // so it must go before zip_close asks for its bytes.
            if (zip_delete(z_, static_cast<zip_uint64_t>(idx)) != 0) return fallo(zip_strerror(z_));
            ++escritos.omitidos;
        }
        return nucleo::hecho();
    }

    // Lower-cased, so a path is kept even if its letter case differs from the disk's; keys in the
    // Conservar set must be in this same form to be found.
    static std::string clave_conservar(const fs::path& ruta) { return nucleo::identidad::clave_ruta_minusculas(ruta.string()); }

private:
    Estado& e_;
    zip* z_;
    Compresor& c_;
    // Strict mode turns an unreadable file into an error instead of an omission, and switches the
    // exclusion rules off.
    bool estricto_;
    const Conservar& conservar_;
    int nivel_;
    std::vector<std::pair<zip_int64_t, Trabajo*>> pendientes_;
};

// Adds up the data of the values in a key and all its subkeys. The value count is added to the
// caller's variable, which must start at zero. Levels 0 to 64 are counted; anything deeper adds
// nothing, which bounds the recursion.
std::uint64_t tamano_clave(plataforma::Registro& r, const std::string& ruta, std::uint64_t& valores, int nivel) {
    if (nivel > 64) return 0;
    std::uint64_t total = 0;
    for (const auto& v : r.valores(ruta)) {
        total += v.tamano_datos();
        ++valores;
    }
    for (const auto& s : r.subclaves(ruta)) total += tamano_clave(r, ruta + "\\" + s, valores, nivel + 1);
    return total;
}

// Skips what a normal copy skips by its rules, so that the figures match what would be stored,
// though it knows nothing of conservar. It adds to the caller's totals, and a folder that cannot
// be listed simply adds nothing.
void medir_carpeta(Estado& e, const fs::path& carpeta, std::uint64_t& bytes, std::uint64_t& archivos) {
    auto lista = arch::listar(carpeta);
    if (!lista) return;
    auto reglas = reglas_carpeta(e, carpeta);
    for (const auto& ent : *lista) {
        if (ent.tipo == arch::Tipo::enlace_carpeta) continue;
        bool es_carpeta = ent.tipo == arch::Tipo::carpeta;
        if (excluida_por_reglas(e, reglas, ent.nombre, es_carpeta)) continue;
        fs::path ruta = carpeta / ent.nombre;
        if (es_carpeta) {
            if (e.dentro_de_carpetas_de_copias(ruta)) continue;
            medir_carpeta(e, ruta, bytes, archivos);
        } else if (ent.tipo == arch::Tipo::archivo) {
            bytes += ent.tamano;
            ++archivos;
        }
    }
}

}  // namespace

// crear_copia recognises this case by comparing message texts, so the error must be built from
// this function wherever it is raised.
std::string error_sin_partidas() { return idioma::traducir(kSinPartidas); }

// Letter case does not matter, but the backslash is required: "hkcu\Software" is a registry place,
// plain "HKCU" is not.
bool es_ruta_registro(std::string_view u) {
    return u.size() >= 5 && nucleo::texto::minusculas_ascii(u.substr(0, 5)) == "hkcu\\";
}

// "HKCU\Software\X" becomes "HKEY_CURRENT_USER\Software\X"; a text that is not a registry place
// comes back unchanged.
std::string clave_completa(std::string_view u) {
    if (!es_ruta_registro(u)) return std::string(u);
    return "HKEY_CURRENT_USER\\" + std::string(u.substr(5));
}

Resultado<void> exportar_registro(std::string_view ubicacion, const fs::path& salida) {
    auto r = plataforma::herramienta_reg()->exportar(clave_completa(ubicacion), salida);
    // A zero exit code is not enough, the output file must exist as well. The tool's message may
    // hold bytes that are not UTF-8, so those are replaced before it becomes an error text.
    if (r.codigo != 0 || !arch::es_archivo(salida))
        return fallo(std::string(nucleo::texto::recortar(nucleo::utf8::con_sustitucion(r.error))));
    return nucleo::hecho();
}

// Gathers the rules for one folder: extensiones lists what is allowed, patrones what is skipped.
// An unset extensiones allows every extension, which is not the same as an empty list, which
// allows none.
ReglasCarpeta reglas_carpeta(Estado& e, const fs::path& carpeta) {
    ReglasCarpeta r;
    if (nucleo::texto::minusculas(carpeta.filename().string()) == "thecrewmotorfest")
        r.extensiones = std::vector<std::string>{"xml"};
    auto ruta = nucleo::texto::minusculas(carpeta.generic_string());
    while (ruta.size() > 1 && ruta.back() == '/') ruta.pop_back();
    for (const auto& regla : e.vecinos().reglas->reglas_guardado()) {
        if (regla.tipo == ReglaExclusion::Tipo::saltar) {
            if (rutas::coincide_comodin(regla.carpeta, ruta) || rutas::coincide_comodin(regla.carpeta + "/*", ruta))
                r.patrones.insert(r.patrones.end(), regla.valores.begin(), regla.valores.end());
        } else if (rutas::coincide_comodin(regla.carpeta, ruta)) {
            // Creating the list is what switches the restriction on; further matching rules add
            // their extensions to the same list.
            if (!r.extensiones) r.extensiones.emplace();
            r.extensiones->insert(r.extensiones->end(), regla.valores.begin(), regla.valores.end());
        }
    }
    return r;
}

bool excluida_por_reglas(Estado& e, const ReglasCarpeta& reglas, std::string_view nombre, bool es_carpeta) {
    auto n = nucleo::texto::minusculas(nombre);
    if (e.excluido(n, es_carpeta)) return true;
    if (reglas.extensiones) {
        // Where an extension list is in force, subfolders are excluded whatever their name.
        if (es_carpeta) return true;
        bool permitida = false;
        // There must be something before the dot: with the extension "xml", "a.xml" is allowed and
        // a file named just ".xml" is not.
        for (const auto& ext : *reglas.extensiones)
            if (n.size() > ext.size() + 1 && n.ends_with("." + ext)) permitida = true;
        if (!permitida) return true;
    }
    for (const auto& p : reglas.patrones)
        if (rutas::coincide_comodin(p, n)) return true;
    return false;
}

Resultado<Escritos> escribir_copia(Estado& e, const fs::path& archivo, std::string_view juego, std::string_view id,
                                   const std::vector<std::string>& ubicaciones, MotivoCopia motivo, bool estricto,
                                   const Conservar& conservar) {
    return escribir_copia(e, archivo, juego, id, ubicaciones_de_textos(ubicaciones), motivo, estricto, conservar);
}

// Writes the archive straight to the given path, leaving the check and the rename to crear_copia.
// Entries are only registered along the way; the file itself is produced by zip_close, so a
// failure before that leaves no new archive behind.
Resultado<Escritos> escribir_copia(Estado& e, const fs::path& archivo, std::string_view juego, std::string_view id,
                                   const std::vector<Ubicacion>& ubicaciones, MotivoCopia motivo, bool estricto,
                                   const Conservar& conservar) {
    int codigo = 0;
    zip* z = zip_open(archivo.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (!z) {
        zip_error_t err;
        zip_error_init_with_code(&err, codigo);
        std::string t = zip_error_strerror(&err);
        zip_error_fini(&err);
        return fallo(t);
    }
    // The archive holds sources that read the workers' spools: it goes before the workers.
    Compresor compresor(archivo.parent_path(), hilos_compresion());
    // Every failure between here and zip_close has to go through this. It frees the archive and
    // its sources while the compressor and its jobs still exist.
    auto descartar = [&](Resultado<void> r) -> Resultado<Escritos> {
        zip_discard(z);
        return r.error();
    };
    if (!compresor.error().empty()) return descartar(fallo(compresor.error()));
    Escritor w(e, z, compresor, estricto, conservar);
    std::vector<Parte> partes;
    // Counts only the parts really stored and moves together with partes, so "partes/N" is the
    // entry of the Nth record, from zero. With three places and the second one missing, the third
    // is stored as "partes/1".
    std::size_t n = 0;
    for (const auto& lugar : ubicaciones) {
        const std::string& u = lugar.texto;
        // The index keeps each place as text: one whose name is not would come back as another.
        if (!nucleo::utf8::es_valido(u))
            return descartar(fallo(idioma::traducir("El nombre de «{ruta}» no se puede guardar en una copia: no es texto válido.",
                                                    {{"ruta", nucleo::utf8::con_sustitucion(u)}})));
        std::string entrada = fmt::format("partes/{}", n);
        if (lugar.es_registro()) {
            // The process id and part number keep exports of programs running at the same time
            // from sharing a file.
            fs::path tmp = arch::carpeta_temporal() / fmt::format("kestrun_registro_{}_{}.reg", plataforma::pid_propio(), n);
            auto exp = exportar_registro(u, tmp);
            if (!exp) {
                std::error_code ec;
                // The tool may have left an incomplete file even though it failed. In normal mode
                // the place is then passed over without adding to the omitted count.
                fs::remove(tmp, ec);
                if (estricto) return descartar(exp);
                continue;
            }
            auto r = w.archivo_suelto(tmp, entrada);
            std::error_code ec;
            // The export can be deleted already because archivo_suelto waited until the worker had
            // read it to the end.
            fs::remove(tmp, ec);
            if (!r) return descartar(r.error());
            if (!*r) continue;
            partes.push_back({u, false, true});
            ++n;
            continue;
        }
        const auto& ruta = lugar.ruta;
        if (!ruta) continue;
        std::error_code ec;
        // Follows links, so a save location that is itself a link to a folder is copied, unlike
        // links found inside it. A missing place matches neither branch below and is skipped, in
        // strict mode too.
        auto estado = fs::status(*ruta, ec);
        if (fs::is_directory(estado)) {
            if (auto r = w.carpeta_entrada(entrada + "/"); !r) return descartar(r);
            if (auto r = w.anadir_carpeta(*ruta, entrada, false); !r) return descartar(r);
            partes.push_back({u, true, false});
            ++n;
        } else if (fs::is_regular_file(estado)) {
            auto r = w.archivo_suelto(*ruta, entrada);
            if (!r) return descartar(r.error());
            if (!*r) continue;
            partes.push_back({u, false, false});
            ++n;
        }
    }
    // Must come before the index is filled in, which needs the final omitted count, and before
    // zip_close, which reads the finished jobs.
    if (auto r = w.cerrar_pendientes(); !r) return descartar(r);
    // Strict mode may go on without any part, and then the archive holds only its index.
    if (partes.empty() && !estricto) return descartar(fallo(error_sin_partidas()));

    savevyr::Indice indice;
    indice.juego = juego;
    indice.id = id;
    indice.fecha = fecha_rfc3339(nucleo::reloj::ahora());
    indice.motivo = motivo;
    indice.partes = partes;
    indice.omitidos = w.escritos.omitidos;
    indice.firma = firmar_partes(e.llave_firma(), id, partes);
    // libzip keeps a pointer to this text and does not copy it, so the string must live until the
    // archive is closed or discarded.
    auto texto = std::make_unique<std::string>(nucleo::json::escribir(Json(indice), nucleo::json::Formato::bonito));
    zip_source_t* s = zip_source_buffer(z, texto->data(), texto->size(), 0);
    if (!s) return descartar(fallo(zip_strerror(z)));
    auto idx = zip_file_add(z, kIndice, s, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        zip_source_free(s);
        return descartar(fallo(zip_strerror(z)));
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, e.nivel_compresion());
    // All the writing happens here, the reading back of the spools included. After a failure the
    // handle is still open, and the message must be copied before zip_discard frees it.
    if (zip_close(z) != 0) {
        std::string error = zip_strerror(z);
        zip_discard(z);
        return fallo(error);
    }
    return w.escritos;
}

Resultado<Copia> crear_copia(Estado& e, const fs::path& raiz, std::string_view nombre_juego, std::string_view id,
                             const std::vector<std::string>& ubicaciones, MotivoCopia motivo,
                             std::optional<std::uint32_t> hueco, const Conservar& conservar) {
    return crear_copia(e, raiz, nombre_juego, id, ubicaciones_de_textos(ubicaciones), motivo, hueco, conservar);
}

// Writes under a temporary name, forces the data to disk, reads it back to check it and only then
// gives it its final name. Until the rename, each failure removes the temporary file, so a
// finished name never stands for an incomplete copy.
Resultado<Copia> crear_copia(Estado& e, const fs::path& raiz, std::string_view nombre_juego, std::string_view id,
                             const std::vector<Ubicacion>& ubicaciones, MotivoCopia motivo,
                             std::optional<std::uint32_t> hueco, const Conservar& conservar) {
    if (ubicaciones.empty()) return fallo(error_sin_partidas());
    fs::path carpeta = arch::buscar_sin_mayusculas(unir_nombre_limpio(raiz, nombre_juego));
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    if (ec) return fallo(ec.message());

    using namespace std::chrono;
    auto ahora = nucleo::reloj::ahora();
    auto lista = listar_copias(raiz, nombre_juego);
    // Keeps names in time order when the clock has gone back. If the first listed copy is named
    // 12-00-05 and the clock says 12:00:03, the new one is named 12-00-06. The first 19 characters
    // of a name are its date and time.
    if (!lista.empty() && lista.front().archivo.size() >= 19) {
        std::tm tm{};
        std::string fecha = lista.front().archivo.substr(0, 19);
        const char* fin = strptime(fecha.c_str(), "%Y-%m-%d %H-%M-%S", &tm);
        if (fin && *fin == '\0') {
            // Lets mktime work out whether daylight saving applied at that local time, which the
            // name does not record.
            tm.tm_isdst = -1;
            std::time_t t = std::mktime(&tm);
            auto previa = nucleo::reloj::Sistema::from_time_t(t);
            if (t != static_cast<std::time_t>(-1) && previa >= ahora) ahora = previa + seconds(1);
        }
    }
    std::string base = nucleo::reloj::hora_local(ahora, "%Y-%m-%d %H-%M-%S") + " " + texto_motivo(motivo);
    if (hueco) base += fmt::format(" [Hueco {}]", *hueco);
    std::string nombre = base + ".zip";
    // Two copies with the same second and reason would share a name, so the second becomes "...
    // (2).zip", the next "... (3).zip" and so on.
    for (int k = 2; arch::existe(carpeta / nombre); ++k) nombre = fmt::format("{} ({}).zip", base, k);
    fs::path final = carpeta / nombre;
    // es_resto_de_copia looks for this ending; changing it here alone would leave interrupted
    // copies on the disk for good.
    fs::path parcial = carpeta / (nombre + ".parcial");

    auto escritos = escribir_copia(e, parcial, nombre_juego, id, ubicaciones, motivo, false, conservar);
    if (!escritos) {
        fs::remove(parcial, ec);
        // Passed on without the "could not be made" wrapping, so that callers can still recognise
        // it by its text.
        if (escritos.mensaje() == error_sin_partidas()) return escritos.error();
        return fallo(idioma::traducir("No se pudo hacer la copia: {e}", {{"e", escritos.mensaje()}}));
    }
    // The copy must be on the disk before its final name says it is finished.
    if (auto r = arch::sincronizar_archivo(parcial); !r) {
        fs::remove(parcial, ec);
        return fallo(idioma::traducir("No se pudo hacer la copia: {e}", {{"e", r.mensaje()}}));
    }
    if (auto r = verificar_copia(e, parcial); !r) {
        fs::remove(parcial, ec);
        return fallo(idioma::traducir(
            "La copia ha salido dañada al guardarla ({e}): no se ha guardado y no se ha borrado ninguna anterior.",
            {{"e", r.mensaje()}}));
    }
    if (auto r = arch::renombrar(parcial, final); !r) {
        fs::remove(parcial, ec);
        return r.error();
    }
    // The rename is a change to the folder, so the folder must reach the disk too for the new name
    // to survive a power cut.
    arch::sincronizar_carpeta(carpeta);

    Copia c;
    c.archivo = nombre;
    // Uses the same moment as the file name, including any step forward made above, and gives 0
    // for a clock set before 1970.
    c.fecha = static_cast<std::uint64_t>(std::max<std::int64_t>(0, duration_cast<seconds>(ahora.time_since_epoch()).count()));
    c.motivo = motivo;
    c.hueco = hueco;
    c.tamano = fs::file_size(final, ec);
    if (ec) c.tamano = 0;
    c.omitidos = escritos->omitidos;
    c.enlaces = escritos->enlaces;
    return c;
}

std::pair<std::uint64_t, std::uint64_t> medir_ubicacion(Estado& e, const std::string& ubicacion) {
    return medir_ubicacion(e, Ubicacion::de_texto(ubicacion));
}

// Returns bytes and a count: values for a registry place, files otherwise. A place that does not
// exist gives zeros, and a single file counts as one even if its size cannot be read.
std::pair<std::uint64_t, std::uint64_t> medir_ubicacion(Estado& e, const Ubicacion& lugar) {
    if (lugar.es_registro()) {
        auto reg = plataforma::registro();
        // Drops the first five characters, the "hkcu\" prefix in whatever case it was written, and
        // puts it back in upper case.
        std::string ruta = "HKCU\\" + lugar.texto.substr(5);
        if (!reg->existe(ruta)) return {0, 0};
        std::uint64_t valores = 0;
        auto bytes = tamano_clave(*reg, ruta, valores, 0);
        return {bytes, valores};
    }
    const auto& ruta = lugar.ruta;
    if (!ruta) return {0, 0};
    std::error_code ec;
    auto estado = fs::status(*ruta, ec);
    if (fs::is_regular_file(estado)) {
        auto t = fs::file_size(*ruta, ec);
        return {ec ? 0 : t, 1};
    }
    std::uint64_t bytes = 0, archivos = 0;
    if (fs::is_directory(estado)) medir_carpeta(e, *ruta, bytes, archivos);
    return {bytes, archivos};
}

namespace {

// The archive writer's temporary beside its target: ".XXXXXX" of letters and digits.
void sin_temporal_de_zip(std::string_view& t) {
    // Seven is the dot plus six characters: "a.zip.parcial.Ab12Cd" is cut to "a.zip.parcial".
    // Anything else is left as it was.
    if (t.size() < 7 || t[t.size() - 7] != '.') return;
    const auto marca = t.substr(t.size() - 6);
    if (std::all_of(marca.begin(), marca.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        t.remove_suffix(7);
}

}  // namespace

// Decides from the name alone. "Hueco 3.zip.parcial" in a slots folder is a leftover, because
// digits alone remain once the ending and "Hueco " are removed. Elsewhere, what precedes
// ".parcial" must be a valid copy name.
bool es_resto_de_copia(std::string_view nombre, bool en_huecos) {
    constexpr std::string_view kParcial = ".zip.parcial";
    if (!nombre.ends_with(kParcial)) sin_temporal_de_zip(nombre);
    if (!nombre.ends_with(kParcial)) return false;
    nombre.remove_suffix(kParcial.size() - 4);  // the name of the finished copy, ".zip" kept
    if (!en_huecos) return es_nombre_de_copia(nombre);
    nombre.remove_suffix(4);
    // A bare "Hueco " is refused here because the digit test below would accept an empty rest.
    if (!nombre.starts_with("Hueco ") || nombre.size() == 6) return false;
    nombre.remove_prefix(6);
    return std::all_of(nombre.begin(), nombre.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Looks in each game folder and its "Huecos" folder, no deeper, and returns how many files were
// removed. A copy still being written has the same kind of name, so this must not run alongside
// crear_copia on the same root.
std::size_t limpiar_restos(const fs::path& raiz) {
    std::size_t n = 0;
    // Only the names the engine writes: anything else in these folders is the user's.
    auto limpiar = [&](const fs::path& carpeta, bool en_huecos) {
        auto lista = arch::listar(carpeta);
        // A game without a "Huecos" folder ends here, with nothing to clean.
        if (!lista) return;
        for (const auto& ent : *lista) {
            if (ent.tipo != arch::Tipo::archivo || !es_resto_de_copia(ent.nombre, en_huecos)) continue;
            std::error_code ec;
            if (fs::remove(carpeta / ent.nombre, ec)) ++n;
        }
    };
    auto juegos = arch::listar(raiz);
    if (!juegos) return 0;
    for (const auto& j : *juegos) {
        if (j.tipo != arch::Tipo::carpeta) continue;
        limpiar(raiz / j.nombre, false);
        limpiar(raiz / j.nombre / "Huecos", true);
    }
    if (n) nucleo::diag("savevyr", "{} copias a medias borradas en {}", n, raiz.string());
    return n;
}

}  // namespace savevyr::copias
