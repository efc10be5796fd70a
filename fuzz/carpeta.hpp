#pragma once
// For fuzz targets whose reader takes files: a folder of this run, removed at exit, and a whole
// write of one input file into it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// "<temp>/kestrun_fuzz_<nombre>_<pid>", made once with `sub` folders inside.
inline const std::filesystem::path& carpeta(std::string_view nombre, std::initializer_list<const char*> sub) {
    static const std::filesystem::path r = [&] {
        auto p = std::filesystem::temp_directory_path() /
                 ("kestrun_fuzz_" + std::string(nombre) + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        for (const char* s : sub) std::filesystem::create_directories(p / s);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(r, ec);
        });
        return p;
    }();
    return r;
}

inline void poner(const std::filesystem::path& ruta, std::string_view bytes) {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
