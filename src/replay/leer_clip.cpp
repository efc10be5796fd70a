/*
 * Turns a clip on disk into a ClipAbierto: the facts of its tracks plus a list of samples that
 * point at byte ranges of the file, without loading picture or sound. abrir_clip picks the
 * Matroska or the fragmented MP4 reader by extension, and both open the file through abrir and
 * read headers through a Lector. Track descriptions have to come before the blocks or fragments
 * that use them, since samples of an unknown track number are dropped. When the walk is over
 * normalizar_duraciones sets the durations, which needs the video times together. A malformed
 * header met midway ends that level of the walk and keeps the samples found so far, while a system
 * read error makes the opening fail.
 */
#include "replay/leer_clip.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "idioma/idioma.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"

// Unity builds put several sources of the area in one unit: the helpers get a namespace of their own.
namespace replay::lector_clip {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using editor::ClipAbierto;

constexpr std::int64_t kCuadroPorDefecto = 166'666;  // 1/60 s
constexpr std::int64_t kPaqueteAac = 213'333;        // 1024 samples at 48 kHz
// An audio track's number must fit a sample's one byte; a file that claims more is not ours.
constexpr std::size_t kMaxPistasAudio = 255;

// The error number comes in as a parameter, so errno is read at the call, before building the
// translated sentence can change it.
nucleo::Fallo fallo_sistema(const fs::path& ruta, int err) {
    return nucleo::fallo(idioma::traducir("No se pudo leer {ruta}: {error}", {{"ruta", ruta.string()}, {"error", std::strerror(err)}}));
}
nucleo::Fallo fallo_corto(const fs::path& ruta) {
    return nucleo::fallo(idioma::traducir("{ruta} se acaba antes de lo esperado", {{"ruta", ruta.string()}}));
}

// Big-endian, as both formats store numbers: the bytes 01 02 give 258. An empty span gives 0, and
// of more than eight bytes the last eight remain.
std::uint64_t be(std::span<const std::uint8_t> b) {
    std::uint64_t v = 0;
    for (auto x : b) v = v << 8 | x;
    return v;
}
// The caller has to make sure that `en + 4` bytes exist: subspan does not check it.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t en) {
    return static_cast<std::uint32_t>(be(b.subspan(en, 4)));
}

// Reads of the clip file through a 64 KiB window, so walking thousands of small headers costs a
// few reads; longer reads go straight to the file.
class Lector {
public:
    // Keeps the descriptor without owning it, so the Abierto it came from has to outlive the
    // Lector. `largo` is the length measured at opening and bounds the reads from then on.
    Lector(int fd, fs::path ruta, std::uint64_t largo) : fd_(fd), ruta_(std::move(ruta)), largo_(largo) {}

    // Exactly `n` bytes at `pos`: false when the file ends first, an error when it cannot be read.
    nucleo::Resultado<bool> leer(std::uint64_t pos, std::uint8_t* destino, std::size_t n) {
        // Written as a subtraction so that a wild `pos` or `n` cannot wrap round. With largo_ 100,
        // a read of 20 bytes at 90 finds 20 > 10 and returns false without touching the file.
        if (pos > largo_ || n > largo_ - pos) return false;
        if (n == 0) return true;
        if (n > kVentana) return directo(pos, destino, n);
        // A miss refills the window from `pos` onwards, because the walks go forward: reading the
        // first byte of a header brings in the bytes that follow it, and the next small headers
        // come from memory.
        if (pos < desde_ || pos + n > desde_ + lleno_) {
            ventana_.resize(kVentana);
            // Near the end of the file the window is shorter than 64 KiB, but it still covers `n`,
            // which the tests above hold within both limits.
            const std::size_t pedir = static_cast<std::size_t>(std::min<std::uint64_t>(kVentana, largo_ - pos));
            auto r = directo(pos, ventana_.data(), pedir);
            if (!r) return r.error();
            if (!*r) return false;
            desde_ = pos;
            lleno_ = pedir;
        }
        std::memcpy(destino, ventana_.data() + (pos - desde_), n);
        return true;
    }

private:
    static constexpr std::size_t kVentana = 64 * 1024;

    nucleo::Resultado<bool> directo(std::uint64_t pos, std::uint8_t* destino, std::size_t n) {
        // One read may bring fewer bytes than asked for, so the loop goes on from where it
        // stopped. Zero bytes means the file is now shorter than when it was measured.
        std::size_t hecho = 0;
        while (hecho < n) {
            const long r = plataforma::archivos::leer_en(fd_, reinterpret_cast<char*>(destino + hecho), n - hecho, pos + hecho);
            if (r < 0) return fallo_sistema(ruta_, errno);
            if (r == 0) return false;
            hecho += static_cast<std::size_t>(r);
        }
        return true;
    }

    int fd_;
    fs::path ruta_;
    std::uint64_t largo_;
    Bytes ventana_;
    // The window holds the file's bytes from desde_ up to desde_ + lleno_. With lleno_ at 0 the
    // first read misses and fills it.
    std::uint64_t desde_ = 0;
    std::size_t lleno_ = 0;
};

// The file opened for the index, its length, and the read-only store its samples share.
struct Abierto {
    // Serves the header reads and closes with this struct when the reader returns. The samples do
    // not depend on it: they share `trozo`.
    nucleo::Descriptor fd;
    std::uint64_t largo = 0;
    std::shared_ptr<almacen::Trozo> trozo;
};

nucleo::Resultado<Abierto> abrir(const fs::path& ruta) {
    Abierto a;
    // Without waiting on a pipe someone named like a clip.
    a.fd = plataforma::archivos::abrir_archivo(ruta);
    // EINVAL is reported as EISDIR, so the user reads that the path is a directory rather than
    // that an argument was invalid.
    if (!a.fd.valido()) return fallo_sistema(ruta, errno == EINVAL ? EISDIR : errno);
    const auto largo = plataforma::archivos::tamano(a.fd.get());
    if (!largo) return fallo_sistema(ruta, errno);
    a.largo = *largo;
    auto t = almacen::trozo_solo_lectura(ruta);
    if (!t) return t.error();
    a.trozo = std::move(*t);
    return a;
}

// Durations from the video's sorted times: each frame lasts until the next later one, the last
// one as long as the shortest gap.
void normalizar_duraciones(std::vector<almacen::Muestra>& muestras, bool audio_fijo) {
    // The times are sorted in a copy, since the samples have to stay in file order, and with
    // reordered frames that is not the order of display.
    std::vector<std::int64_t> tiempos;
    for (const auto& m : muestras)
        if (m.pista == 0) tiempos.push_back(m.tiempo);
    std::sort(tiempos.begin(), tiempos.end());
    // Times of a damaged index may lie far apart: their gaps are taken without wrapping round.
    auto hueco = [](std::int64_t a, std::int64_t b) {
        // The widest gap, from the lowest to the highest 64-bit time, needs 65 bits; it is
        // computed in 128 and cut to the 64-bit maximum.
        const __int128 d = static_cast<__int128>(b) - a;
        return d > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                            : static_cast<std::int64_t>(d);
    };
    std::int64_t corto = 0;
    for (std::size_t i = 1; i < tiempos.size(); ++i) {
        // Frames with equal times give a gap of 0, which is left out; otherwise one repeated time
        // would make the shortest gap zero.
        const std::int64_t d = hueco(tiempos[i - 1], tiempos[i]);
        if (d > 0 && (corto == 0 || d < corto)) corto = d;
    }
    // No gap was found: there is one frame, none, or they share a single time.
    if (corto == 0) corto = kCuadroPorDefecto;
    for (auto& m : muestras) {
        if (m.pista == 0) {
            // upper_bound jumps over frames with the same time, so a repeated time does not get
            // duration 0. Times 0, 166'666 and 500'000 give durations 166'666, 333'334 and, for
            // the last frame, the shortest gap, 166'666.
            auto siguiente = std::upper_bound(tiempos.begin(), tiempos.end(), m.tiempo);
            m.duracion = siguiente == tiempos.end() ? corto : hueco(m.tiempo, *siguiente);
        } else if (audio_fijo || m.duracion < 1) {
            // The Matroska reader passes `audio_fijo` because it takes no durations from the
            // blocks. The MP4 reader keeps those of its runs, and this value replaces the ones
            // that came out below 1.
            m.duracion = kPaqueteAac;
        }
    }
}

// Time and duration are left to the caller: the Matroska reader fills in the times after its walk,
// the MP4 reader sets both straight away. Track 0 is the video and n the nth audio track.
almacen::Muestra muestra(const Abierto& a, std::uint64_t desde, std::uint64_t largo, std::uint8_t pista, bool clave) {
    almacen::Muestra m;
    m.posicion = desde;
    m.largo = largo;
    m.trozo = a.trozo;
    m.pista = pista;
    m.clave = clave ? 1 : 0;
    m.empaquetada = 1;
    return m;
}

// ---- Matroska -------------------------------------------------------------------------------

constexpr std::uint32_t kEbml = 0x1A45DFA3, kSegmento = 0x18538067, kPistas = 0x1654AE6B, kEntrada = 0xAE,
                        kNumero = 0xD7, kTipo = 0x83, kCodec = 0x86, kPrivado = 0x63A2, kNombre = 0x536E,
                        kVideo = 0xE0, kAncho = 0xB0, kAlto = 0xBA, kCluster = 0x1F43B675, kTiempo = 0xE7,
                        kBloque = 0xA3;
constexpr std::uint64_t kMaxPistasMkv = 1'048'576;

// `tam` counts the data alone, without the ID and size bytes, so an element ends at datos + tam.
// When `desconocido` is set, `tam` is just the marker value and must not be used as a length.
struct Cabeza {
    std::uint32_t id = 0;
    std::uint64_t tam = 0;
    bool desconocido = false;
    std::uint64_t datos = 0;  // where the element's data starts
};

// The ID and size at `pos`; nothing when they are malformed or run past the file, an error when
// the file cannot be read.
nucleo::Resultado<std::optional<Cabeza>> cabeza_en(Lector& l, std::uint64_t pos) {
    std::uint8_t b[8];
    auto r = l.leer(pos, b, 1);
    if (!r) return r.error();
    // The leading zero bits give the length of the ID. A first byte below 0x10 would mean more
    // than four bytes, which does not fit `id`.
    if (!*r || b[0] < 0x10) return std::optional<Cabeza>();
    // 0x1A is 00011010 in binary: three leading zeros, so an ID of four bytes. The length bit
    // stays in the value, as it does in the constants above.
    const int n = std::countl_zero(b[0]) + 1;
    if (n > 1) {
        r = l.leer(pos + 1, b + 1, static_cast<std::size_t>(n - 1));
        if (!r) return r.error();
        if (!*r) return std::optional<Cabeza>();
    }
    Cabeza c;
    c.id = static_cast<std::uint32_t>(be({b, static_cast<std::size_t>(n)}));
    pos += static_cast<std::uint64_t>(n);
    r = l.leer(pos, b, 1);
    if (!r) return r.error();
    // A zero byte would announce a size of more than eight bytes, more than `b` holds.
    if (!*r || b[0] == 0) return std::optional<Cabeza>();
    const int m = std::countl_zero(b[0]) + 1;
    if (m > 1) {
        r = l.leer(pos + 1, b + 1, static_cast<std::size_t>(m - 1));
        if (!r) return r.error();
        if (!*r) return std::optional<Cabeza>();
    }
    // Unlike in the ID, the length bit is not part of a size. For 40 02, m is 2 and the mask 0x3F
    // leaves 00 02, a size of 2.
    b[0] &= static_cast<std::uint8_t>(0xFF >> m);
    c.tam = be({b, static_cast<std::size_t>(m)});
    // A size with its value bits all set means unknown: the byte FF gives m = 1 and 0x7F, which is
    // 2^7 - 1. Writers use it when the length is not known yet.
    c.desconocido = c.tam == (std::uint64_t{1} << (7 * m)) - 1;
    c.datos = pos + static_cast<std::uint64_t>(m);
    return std::optional<Cabeza>(c);
}

// The children of an element held in memory; the last one is cut at the end of the buffer.
void hijos(std::span<const std::uint8_t> buf, const std::function<void(std::uint32_t, std::span<const std::uint8_t>)>& f) {
    // Malformed input ends the loop without a report; the children already handed to `f` still
    // count.
    std::size_t i = 0;
    while (i < buf.size()) {
        if (buf[i] < 0x10) return;
        const auto n = static_cast<std::size_t>(std::countl_zero(buf[i]) + 1);
        if (i + n > buf.size()) return;
        const auto id = static_cast<std::uint32_t>(be(buf.subspan(i, n)));
        std::size_t j = i + n;
        if (j >= buf.size() || buf[j] == 0) return;
        const auto m = static_cast<std::size_t>(std::countl_zero(buf[j]) + 1);
        if (j + m > buf.size()) return;
        // A copy, because the length bit has to be cleared and the buffer is read-only.
        Bytes t(buf.begin() + static_cast<std::ptrdiff_t>(j), buf.begin() + static_cast<std::ptrdiff_t>(j + m));
        t[0] &= static_cast<std::uint8_t>(0xFF >> m);
        const std::uint64_t tam = be(t);
        const std::size_t datos = j + m;
        // Compared with what is left instead of added first, so a huge size cannot wrap round. A
        // child that claims 500 bytes where 20 remain gets those 20.
        const std::size_t hasta = tam >= buf.size() - datos ? buf.size() : datos + static_cast<std::size_t>(tam);
        f(id, buf.subspan(datos, hasta - datos));
        if (hasta == buf.size()) return;
        i = hasta;
    }
}

std::string texto_utf8(std::span<const std::uint8_t> b) {
    return nucleo::utf8::con_sustitucion({reinterpret_cast<const char*>(b.data()), b.size()});
}

struct PistasMkv {
    std::optional<std::uint64_t> video;
    std::optional<mkv::CodecVideo> codec;
    Bytes privado;
    std::uint32_t ancho = 0, alto = 0;
    // `audio` and `nombres` run in parallel: entry i is the file's own number and the name of the
    // track whose samples carry i + 1.
    std::vector<std::uint64_t> audio;
    std::vector<std::string> nombres;
};

void leer_pistas(std::span<const std::uint8_t> datos, PistasMkv& p) {
    hijos(datos, [&](std::uint32_t id, std::span<const std::uint8_t> entrada) {
        if (id != kEntrada) return;
        std::uint64_t numero = 0, tipo = 0;
        std::optional<std::string> codec;
        Bytes privado;
        std::string nombre;
        std::uint64_t ancho = 0, alto = 0;
        hijos(entrada, [&](std::uint32_t h, std::span<const std::uint8_t> d) {
            if (h == kNumero) numero = be(d);
            else if (h == kTipo) tipo = be(d);
            else if (h == kCodec) codec = std::string(d.begin(), d.end());
            else if (h == kPrivado) privado.assign(d.begin(), d.end());
            else if (h == kNombre) nombre = texto_utf8(d);
            else if (h == kVideo)
                hijos(d, [&](std::uint32_t v, std::span<const std::uint8_t> x) {
                    if (v == kAncho) ancho = be(x);
                    else if (v == kAlto) alto = be(x);
                });
        });
        // Type 1 is video and type 2 is audio; entries of other types are left out, and with them
        // their blocks. The decision waits until the whole entry is read because its children may
        // come in any order.
        if (tipo == 1) {
            p.video = numero;
            // Cleared first, so a video track in another format leaves no codec, and leer_mkv
            // refuses the clip after its walk.
            p.codec.reset();
            if (codec == "V_MPEG4/ISO/AVC") p.codec = mkv::CodecVideo::H264;
            else if (codec == "V_MPEGH/ISO/HEVC") p.codec = mkv::CodecVideo::Hevc;
            else if (codec == "V_AV1") p.codec = mkv::CodecVideo::Av1;
            p.privado = std::move(privado);
            p.ancho = static_cast<std::uint32_t>(ancho);
            p.alto = static_cast<std::uint32_t>(alto);
        } else if (tipo == 2 && p.audio.size() < kMaxPistasAudio) {
            p.audio.push_back(numero);
            p.nombres.push_back(std::move(nombre));
        }
    });
}

// Checks the EBML header and the segment, then walks the segment's children: the tracks element
// fills `pistas` and each cluster adds samples. The final times and durations are set once the
// walk is over.
nucleo::Resultado<ClipAbierto> leer_mkv(const fs::path& ruta) {
    auto a = abrir(ruta);
    if (!a) return a.error();
    Lector l(a->fd.get(), ruta, a->largo);

    auto inicio = cabeza_en(l, 0);
    if (!inicio) return inicio.error();
    // No header at 0 has two causes, told apart for the user: an empty file ends too early, one
    // with other bytes there is broken.
    if (!*inicio) return a->largo == 0 ? fallo_corto(ruta) : nucleo::fallo(idioma::traducir("MKV roto"));
    if ((*inicio)->id != kEbml) return nucleo::fallo(idioma::traducir("no es un MKV"));
    if ((*inicio)->desconocido) return nucleo::fallo(idioma::traducir("MKV roto"));
    const std::uint64_t tras_ebml = (*inicio)->datos + (*inicio)->tam;
    // The size is compared on its own first, so a sum that wrapped round is not taken for a
    // position inside the file.
    if ((*inicio)->tam > a->largo || tras_ebml > a->largo) return fallo_corto(ruta);
    auto seg = cabeza_en(l, tras_ebml);
    if (!seg) return seg.error();
    if (!*seg) return tras_ebml >= a->largo ? fallo_corto(ruta) : nucleo::fallo(idioma::traducir("MKV roto"));
    if ((*seg)->id != kSegmento) return nucleo::fallo(idioma::traducir("MKV sin segmento"));
    const Cabeza s = **seg;
    // A segment of unknown size, or one that claims more than the file holds, is walked to the end
    // of the file, so a recording cut short can still be read.
    const std::uint64_t limite =
        !s.desconocido && s.tam <= a->largo && s.datos + s.tam <= a->largo ? s.datos + s.tam : a->largo;

    PistasMkv pistas;
    std::vector<almacen::Muestra> muestras;
    std::vector<std::int64_t> tiempos;  // ms, one per sample, before they become 100 ns units
    std::uint64_t pos = s.datos;
    while (pos + 2 < limite) {
        auto c = cabeza_en(l, pos);
        if (!c) return c.error();
        if (!*c) break;
        const Cabeza h = **c;
        // An element that does not fit in what is left of the segment ends at `limite`. For a
        // cluster, this lets its blocks be read even when its size is unknown or too large.
        const std::uint64_t fin = !h.desconocido && h.tam <= limite - std::min(limite, h.datos) ? h.datos + h.tam : limite;
        if (h.id == kPistas) {
            // The cap keeps a false size from reserving a huge buffer: up to 1 MiB of track data
            // is read and the rest is ignored.
            const std::uint64_t n = std::min<std::uint64_t>(fin > h.datos ? fin - h.datos : 0, kMaxPistasMkv);
            Bytes datos(static_cast<std::size_t>(n));
            auto r = l.leer(h.datos, datos.data(), datos.size());
            if (!r) return r.error();
            if (!*r) return fallo_corto(ruta);
            leer_pistas(datos, pistas);
            // Without a size there is no telling where the next element begins, so the walk stops
            // here.
            if (h.desconocido) break;
            pos = fin;
        } else if (h.id == kCluster) {
            // Blocks store their time relative to the cluster, so its kTiempo has to come before
            // them; until it is read, the base is 0.
            std::int64_t tiempo_cluster = 0;
            std::uint64_t q = h.datos;
            while (q + 2 < fin) {
                auto hc = cabeza_en(l, q);
                if (!hc) return hc.error();
                if (!*hc) break;
                const Cabeza b = **hc;
                // A cluster of unknown size reaches to `limite`, so a following one of the same
                // kind shows up here as its child. Stepping inside it finds its kTiempo, which
                // replaces the base time. Going to b.datos moves forward by at least two bytes, so
                // the loop ends.
                if (b.desconocido || b.tam > a->largo || b.datos + b.tam > a->largo) {
                    // Not skipped: what follows its size is read as if it were inside it.
                    q = b.datos;
                    continue;
                }
                // The block begins with four bytes: track number, two of relative time, and flags.
                // A block with nothing after them holds no frame and is left out.
                if (b.id == kBloque && b.tam > 4) {
                    std::uint8_t cab[4];
                    auto r = l.leer(b.datos, cab, 4);
                    if (!r) return r.error();
                    if (!*r) return fallo_corto(ruta);
                    // Clears the length bit of a one-byte number: 0x81 is track 1.
                    const std::uint64_t numero = cab[0] & 0x7F;
                    std::optional<std::uint8_t> pista;
                    if (pistas.video && numero == *pistas.video) pista = 0;
                    else
                        for (std::size_t i = 0; i < pistas.audio.size(); ++i)
                            if (pistas.audio[i] == numero) {
                                // 0 is taken by the video. The 255 tracks that leer_pistas keeps
                                // at most make i + 1 fit the byte.
                                pista = static_cast<std::uint8_t>(i + 1);
                                break;
                            }
                    if (pista) {
                        // A laced block holds several frames behind one header; taking it as one
                        // frame would give wrong sound, so such a clip is refused instead.
                        if ((cab[3] & 0x06) != 0)
                            return nucleo::fallo(idioma::traducir("Este clip no se puede editar: agrupa varios paquetes en un mismo bloque"));
                        // The relative time is signed: FF FB is -5, so in a cluster at 2000 ms the
                        // frame falls at 1995 ms.
                        const auto rel = static_cast<std::int16_t>(static_cast<std::uint16_t>(cab[1] << 8 | cab[2]));
                        // The top flag bit marks a video key frame. Sound packets do not depend on
                        // one another here and count as key frames whatever the flag says.
                        const bool clave = *pista != 0 || (cab[3] & 0x80) != 0;
                        muestras.push_back(muestra(*a, b.datos + 4, b.tam - 4, *pista, clave));
                        tiempos.push_back(tiempo_cluster + rel);
                    }
                } else if (b.id == kTiempo && b.tam <= 8) {
                    std::uint8_t t[8];
                    auto r = l.leer(b.datos, t, static_cast<std::size_t>(b.tam));
                    if (!r) return r.error();
                    if (!*r) return fallo_corto(ruta);
                    // Milliseconds; a wild value is kept within what 100 ns units can hold.
                    tiempo_cluster = static_cast<std::int64_t>(
                        std::min<std::uint64_t>(be({t, static_cast<std::size_t>(b.tam)}), 1ull << 40));
                }
                q = b.datos + b.tam;
            }
            pos = fin;
        } else {
            if (h.desconocido) break;
            pos = fin;
        }
    }
    // Reached both when there is no video track and when its codec is not one of the three
    // accepted.
    if (!pistas.codec) return nucleo::fallo(idioma::traducir("Este clip no tiene un vídeo que se pueda editar"));
    // From milliseconds to 100 ns units. The limit of 2^40 on the cluster time keeps the product
    // near 1.1 × 10^16, far inside 64 bits.
    for (std::size_t i = 0; i < muestras.size(); ++i) muestras[i].tiempo = tiempos[i] * 10'000;
    normalizar_duraciones(muestras, true);
    ClipAbierto r;
    r.privado = std::move(pistas.privado);
    r.nombres_audio = std::move(pistas.nombres);
    r.muestras = std::move(muestras);
    r.ancho = pistas.ancho;
    r.alto = pistas.alto;
    r.mkv = true;
    r.codec = *pistas.codec;
    return r;
}

// ---- fragmented MP4 ---------------------------------------------------------------------------

// The most a movie or fragment box may take in memory: ours are a few kilobytes.
constexpr std::uint64_t kMaxCaja = 64ull << 20;
// Used for runs that carry no bytes per sample, where the length of the box says nothing about how
// many samples there can be.
constexpr std::uint32_t kMaxMuestrasCorrida = 1'048'576;

struct Hijo {
    std::string tipo;
    std::span<const std::uint8_t> contenido;
};

// Box sizes include their own 8-byte header, so a box of size 20 gives 12 bytes of content. A size
// below 8 or beyond the parent ends the list, and the boxes before it are kept. The contents are
// views into `cuerpo`, which has to stay alive while they are used.
std::vector<Hijo> lista(std::span<const std::uint8_t> cuerpo) {
    std::vector<Hijo> r;
    std::size_t i = 0;
    while (cuerpo.size() - i >= 8) {
        const std::uint32_t tam = be32(cuerpo, i);
        if (tam < 8 || tam > cuerpo.size() - i) break;
        r.push_back({std::string(reinterpret_cast<const char*>(cuerpo.data() + i + 4), 4), cuerpo.subspan(i + 8, tam - 8)});
        i += tam;
    }
    return r;
}

std::optional<std::span<const std::uint8_t>> hijo(std::span<const std::uint8_t> cuerpo, std::string_view tipo) {
    for (const auto& h : lista(cuerpo))
        if (h.tipo == tipo) return h.contenido;
    return std::nullopt;
}

// Goes down one level per name, taking the first box of that type; a missing step gives nothing.
std::optional<std::span<const std::uint8_t>> camino(std::span<const std::uint8_t> cuerpo,
                                                    std::initializer_list<std::string_view> tipos) {
    std::optional<std::span<const std::uint8_t>> c = cuerpo;
    for (auto t : tipos) {
        c = hijo(*c, t);
        if (!c) return std::nullopt;
    }
    return c;
}

struct PistaMp4 {
    std::uint32_t id = 0;
    std::uint8_t tipo = 0;  // 0 video, n audio track n
    // For a track without a readable `mdhd`: at this scale a_100ns returns the units unchanged.
    // leer_moov raises a stored 0 to 1, because the scale is a divisor.
    std::uint32_t escala = 10'000'000;
};

struct EstadoMp4 {
    std::vector<PistaMp4> pistas;
    // Set even when the codec is not accepted; `codec` tells whether the video can be edited.
    // leer_mp4 requires both.
    bool hay_video = false;
    std::optional<mkv::CodecVideo> codec;
    Bytes privado;
    std::uint32_t ancho = 0, alto = 0;
    std::vector<std::string> nombres;
    std::vector<almacen::Muestra> muestras;
};

// The product is taken in 128 bits and the result cut to the 64-bit range. At scale 48'000, 1024
// units give 213'333, the fraction dropped.
std::int64_t a_100ns(std::int64_t unidades, std::uint32_t escala) {
    const __int128 v = static_cast<__int128>(unidades) * 10'000'000 / escala;
    if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// nothing: the clip is of an older recorder.
bool leer_moov(std::span<const std::uint8_t> moov, EstadoMp4& e) {
    for (const auto& t : lista(moov)) {
        if (t.tipo != "trak") continue;
        const auto trak = t.contenido;
        PistaMp4 p;
        if (auto tk = hijo(trak, "tkhd")) {
            // Version 1 stores its two dates in 8 bytes instead of 4, which moves the track number
            // from offset 12 to 20. The time scale in `mdhd` moves the same way.
            const std::size_t en = !tk->empty() && (*tk)[0] == 1 ? 20 : 12;
            if (tk->size() >= en + 4) p.id = be32(*tk, en);
        }
        if (auto md = camino(trak, {"mdia", "mdhd"})) {
            const std::size_t en = !md->empty() && (*md)[0] == 1 ? 20 : 12;
            if (md->size() >= en + 4) p.escala = std::max<std::uint32_t>(be32(*md, en), 1);
        }
        // A sample count other than 0 here means that the samples are indexed in the movie box
        // itself and not in fragments, the layout this reader does not take.
        if (auto sz = camino(trak, {"mdia", "minf", "stbl", "stsz"}); sz && sz->size() >= 12 && be32(*sz, 8) != 0)
            return false;
        auto hd = camino(trak, {"mdia", "hdlr"});
        if (!hd || hd->size() < 12) continue;
        const std::string manejador(reinterpret_cast<const char*>(hd->data() + 8), 4);
        if (manejador == "vide") {
            auto sd = camino(trak, {"mdia", "minf", "stbl", "stsd"});
            if (!sd || sd->size() < 8) continue;
            // The first 8 bytes are version, flags and entry count; the entries follow as ordinary
            // boxes. The first one decides the codec.
            const auto entradas = lista(sd->subspan(8));
            if (entradas.empty()) continue;
            const auto& en = entradas.front();
            e.hay_video = true;
            e.codec.reset();
            std::string_view config;
            if (en.tipo == "avc1" || en.tipo == "avc3") {
                e.codec = mkv::CodecVideo::H264;
                config = "avcC";
            } else if (en.tipo == "hvc1" || en.tipo == "hev1") {
                e.codec = mkv::CodecVideo::Hevc;
                config = "hvcC";
            } else if (en.tipo == "av01") {
                e.codec = mkv::CodecVideo::Av1;
                config = "av1C";
            }
            const auto c = en.contenido;
            e.ancho = c.size() >= 28 ? static_cast<std::uint32_t>(be(c.subspan(24, 2))) : 0;
            e.alto = c.size() >= 28 ? static_cast<std::uint32_t>(be(c.subspan(26, 2))) : 0;
            e.privado.clear();
            // A video sample entry has 78 bytes of fixed fields, width at 24 and height at 26
            // among them, before its child boxes. One of those holds the decoder configuration.
            if (!config.empty() && c.size() > 78)
                if (auto cc = hijo(c.subspan(78), config)) e.privado.assign(cc->begin(), cc->end());
            p.tipo = 0;
            e.pistas.push_back(p);
        } else if (manejador == "soun") {
            if (e.nombres.size() >= kMaxPistasAudio) continue;
            std::string nombre;
            if (auto n = camino(trak, {"udta", "name"})) {
                nombre = texto_utf8(*n);
            } else if (hd->size() > 24) {
                // Without a name of its own, the track takes the handler's, which starts after 24
                // bytes of fixed fields and is stored with a closing zero.
                nombre = texto_utf8(hd->subspan(24));
                while (!nombre.empty() && nombre.back() == '\0') nombre.pop_back();
            }
            e.nombres.push_back(std::move(nombre));
            // Taken after the push, so the first audio track is 1. The limit of 255 names above
            // keeps the number within its byte.
            p.tipo = static_cast<std::uint8_t>(e.nombres.size());
            e.pistas.push_back(p);
        }
    }
    return true;
}

// Adds the samples of one fragment to e.muestras. The tracks must already be known from the movie
// box; fragments of other track numbers add nothing. `base_moof` is where the fragment's box
// starts in the file, the default origin of its data offsets.
void leer_moof(std::span<const std::uint8_t> moof, std::uint64_t base_moof, const Abierto& a, EstadoMp4& e) {
    for (const auto& t : lista(moof)) {
        if (t.tipo != "traf") continue;
        auto tf = hijo(t.contenido, "tfhd");
        if (!tf || tf->size() < 8) continue;
        const std::uint32_t banderas = be32(*tf, 0) & 0xFFFFFF;
        const std::uint32_t id = be32(*tf, 4);
        std::size_t i = 8;
        std::uint64_t base = base_moof;
        std::uint32_t dur_def = 0, tam_def = 0, ban_def = 0;
        // The optional fields come one after another in a fixed order, so those present have to be
        // taken in turn to keep `i` right. If the box ends early, `i` stays put and the default is
        // used.
        auto campo = [&](std::size_t n) -> std::optional<std::uint64_t> {
            if (tf->size() < i + n) return std::nullopt;
            const auto v = be(tf->subspan(i, n));
            i += n;
            return v;
        };
        if (banderas & 0x1) base = campo(8).value_or(base_moof);
        // The value is not needed, but its four bytes must be passed over to reach the next field.
        if (banderas & 0x2) campo(4);
        if (banderas & 0x8) dur_def = static_cast<std::uint32_t>(campo(4).value_or(0));
        if (banderas & 0x10) tam_def = static_cast<std::uint32_t>(campo(4).value_or(0));
        if (banderas & 0x20) ban_def = static_cast<std::uint32_t>(campo(4).value_or(0));
        for (const auto& p : e.pistas) {
            if (p.id != id) continue;
            std::uint64_t decodificacion = 0;
            // Decoding time of the fragment's first sample, in the track's scale: 8 bytes in
            // version 1, 4 otherwise. Without this box the fragment starts at 0.
            if (auto dt = hijo(t.contenido, "tfdt"); dt && dt->size() >= 8) {
                if ((*dt)[0] == 1 && dt->size() >= 12) decodificacion = be(dt->subspan(4, 8));
                else decodificacion = be32(*dt, 4);
            }
            for (const auto& r : lista(t.contenido)) {
                if (r.tipo != "trun") continue;
                const auto c = r.contenido;
                if (c.size() < 8) continue;
                const std::uint8_t version = c[0];
                const std::uint32_t bt = be32(c, 0) & 0xFFFFFF;
                std::uint32_t cuantas = be32(c, 4);
                std::size_t j = 8;
                std::int64_t desplazamiento = 0;
                std::optional<std::uint32_t> ban_primera;
                if (bt & 0x1) {
                    if (c.size() < j + 4) continue;
                    // Signed, so the data may also lie before the base.
                    desplazamiento = static_cast<std::int32_t>(be32(c, j));
                    j += 4;
                }
                if (bt & 0x4) {
                    if (c.size() < j + 4) continue;
                    ban_primera = be32(c, j);
                    j += 4;
                }
                // The four bits in 0xF00 announce duration, size, flags and composition offset,
                // four bytes each per sample. With bt 0x301, two are present and a sample takes 8
                // bytes.
                const std::size_t por_muestra = 4 * static_cast<std::size_t>(std::popcount(bt & 0xF00u));
                const std::size_t caben = por_muestra ? (c.size() - j) / por_muestra : kMaxMuestrasCorrida;
                // The claimed count is cut to what the box can hold: 44 bytes with j at 12 leave
                // 32, so at 8 bytes a sample four are read even if 1000 are claimed. The reads in
                // the loop below have no check of their own and rely on this.
                cuantas = static_cast<std::uint32_t>(std::min<std::uint64_t>(cuantas, caben));
                if (cuantas == 0) continue;
                // Offsets may point anywhere: they are checked against the file, never trusted.
                __int128 pos = static_cast<__int128>(base) + desplazamiento;
                for (std::uint32_t k = 0; k < cuantas; ++k) {
                    std::uint32_t dur = dur_def, tam = tam_def, ban = ban_def;
                    std::int64_t cto = 0;
                    // Lets a run mark its first frame as a key frame while the rest use the
                    // default; flags stored per sample still win below.
                    if (k == 0 && ban_primera) ban = *ban_primera;
                    if (bt & 0x100) dur = be32(c, j), j += 4;
                    if (bt & 0x200) tam = be32(c, j), j += 4;
                    if (bt & 0x400) ban = be32(c, j), j += 4;
                    if (bt & 0x800) {
                        const std::uint32_t v = be32(c, j);
                        j += 4;
                        // The composition offset, from decoding time to display time, is signed in
                        // version 1 and unsigned in version 0.
                        cto = version == 1 ? static_cast<std::int64_t>(static_cast<std::int32_t>(v)) : static_cast<std::int64_t>(v);
                    }
                    // A sample whose bytes are not wholly inside the file is left out, as happens
                    // at the end of a cut recording. Bit 0x10000 means that the frame is not a key
                    // frame.
                    if (pos >= 0 && pos + tam <= static_cast<__int128>(a.largo)) {
                        auto m = muestra(a, static_cast<std::uint64_t>(pos), tam, p.tipo, p.tipo != 0 || !(ban & 0x10000));
                        // Held to 2^62 so that adding the composition offset, which has 32 bits,
                        // cannot overflow.
                        const std::int64_t d = static_cast<std::int64_t>(std::min<std::uint64_t>(decodificacion, 1ull << 62));
                        m.tiempo = a_100ns(d + cto, p.escala);
                        m.duracion = a_100ns(dur, p.escala);
                        e.muestras.push_back(std::move(m));
                    }
                    pos += tam;
                    // Position and time move on even for a sample that was left out, so the ones
                    // after it keep their own place.
                    decodificacion += dur;
                }
            }
        }
    }
}

// Walks the top-level boxes and loads the movie and fragment boxes alone; the others, such as the
// media data, are stepped over by size.
nucleo::Resultado<ClipAbierto> leer_mp4(const fs::path& ruta) {
    auto a = abrir(ruta);
    if (!a) return a.error();
    Lector l(a->fd.get(), ruta, a->largo);
    EstadoMp4 e;
    std::uint64_t pos = 0;
    while (a->largo >= 8 && pos <= a->largo - 8) {
        std::uint8_t cab[16];
        auto r = l.leer(pos, cab, 8);
        if (!r) return r.error();
        if (!*r) break;
        std::uint64_t tam = be32(cab, 0);
        std::uint64_t cabeza = 8;
        // A size of 1 means that the real one follows in 8 bytes, making the header 16 long; 0
        // means that the box runs to the end of the file.
        if (tam == 1) {
            r = l.leer(pos + 8, cab + 8, 8);
            if (!r) return r.error();
            if (!*r) break;
            tam = be({cab + 8, 8});
            cabeza = 16;
        } else if (tam == 0) {
            tam = a->largo - pos;
        }
        // A size smaller than its own header would stop the walk from advancing, and a box that
        // runs past the file was cut off. In both cases the samples of the earlier fragments are
        // kept.
        if (tam < cabeza || tam > a->largo - pos) break;
        const std::string_view tipo(reinterpret_cast<const char*>(cab + 4), 4);
        if (tipo == "moov" || tipo == "moof") {
            // Checked before reserving memory, since the size comes from the file.
            if (tam - cabeza > kMaxCaja) break;
            Bytes cuerpo(static_cast<std::size_t>(tam - cabeza));
            r = l.leer(pos + cabeza, cuerpo.data(), cuerpo.size());
            if (!r) return r.error();
            if (!*r) break;
            if (tipo == "moov") {
                if (!leer_moov(cuerpo, e))
                    return nucleo::fallo(idioma::traducir("Este clip es de una versión anterior de Replayvyr: se puede ver, pero no editar"));
            } else {
                leer_moof(cuerpo, pos, *a, e);
            }
        }
        const std::uint64_t fin = pos + tam;
        if (fin > a->largo || a->largo - fin < 8) break;
        pos = fin;
    }
    if (!e.hay_video || !e.codec) return nucleo::fallo(idioma::traducir("Este clip no tiene un vídeo que se pueda editar"));
    // `false` keeps the audio durations stored in the runs; those of the video are worked out
    // again from its times.
    normalizar_duraciones(e.muestras, false);
    ClipAbierto c;
    c.privado = std::move(e.privado);
    c.nombres_audio = std::move(e.nombres);
    c.muestras = std::move(e.muestras);
    c.ancho = e.ancho;
    c.alto = e.alto;
    c.mkv = false;
    c.codec = *e.codec;
    return c;
}

}  // namespace

}  // namespace replay::lector_clip

namespace replay {

nucleo::Resultado<editor::ClipAbierto> mkv::leer(const std::filesystem::path& ruta) { return lector_clip::leer_mkv(ruta); }
nucleo::Resultado<editor::ClipAbierto> fmp4::leer(const std::filesystem::path& ruta) { return lector_clip::leer_mp4(ruta); }

// The extension alone chooses the reader; the reader then checks the contents. An extension that
// is not valid UTF-8 becomes empty and gets the same refusal as an unknown one, and upper case is
// accepted.
nucleo::Resultado<editor::ClipAbierto> editor::abrir_clip(const std::filesystem::path& ruta) {
    const std::string ext = ruta.extension().string();
    const std::string e = nucleo::utf8::es_valido(ext) ? nucleo::texto::minusculas_ascii(ext) : "";
    if (e == ".mkv") return mkv::leer(ruta);
    if (e == ".mp4") return fmp4::leer(ruta);
    return nucleo::fallo(idioma::traducir("Ese archivo no es un clip de Replayvyr"));
}

// The earliest video time, found by looking at the whole list because samples come in file order.
// Sound does not count: video at 500 and 300 with sound at 100 gives 300. Without video it is 0.
std::int64_t editor::tiempo_base(std::span<const almacen::Muestra> muestras) {
    std::optional<std::int64_t> menor;
    for (const auto& m : muestras)
        if (m.pista == 0 && (!menor || m.tiempo < *menor)) menor = m.tiempo;
    return menor.value_or(0);
}

}  // namespace replay
