#pragma once
// A temporary folder for one test, removed with everything in it at the end.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace apoyo {

namespace fs = std::filesystem;

class CarpetaTemporal {
public:
    CarpetaTemporal();
    ~CarpetaTemporal();
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
    const fs::path& ruta() const { return ruta_; }
    fs::path operator/(std::string_view nombre) const { return ruta_ / fs::path(std::string(nombre)); }

private:
    fs::path ruta_;
};

// Whole file as bytes ("" when missing) and a plain writer for fixtures.
std::string leer(const fs::path& ruta);
void escribir(const fs::path& ruta, std::string_view datos);
// Names of the entries of a folder, sorted.
std::vector<std::string> entradas(const fs::path& carpeta);

}  // namespace apoyo
