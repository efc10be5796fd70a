/*
 * Keeps the encoded samples of a time window and copies out the part a clip needs. meter_muestra
 * appends the bytes to the current chunk, records a Muestra pointing at them and has recortar drop
 * what left the window; leer_trozo fetches the bytes later. Functions taking an Almacen count on
 * the caller holding the store's lock, while those taking an AlmacenCompartido lock it themselves.
 * A chunk's lock is taken inside the store's, never the other way round.
 */
#include "replay/almacen.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/descriptor.hpp"
#include "plataforma/archivos.hpp"

namespace replay::almacen {

namespace {

// Copies hold the lock for at most this many samples, so capture threads are never kept waiting.
constexpr std::size_t kLoteCopia = 20'000;
// Enough for a clip copied across a few quick encoder restarts.
constexpr std::size_t kDescripcionesGuardadas = 8;

// `texto` holds {ruta} and {error}; translated here because the store's first error reaches the
// user as it is kept.
nucleo::Fallo fallo_sistema(std::string_view texto, const fs::path& ruta, std::string_view error) {
    return nucleo::fallo(idioma::traducir(texto, {{"ruta", ruta.string()}, {"error", idioma::motivo(error)}}));
}
nucleo::Fallo fallo_sistema(std::string_view texto, const fs::path& ruta, int err) {
    return fallo_sistema(texto, ruta, std::strerror(err));
}
nucleo::Fallo fallo_corto(const fs::path& ruta) {
    return nucleo::fallo(idioma::traducir("{ruta} se acaba antes de lo esperado", {{"ruta", ruta.string()}}));
}

// Times come from encoders: a wild one must not wrap the window arithmetic round.
std::int64_t restar(std::int64_t a, std::int64_t b) {
    // Saturates instead of wrapping: taking away a positive number can only overflow downwards, so
    // the lowest value comes back, and a negative one gives the highest. A wrapped limit would
    // land far in the future and empty the store.
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return r;
}

class TrozoMemoria final : public Trozo {
public:
    TrozoMemoria() { bytes_.reserve(kTamanoTrozo); }
    std::uint64_t tamano() override {
        std::lock_guard l(m_);
        return bytes_.size();
    }
    nucleo::Resultado<std::uint64_t> anadir(std::span<const std::uint8_t> b) override {
        std::lock_guard l(m_);
        const std::uint64_t desde = bytes_.size();
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return desde;
    }
    nucleo::Resultado<std::vector<std::uint8_t>> leer(std::uint64_t posicion, std::uint64_t largo) override {
        std::lock_guard l(m_);
        // Compares largo with what remains after posicion, since adding the two could wrap. With
        // 100 bytes held, posicion 90 and largo 20 fail: 20 is more than 10.
        if (posicion > bytes_.size() || largo > bytes_.size() - posicion)
            return nucleo::fallo(idioma::traducir("La muestra queda fuera de su trozo"));
        return std::vector<std::uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(posicion),
                                         bytes_.begin() + static_cast<std::ptrdiff_t>(posicion + largo));
    }

private:
    std::mutex m_;
    std::vector<std::uint8_t> bytes_;
};

// Serves both file chunks. Either all of largo bytes come back or a failure does; a short vector
// is never returned.
nucleo::Resultado<std::vector<std::uint8_t>> leer_de(int fd, const fs::path& ruta, std::uint64_t posicion,
                                                     std::uint64_t largo) {
    if (posicion > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        largo > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - posicion)
        return fallo_corto(ruta);
    // Check the file's length first: an index read from a damaged clip must not make us allocate
    // what the file does not hold.
    const auto tamano = plataforma::archivos::tamano(fd);
    if (!tamano) return fallo_sistema("No se pudo leer {ruta}: {error}", ruta, errno);
    if (posicion + largo > *tamano) return fallo_corto(ruta);
    std::vector<std::uint8_t> bytes(largo);
    std::uint64_t hecho = 0;
    // A read may deliver less than asked, so each turn goes on at posicion + hecho. Zero bytes
    // means the file shrank after the length check; without that exit the loop would not end.
    while (hecho < largo) {
        const long n = plataforma::archivos::leer_en(fd, reinterpret_cast<char*>(bytes.data() + hecho), largo - hecho,
                                                     posicion + hecho);
        if (n < 0) return fallo_sistema("No se pudo leer {ruta}: {error}", ruta, errno);
        if (n == 0) return fallo_corto(ruta);
        hecho += static_cast<std::uint64_t>(n);
    }
    return bytes;
}

class TrozoArchivo final : public Trozo {
public:
    TrozoArchivo(fs::path ruta, nucleo::Descriptor fd) : ruta_(std::move(ruta)), fd_(std::move(fd)) {}
    ~TrozoArchivo() override {
        // Closed before the removal, because some platforms refuse to delete an open file.
        fd_.cerrar();
        std::error_code ec;
        fs::remove(ruta_, ec);
    }
    std::uint64_t tamano() override {
        std::lock_guard l(m_);
        return escritos_;
    }
    nucleo::Resultado<std::uint64_t> anadir(std::span<const std::uint8_t> b) override {
        std::lock_guard l(m_);
        // Writes at escritos_, which moves on only after success. A write that fails half way
        // leaves bytes that the next append overwrites, so offsets already handed out stay valid.
        // EIO is reported when errno holds nothing.
        if (!plataforma::archivos::escribir_en(fd_.get(), reinterpret_cast<const char*>(b.data()), b.size(), escritos_))
            return fallo_sistema("No se pudo escribir {ruta}: {error}", ruta_, errno ? errno : EIO);
        const std::uint64_t desde = escritos_;
        escritos_ += b.size();
        return desde;
    }
    nucleo::Resultado<std::vector<std::uint8_t>> leer(std::uint64_t posicion, std::uint64_t largo) override {
        std::lock_guard l(m_);
        return leer_de(fd_.get(), ruta_, posicion, largo);
    }

private:
    std::mutex m_;
    fs::path ruta_;
    nucleo::Descriptor fd_;
    std::uint64_t escritos_ = 0;
};

class TrozoSoloLectura final : public Trozo {
public:
    TrozoSoloLectura(fs::path ruta, nucleo::Descriptor fd) : ruta_(std::move(ruta)), fd_(std::move(fd)) {}
    std::uint64_t tamano() override { return 0; }
    nucleo::Resultado<std::uint64_t> anadir(std::span<const std::uint8_t>) override {
        return nucleo::fallo(idioma::traducir("Este clip solo se puede leer"));
    }
    nucleo::Resultado<std::vector<std::uint8_t>> leer(std::uint64_t posicion, std::uint64_t largo) override {
        std::lock_guard l(m_);
        return leer_de(fd_.get(), ruta_, posicion, largo);
    }

private:
    std::mutex m_;
    fs::path ruta_;
    nucleo::Descriptor fd_;
};

void anotar_error(Almacen& a, const nucleo::Fallo& f) {
    if (!a.error) a.error = f.mensaje;
}

// Stops at the first sample timed at or after corte, so an older one queued behind it stays for
// now. Each removal counts in descartadas, by which copiar_ultimos finds its place again.
void soltar_frente(Almacen& a, std::int64_t corte) {
    while (!a.muestras.empty() && a.muestras.front().tiempo < corte) {
        a.muestras.pop_front();
        ++a.descartadas;
    }
    while (!a.claves.empty() && a.claves.front() < corte) a.claves.pop_front();
}

void recortar(Almacen& a, std::uint8_t pista, std::int64_t tiempo, bool clave) {
    if (pista != 0) {
        // Audio keeps the store bounded while the video has stopped.
        if (restar(tiempo, a.ultimo_video) <= a.ventana) return;
        // With a 30 s window and the last video at 100 s, audio at 130 s drops nothing, while
        // audio at 131 s drops what is older than 101 s.
        soltar_frente(a, restar(tiempo, a.ventana));
        return;
    }
    if (clave) a.claves.push_back(tiempo);
    // Frames may come out of time order; the maximum keeps the window from stepping back.
    a.ultimo_video = std::max(a.ultimo_video, tiempo);
    if (a.claves.empty()) return;
    // What stays begins at the newest key frame at or before this limit. With a 30 s window, key
    // frames at 0, 2 and 4 s and video up to 33 s, the limit is 3 s: the key at 0 goes and the cut
    // falls at 2 s.
    const std::int64_t limite = restar(a.ultimo_video, a.ventana);
    // No key frame is old enough to cover the window's start yet, so nothing may go.
    if (a.claves.front() > limite) return;
    while (a.claves.size() > 1 && a.claves[1] <= limite) a.claves.pop_front();
    soltar_frente(a, a.claves.front());
}

}  // namespace

std::shared_ptr<Trozo> trozo_memoria() { return std::make_shared<TrozoMemoria>(); }

nucleo::Resultado<std::shared_ptr<Trozo>> trozo_archivo(const fs::path& ruta) {
    auto fd = plataforma::archivos::crear_lectura_escritura(ruta);
    if (!fd.valido()) return fallo_sistema("No se pudo crear {ruta}: {error}", ruta, errno);
    return std::shared_ptr<Trozo>(std::make_shared<TrozoArchivo>(ruta, std::move(fd)));
}

nucleo::Resultado<std::shared_ptr<Trozo>> trozo_solo_lectura(const fs::path& ruta) {
    auto fd = plataforma::archivos::abrir_lectura(ruta);
    if (!fd.valido()) return fallo_sistema("No se pudo abrir {ruta}: {error}", ruta, errno);
    return std::shared_ptr<Trozo>(std::make_shared<TrozoSoloLectura>(ruta, std::move(fd)));
}

// Adds up the lengths of the listed samples, not the chunks' sizes, which still include samples
// already dropped. Walks the whole deque under the lock.
std::optional<std::uint64_t> AlmacenCompartido::bytes_muestras() {
    auto g = cerrojo.bloquear();
    if (g.envenenado()) return std::nullopt;
    std::uint64_t total = 0;
    for (const auto& m : g->muestras) total += m.largo;
    return total;
}

nucleo::Resultado<Almacen> crear(const std::optional<fs::path>& carpeta, std::int64_t ventana) {
    Almacen a;
    a.ventana = ventana;
    a.carpeta = carpeta;
    if (carpeta) {
        std::error_code ec;
        // The entry itself, never where a link leads: a link there is removed as a link, and
        // remove_all does not follow links it meets inside.
        const auto estado = fs::symlink_status(*carpeta, ec);
        if (!ec && fs::exists(estado)) {
            if (fs::is_directory(estado)) fs::remove_all(*carpeta, ec);
            else fs::remove(*carpeta, ec);
        }
        // Trouble while removing is not reported; only a folder that cannot be made fails the
        // call.
        ec.clear();
        fs::create_directories(*carpeta, ec);
        if (ec) return fallo_sistema("No se pudo crear {ruta}: {error}", *carpeta, ec.message());
    }
    return a;
}

std::shared_ptr<AlmacenCompartido> compartir(Almacen a) {
    return std::make_shared<AlmacenCompartido>(std::move(a));
}

nucleo::Resultado<void> meter_muestra(Almacen& a, std::uint8_t pista, std::int64_t tiempo, std::int64_t duracion,
                                      bool clave, std::span<const std::uint8_t> bytes) {
    const std::uint64_t largo = bytes.size();
    // A sample lies whole in one chunk: 8,000,000 bytes held plus 500,000 pass 8,388,608, so a new
    // chunk starts. A sample bigger than the limit still goes whole into a fresh one. The previous
    // chunk lives on through its samples.
    if (!a.trozo_actual || a.trozo_actual->tamano() + largo > kTamanoTrozo) {
        // The number is used up even when the file cannot be made.
        ++a.trozos;
        if (a.carpeta) {
            auto t = trozo_archivo(*a.carpeta / fmt::format("trozo_{}.bin", a.trozos));
            if (!t) {
                anotar_error(a, t.error());
                return t.error();
            }
            a.trozo_actual = std::move(*t);
        } else {
            a.trozo_actual = trozo_memoria();
        }
    }
    auto desde = a.trozo_actual->anadir(bytes);
    if (!desde) {
        anotar_error(a, desde.error());
        return desde.error();
    }
    Muestra m;
    m.tiempo = tiempo;
    m.duracion = duracion;
    m.posicion = *desde;
    m.largo = largo;
    m.trozo = a.trozo_actual;
    m.epoca = a.epoca;
    m.pista = pista;
    m.clave = clave ? 1 : 0;
    // The recording's list gets its own reference to the chunk, so trimming the window cannot take
    // away bytes still to be written. Must precede the move below, which empties m's reference.
    if (a.captura) a.captura->push_back(m);
    a.muestras.push_back(std::move(m));
    recortar(a, pista, tiempo, clave);
    return nucleo::hecho();
}

void guardar_muestra(AlmacenCompartido& a, std::uint8_t pista, std::int64_t tiempo, std::int64_t duracion,
                     std::span<const std::uint8_t> bytes) {
    auto g = a.cerrojo.bloquear();
    if (g.envenenado()) return;
    (void)meter_muestra(*g, pista, tiempo, duracion, true, bytes);
}

nucleo::Resultado<std::vector<std::uint8_t>> leer_trozo(const Muestra& m) {
    if (!m.trozo) return nucleo::fallo(idioma::traducir("La muestra no tiene trozo"));
    return m.trozo->leer(m.posicion, m.largo);
}

nucleo::Resultado<std::vector<Muestra>> copiar_ultimos(AlmacenCompartido& a, std::int64_t lapso) {
    std::int64_t k = 0;
    std::uint64_t absoluta = 0;
    {
        auto g = a.cerrojo.bloquear();
        if (g.envenenado()) return nucleo::fallo(idioma::traducir("El búfer de repetición dejó de funcionar tras un fallo"));
        if (g->claves.empty()) return std::vector<Muestra>{};
        const std::int64_t corte = restar(g->ultimo_video, lapso);
        k = g->claves.front();
        // Goes from the newest back, so the first match is the closest. Without a match k stays at
        // the oldest key frame, and the copy may cover less than lapso.
        for (auto it = g->claves.rbegin(); it != g->claves.rend(); ++it)
            if (*it <= corte) {
                k = *it;
                break;
            }
        absoluta = g->descartadas;
    }
    std::vector<Muestra> lista;
    for (;;) {
        auto g = a.cerrojo.bloquear();
        if (g.envenenado()) return nucleo::fallo(idioma::traducir("El búfer de repetición dejó de funcionar tras un fallo"));
        // absoluta counts from the first sample stored, so trimming between batches does not shift
        // the place. With 100 dropped at the start and 20,000 copied it is 20,100; if 50 more go
        // meanwhile, copying resumes at index 19,950. Samples dropped before their turn are
        // skipped.
        const std::uint64_t desde = absoluta > g->descartadas ? absoluta - g->descartadas : 0;
        if (desde >= g->muestras.size()) return lista;
        const std::uint64_t hasta = std::min<std::uint64_t>(g->muestras.size(), desde + kLoteCopia);
        for (std::uint64_t i = desde; i < hasta; ++i)
            if (g->muestras[i].tiempo >= k) lista.push_back(g->muestras[i]);
        absoluta = g->descartadas + hasta;
    }
}

// The first description fills the current epoch; the same bytes again change nothing, and
// different ones open the next epoch. Epoch numbers rise, so the map's first entry is the oldest
// and goes first once there are more than eight.
void poner_descripcion(Almacen& a, const std::vector<std::uint8_t>& descripcion) {
    auto it = a.descripciones.find(a.epoca);
    if (it != a.descripciones.end()) {
        if (it->second == descripcion) return;
        ++a.epoca;
    }
    a.descripciones[a.epoca] = descripcion;
    while (a.descripciones.size() > kDescripcionesGuardadas) a.descripciones.erase(a.descripciones.begin());
}

nucleo::Resultado<CopiaClip> copiar_para_clip(AlmacenCompartido& a, std::int64_t lapso) {
    auto lista = copiar_ultimos(a, lapso);
    if (!lista) return lista.error();
    CopiaClip c;
    if (lista->empty()) return c;
    std::uint32_t epoca = 0;
    for (const auto& m : *lista) epoca = std::max(epoca, m.epoca);
    const auto clave = std::find_if(lista->begin(), lista->end(),
                                    [&](const Muestra& m) { return m.epoca == epoca && m.pista == 0 && m.clave; });
    // Without a video key frame in the newest epoch the copy is empty, not an error; callers must
    // check muestras too.
    if (clave == lista->end()) return c;
    const std::int64_t desde = clave->tiempo;
    // From the key frame on, samples are kept by position; ahead of it, audio is kept by time.
    // With the key frame at 5.00 s, audio at 5.01 s queued before it is kept, and audio at 4.99 s
    // queued before it is not.
    for (auto it = lista->begin(); it != lista->end(); ++it)
        if (it->epoca == epoca && (it >= clave || (it->pista != 0 && it->tiempo >= desde))) c.muestras.push_back(std::move(*it));
    auto g = a.cerrojo.bloquear();
    if (g.envenenado()) return nucleo::fallo(idioma::traducir("El búfer de repetición dejó de funcionar tras un fallo"));
    if (auto d = g->descripciones.find(epoca); d != g->descripciones.end()) c.descripcion = d->second;
    return c;
}

// captura holds a value while collection is on. The fresh vector keeps it on after the move; when
// collection is off, the call returns nothing and does not start it.
std::vector<Muestra> tomar_captura(Almacen& a) {
    if (!a.captura) return {};
    std::vector<Muestra> r = std::move(*a.captura);
    a.captura.emplace();
    return r;
}

std::vector<Muestra> sacar_muestras(Almacen& a) {
    std::vector<Muestra> r(std::make_move_iterator(a.muestras.begin()), std::make_move_iterator(a.muestras.end()));
    a.muestras.clear();
    return r;
}

// Counting the samples in descartadas keeps a copy in progress on its place. trozos is not reset:
// reusing a number would truncate a chunk file that a clip may still be reading.
void vaciar(Almacen& a) {
    a.descartadas += a.muestras.size();
    a.muestras.clear();
    a.claves.clear();
    a.trozo_actual.reset();
}

// The references go first, so chunks held by no one else delete their files before the folder is
// removed. A link in the folder's place is left alone, as symlink_status does not report it as a
// directory.
void cerrar(Almacen& a) {
    a.muestras.clear();
    a.claves.clear();
    a.trozo_actual.reset();
    if (a.carpeta) {
        std::error_code ec;
        const auto estado = fs::symlink_status(*a.carpeta, ec);
        if (!ec && fs::is_directory(estado)) fs::remove_all(*a.carpeta, ec);
    }
}

}  // namespace replay::almacen
