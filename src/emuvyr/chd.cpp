/*
 * Opens a version 5 CHD disc image and hands out its hunks, the equal-sized pieces it is stored
 * in. `Imagen::abrir` checks the header against the file and expands the packed map into one entry
 * per hunk. `leer_hunk` then follows that entry: it copies the hunk, fills it with zeros, goes to
 * an earlier hunk, or loads the packed bytes for `descomprimir`, which picks the codec by slot
 * number. Images that need a parent are refused. Reading changes `comprimido_` and
 * `comprobar_crc_` without a lock, so an image serves one reader at a time.
 */
#include "emuvyr/chd.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

namespace emuvyr::chd {

namespace {

// Packs four letters with the first in the top byte, so a tag compares directly with what `be32`
// reads from the header: "zlib" gives 0x7A6C6962.
constexpr std::uint32_t etiqueta(const char (&t)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8 | static_cast<unsigned char>(t[3]);
}
constexpr std::uint32_t kZlib = etiqueta("zlib"), kLzma = etiqueta("lzma"), kHuffman = etiqueta("huff"),
                        kFlac = etiqueta("flac"), kZstd = etiqueta("zstd"), kCdZlib = etiqueta("cdzl"),
                        kCdLzma = etiqueta("cdlz"), kCdZstd = etiqueta("cdzs"), kCdFlac = etiqueta("cdfl");

// A CD frame is 2352 bytes of sector data followed by 96 of subcode, 2448 together.
constexpr std::uint32_t kTramaCd = 2448, kDatosCd = 2352, kSubcodigoCd = 96;
constexpr std::uint8_t kSincronia[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

// Map entry kinds.
enum : std::uint8_t {
    // Kinds 0 to 3 are also the index of the codec in the header's list. The two repeats exist
    // only in the packed map, and 9 to 13 are short forms that `abrir` turns into `kPropio` or
    // `kPadre`. In an uncompressed image `kPropio1` is reused to mark a hunk of zeros.
    kTipo0 = 0, kTipo3 = 3, kSinComprimir = 4, kPropio = 5, kPadre = 6, kRepiteCorto = 7, kRepiteLargo = 8,
    kPropio0 = 9, kPropio1 = 10, kPadrePropio = 11, kPadre0 = 12, kPadre1 = 13,
};

std::uint32_t be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::uint32_t be24(const std::uint8_t* p) { return be16(p) << 8 | p[2]; }
std::uint32_t be32(const std::uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
std::uint64_t be48(const std::uint8_t* p) { return static_cast<std::uint64_t>(be16(p)) << 32 | be32(p + 2); }
std::uint64_t be64(const std::uint8_t* p) { return static_cast<std::uint64_t>(be32(p)) << 32 | be32(p + 4); }

// CRC-16 with polynomial 0x1021, top bit first, starting at 0xFFFF and with no final inversion.
// Both the map and the unpacked hunks are checked with it, so a change here makes good images
// fail. The table is built once, on the first call.
std::uint16_t crc16(const std::uint8_t* p, std::size_t n) {
    static const auto tabla = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t c = static_cast<std::uint16_t>(i << 8);
            for (int b = 0; b < 8; ++b) c = static_cast<std::uint16_t>(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
            t[i] = c;
        }
        return t;
    }();
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) crc = static_cast<std::uint16_t>((crc << 8) ^ tabla[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

nucleo::Fallo error(const char* que) { return nucleo::fallo(que); }

// Most significant bit first; reading past the end gives zeros and marks the stream overrun.
class Bits {
public:
    Bits(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    // Takes at most 32 bits, the width of the result; asking for 0 gives 0 and does not move. From
    // a byte 0xA0, `leer(3)` gives binary 101, which is 5.
    std::uint32_t leer(int bits) {
        std::uint32_t v = 0;
        for (int i = 0; i < bits; ++i) {
            const std::size_t byte = pos_ >> 3;
            std::uint32_t b = 0;
            if (byte < n_) b = (d_[byte] >> (7 - (pos_ & 7))) & 1;
            else pasado_ = true;
            v = v << 1 | b;
            ++pos_;
        }
        return v;
    }
    // Looks ahead without moving. The overrun mark is restored too, because a short code at the
    // very end of the data is looked up with more bits than are left, and that alone is no error.
    std::uint32_t mirar(int bits) {
        const auto guardada = pos_;
        const bool p = pasado_;
        const auto v = leer(bits);
        pos_ = guardada;
        pasado_ = p;
        return v;
    }
    // Ending exactly on the last bit is allowed: with 2 bytes, position 16 is fine and position 17
    // marks the overrun.
    void saltar(int bits) {
        pos_ += static_cast<std::size_t>(bits);
        if ((pos_ + 7) / 8 > n_) pasado_ = true;
    }
    bool pasado() const { return pasado_; }
    std::size_t bytes_usados() const { return (pos_ + 7) / 8; }

private:
    const std::uint8_t* d_;
    std::size_t n_;
    std::size_t pos_ = 0;
    bool pasado_ = false;
};

// Canonical Huffman codes as these images store them.
class Huffman {
public:
    // `largos_` holds one code length per symbol, with 0 for a symbol that has no code. One of the
    // two import methods must succeed before `decodificar` is called, since the lookup table is
    // empty until then.
    Huffman(int codigos, int bits_max) : largos_(static_cast<std::size_t>(codigos)), bits_max_(bits_max) {}

    // The code lengths, run-length coded (the hunk map's tree).
    bool importar_rle(Bits& b) {
        // The width of a length field grows with the longest code allowed: the hunk map's limit of
        // 8 bits gives fields of 4 bits.
        const int nb = bits_max_ >= 16 ? 5 : bits_max_ >= 8 ? 4 : 3;
        std::size_t i = 0;
        while (i < largos_.size()) {
            std::uint32_t n = b.leer(nb);
            // The value 1 is an escape. With 4-bit fields, 1 then 1 is a plain length of 1, while
            // 1, 0, 5 means length 0 repeated 5 + 3 = 8 times. A run that would pass the last
            // symbol is refused. An overrun is not tested here; `abrir` tests it before it decodes
            // the first kind.
            if (n != 1) {
                largos_[i++] = static_cast<std::uint8_t>(n);
                continue;
            }
            n = b.leer(nb);
            if (n == 1) {
                largos_[i++] = 1;
                continue;
            }
            const std::uint32_t veces = b.leer(nb) + 3;
            if (i + veces > largos_.size()) return false;
            for (std::uint32_t k = 0; k < veces; ++k) largos_[i++] = static_cast<std::uint8_t>(n);
        }
        return construir();
    }

    // The code lengths coded with a small tree of their own (the Huffman codec's tree).
    bool importar_huffman(Bits& b) {
        // The small tree has 24 symbols with codes of at most 6 bits. Symbol 0 stands for a repeat
        // and symbol v for the length v - 1.
        Huffman pequeno(24, 6);
        pequeno.largos_[0] = static_cast<std::uint8_t>(b.leer(3));
        // Symbols from 1 up to `inicio` - 1 have no code and take no bits: a stored 3 makes
        // `inicio` 4, so symbols 1 to 3 are skipped and reading goes on at symbol 4.
        const std::uint32_t inicio = b.leer(3) + 1;
        std::uint32_t cuenta = 0;
        for (std::uint32_t i = 1; i < 24; ++i) {
            // A stored 7 ends the list. `cuenta` keeps that 7, so the remaining symbols get length
            // 0 without reading more bits.
            if (i < inicio || cuenta == 7) {
                pequeno.largos_[i] = 0;
            } else {
                cuenta = b.leer(3);
                pequeno.largos_[i] = static_cast<std::uint8_t>(cuenta == 7 ? 0 : cuenta);
            }
        }
        if (!pequeno.construir()) return false;
        // The longest run count this many codes can need.
        int bits_repeticion = 0;
        // For 256 codes this counts the bits of 247, which is 8. The table must have at least 9
        // symbols, or the unsigned subtraction wraps.
        for (std::size_t t = largos_.size() - 9; t != 0; t >>= 1) ++bits_repeticion;
        std::uint8_t ultimo = 0;
        std::size_t i = 0;
        while (i < largos_.size()) {
            const std::uint32_t v = pequeno.decodificar(b);
            if (v != 0) {
                largos_[i++] = ultimo = static_cast<std::uint8_t>(v - 1);
                continue;
            }
            // Repeats the last length 2 to 8 times, or at least 9 times when the three bits are
            // all set: 7 followed by an extra 100 gives 7 + 2 + 100 = 109. A run that passes the
            // last symbol is cut there, and one that comes before any length gives unused codes.
            std::uint32_t veces = b.leer(3) + 2;
            if (veces == 7 + 2) veces += b.leer(bits_repeticion);
            for (; veces != 0 && i < largos_.size(); --veces) largos_[i++] = ultimo;
        }
        return !b.pasado() && construir();
    }

    // A table entry holds the symbol above bit 5 and the code's length in the low five bits, so
    // one lookup gives the answer and only that length is consumed. Bits that match no code find
    // an empty entry: they give symbol 0 and the position stays where it was.
    std::uint32_t decodificar(Bits& b) const {
        const std::uint32_t e = tabla_[b.mirar(bits_max_)];
        b.saltar(static_cast<int>(e & 0x1F));
        return e >> 5;
    }

private:
    // Turns the lengths into codes and fills the lookup table; false when the lengths do not form
    // a usable tree. The limit on each length also keeps the index into `histo` in range.
    bool construir() {
        std::array<std::uint32_t, 33> histo{};
        for (auto l : largos_) {
            if (l > bits_max_) return false;
            histo[l]++;
        }
        std::uint32_t inicio = 0;
        // Works from the longest codes to the shortest, changing `histo[l]` from a count into the
        // first code of that length. Lengths 1, 2, 2 give the two-bit codes 00 and 01 and then the
        // one-bit code 1.
        for (int l = 32; l > 0; --l) {
            const std::uint32_t siguiente = (inicio + histo[static_cast<std::size_t>(l)]) >> 1;
            // Codes of one length must pair up into nodes of the level above, so an odd total is
            // refused. Length 1 is exempt, which lets a tree with a single one-bit code through.
            if (l != 1 && siguiente * 2 != inicio + histo[static_cast<std::size_t>(l)]) return false;
            histo[static_cast<std::size_t>(l)] = inicio;
            inicio = siguiente;
        }
        tabla_.assign(std::size_t{1} << bits_max_, 0);
        for (std::size_t i = 0; i < largos_.size(); ++i) {
            const int l = largos_[i];
            if (l == 0) continue;
            // Codes of equal length go out in symbol order, so the order of this loop is part of
            // the format.
            const std::uint32_t codigo = histo[static_cast<std::size_t>(l)]++;
            const int corrimiento = bits_max_ - l;
            // A short code owns all the entries that begin with it: with 8-bit lookups, the
            // three-bit code 101 fills entries 160 to 191.
            const std::uint64_t desde = static_cast<std::uint64_t>(codigo) << corrimiento;
            const std::uint64_t cuantos = std::uint64_t{1} << corrimiento;
            // Refuses lengths that ask for more codes than the table has room for, before anything
            // is written.
            if (desde + cuantos > tabla_.size()) return false;
            for (std::uint64_t k = 0; k < cuantos; ++k) tabla_[desde + k] = static_cast<std::uint32_t>(i << 5 | static_cast<std::size_t>(l));
        }
        return true;
    }

    std::vector<std::uint8_t> largos_;
    int bits_max_;
    std::vector<std::uint32_t> tabla_;
};

// Inflates a raw deflate stream; the negative window size tells zlib to expect no header or
// checksum. True only when exactly `largo` bytes came out.
bool inflar(const std::uint8_t* d, std::size_t n, std::uint8_t* salida, std::size_t largo) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(d);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = salida;
    z.avail_out = static_cast<uInt>(largo);
    int r = Z_OK;
    while (r == Z_OK && z.avail_out > 0) r = inflate(&z, Z_FINISH);
    // zlib can report a buffer error once the output is full, so that result counts as good here.
    // Input left over is ignored, while a stream that ends early leaves `avail_out` above 0 and
    // fails.
    const bool bien = z.avail_out == 0 && (r == Z_OK || r == Z_STREAM_END || r == Z_BUF_ERROR);
    inflateEnd(&z);
    return bien;
}

// LZMA without a header: the encoder's properties are fixed (level 9, size hint the hunk).
bool deslzma(const std::uint8_t* d, std::size_t n, std::uint8_t* salida, std::size_t largo, std::uint32_t tamano_hunk) {
    // The stream does not carry its dictionary size, so it is worked out from the size hint: the
    // smallest 2 << i or 3 << i that holds it, from 4096 up. For 18816 bytes, 2 << 13 = 16384 is
    // too small and 3 << 13 = 24576 is chosen.
    std::uint32_t dic = 1u << 26;
    if (dic > tamano_hunk) {
        for (int i = 11; i <= 30; ++i) {
            if (tamano_hunk <= (2u << i)) { dic = 2u << i; break; }
            if (tamano_hunk <= (3u << i)) { dic = 3u << i; break; }
        }
    }
    lzma_options_lzma op{};
    op.dict_size = dic;
    // These three must equal the encoder's settings, or the stream decodes to wrong bytes or an
    // error.
    op.lc = 3;
    op.lp = 0;
    op.pb = 2;
    lzma_filter filtros[2] = {{LZMA_FILTER_LZMA1, &op}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&s, filtros) != LZMA_OK) return false;
    s.next_in = d;
    s.avail_in = n;
    s.next_out = salida;
    s.avail_out = largo;
    lzma_ret r = LZMA_OK;
    while (r == LZMA_OK && s.avail_out > 0) {
        const auto antes_in = s.avail_in;
        const auto antes_out = s.avail_out;
        r = lzma_code(&s, s.avail_in ? LZMA_RUN : LZMA_FINISH);
        // A call that neither takes input nor gives output means the data ran out; stopping here
        // keeps the loop from spinning. The result then depends on whether the output was filled.
        if (r == LZMA_OK && antes_in == s.avail_in && antes_out == s.avail_out) break;
    }
    const bool bien = s.avail_out == 0;
    lzma_end(&s);
    return bien;
}

// Decodes one zstd frame and succeeds only if it fills the output. The smart pointer frees the
// stream on the early returns as well.
bool deszstd(const std::uint8_t* d, std::size_t n, std::uint8_t* salida, std::size_t largo) {
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> z(ZSTD_createDStream(), ZSTD_freeDStream);
    if (!z || ZSTD_isError(ZSTD_initDStream(z.get()))) return false;
    ZSTD_inBuffer in{d, n, 0};
    ZSTD_outBuffer out{salida, largo, 0};
    while (out.pos < out.size) {
        const auto antes = in.pos + out.pos;
        const std::size_t r = ZSTD_decompressStream(z.get(), &out, &in);
        if (ZSTD_isError(r)) return false;
        // A return of 0 means the frame is complete. No movement on either side means the input
        // was cut short, and another call would change nothing.
        if (r == 0 || in.pos + out.pos == antes) break;
    }
    return out.pos == largo;
}

// The stream is a code tree followed by one symbol per output byte. Missing input reads as zeros,
// so a single overrun test after the loop is enough to refuse a short stream.
bool deshuffman(const std::uint8_t* d, std::size_t n, std::uint8_t* salida, std::size_t largo) {
    Bits b(d, n);
    Huffman h(256, 16);
    if (!h.importar_huffman(b)) return false;
    for (std::size_t i = 0; i < largo; ++i) salida[i] = static_cast<std::uint8_t>(h.decodificar(b));
    return !b.pasado();
}

// FLAC frames without a stream header: a STREAMINFO for 16-bit stereo at 44.1 kHz is put in
// front, and the samples come out interleaved in the byte order asked for.
class Flac {
public:
    // Keeps the pointer and not a copy, so `d` must outlive the object. The made-up header is 42
    // bytes: 4 of signature, 4 of block header and 34 (0x22) of STREAMINFO, in which the block
    // size is both the minimum and the maximum.
    Flac(const std::uint8_t* d, std::size_t n, std::uint32_t bloque) : d_(d), n_(n) {
        const std::uint8_t cabecera[42] = {
            'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22,
            static_cast<std::uint8_t>(bloque >> 8), static_cast<std::uint8_t>(bloque),
            static_cast<std::uint8_t>(bloque >> 8), static_cast<std::uint8_t>(bloque),
            0, 0, 0, 0, 0, 0,
            // 44100 Hz, 2 channels, 16 bits, unknown length
            0x0A, 0xC4, 0x42, 0xF0, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::memcpy(cabecera_, cabecera, sizeof cabecera_);
    }

    // Fills `salida` with `muestras` stereo samples; the bytes of `d` the frames took, or nothing.
    std::optional<std::size_t> decodificar(std::uint8_t* salida, std::size_t muestras, bool big_endian) {
        // `salida` needs 4 bytes per stereo sample. The read position and the failure mark are not
        // reset here, so one object serves one call.
        salida_ = salida;
        faltan_ = muestras;
        big_endian_ = big_endian;
        std::unique_ptr<FLAC__StreamDecoder, decltype(&FLAC__stream_decoder_delete)> dec(FLAC__stream_decoder_new(),
                                                                                         FLAC__stream_decoder_delete);
        if (!dec) return std::nullopt;
        if (FLAC__stream_decoder_init_stream(dec.get(), &Flac::leer, nullptr, &Flac::decir, nullptr, nullptr, &Flac::escribir,
                                             nullptr, &Flac::error, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return std::nullopt;
        if (!FLAC__stream_decoder_process_until_end_of_metadata(dec.get())) return std::nullopt;
        // Each pass decodes one frame, and the `escribir` callback lowers `faltan_`.
        while (faltan_ > 0 && !fallo_) {
            if (!FLAC__stream_decoder_process_single(dec.get())) return std::nullopt;
            const auto estado = FLAC__stream_decoder_get_state(dec.get());
            // At the end of the stream libFLAC keeps reporting success, so without this test a
            // short stream would loop forever.
            if (estado == FLAC__STREAM_DECODER_END_OF_STREAM || estado == FLAC__STREAM_DECODER_ABORTED) break;
        }
        if (faltan_ > 0 || fallo_) return std::nullopt;
        // The decoder's position also counts the made-up header: 1042 means the frames took 1000
        // bytes of `d`. `descomprimir` uses this to find the subcode behind the audio. It has to
        // be asked before `finish`, which resets the decoder.
        FLAC__uint64 pos = 0;
        if (!FLAC__stream_decoder_get_decode_position(dec.get(), &pos) || pos < sizeof cabecera_) return std::nullopt;
        const std::size_t usados = static_cast<std::size_t>(pos - sizeof cabecera_);
        FLAC__stream_decoder_finish(dec.get());
        if (usados > n_) return std::nullopt;
        return usados;
    }

private:
    // Shows the decoder the header and the data as one stream. A request may cross the border:
    // from position 40, ten bytes are the last 2 of the header and the first 8 of `d`.
    static FLAC__StreamDecoderReadStatus leer(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes, void* yo) {
        auto& f = *static_cast<Flac*>(yo);
        const std::size_t total = sizeof f.cabecera_ + f.n_;
        if (f.pos_ >= total) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        std::size_t hecho = 0;
        while (hecho < *bytes && f.pos_ < total) {
            if (f.pos_ < sizeof f.cabecera_) {
                const std::size_t c = std::min(*bytes - hecho, sizeof f.cabecera_ - f.pos_);
                std::memcpy(buffer + hecho, f.cabecera_ + f.pos_, c);
                hecho += c;
                f.pos_ += c;
            } else {
                const std::size_t desde = f.pos_ - sizeof f.cabecera_;
                const std::size_t c = std::min(*bytes - hecho, f.n_ - desde);
                std::memcpy(buffer + hecho, f.d_ + desde, c);
                hecho += c;
                f.pos_ += c;
            }
        }
        *bytes = hecho;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    // libFLAC needs this callback to work out the decode position that `decodificar` asks for.
    static FLAC__StreamDecoderTellStatus decir(const FLAC__StreamDecoder*, FLAC__uint64* pos, void* yo) {
        *pos = static_cast<Flac*>(yo)->pos_;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    static FLAC__StreamDecoderWriteStatus escribir(const FLAC__StreamDecoder*, const FLAC__Frame* trama,
                                                   const FLAC__int32* const canales[], void* yo) {
        auto& f = *static_cast<Flac*>(yo);
        // The loop below reads two channels and keeps 16 bits per sample, so a frame of any other
        // shape stops the decoding.
        if (trama->header.channels != 2 || trama->header.bits_per_sample != 16) {
            f.fallo_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        // The last frame may hold more samples than are still wanted; the surplus is dropped so
        // that the output buffer is not overrun.
        const std::size_t n = std::min<std::size_t>(trama->header.blocksize, f.faltan_);
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c) {
                const auto v = static_cast<std::uint16_t>(canales[c][i]);
                if (f.big_endian_) {
                    *f.salida_++ = static_cast<std::uint8_t>(v >> 8);
                    *f.salida_++ = static_cast<std::uint8_t>(v);
                } else {
                    *f.salida_++ = static_cast<std::uint8_t>(v);
                    *f.salida_++ = static_cast<std::uint8_t>(v >> 8);
                }
            }
        f.faltan_ -= n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    // One decoding error spoils the whole result, even if libFLAC could find its place again in a
    // later frame.
    static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* yo) { static_cast<Flac*>(yo)->fallo_ = true; }

    const std::uint8_t* d_;
    std::size_t n_;
    std::uint8_t cabecera_[42];
    std::size_t pos_ = 0;
    std::uint8_t* salida_ = nullptr;
    std::size_t faltan_ = 0;
    bool big_endian_ = false;
    bool fallo_ = false;
};

// Gives the block size for the made-up header: stereo samples of 4 bytes, halved until they fit.
// Eight CD sectors are 18816 bytes or 4704 samples, and a limit of 2352 makes that 2352.
std::uint32_t bloque_flac(std::uint32_t bytes, std::uint32_t tope) {
    std::uint32_t b = bytes / 4;
    while (b > tope) b /= 2;
    return b;
}

}  // namespace

// Reads the fixed 124-byte header and refuses values that later code could not work with. The
// limits on hunk size and count are what bound the allocations made from them.
nucleo::Resultado<Cabecera> leer_cabecera(discos::Fuente& f) {
    std::uint8_t h[124];
    if (!f.leer_exacto(0, h, sizeof h)) return error("cabecera");
    if (std::memcmp(h, "MComprHD", 8) != 0) return error("cabecera");
    Cabecera c;
    c.version = be32(h + 12);
    if (c.version != 5 || be32(h + 8) < 124) return error("versión");
    for (int i = 0; i < 4; ++i) c.compresores[i] = be32(h + 16 + 4 * i);
    c.tamano_logico = be64(h + 32);
    c.mapa = be64(h + 40);
    c.metadatos = be64(h + 48);
    c.tamano_hunk = be32(h + 56);
    c.tamano_unidad = be32(h + 60);
    // Any byte other than 0 in this field means the image builds on a parent, which `abrir` then
    // refuses.
    for (int i = 0; i < 20; ++i) c.con_padre = c.con_padre || h[104 + i] != 0;
    if (c.tamano_hunk == 0 || c.tamano_hunk > kHunkMaximo) return error("hunk");
    // Rounds up, so a last partial hunk counts: 10000 bytes in hunks of 4096 give 3. The zero test
    // must come before this division.
    c.hunks = (c.tamano_logico + c.tamano_hunk - 1) / c.tamano_hunk;
    if (c.hunks > kHunksMaximos) return error("hunks");
    // `abrir` divides by the unit size, so it cannot be 0.
    if (c.tamano_unidad == 0 || c.tamano_unidad > c.tamano_hunk) return error("unidad");
    return c;
}

nucleo::Resultado<std::unique_ptr<Imagen>> Imagen::abrir(std::unique_ptr<discos::Fuente> f) {
    auto c = leer_cabecera(*f);
    if (!c) return c.error();
    if (c->con_padre) return error("padre");
    // Taken now because the next line moves the source into the image.
    const std::uint64_t largo_archivo = f->largo();
    std::unique_ptr<Imagen> im(new Imagen(std::move(f), *c));
    auto& mapa = im->mapa_;
    const std::uint64_t hunks = c->hunks;
    // No first codec means the whole image is stored plain, with a simpler map and no checksums.
    if (c->compresores[0] == 0) {
        // Uncompressed: one 32-bit hunk number per hunk, 0 for a hunk of zeros.
        if (c->mapa > largo_archivo || largo_archivo - c->mapa < 4 * hunks) return error("mapa");
        std::vector<std::uint8_t> crudo(4 * hunks);
        if (!im->f_->leer_exacto(c->mapa, crudo.data(), crudo.size())) return error("mapa");
        mapa.resize(hunks);
        for (std::uint64_t i = 0; i < hunks; ++i) {
            // The stored number counts hunks from the start of the file: 3 with hunks of 4096
            // gives byte 12288. The range test below subtracts instead of adding, so that it
            // cannot overflow.
            const std::uint64_t d = static_cast<std::uint64_t>(be32(crudo.data() + 4 * i)) * c->tamano_hunk;
            if (d != 0 && (d > largo_archivo || largo_archivo - d < c->tamano_hunk)) return error("mapa");
            mapa[i] = Entrada{d == 0 ? kPropio1 : kSinComprimir, c->tamano_hunk, d, 0};
        }
        return im;
    }
    std::uint8_t mh[16];
    if (c->mapa > largo_archivo || largo_archivo - c->mapa < sizeof mh || !im->f_->leer_exacto(c->mapa, mh, sizeof mh))
        return error("mapa");
    const std::uint32_t bytes_mapa = be32(mh);
    // The map stores lengths but no file positions. `actual` begins at the first hunk's position
    // and moves on by each stored length, so the entries must be read in order.
    std::uint64_t actual = be48(mh + 4);
    const std::uint16_t crc_mapa = static_cast<std::uint16_t>(be16(mh + 10));
    const int bits_largo = mh[12], bits_propio = mh[13], bits_padre = mh[14];
    // `Bits::leer` returns at most 32 bits.
    if (bits_largo > 32 || bits_propio > 32 || bits_padre > 32) return error("mapa");
    // Sizes from the header are checked against the file before anything is allocated.
    if (largo_archivo - c->mapa - sizeof mh < bytes_mapa) return error("mapa");
    // And the hunk count against what the map's bytes can describe: a code is at least a bit, and
    // the longest repeat (three codes) stands for 274 hunks, so no bit stands for more than 92. A
    // header that claims more is refused before its map is sized.
    constexpr std::uint64_t kHunksPorBit = 92;
    if (hunks > std::uint64_t{bytes_mapa} * 8 * kHunksPorBit) return error("hunks");
    std::vector<std::uint8_t> comprimido(bytes_mapa);
    if (!im->f_->leer_exacto(c->mapa + sizeof mh, comprimido.data(), comprimido.size())) return error("mapa");
    // One bit stream holds three things in a row: the code tree, the kinds of all hunks, then the
    // fields of all hunks. Both passes below therefore share `b` and cannot be merged or swapped.
    Bits b(comprimido.data(), comprimido.size());
    Huffman h(16, 8);
    if (!h.importar_rle(b)) return error("mapa");
    mapa.resize(hunks);
    std::uint8_t ultimo = 0;
    std::uint32_t repite = 0;
    for (auto& e : mapa) {
        if (repite > 0) {
            e.tipo = ultimo;
            --repite;
            continue;
        }
        // Past the map's last bit every code is made up: the map is cut short.
        if (b.pasado()) return error("mapa");
        const std::uint32_t v = h.decodificar(b);
        // A repeat covers this hunk and more after it: a following symbol 0 means 2 more, so 3 in
        // all. `ultimo` is still 0 before the first plain kind, and a run longer than the map
        // simply ends with it.
        if (v == kRepiteCorto) {
            e.tipo = ultimo;
            repite = 2 + h.decodificar(b);
        } else if (v == kRepiteLargo) {
            e.tipo = ultimo;
            // The count comes as two hexadecimal digits, high one first: 1 and 4 give 18 + 16 + 4
            // = 38 more hunks. Two statements fix the order in which the digits are read.
            repite = 2 + 16 + (h.decodificar(b) << 4);
            repite += h.decodificar(b);
        } else {
            e.tipo = ultimo = static_cast<std::uint8_t>(v);
        }
    }
    std::uint64_t ultimo_propio = 0, ultimo_padre = 0;
    // The map's checksum covers this unpacked form, 12 bytes per hunk, and not the packed bytes in
    // the file.
    std::vector<std::uint8_t> plano(12 * hunks);
    for (std::uint64_t i = 0; i < hunks; ++i) {
        if (b.pasado()) return error("mapa");
        auto& e = mapa[i];
        switch (e.tipo) {
        case kTipo0: case 1: case 2: case kTipo3:
            e.largo = b.leer(bits_largo);
            e.desplazamiento = actual;
            actual += e.largo;
            e.crc = static_cast<std::uint16_t>(b.leer(16));
            break;
        // A plain hunk has no length field, since its length is that of a full hunk; reading one
        // would shift all that follows.
        case kSinComprimir:
            e.largo = c->tamano_hunk;
            e.desplazamiento = actual;
            actual += e.largo;
            e.crc = static_cast<std::uint16_t>(b.leer(16));
            break;
        case kPropio:
            e.desplazamiento = ultimo_propio = b.leer(bits_propio);
            break;
        case kPadre:
            e.desplazamiento = ultimo_padre = b.leer(bits_padre);
            break;
        // The short forms build on the last reference: after an explicit 10, `kPropio1` gives 11
        // and a `kPropio0` behind it gives 11 again.
        case kPropio1:
            ++ultimo_propio;
            [[fallthrough]];
        case kPropio0:
            e.tipo = kPropio;
            e.desplazamiento = ultimo_propio;
            break;
        // The same place in the parent, counted in units: hunk 5 with hunks of 19584 and units of
        // 2448 is unit 40. Parent kinds are still decoded because the checksum includes them;
        // `leer_hunk` refuses them when they are read.
        case kPadrePropio:
            e.tipo = kPadre;
            e.desplazamiento = ultimo_padre = i * c->tamano_hunk / c->tamano_unidad;
            break;
        case kPadre1:
            ultimo_padre += c->tamano_hunk / c->tamano_unidad;
            [[fallthrough]];
        case kPadre0:
            e.tipo = kPadre;
            e.desplazamiento = ultimo_padre;
            break;
        default:
            return error("mapa");
        }
        if ((e.tipo <= kSinComprimir) && (e.desplazamiento > largo_archivo || largo_archivo - e.desplazamiento < e.largo))
            return error("mapa");
        if (e.tipo == kPropio && e.desplazamiento >= i) return error("mapa");
        // Big-endian record: kind, three bytes of length, six of position, two of checksum. It
        // must be written after the short forms are replaced, and for a reference the position
        // field holds the hunk or unit number.
        std::uint8_t* p = plano.data() + 12 * i;
        p[0] = e.tipo;
        p[1] = static_cast<std::uint8_t>(e.largo >> 16);
        p[2] = static_cast<std::uint8_t>(e.largo >> 8);
        p[3] = static_cast<std::uint8_t>(e.largo);
        for (int k = 0; k < 6; ++k) p[4 + k] = static_cast<std::uint8_t>(e.desplazamiento >> (8 * (5 - k)));
        p[10] = static_cast<std::uint8_t>(e.crc >> 8);
        p[11] = static_cast<std::uint8_t>(e.crc);
    }
    if (b.pasado() || crc16(plano.data(), plano.size()) != crc_mapa) return error("mapa");
    return im;
}

// `destino` must have room for a full hunk. After an error its contents may be partly written.
nucleo::Resultado<void> Imagen::leer_hunk(std::uint64_t n, std::uint8_t* destino) {
    if (n >= mapa_.size()) return error("sector");
    const Entrada e = mapa_[n];
    const std::uint32_t tam = c_.tamano_hunk;
    // Handled before the switch because this kind has no bytes in the file; an image with a
    // compressed map no longer holds it after `abrir`.
    if (c_.compresores[0] == 0 && e.tipo == kPropio1) {
        std::memset(destino, 0, tam);
        return {};
    }
    switch (e.tipo) {
    case kSinComprimir:
        if (!f_->leer_exacto(e.desplazamiento, destino, tam)) return error("sector");
        comprobar_crc_ = true;
        break;
    case kPropio:
        // Map decoding made sure it names an earlier hunk, so this ends.
        return leer_hunk(e.desplazamiento, destino);
    case kPadre:
        return error("padre");
    default: {
        // Set again for each hunk, before `descomprimir`, because that call may clear it and the
        // value would otherwise carry over from an earlier hunk.
        comprobar_crc_ = true;
        comprimido_.resize(e.largo);
        if (!f_->leer_exacto(e.desplazamiento, comprimido_.data(), e.largo)) return error("sector");
        if (auto r = descomprimir(e.tipo, comprimido_.data(), e.largo, destino); !r) return r;
        break;
    }
    }
    // A reference has returned by now, so the sum compared is the one of the hunk that really
    // holds the data. Uncompressed images store none.
    if (c_.compresores[0] != 0 && comprobar_crc_ && crc16(destino, tam) != e.crc) return error("sector");
    return {};
}

nucleo::Resultado<void> Imagen::descomprimir(int codec, const std::uint8_t* d, std::size_t n, std::uint8_t* salida) {
    const std::uint32_t tam = c_.tamano_hunk;
    // `codec` is the map kind, 0 to 3. A slot with no codec or an unknown one ends in the default
    // case as an error.
    const std::uint32_t tipo = c_.compresores[codec];
    bool bien = false;
    switch (tipo) {
    case kZlib: bien = inflar(d, n, salida, tam); break;
    case kLzma: bien = deslzma(d, n, salida, tam, tam); break;
    case kZstd: bien = deszstd(d, n, salida, tam); break;
    case kHuffman: bien = deshuffman(d, n, salida, tam); break;
    case kFlac: {
        // The first byte names the byte order of the samples, 'L' for little and 'B' for big, and
        // the frames start right after it.
        if (n < 1 || (d[0] != 'L' && d[0] != 'B') || tam % 4 != 0) return error("sector");
        Flac f(d + 1, n - 1, bloque_flac(tam, 2048));
        bien = f.decodificar(salida, tam / 4, d[0] == 'B').has_value();
        break;
    }
    case kCdZlib: case kCdLzma: case kCdZstd: case kCdFlac: {
        if (tam % kTramaCd != 0) return error("sector");
        const std::uint32_t tramas = tam / kTramaCd;
        // Sector data and subcode are packed as two separate streams, so each is unpacked whole
        // and then dealt out frame by frame.
        std::vector<std::uint8_t> datos(static_cast<std::size_t>(tramas) * kDatosCd);
        std::vector<std::uint8_t> sub(static_cast<std::size_t>(tramas) * kSubcodigoCd);
        std::vector<std::uint8_t> ecc;
        if (tipo == kCdFlac) {
            // This form has neither the bitmap nor a stored length: the subcode begins where the
            // audio frames end, which is why `decodificar` returns the bytes used. CD audio comes
            // out big-endian.
            Flac f(d, n, bloque_flac(tramas * kDatosCd, kDatosCd));
            const auto usados = f.decodificar(datos.data(), datos.size() / 4, true);
            if (!usados) return error("sector");
            bien = inflar(d + *usados, n - *usados, sub.data(), sub.size());
        } else {
            // The other CD forms start with one bit per frame, then the length of the first
            // stream. A hunk of 8 frames is 19584 bytes, so that is 1 byte of bits and 2 of
            // length, and the sector data begins at byte 3.
            const std::size_t bytes_largo = tam < 65536 ? 2 : 3;
            const std::size_t bytes_ecc = (tramas + 7) / 8;
            const std::size_t cabecera = bytes_ecc + bytes_largo;
            if (n < cabecera) return error("sector");
            ecc.assign(d, d + bytes_ecc);
            const std::size_t largo_base = bytes_largo == 2 ? be16(d + bytes_ecc) : be24(d + bytes_ecc);
            if (n - cabecera < largo_base) return error("sector");
            const std::uint8_t* base = d + cabecera;
            const std::uint8_t* resto = base + largo_base;
            const std::size_t largo_resto = n - cabecera - largo_base;
            switch (tipo) {
            case kCdZlib: bien = inflar(base, largo_base, datos.data(), datos.size()); break;
            // The size hint is that of the sector data alone, not of the hunk; it decides the
            // dictionary size.
            case kCdLzma: bien = deslzma(base, largo_base, datos.data(), datos.size(), static_cast<std::uint32_t>(datos.size())); break;
            default: bien = deszstd(base, largo_base, datos.data(), datos.size()); break;
            }
            // The subcode follows its own rule: zstd for the zstd form, deflate for the others,
            // LZMA included.
            if (bien)
                bien = tipo == kCdZstd ? deszstd(resto, largo_resto, sub.data(), sub.size())
                                       : inflar(resto, largo_resto, sub.data(), sub.size());
        }
        if (!bien) return error("sector");
        // Puts each frame back together as data and then subcode. Its bit is found by number:
        // frame 10 looks at bit 2 of byte 1.
        for (std::uint32_t t = 0; t < tramas; ++t) {
            std::uint8_t* sector = salida + static_cast<std::size_t>(t) * kTramaCd;
            std::memcpy(sector, datos.data() + static_cast<std::size_t>(t) * kDatosCd, kDatosCd);
            std::memcpy(sector + kDatosCd, sub.data() + static_cast<std::size_t>(t) * kSubcodigoCd, kSubcodigoCd);
            // The writer dropped the sync of sectors whose error codes it can rebuild; only the
            // sync is put back (the user data is what is read here; the codes stay zero).
            if (!ecc.empty() && (ecc[t / 8] & (1u << (t % 8))) != 0) std::memcpy(sector, kSincronia, sizeof kSincronia);
        }
        // A hunk whose codes were dropped no longer matches its checksum.
        for (auto byte : ecc)
            if (byte != 0) comprobar_crc_ = false;
        return {};
    }
    default:
        return error("sector");
    }
    if (!bien) return error("sector");
    return {};
}

}  // namespace emuvyr::chd
