/*
 * Swaps the final entry of a zip file by working on byte offsets. Directory parsing reads through
 * a `Leer` callback, so the same code serves an open file and an archive held in memory.
 * entrada_unica cuts a one-entry archive into the two pieces that reemplazar_ultima then splices
 * in. That function finishes its layout checks before it creates the destination. An unsuitable
 * layout gives an empty optional or false, while failing to measure or write a file gives a
 * `Fallo`.
 */
#include "nube/zip_crudo.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "nucleo/descriptor.hpp"
#include "plataforma/archivos.hpp"

namespace nube::zip_crudo {

namespace {

// Zip numbers are stored low byte first, so these signatures start with the letters PK in the
// file: 0x06054b50 is 50 4b 05 06.
constexpr std::uint32_t kFirmaFin = 0x06054b50;
constexpr std::uint32_t kFirmaLocalizador64 = 0x07064b50;
constexpr std::uint32_t kFirmaCentral = 0x02014b50;
constexpr std::uint32_t kFirmaLocal = 0x04034b50;
constexpr std::uint32_t kFirmaDescriptor = 0x08074b50;
// Sizes of the fixed parts of the end, central and local records; names, extra fields and comments
// come after them.
constexpr std::size_t kFin = 22;
constexpr std::size_t kCentral = 46;
constexpr std::size_t kLocal = 30;
constexpr std::uint64_t kMaximo32 = 0xffffffffu;

// The unsigned casts keep bytes from 0x80 up from being sign-extended. Bytes 34 12 read as 0x1234.
// There is no bounds check: the caller guarantees that i + 1 is inside the text.
std::uint16_t u16(std::string_view s, std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8);
}
std::uint32_t u32(std::string_view s, std::size_t i) {
    return static_cast<std::uint32_t>(u16(s, i)) | static_cast<std::uint32_t>(u16(s, i + 2)) << 16;
}
// Overwrites in place, so the text must already reach past the field.
void poner16(std::string& s, std::size_t i, std::uint16_t v) {
    s[i] = static_cast<char>(v & 0xff);
    s[i + 1] = static_cast<char>(v >> 8);
}
void poner32(std::string& s, std::size_t i, std::uint32_t v) {
    poner16(s, i, static_cast<std::uint16_t>(v & 0xffff));
    poner16(s, i + 2, static_cast<std::uint16_t>(v >> 16));
}

// The end record and where it starts: the last one whose comment ends the file exactly.
std::optional<std::pair<std::uint64_t, std::string>> buscar_fin(const Leer& leer, std::uint64_t tamano) {
    if (tamano < kFin) return std::nullopt;
    // The comment's length has 16 bits, so the end record starts at most 22 + 65535 = 65557 bytes
    // before the end of the file.
    const std::uint64_t ventana = std::min<std::uint64_t>(tamano, kFin + 0xffff);
    std::string cola;
    if (!leer(tamano - ventana, static_cast<std::size_t>(ventana), cola) || cola.size() != ventana) return std::nullopt;
    // Searches backwards; the first index tried is size - 22, the last place where a whole record
    // fits. A 22-byte file tries index 0 alone.
    for (std::size_t i = cola.size() - kFin + 1; i-- > 0;) {
        if (u32(cola, i) != kFirmaFin) continue;
        if (i + kFin + u16(cola, i + 20) != cola.size()) continue;
        return std::make_pair(tamano - ventana + i, cola.substr(i));
    }
    return std::nullopt;
}

}  // namespace

std::optional<Directorio> leer_directorio(const Leer& leer, std::uint64_t tamano) {
    auto fin = buscar_fin(leer, tamano);
    if (!fin) return std::nullopt;
    const auto& [donde, e] = *fin;
    const std::uint16_t disco = u16(e, 4), disco_directorio = u16(e, 6);
    const std::uint16_t en_disco = u16(e, 8), total = u16(e, 10);
    const std::uint32_t largo = u32(e, 12), inicio = u32(e, 16);
    // A zip64 archive marks these fields with all ones and keeps the true values elsewhere.
    if (disco != 0 || disco_directorio != 0 || en_disco != total || total == 0xffff || largo == kMaximo32 ||
        inicio == kMaximo32)
        return std::nullopt;
    // The directory must touch the end record: with `inicio` 1000 and `largo` 200, `donde` has to
    // be 1200. The sum is made in 64 bits so it cannot wrap.
    if (static_cast<std::uint64_t>(inicio) + largo != donde) return std::nullopt;
    // A zip64 locator is 20 bytes long and sits right before the end record; the test also keeps
    // the subtraction from wrapping.
    if (donde >= 20) {
        std::string previo;
        if (leer(donde - 20, 4, previo) && previo.size() == 4 && u32(previo, 0) == kFirmaLocalizador64) return std::nullopt;
    }
    Directorio d;
    d.inicio = inicio;
    d.comentario = e.substr(kFin);
    std::string cd;
    if (largo > 0 && (!leer(inicio, largo, cd) || cd.size() != largo)) return std::nullopt;
    std::size_t i = 0;
    for (std::uint16_t k = 0; k < total; ++k) {
        // `i` never passes cd.size(), because the check below makes each record fit before
        // advancing, so this subtraction cannot wrap.
        if (cd.size() - i < kCentral || u32(cd, i) != kFirmaCentral) return std::nullopt;
        const std::size_t n = u16(cd, i + 28), x = u16(cd, i + 30), c = u16(cd, i + 32);
        if (cd.size() - i - kCentral < n + x + c) return std::nullopt;
        Registro r;
        r.banderas = u16(cd, i + 8);
        r.comprimido = u32(cd, i + 20);
        r.local = u32(cd, i + 42);
        if (u16(cd, i + 34) != 0 || r.comprimido == kMaximo32 || u32(cd, i + 24) == kMaximo32 || r.local == kMaximo32)
            return std::nullopt;
        if (r.local >= inicio) return std::nullopt;
        r.nombre = cd.substr(i + kCentral, n);
        r.crudo = cd.substr(i, kCentral + n + x + c);
        i += r.crudo.size();
        d.registros.push_back(std::move(r));
    }
    // Bytes left over mean that the record count and the directory's length disagree.
    if (i != cd.size()) return std::nullopt;
    return d;
}

std::optional<Entrada> entrada_unica(std::string_view archivo) {
    const Leer leer = [&](std::uint64_t desde, std::size_t n, std::string& salida) {
        // The start is compared first, so the subtraction cannot wrap.
        if (desde > archivo.size() || archivo.size() - desde < n) return false;
        salida.assign(archivo.substr(static_cast<std::size_t>(desde), n));
        return true;
    };
    auto d = leer_directorio(leer, archivo.size());
    // The entry must start at byte 0, since everything before the directory is taken as its local
    // part, including any data descriptor after the data.
    if (!d || d->registros.size() != 1 || d->registros[0].local != 0) return std::nullopt;
    return Entrada{std::string(archivo.substr(0, static_cast<std::size_t>(d->inicio))), std::move(d->registros[0].crudo)};
}

namespace {

// Reads errno, so it must be called before anything else can change it.
nucleo::Fallo fallo_errno() { return nucleo::fallo(std::error_code(errno, std::generic_category()).message()); }

bool leer_en(int fd, std::uint64_t desde, std::size_t n, std::string& salida) {
    salida.resize(n);
    std::size_t hecho = 0;
    // One read may give fewer bytes than asked. Reaching the end of the file early counts as
    // failure.
    while (hecho < n) {
        const long r = plataforma::archivos::leer_en(fd, salida.data() + hecho, n - hecho, desde + hecho);
        if (r <= 0) return false;
        hecho += static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

nucleo::Resultado<bool> reemplazar_ultima(const std::filesystem::path& origen, const std::filesystem::path& destino,
                                          std::string_view nombre, const Entrada& nueva) {
    auto de = plataforma::archivos::abrir_archivo(origen);
    // EINVAL is answered as "not applicable", so the caller can take its usual way; other errors
    // are reported.
    if (!de.valido()) return errno == EINVAL ? nucleo::Resultado<bool>(false) : fallo_errno();
    const auto tamano = plataforma::archivos::tamano(de.get());
    const auto modo = plataforma::archivos::modo(de.get());
    if (!tamano || !modo) return fallo_errno();
    const Leer leer = [&](std::uint64_t desde, std::size_t n, std::string& salida) { return leer_en(de.get(), desde, n, salida); };
    const auto d = leer_directorio(leer, *tamano);
    if (!d) return false;

    const Registro* ultima = nullptr;
    for (const auto& r : d->registros) {
        if (r.nombre != nombre) continue;
        if (ultima) return false;  // the name twice: which one readers take is not ours to pick
        ultima = &r;
    }
    if (!ultima) return false;
    // Every other entry's data ends before the replaced one begins, or the copied bytes would cut it.
    for (const auto& r : d->registros) {
        if (&r == ultima) continue;
        if (r.local >= ultima->local) return false;
        std::string cabecera;
        if (!leer(r.local, kLocal, cabecera) || u32(cabecera, 0) != kFirmaLocal) return false;
        // The name and extra lengths come from the local header, whose extra field may differ from
        // the central one; the size comes from the central record, as the local one may be zero.
        // Header at 0, name of 5, no extra and 100 bytes of data end at 135.
        std::uint64_t final = r.local + kLocal + u16(cabecera, 26) + u16(cabecera, 28) + r.comprimido;
        // Bit 3 means a data descriptor follows the data: 12 bytes, or 16 with its optional
        // signature.
        if (r.banderas & 0x08) {
            std::string firma;
            final += (leer(final, 4, firma) && u32(firma, 0) == kFirmaDescriptor) ? 16 : 12;
        }
        if (final > ultima->local) return false;
    }
    if (nueva.central.size() < kCentral || nueva.local.size() < kLocal) return false;
    std::string directorio;
    // The other records are copied untouched: their data keeps its place, so their offsets stay
    // right.
    for (const auto& r : d->registros)
        if (&r != ultima) directorio += r.crudo;
    std::string propia = nueva.central;
    poner32(propia, 42, static_cast<std::uint32_t>(ultima->local));
    directorio += propia;
    const std::uint64_t inicio = ultima->local + nueva.local.size();
    // Staying below the zip64 mark also means the 32-bit casts below lose nothing.
    if (inicio + directorio.size() >= kMaximo32) return false;
    // Zero filled, so the disk numbers, not written below, stay at 0 for a single disk.
    std::string fin(kFin, '\0');
    poner32(fin, 0, kFirmaFin);
    poner16(fin, 8, static_cast<std::uint16_t>(d->registros.size()));
    poner16(fin, 10, static_cast<std::uint16_t>(d->registros.size()));
    poner32(fin, 12, static_cast<std::uint32_t>(directorio.size()));
    poner32(fin, 16, static_cast<std::uint32_t>(inicio));
    poner16(fin, 20, static_cast<std::uint16_t>(d->comentario.size()));
    fin += d->comentario;

    auto a = plataforma::archivos::crear_escritura_con_modo(destino, *modo);
    if (!a.valido()) return fallo_errno();
    // The chain follows the file's order: old bytes, new entry, directory, end record. It stops at
    // the first failure.
    const bool escrito = plataforma::archivos::copiar_principio(de.get(), a.get(), ultima->local) && nucleo::escribir_todo(a.get(), nueva.local) &&
                         nucleo::escribir_todo(a.get(), directorio) && nucleo::escribir_todo(a.get(), fin);
    // Kept now because closing the file may overwrite errno.
    const int error = errno;
    // The file is closed even after a failed write, and a failed close counts as a failure too.
    // The error-code form of remove does not throw over the error being reported.
    if (!a.cerrar() || !escrito) {
        std::error_code ec;
        std::filesystem::remove(destino, ec);
        return nucleo::fallo(std::error_code(escrito ? EIO : (error ? error : EIO), std::generic_category()).message());
    }
    return true;
}

}  // namespace nube::zip_crudo
