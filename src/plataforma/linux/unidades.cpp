/*
 * Answers questions about drive letters by way of the folders that the environment's table assigns
 * to them. Space and disk kind are worked out in the base class Unidades from the folder's file
 * system, while UnidadesHost supplies the drive type. Callers share one instance through
 * unidades(), and fijar_unidades puts another in its place.
 */
#include "plataforma/unidades.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

std::optional<std::filesystem::path> carpeta_unidad(char letra) {
    const auto tabla = entorno()->unidades();
    // The table is looked up by capital letter, so 'c' and 'C' find the same entry. The unsigned
    // char cast matters because toupper is undefined for negative values.
    auto it = tabla.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letra))));
    if (it == tabla.end()) return std::nullopt;
    return it->second;
}

// "1" in the queue/rotational file of the device or, for a partition, of its disk.
bool bloque_giratorio(unsigned mayor, unsigned menor) {
    // For device 8:1 this is /sys/dev/block/8:1, a symbolic link. The ".." below must be resolved
    // by the kernel after following it, to land in the disk's folder; normalizing the path as text
    // would break that.
    const std::filesystem::path base = "/sys/dev/block/" + std::to_string(mayor) + ":" + std::to_string(menor);
    for (const char* sub : {"queue/rotational", "../queue/rotational"}) {
        std::ifstream f(base / sub);
        char c = 0;
        if (f.get(c)) return c == '1';
    }
    // Devices without a readable file, such as tmpfs, count as not rotating.
    return false;
}

class UnidadesHost final : public Unidades {
public:
    TipoUnidad tipo(char letra) const override {
        const auto tabla = entorno()->unidades();
        auto it = tabla.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letra))));
        if (it == tabla.end()) return TipoUnidad::sin_raiz;
        std::error_code ec;
        // With ec, a failed check gives sin_raiz rather than an exception.
        return std::filesystem::is_directory(it->second, ec) ? TipoUnidad::fija : TipoUnidad::sin_raiz;
    }

    std::optional<std::string> texto_indirecto(std::string_view) const override { return std::nullopt; }
};

}  // namespace

std::optional<Espacio> Unidades::espacio(char letra) const {
    auto carpeta = carpeta_unidad(letra);
    if (!carpeta) return std::nullopt;
    struct statvfs v {};
    if (::statvfs(carpeta->c_str(), &v) != 0) return std::nullopt;
    // Total bytes, then those available to unprivileged users. Widening comes before the product
    // so that it cannot overflow a narrower type: 1000 blocks of 4096 give 4096000.
    return Espacio{static_cast<std::uint64_t>(v.f_blocks) * v.f_frsize, static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize};
}

bool Unidades::giratorio(char letra) const {
    auto carpeta = carpeta_unidad(letra);
    if (!carpeta) return false;
    struct stat st {};
    if (::stat(carpeta->c_str(), &st) != 0) return false;
    return bloque_giratorio(major(st.st_dev), minor(st.st_dev));
}

namespace {

constinit Instancia<Unidades> instancia_unidades([] { return unidades_del_sistema(); });

}  // namespace

std::shared_ptr<Unidades> unidades_del_sistema() { return std::make_shared<UnidadesHost>(); }

std::shared_ptr<Unidades> unidades() { return instancia_unidades.obtener(); }

void fijar_unidades(std::shared_ptr<Unidades> u) { instancia_unidades.fijar(std::move(u)); }

}  // namespace plataforma
