/*
 * Finds the single file inside a .zip or .7z archive with libarchive and reads its bytes into
 * memory. leer_de_archivo walks the headers and settles that there is exactly one file;
 * leer_unico_de_archivo relies on that answer, then opens the archive again, as a reader only
 * moves forward. Each reader belongs to a unique_ptr that frees it on every return path.
 */
#include <memory>

#include <archive.h>
#include <archive_entry.h>

#include "emuvyr/nombres.hpp"
#include "nucleo/texto.hpp"

namespace emuvyr::nombres {

namespace {

using Lector = std::unique_ptr<archive, decltype(&archive_read_free)>;

// A null result stands for another extension, a failed allocation and an archive that does not
// open; callers treat them alike. The extension is compared without its dot and in lower case, so
// ".ZIP" passes.
Lector abrir(const std::filesystem::path& ruta) {
    std::string ext = ruta.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    ext = nucleo::texto::minusculas_ascii(ext);
    if (ext != "zip" && ext != "7z") return {nullptr, archive_read_free};
    Lector a(archive_read_new(), archive_read_free);
    if (!a) return a;
    // The zip reader that starts from the central directory: only the directory is read.
    if (ext == "zip") archive_read_support_format_zip_seekable(a.get());
    else archive_read_support_format_7zip(a.get());
    if (archive_read_open_filename(a.get(), ruta.c_str(), 64 * 1024) != ARCHIVE_OK) return {nullptr, archive_read_free};
    return a;
}

std::string nombre_de(archive_entry* e) {
    const char* crudo = archive_entry_pathname_utf8(e);
    if (!crudo) crudo = archive_entry_pathname(e);
    return crudo ? crudo : "";
}

// The trailing separator also marks a folder, for entries whose type does not say so.
bool es_carpeta(archive_entry* e, const std::string& nombre) {
    return archive_entry_filetype(e) == AE_IFDIR || (!nombre.empty() && (nombre.back() == '/' || nombre.back() == '\\'));
}

}  // namespace

std::optional<ArchivoUnico> leer_de_archivo(const std::filesystem::path& ruta) {
    auto a = abrir(ruta);
    if (!a) return std::nullopt;
    std::optional<ArchivoUnico> unico;
    archive_entry* e = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        // A warning still leaves a usable entry; other codes end the search, even if a file was
        // already found.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return std::nullopt;
        const std::string nombre = nombre_de(e);
        if (es_carpeta(e, nombre)) continue;
        // An entry without a name (or one the archive cannot give) is no ROM of a known kind: the
        // archive says nothing usable.
        if (unico || nombre.empty()) return std::nullopt;
        // An entry without a declared size counts as 0 bytes, so 0 can mean unknown as well as
        // empty.
        const la_int64_t bytes = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        unico = ArchivoUnico{nombre, bytes < 0 ? 0 : static_cast<std::uint64_t>(bytes)};
    }
    return unico;
}

std::optional<std::string> leer_unico_de_archivo(const std::filesystem::path& ruta) {
    const auto unico = leer_de_archivo(ruta);
    if (!unico || unico->bytes > kRomMaxima) return std::nullopt;
    auto a = abrir(ruta);
    if (!a) return std::nullopt;
    archive_entry* e = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return std::nullopt;
        if (!es_carpeta(e, nombre_de(e))) break;
    }
    // The declared size is the archive's word only: the stream itself is cut at the cap.
    std::string datos;
    char trozo[64 * 1024];
    for (;;) {
        const la_ssize_t n = archive_read_data(a.get(), trozo, sizeof trozo);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        // The check comes before the append, so `datos` never grows past the cap; exactly
        // kRomMaxima bytes are still accepted.
        if (datos.size() + static_cast<std::size_t>(n) > kRomMaxima) return std::nullopt;
        datos.append(trozo, static_cast<std::size_t>(n));
    }
    return datos;
}

}  // namespace emuvyr::nombres
