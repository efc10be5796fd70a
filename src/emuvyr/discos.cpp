/*
 * Reads disc images stored plain, as CSO or as CHD through one byte-stream interface, and looks
 * inside them to tell which console they belong to. `abrir_imagen` picks the reader by extension;
 * the compressed ones turn a byte position into a 2048-byte sector, rebuild it in `construir` and
 * serve reads from that cached copy. On top of the stream, `formato_sector` has to run first,
 * because its result tells `leer_sectores` where each sector's data lies. The ISO descriptor is
 * read next, and it leads to the root folder and the files in it. Reads share the image's position
 * and caches, so even looking at an image changes its state.
 */
#include "emuvyr/discos.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <optional>

#include <zlib.h>

#include "emuvyr/chd.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace emuvyr::discos {

namespace {

// Bytes of user data in a sector, and bytes of a whole raw CD sector with its sync, header and
// correction data.
constexpr std::uint32_t kSector = 2048;
constexpr std::uint32_t kSectorCrudo = 2352;
// The sync pattern that opens a raw CD data sector; finding it is how a raw sector is told from
// plain data.
constexpr std::uint8_t kSincronia[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(const std::uint8_t* p) { return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32; }

nucleo::Fallo fallo_sector() { return nucleo::fallo("sector"); }

// The seek rule the compressed readers share; the position moves only on success.
nucleo::Resultado<std::uint64_t> mover(std::uint64_t& pos, std::uint64_t largo, Desde desde, std::int64_t d) {
    std::uint64_t base = desde == Desde::inicio ? 0 : desde == Desde::fin ? largo : pos;
    if (desde == Desde::inicio) {
        if (d < 0) return nucleo::fallo("posición");
        pos = static_cast<std::uint64_t>(d);
        return pos;
    }
    std::uint64_t nueva;
    if (d >= 0) {
        if (base > std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(d)) return nucleo::fallo("posición");
        nueva = base + static_cast<std::uint64_t>(d);
    } else {
        // Negating the lowest int64 would overflow, so 1 is added before the sign change and again
        // after it: -1 gives 0 + 1 = 1, and the lowest value gives 2^63.
        const std::uint64_t menos = static_cast<std::uint64_t>(-(d + 1)) + 1;
        if (menos > base) return nucleo::fallo("posición");
        nueva = base - menos;
    }
    pos = nueva;
    return pos;
}

class Plana final : public Imagen {
public:
    // `largo_` is taken from `f_`, not from the parameter, which has already been moved from; this
    // relies on `f_` being declared first.
    explicit Plana(std::unique_ptr<Fuente> f) : f_(std::move(f)), largo_(f_->largo()) {}
    nucleo::Resultado<std::size_t> leer(std::uint8_t* destino, std::size_t n) override {
        const auto r = f_->leer_en(pos_, destino, n);
        if (r < 0) return nucleo::fallo("lectura");
        pos_ += static_cast<std::uint64_t>(r);
        return static_cast<std::size_t>(r);
    }
    nucleo::Resultado<std::uint64_t> buscar(Desde desde, std::int64_t d) override { return mover(pos_, largo_, desde, d); }
    std::uint64_t largo() const override { return largo_; }
    std::uint64_t posicion() const override { return pos_; }

private:
    std::unique_ptr<Fuente> f_;
    std::uint64_t largo_;
    std::uint64_t pos_ = 0;
};

// What both compressed readers share: one cached 2048-byte sector and the position.
class PorSectores : public Imagen {
public:
    // Serves at most what is left of one sector, so a request that crosses a boundary comes back
    // short and the caller has to ask again, as `leer_en_imagen` does. At position 2000 a request
    // for 100 bytes yields 48. Zero means the end.
    nucleo::Resultado<std::size_t> leer(std::uint8_t* destino, std::size_t n) override {
        if (pos_ >= largo_ || n == 0) return std::size_t{0};
        const std::uint64_t sector = pos_ / kSector;
        if (!sector_ || *sector_ != sector) {
            // Forgotten before rebuilding, since a failed `construir` may leave the buffer half
            // changed and it must not pass for the old sector.
            sector_.reset();
            auto r = construir(sector, datos_sector_);
            if (!r) return r.error();
            sector_ = sector;
        }
        const std::size_t dentro = pos_ % kSector;
        if (dentro >= datos_sector_.size()) return std::size_t{0};
        const std::size_t cuantos = std::min(n, datos_sector_.size() - dentro);
        std::memcpy(destino, datos_sector_.data() + dentro, cuantos);
        pos_ += cuantos;
        return cuantos;
    }
    nucleo::Resultado<std::uint64_t> buscar(Desde desde, std::int64_t d) override { return mover(pos_, largo_, desde, d); }
    std::uint64_t largo() const override { return largo_; }
    std::uint64_t posicion() const override { return pos_; }

protected:
    // Fills `salida` with the user data of one sector. Fewer than 2048 bytes are allowed, and a
    // read starting past what was filled returns 0.
    virtual nucleo::Resultado<void> construir(std::uint64_t sector, std::vector<std::uint8_t>& salida) = 0;
    std::uint64_t largo_ = 0;

private:
    std::uint64_t pos_ = 0;
    // The number of the sector held in `datos_sector_`; empty when the buffer holds nothing valid.
    std::optional<std::uint64_t> sector_;
    std::vector<std::uint8_t> datos_sector_;
};

class Cso final : public PorSectores {
public:
    Cso(std::unique_ptr<Fuente> f, std::vector<std::uint32_t> indice, std::uint64_t tamano, std::uint32_t bloque,
        std::uint8_t version, std::uint8_t desplazamiento)
        : f_(std::move(f)), indice_(std::move(indice)), bloque_(bloque), version_(version), corrimiento_(desplazamiento) {
        largo_ = tamano;
    }

protected:
    nucleo::Resultado<void> construir(std::uint64_t sector, std::vector<std::uint8_t>& salida) override {
        // A block may hold several sectors. With blocks of 8192 bytes, sector 5 starts at byte
        // 10240, which is block 1, at 2048 within it.
        const std::uint64_t bloque = sector * kSector / bloque_;
        if (!bloque_cache_ || *bloque_cache_ != bloque) {
            bloque_cache_.reset();
            // The index has one entry more than there are blocks, since a block ends where the
            // next begins; the last entry only marks an end.
            if (bloque + 1 >= indice_.size()) return fallo_sector();
            const std::uint32_t entrada = indice_[bloque];
            // The top bit is a flag and the other 31 are the offset, stored shifted right by
            // `corrimiento_`. Widening to 64 bits before the shift keeps large offsets whole.
            const std::uint64_t inicio = static_cast<std::uint64_t>(entrada & 0x7FFFFFFFu) << corrimiento_;
            const std::uint64_t fin = static_cast<std::uint64_t>(indice_[bloque + 1] & 0x7FFFFFFFu) << corrimiento_;
            if (fin < inicio) return fallo_sector();
            // The cap keeps a damaged index from asking for a huge buffer: at most two blocks are
            // ever read for one.
            const std::uint64_t guardado = std::min<std::uint64_t>(fin - inicio, 2ull * bloque_);
            const bool marcado = (entrada & 0x80000000u) != 0;
            bool plano;
            // The flag changes meaning with the version. Before 2 it marks a block stored without
            // compression; from 2 on, a block is plain when its stored size reaches the full block
            // size.
            if (version_ >= 2) {
                plano = guardado >= bloque_;
                if (marcado && !plano) return fallo_sector();  // LZ4, which this reader does not decode
            } else {
                plano = marcado;
            }
            if (plano) {
                datos_bloque_.resize(bloque_);
                if (!f_->leer_exacto(inicio, datos_bloque_.data(), bloque_)) return fallo_sector();
            } else {
                comprimido_.resize(guardado);
                if (!f_->leer_exacto(inicio, comprimido_.data(), comprimido_.size())) return fallo_sector();
                if (!inflar(comprimido_, bloque_, datos_bloque_)) return fallo_sector();
            }
            bloque_cache_ = bloque;
        }
        const std::uint64_t desde = sector * kSector % bloque_;
        // An inflated block can be shorter than `bloque_`. A sector starting past its data is an
        // error, while one starting exactly at its end comes out empty.
        if (desde > datos_bloque_.size()) return fallo_sector();
        const std::uint64_t hasta = std::min<std::uint64_t>(desde + kSector, datos_bloque_.size());
        salida.assign(datos_bloque_.begin() + static_cast<std::ptrdiff_t>(desde),
                      datos_bloque_.begin() + static_cast<std::ptrdiff_t>(hasta));
        return {};
    }

private:
    // Raw deflate, the output cut at `maximo`.
    static bool inflar(const std::vector<std::uint8_t>& entrada, std::uint32_t maximo, std::vector<std::uint8_t>& salida) {
        salida.resize(maximo);
        z_stream z{};
        // Negative window bits ask zlib for raw deflate, without a header or checksum.
        if (inflateInit2(&z, -15) != Z_OK) return false;
        z.next_in = const_cast<Bytef*>(entrada.data());
        z.avail_in = static_cast<uInt>(entrada.size());
        z.next_out = salida.data();
        z.avail_out = maximo;
        int r = Z_OK;
        while (r == Z_OK && z.avail_out > 0) r = inflate(&z, Z_NO_FLUSH);
        // Success means that the stream ended or the output filled up. Input that runs out before
        // either is a failure, while bytes left over after the stream's end, such as alignment
        // padding, are ignored.
        const bool bien = r == Z_STREAM_END || (r == Z_OK && z.avail_out == 0) || (r == Z_BUF_ERROR && z.avail_out == 0);
        salida.resize(maximo - z.avail_out);
        inflateEnd(&z);
        return bien;
    }

    std::unique_ptr<Fuente> f_;
    std::vector<std::uint32_t> indice_;
    std::uint32_t bloque_;
    std::uint8_t version_;
    std::uint8_t corrimiento_;
    std::optional<std::uint64_t> bloque_cache_;
    std::vector<std::uint8_t> datos_bloque_;
    std::vector<std::uint8_t> comprimido_;
};

// Where the user data starts in a raw sector: 12 bytes of sync and 4 of header make 16, and mode
// 2, given by byte 15, adds a subheader of 8 to make 24. Without the sync it is 0, and the data is
// taken from the start.
std::uint32_t datos_en_crudo(const std::uint8_t* p, std::size_t n) {
    if (n < 16 || std::memcmp(p, kSincronia, sizeof kSincronia) != 0) return 0;
    return p[15] == 2 ? 24 : 16;
}

class Chd final : public PorSectores {
public:
    explicit Chd(std::unique_ptr<chd::Imagen> im) : im_(std::move(im)) {
        const auto& c = im_->cabecera();
        // The image shows only user data, so its length is the number of whole units times 2048:
        // 24'480'000 bytes in units of 2448 are 10'000 sectors, or 20'480'000 bytes.
        largo_ = c.tamano_logico / c.tamano_unidad * kSector;
        hunk_.resize(c.tamano_hunk);
    }

protected:
    nucleo::Resultado<void> construir(std::uint64_t sector, std::vector<std::uint8_t>& salida) override {
        const auto& c = im_->cabecera();
        std::uint64_t logico = sector * c.tamano_unidad;
        // Units of 2352 bytes or more are read as raw sectors, and whatever follows byte 2352,
        // such as subchannel data, is left out. Smaller units give their first 2048 bytes.
        const std::size_t quiero = c.tamano_unidad >= kSectorCrudo ? kSectorCrudo : kSector;
        crudo_.clear();
        // Gathers the sector piece by piece, because it may begin in one hunk and end in the next.
        // Each turn copies up to the nearest of the hunk's end, the image's end and the bytes
        // still wanted.
        while (crudo_.size() < quiero) {
            if (logico >= c.tamano_logico) return fallo_sector();
            const std::uint64_t n = logico / c.tamano_hunk;
            if (n >= 0x100000000ull || n >= c.hunks) return fallo_sector();
            if (!hunk_valido_ || hunk_n_ != n) {
                // Marked invalid before the read, since a failed one may leave `hunk_` partly
                // overwritten.
                hunk_valido_ = false;
                if (auto r = im_->leer_hunk(n, hunk_.data()); !r) return fallo_sector();
                hunk_n_ = n;
                hunk_valido_ = true;
            }
            const std::uint64_t dentro = logico % c.tamano_hunk;
            const std::uint64_t cuantos =
                std::min({c.tamano_logico - logico, c.tamano_hunk - dentro, static_cast<std::uint64_t>(quiero - crudo_.size())});
            crudo_.insert(crudo_.end(), hunk_.begin() + static_cast<std::ptrdiff_t>(dentro),
                          hunk_.begin() + static_cast<std::ptrdiff_t>(dentro + cuantos));
            logico += cuantos;
        }
        std::size_t desde = 0;
        // The raw framing is removed here sector by sector, so a disc that mixes modes still comes
        // out as continuous 2048-byte sectors.
        if (quiero == kSectorCrudo) desde = datos_en_crudo(crudo_.data(), crudo_.size());
        if (crudo_.size() < desde + kSector) salida.clear();
        else salida.assign(crudo_.begin() + static_cast<std::ptrdiff_t>(desde),
                           crudo_.begin() + static_cast<std::ptrdiff_t>(desde + kSector));
        return {};
    }

private:
    std::unique_ptr<chd::Imagen> im_;
    std::vector<std::uint8_t> hunk_;
    std::uint64_t hunk_n_ = 0;
    bool hunk_valido_ = false;
    std::vector<std::uint8_t> crudo_;
};

std::string extension_minuscula(const fs::path& ruta) {
    std::string e = ruta.extension().string();
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    return nucleo::texto::minusculas_ascii(e);
}

}  // namespace

std::unique_ptr<Imagen> imagen_plana(std::unique_ptr<Fuente> f) {
    if (!f) return nullptr;
    return std::make_unique<Plana>(std::move(f));
}

std::unique_ptr<Imagen> imagen_cso(std::unique_ptr<Fuente> f) {
    if (!f) return nullptr;
    std::uint8_t c[24];
    if (!f->leer_exacto(0, c, sizeof c)) return nullptr;
    if (std::memcmp(c, "CISO", 4) != 0) return nullptr;
    const std::uint64_t tamano = le64(c + 8);
    const std::uint32_t bloque = le32(c + 16);
    // The limits keep the block size from being zero, which is a divisor below and in `construir`,
    // and bound the buffers allocated for each block.
    if (bloque < 2048 || bloque > 1'048'576) return nullptr;
    if (tamano < 1 || tamano > 68'719'476'736ull) return nullptr;
    // Rounded up so a partial last block counts: 10'000 bytes in blocks of 2048 are 5 blocks,
    // hence 6 index entries and 24 bytes of index.
    const std::uint64_t bloques = (tamano + bloque - 1) / bloque;
    const std::uint64_t bytes_indice = 4 * (bloques + 1);
    // The index is sized from the header: checked against the file before it is allocated.
    if (f->largo() < 24 + bytes_indice) return nullptr;
    std::vector<std::uint8_t> crudo(bytes_indice);
    if (!f->leer_exacto(24, crudo.data(), crudo.size())) return nullptr;
    auto indice = leer_indice_bloques(crudo.data(), crudo.size());
    // With the shift held to 31, a 31-bit offset stays within 62 bits and the shift in `construir`
    // cannot overflow.
    return std::make_unique<Cso>(std::move(f), std::move(indice), tamano, bloque, c[20], std::min<std::uint8_t>(c[21], 31));
}

std::unique_ptr<Imagen> imagen_chd(std::unique_ptr<Fuente> f) {
    if (!f) return nullptr;
    auto im = chd::Imagen::abrir(std::move(f));
    if (!im) return nullptr;
    // A smaller unit cannot hold a sector's data, and a unit of 0 would make the constructor of
    // `Chd` divide by zero.
    if ((*im)->cabecera().tamano_unidad < 2048) return nullptr;
    return std::make_unique<Chd>(std::move(*im));
}

// The extension alone chooses the reader. A ".chd" or ".cso" that its reader refuses gives null
// and is not retried as a plain image.
std::unique_ptr<Imagen> abrir_imagen(const fs::path& ruta) {
    const std::string ext = extension_minuscula(ruta);
    auto f = fuente_de_archivo(ruta);
    if (!f) return nullptr;
    if (ext == "chd") return imagen_chd(std::move(f));
    if (ext == "cso") return imagen_cso(std::move(f));
    return imagen_plana(std::move(f));
}

// Entries are little-endian 32-bit values; one to three bytes left over at the end are ignored.
std::vector<std::uint32_t> leer_indice_bloques(const std::uint8_t* datos, std::size_t bytes) {
    std::vector<std::uint32_t> v(bytes / 4);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = le32(datos + 4 * i);
    return v;
}

// Repeats the read until it has `n` bytes, because one call may stop at a sector's end. A failed
// seek, a read error and the end of the image all just shorten the result, so callers check its
// size.
std::vector<std::uint8_t> leer_en_imagen(Imagen& im, std::uint64_t desplazamiento, std::size_t n) {
    std::vector<std::uint8_t> v;
    if (desplazamiento > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return v;
    if (!im.buscar(Desde::inicio, static_cast<std::int64_t>(desplazamiento))) return v;
    v.resize(n);
    std::size_t hecho = 0;
    while (hecho < n) {
        auto r = im.leer(v.data() + hecho, n - hecho);
        if (!r || *r == 0) break;
        hecho += *r;
    }
    v.resize(hecho);
    return v;
}

// The same loop straight on a source, which takes the offset with every call and so needs no seek.
std::vector<std::uint8_t> leer_en(Fuente& f, std::uint64_t desplazamiento, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    std::size_t hecho = 0;
    while (hecho < n) {
        const auto r = f.leer_en(desplazamiento + hecho, v.data() + hecho, n - hecho);
        if (r <= 0) break;
        hecho += static_cast<std::size_t>(r);
    }
    v.resize(hecho);
    return v;
}

// Looks only at the first 16 bytes and takes the whole image to follow the same layout. An image
// from `Chd` has already lost its raw framing by this point.
FormatoSector formato_sector(Imagen& im) {
    const auto c = leer_en_imagen(im, 0, 16);
    if (c.size() == 16 && std::memcmp(c.data(), kSincronia, sizeof kSincronia) == 0)
        return c[15] == 2 ? FormatoSector{kSectorCrudo, 24} : FormatoSector{kSectorCrudo, 16};
    return {};
}

std::vector<std::uint8_t> leer_sectores(Imagen& im, FormatoSector f, std::uint64_t primero, std::uint64_t cuantos) {
    std::vector<std::uint8_t> v;
    for (std::uint64_t s = primero; s < primero + cuantos; ++s) {
        // In a raw mode 2 image, sector 16 has its data at 16 * 2352 + 24 = 37656.
        const auto uno = leer_en_imagen(im, s * f.tamano + f.datos, kSector);
        v.insert(v.end(), uno.begin(), uno.end());
    }
    return v;
}

// Sector 16 is where ISO 9660 puts its first volume descriptor, with the signature after a type
// byte. Only 6 bytes are assured to the caller, so each user checks for the length it needs.
std::optional<std::vector<std::uint8_t>> leer_descriptor_iso(Imagen& im, FormatoSector f) {
    auto d = leer_sectores(im, f, 16, 1);
    if (d.size() < 6 || std::memcmp(d.data() + 1, "CD001", 5) != 0) return std::nullopt;
    return d;
}

// Finds a file in the root folder and returns its first sector. `nombre` must be in upper case,
// because only the names on the disc are converted.
std::optional<std::vector<std::uint8_t>> leer_de_raiz(Imagen& im, FormatoSector f, const std::vector<std::uint8_t>& descriptor,
                                                      std::string_view nombre) {
    // The root folder's record starts at byte 156 of the descriptor. Its first sector is at 158
    // and its length in bytes at 166, so 170 bytes are needed.
    if (descriptor.size() < 170) return std::nullopt;
    const std::uint32_t extension = le32(descriptor.data() + 158);
    const std::uint32_t largo = le32(descriptor.data() + 166);
    std::uint64_t sectores = (static_cast<std::uint64_t>(largo) + kSector - 1) / kSector;
    // The length comes from the disc, so the search is held to between 1 and 8 sectors: 5000 bytes
    // need 3, a length of 0 still reads 1, and entries beyond 16 KiB are not looked at.
    sectores = std::clamp<std::uint64_t>(sectores, 1, 8);
    const auto raiz = leer_sectores(im, f, extension, sectores);
    std::size_t i = 0;
    while (i < raiz.size()) {
        const std::size_t largo_registro = raiz[i];
        if (largo_registro == 0) {
            // Records do not cross sectors, and a zero length means the rest of this one is
            // padding: from 1900 the search jumps to 2048. Stepping by the zero itself would loop
            // forever.
            i = (i / kSector + 1) * kSector;
            continue;
        }
        // A record has 33 fixed bytes before its name. One that is shorter or runs past the data
        // read ends the search, as the place of the next can no longer be known.
        if (i + largo_registro > raiz.size() || largo_registro < 33) return std::nullopt;
        const std::size_t largo_nombre = raiz[i + 32];
        if (largo_registro < 33 + largo_nombre) return std::nullopt;
        const std::string propio = nucleo::utf8::con_sustitucion(
            std::string_view(reinterpret_cast<const char*>(raiz.data() + i + 33), largo_nombre));
        std::string mayus = propio;
        for (char& ch : mayus)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        // Names on disc may carry a version after a semicolon: "SYSTEM.CNF;1" matches
        // "SYSTEM.CNF", while "SYSTEM.CNFX" does not.
        const bool coincide = mayus == nombre || (mayus.size() > nombre.size() && mayus.compare(0, nombre.size(), nombre) == 0 &&
                                                  mayus[nombre.size()] == ';');
        // One sector is read whatever the file's length, so the result can include bytes after the
        // file's end.
        if (coincide) return leer_sectores(im, f, le32(raiz.data() + i + 2), 1);
        i += largo_registro;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> leer_archivo_disco(const fs::path& ruta, std::string_view nombre) {
    auto im = abrir_imagen(ruta);
    if (!im) return std::nullopt;
    const auto f = formato_sector(*im);
    const auto d = leer_descriptor_iso(*im, f);
    if (!d) return std::nullopt;
    return leer_de_raiz(*im, f, *d, nombre);
}

// Tries the surest signs first. `cd` matters only in the last test, where the disc names its
// platform but has no SYSTEM.CNF to tell the two consoles apart.
std::optional<std::string_view> sistema_de_disco(Imagen& im, bool cd) {
    const auto c = leer_en_imagen(im, 0, 48);
    static constexpr std::uint8_t kWii[4] = {0x5D, 0x1C, 0x9E, 0xA3};
    static constexpr std::uint8_t kGameCube[4] = {0xC2, 0x33, 0x9F, 0x3D};
    // These marks lie at the very start of the image and are tested before the ISO descriptor,
    // whose absence would otherwise end the search with nothing.
    if ((c.size() >= 32 && std::memcmp(c.data() + 28, kGameCube, 4) == 0) ||
        (c.size() >= 28 && std::memcmp(c.data() + 24, kWii, 4) == 0))
        return "gc_wii";
    const auto f = formato_sector(im);
    const auto d = leer_descriptor_iso(im, f);
    if (!d || d->size() < 40) return std::nullopt;
    const std::string sistema_crudo(reinterpret_cast<const char*>(d->data() + 8), 32);
    std::string sistema = nucleo::utf8::con_sustitucion(sistema_crudo);
    // The system name is a fixed field of 32 bytes filled up with spaces, so both ends are trimmed
    // before it is compared.
    while (!sistema.empty() && std::isspace(static_cast<unsigned char>(sistema.back())))
        sistema.pop_back();
    std::size_t ini = 0;
    while (ini < sistema.size() && std::isspace(static_cast<unsigned char>(sistema[ini]))) ++ini;
    sistema.erase(0, ini);
    if (sistema.rfind("PSP GAME", 0) == 0) return "psp";
    if (auto cnf = leer_de_raiz(im, f, *d, "SYSTEM.CNF")) {
        std::string texto = nucleo::utf8::con_sustitucion(std::string_view(reinterpret_cast<const char*>(cnf->data()), cnf->size()));
        for (char& ch : texto)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        // Discs of the second console start their program with a BOOT2 line and those of the first
        // with BOOT. The text was put in upper case above, so the case used on the disc does not
        // matter.
        return texto.find("BOOT2") != std::string::npos ? "ps2" : "ps1";
    }
    if (sistema.size() >= 11 && sistema.compare(0, 11, "PLAYSTATION") == 0) return cd ? "ps1" : "ps2";
    return std::nullopt;
}

}  // namespace emuvyr::discos
