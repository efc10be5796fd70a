/*
 * Builds small disc images for the tests by writing files and calling xorriso and python3 through
 * the shell. An ISO made from a folder tree is the usual start; the raw sector image and the
 * compressed one are derived from it, and the cue sheet refers to the raw image by file name.
 * Paths pass through the quoting helper before they reach a command line. A failing tool raises an
 * exception, so a test does not go on with a missing image.
 */
#include "imagenes.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "apoyo/temporal.hpp"

namespace prueba_emuvyr {

bool ejecutar(const std::string& linea) { return std::system((linea + " >/dev/null 2>&1").c_str()) == 0; }

std::string comillas(const fs::path& p) {
    std::string s = "'";
    // A quote inside the path closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    for (char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

fs::path hacer_iso(const fs::path& destino, const std::map<std::string, std::string>& archivos, const std::string& sistema) {
    // Creating this staging folder also creates any missing parents of the destination.
    const fs::path arbol = destino.string() + ".arbol";
    fs::create_directories(arbol);
    for (const auto& [nombre, datos] : archivos) apoyo::escribir(arbol / nombre, datos);
    std::string linea = "xorriso -as mkisofs -quiet -o " + comillas(destino);
    if (!sistema.empty()) linea += " -sysid " + comillas(sistema);
    linea += " " + comillas(arbol);
    if (!ejecutar(linea)) throw std::runtime_error("xorriso failed: " + linea);
    fs::remove_all(arbol);
    return destino;
}

std::vector<std::uint8_t> bytes_de(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void escribir_bytes(const fs::path& ruta, const std::vector<std::uint8_t>& b) {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

fs::path hacer_bin(const fs::path& iso, const fs::path& destino, int modo) {
    const auto datos = bytes_de(iso);
    std::vector<std::uint8_t> salida;
    // Whole 2048-byte sectors only; a shorter tail is dropped.
    const std::size_t sectores = datos.size() / 2048;
    for (std::size_t s = 0; s < sectores; ++s) {
        std::vector<std::uint8_t> sector(2352, 0);
        // Sync pattern: ten FF bytes between the zeros at 0 and 11.
        for (int i = 1; i <= 10; ++i) sector[static_cast<std::size_t>(i)] = 0xFF;
        // Disc time starts two seconds in, at 75 sectors a second. Sector 0 becomes 150, stored as
        // 00:02:00.
        const std::size_t lba = s + 150;
        auto bcd = [](std::size_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
        sector[12] = bcd(lba / 4500);
        sector[13] = bcd(lba / 75 % 60);
        sector[14] = bcd(lba % 75);
        sector[15] = static_cast<std::uint8_t>(modo);
        // Mode 2 has eight more bytes of subheader before the data. They stay zero here, as does
        // everything after the data.
        const std::size_t inicio = modo == 2 ? 24 : 16;
        std::copy_n(datos.begin() + static_cast<std::ptrdiff_t>(s * 2048), 2048, sector.begin() + static_cast<std::ptrdiff_t>(inicio));
        salida.insert(salida.end(), sector.begin(), sector.end());
    }
    escribir_bytes(destino, salida);
    return destino;
}

fs::path hacer_cue(const fs::path& bin, const fs::path& destino) {
    // The track type is fixed to the layout hacer_bin writes with modo 2.
    apoyo::escribir(destino, "FILE \"" + bin.filename().string() + "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    return destino;
}

fs::path hacer_cso(const fs::path& iso, const fs::path& destino, int version, int bloque) {
    // The index has one entry more than there are blocks, so every block's length is the gap to
    // the next offset. An image of 5000 bytes in blocks of 2048 gives 3 blocks, the last padded
    // with zeros, and data starting at 24 + 4 * 4 = 40. Below version 2 a stored block is marked
    // by the top bit of its offset; from 2 on it is recognisable by its full length alone.
    const std::string guion = R"(
import struct, sys, zlib
src, dst, version, bloque = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = open(src, 'rb').read()
n = (len(data) + bloque - 1) // bloque
out = bytearray(b'CISO' + struct.pack('<IQIBBH', 24, len(data), bloque, version, 0, 0))
pos = 24 + 4 * (n + 1)
index, blocks = [], []
for i in range(n):
    raw = data[i*bloque:(i+1)*bloque].ljust(bloque, b'\0')
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    comp = c.compress(raw) + c.flush()
    if len(comp) >= bloque:
        index.append(pos | (0x80000000 if version < 2 else 0)); blocks.append(raw)
        pos += bloque
    else:
        index.append(pos); blocks.append(comp); pos += len(comp)
index.append(pos)
out += b''.join(struct.pack('<I', x) for x in index) + b''.join(blocks)
open(dst, 'wb').write(out)
)";
    const fs::path script = destino.string() + ".py";
    apoyo::escribir(script, guion);
    const bool bien = ejecutar("python3 " + comillas(script) + " " + comillas(iso) + " " + comillas(destino) + " " +
                               std::to_string(version) + " " + std::to_string(bloque));
    // Removed before the result is checked, so a failed run leaves no script behind.
    fs::remove(script);
    if (!bien) throw std::runtime_error("cso script failed");
    return destino;
}

}  // namespace prueba_emuvyr
