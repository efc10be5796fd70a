#pragma once
// The replay store: the encoded samples of the last stretch of capture. Samples refer to bytes
// held in shared 8 MiB chunks (memory, or files in a folder), so every user of a sample gets a
// reference, never a copy of the bytes; a chunk goes (its file deleted) with its last reference.
// The front always starts at a video key frame, so what is kept decodes from its start.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/resultado.hpp"
#include "replay/estado.hpp"

namespace replay::almacen {

namespace fs = std::filesystem;

inline constexpr std::uint64_t kTamanoTrozo = 8'388'608;
// The export's window: never prunes.
inline constexpr std::int64_t kVentanaSinFin = 0x1FFFFFFFFFFFFFFF;

class Trozo;

struct Muestra {
    std::int64_t tiempo = 0;    // 100 ns units
    std::int64_t duracion = 0;  // 100 ns units
    std::uint64_t posicion = 0; // byte offset in its chunk
    std::uint64_t largo = 0;
    std::shared_ptr<Trozo> trozo;
    std::uint32_t epoca = 0;
    std::uint8_t pista = 0;     // 0 video, n audio track n
    std::uint8_t clave = 0;
    std::uint8_t empaquetada = 0;  // already in container form (read from a clip)
};

// A chunk: a memory buffer, a chunk file it writes, or an existing clip it only reads.
class Trozo {
public:
    virtual ~Trozo() = default;
    // Bytes appended so far (0 for a read-only clip).
    virtual std::uint64_t tamano() = 0;
    // Appends under the chunk's own lock; the offset where the bytes start.
    virtual nucleo::Resultado<std::uint64_t> anadir(std::span<const std::uint8_t> bytes) = 0;
    virtual nucleo::Resultado<std::vector<std::uint8_t>> leer(std::uint64_t posicion, std::uint64_t largo) = 0;
};

std::shared_ptr<Trozo> trozo_memoria();
// Created (or truncated) for reading and writing; deleted with its last reference.
nucleo::Resultado<std::shared_ptr<Trozo>> trozo_archivo(const fs::path& ruta);
// An existing clip file, for the samples the clip readers index inside it.
nucleo::Resultado<std::shared_ptr<Trozo>> trozo_solo_lectura(const fs::path& ruta);

struct Almacen {
    std::deque<Muestra> muestras;
    std::deque<std::int64_t> claves;
    std::optional<fs::path> carpeta;
    std::optional<std::vector<Muestra>> captura;
    std::optional<std::string> error;
    std::int64_t ventana = 0;
    std::shared_ptr<Trozo> trozo_actual;
    std::uint64_t trozos = 0;
    std::int64_t ultimo_video = 0;
    std::uint64_t descartadas = 0;
    std::uint32_t epoca = 0;
    // The video encoder's output description of each recent epoch, set with the epoch's first
    // video sample under this same lock, so a clip never pairs samples with another encoder's.
    std::map<std::uint32_t, std::vector<std::uint8_t>> descripciones;
};

// One store shared by the capture threads, clip saving and the status copy.
class AlmacenCompartido final : public MedidaAlmacen {
public:
    explicit AlmacenCompartido(Almacen a) : cerrojo(std::move(a)) {}
    std::optional<std::uint64_t> bytes_muestras() override;
    nucleo::Cerrojo<Almacen> cerrojo;
};

// With a folder, it is emptied (a link found there is removed, never followed) and made again.
nucleo::Resultado<Almacen> crear(const std::optional<fs::path>& carpeta, std::int64_t ventana);
std::shared_ptr<AlmacenCompartido> compartir(Almacen a);

// The caller holds the store's lock. A failure keeps the first error's text in the store.
[[nodiscard]] nucleo::Resultado<void> meter_muestra(Almacen& a, std::uint8_t pista, std::int64_t tiempo,
                                                    std::int64_t duracion, bool clave,
                                                    std::span<const std::uint8_t> bytes);
// Takes the lock and stores a key sample (every audio packet); a poisoned lock drops it and
// an error stays only in the store.
void guardar_muestra(AlmacenCompartido& a, std::uint8_t pista, std::int64_t tiempo, std::int64_t duracion,
                     std::span<const std::uint8_t> bytes);

// Locks only the sample's chunk.
nucleo::Resultado<std::vector<std::uint8_t>> leer_trozo(const Muestra& m);

// Every sample timed at or after the newest key frame at least `lapso` older than the newest
// video, in push order; samples pushed while copying are included.
nucleo::Resultado<std::vector<Muestra>> copiar_ultimos(AlmacenCompartido& a, std::int64_t lapso);

// Records the description of the encoder whose samples follow: a description other than the
// current epoch's starts a new epoch. The caller holds the store's lock.
void poner_descripcion(Almacen& a, const std::vector<std::uint8_t>& descripcion);

// What a clip is made of: the last `lapso` of the store, reduced to the newest epoch from its
// first video key frame, with that epoch's description (none when it has none).
struct CopiaClip {
    std::vector<Muestra> muestras;
    std::optional<std::vector<std::uint8_t>> descripcion;
};
nucleo::Resultado<CopiaClip> copiar_para_clip(AlmacenCompartido& a, std::int64_t lapso);

// The recording writer's pass: what was collected, leaving collection running.
std::vector<Muestra> tomar_captura(Almacen& a);
std::vector<Muestra> sacar_muestras(Almacen& a);
void vaciar(Almacen& a);
// Drops everything and removes the chunk folder.
void cerrar(Almacen& a);

}  // namespace replay::almacen
