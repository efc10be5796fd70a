/*
 * Creates and removes a test's own folder and reads, writes and lists the files in it.
 */
#include "apoyo/temporal.hpp"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace apoyo {

// mkdtemp creates the folder and writes its final name over the X's in plantilla, so ruta_ is
// taken afterwards.
CarpetaTemporal::CarpetaTemporal() {
    std::string plantilla = (fs::temp_directory_path() / "kestrun-prueba-XXXXXX").string();
    if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
    ruta_ = plantilla;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
CarpetaTemporal::~CarpetaTemporal() {
    std::error_code ec;
    fs::remove_all(ruta_, ec);
}

std::string leer(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void escribir(const fs::path& ruta, std::string_view datos) {
    if (ruta.has_parent_path()) fs::create_directories(ruta.parent_path());
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(datos.data(), static_cast<std::streamsize>(datos.size()));
}

// A missing folder gives an empty list. Iteration order is unspecified, hence the sort.
std::vector<std::string> entradas(const fs::path& carpeta) {
    std::vector<std::string> v;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(carpeta, ec)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace apoyo
