#pragma once
// Fragmented MP4 clip files: ftyp and a moov with empty sample tables, then one moof + mdat per
// group of pictures; at the end the moov is rewritten in place with the real durations (its
// fields have fixed widths, so its size never changes). Also the container-neutral clip writer
// and the one-call save from the replay store.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/almacen.hpp"
#include "replay/config_video.hpp"
#include "replay/mkv.hpp"
#include "replay/salida_buffer.hpp"

namespace replay::fmp4 {

using mkv::PistaVideo;

// A track's last written sample: where its duration field sits in the file, its decode time
// and the duration written there.
struct UltimaMuestra {
    std::uint64_t posicion = 0;
    std::int64_t decodificacion = 0;
    std::int64_t duracion = 0;
};

struct EscritorMp4 {
    std::optional<std::int64_t> base;
    SalidaBuffer salida;
    PistaVideo video;
    std::vector<std::string> audio;
    std::uint64_t pos_moov = 0;
    std::int64_t fin_mayor = 0;
    std::uint32_t secuencia = 0;
    // A batch's sample bytes, one after another; kept between batches so that writing a clip
    // allocates them once.
    std::vector<std::uint8_t> lote;
    // Per track (video first): a batch's last sample only learns how long it lasts from the next
    // batch, so its duration is corrected in place then.
    std::vector<std::optional<UltimaMuestra>> ultimas;
};

// One sample as the fragments hold it: its bytes are `largo` bytes at `desde` in the writer's
// batch; times relative to the base, 100 ns units.
struct EntradaFragmento {
    std::size_t desde = 0;
    std::size_t largo = 0;
    std::int64_t decodificacion = 0;
    std::int64_t duracion = 0;
    std::int64_t composicion = 0;
    bool clave = false;
};
struct Corrida {
    std::uint32_t pista = 0;
    std::span<const EntradaFragmento> entradas;
};

std::vector<std::uint8_t> escribir_moov(const PistaVideo& v, const std::vector<std::string>& audio, std::int64_t duracion);
// `colas`, when given, gets for each run the offset in the box of its last sample's duration.
std::vector<std::uint8_t> escribir_moof(std::uint32_t secuencia, const std::vector<Corrida>& corridas,
                                        const std::vector<std::int32_t>& desplazamientos,
                                        std::vector<std::size_t>* colas = nullptr);

nucleo::Resultado<EscritorMp4> abrir(const std::filesystem::path& ruta, const PistaVideo& video,
                                     const std::vector<std::string>& audio);
[[nodiscard]] nucleo::Resultado<void> escribir_muestras(EscritorMp4& e, std::span<const almacen::Muestra> lote);
[[nodiscard]] nucleo::Resultado<void> terminar(EscritorMp4 e);

// ---- fragments in memory, for the TV's live stream ------------------------------------------------

// A growing buffer in place of a file. Bytes taken out are gone: a later patch of them is dropped.
struct SalidaMemoria {
    std::vector<std::uint8_t> bytes;
    std::uint64_t sacados = 0;  // bytes taken out before `bytes`
    [[nodiscard]] nucleo::Resultado<void> escribir(std::span<const std::uint8_t> b);
    [[nodiscard]] nucleo::Resultado<void> vaciar() { return nucleo::hecho(); }
    // Memory never fills half-way through a piece, so there is nothing to mark.
    [[nodiscard]] nucleo::Resultado<void> confirmar() { return nucleo::hecho(); }
    nucleo::Resultado<std::uint64_t> posicion() { return sacados + bytes.size(); }
    [[nodiscard]] nucleo::Resultado<void> escribir_en(std::uint64_t donde, std::span<const std::uint8_t> b);
    // Everything written since the last call.
    std::vector<std::uint8_t> sacar();
};

// The fragment writer of a clip file, writing into memory.
struct EscritorMemoria {
    std::optional<std::int64_t> base;
    SalidaMemoria salida;
    PistaVideo video;
    std::vector<std::string> audio;
    std::uint64_t pos_moov = 0;  // the initialisation segment's ftyp length
    std::int64_t fin_mayor = 0;
    std::uint32_t secuencia = 0;
    std::vector<std::uint8_t> lote;
    std::vector<std::optional<UltimaMuestra>> ultimas;
};

// A writer whose buffer holds the initialisation segment: ftyp and an empty moov.
EscritorMemoria abrir_fragmentos(const PistaVideo& video, const std::vector<std::string>& audio);
// The batch's fragments appended to the buffer; on a sample that cannot be read, nothing is.
[[nodiscard]] nucleo::Resultado<void> escribir_fragmento(EscritorMemoria& e, std::span<const almacen::Muestra> lote);

// ---- clip files from stored samples -------------------------------------------------------------

using EscritorClip = std::variant<mkv::EscritorMkv, EscritorMp4>;

nucleo::Resultado<EscritorClip> abrir_escritor(const std::filesystem::path& ruta, std::span<const std::uint8_t> descripcion,
                                               const std::vector<std::string>& audio,
                                               const almacen::Muestra* primera_clave, bool mkv);
[[nodiscard]] nucleo::Resultado<void> escribir_en_escritor(EscritorClip& e, std::span<const almacen::Muestra> lote);
[[nodiscard]] nucleo::Resultado<void> terminar_escritor(EscritorClip e);
// A write of this file failed because the disk is full.
bool sin_sitio(const EscritorClip& e);

// The video from one group start to the next (a new group at the first key frame 10 s or more
// after the current start), with the audio that falls before the next group's first video.
std::vector<std::vector<almacen::Muestra>> agrupar_muestras(std::span<const almacen::Muestra> muestras);

// Writes the samples (cut by the caller) into a finished clip; a partial file stays for the
// caller to remove.
[[nodiscard]] nucleo::Resultado<void> guardar_clip(const std::filesystem::path& ruta, std::span<const std::uint8_t> descripcion,
                                                   const std::vector<std::string>& audio,
                                                   std::span<const almacen::Muestra> muestras, bool mkv);

}  // namespace replay::fmp4
