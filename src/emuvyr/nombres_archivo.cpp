#include <memory>

#include <archive.h>
#include <archive_entry.h>

#include "emuvyr/nombres.hpp"
#include "nucleo/texto.hpp"

namespace emuvyr::nombres {

std::optional<ArchivoUnico> leer_de_archivo(const std::filesystem::path& ruta) {
    std::string ext = ruta.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    ext = nucleo::texto::minusculas_ascii(ext);
    if (ext != "zip" && ext != "7z") return std::nullopt;
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    if (!a) return std::nullopt;
    // The zip reader that starts from the central directory: only the directory is read.
    if (ext == "zip") archive_read_support_format_zip_seekable(a.get());
    else archive_read_support_format_7zip(a.get());
    if (archive_read_open_filename(a.get(), ruta.c_str(), 64 * 1024) != ARCHIVE_OK) return std::nullopt;
    std::optional<ArchivoUnico> unico;
    archive_entry* e = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return std::nullopt;
        const char* crudo = archive_entry_pathname_utf8(e);
        if (!crudo) crudo = archive_entry_pathname(e);
        const std::string nombre = crudo ? crudo : "";
        const bool carpeta = archive_entry_filetype(e) == AE_IFDIR ||
                             (!nombre.empty() && (nombre.back() == '/' || nombre.back() == '\\'));
        if (carpeta) continue;
        if (unico) return std::nullopt;
        const la_int64_t bytes = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        unico = ArchivoUnico{nombre, bytes < 0 ? 0 : static_cast<std::uint64_t>(bytes)};
    }
    return unico;
}

}  // namespace emuvyr::nombres
