#pragma once
// Disc images, compressed images and archives made at test time with Debian's own tools.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace prueba_emuvyr {

namespace fs = std::filesystem;

// Runs a shell command line; true when it exits with 0.
bool ejecutar(const std::string& linea);
std::string comillas(const fs::path& p);

// An ISO 9660 image holding `archivos` (name → contents) in its root, with a system identifier.
fs::path hacer_iso(const fs::path& destino, const std::map<std::string, std::string>& archivos,
                   const std::string& sistema = "");
// The same image as raw 2352-byte CD sectors (mode 1 or mode 2 form 1), and a .cue naming it.
fs::path hacer_bin(const fs::path& iso, const fs::path& destino, int modo);
fs::path hacer_cue(const fs::path& bin, const fs::path& destino);
// A CSO of the image: version and block size as asked, blocks deflated unless storing is shorter.
fs::path hacer_cso(const fs::path& iso, const fs::path& destino, int version = 1, int bloque = 2048);

std::vector<std::uint8_t> bytes_de(const fs::path& ruta);
void escribir_bytes(const fs::path& ruta, const std::vector<std::uint8_t>& b);

}  // namespace prueba_emuvyr
