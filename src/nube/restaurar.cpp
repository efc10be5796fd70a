// A game's last cloud copy brought back: downloaded beside the game's copies, its places fitted
// to this machine, checked like any copy from another PC, then restored by the save engine.
#include "nube/restaurar.hpp"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <mutex>
#include <set>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nube/huecos.hpp"
#include "nube/nube.hpp"
#include "nube/zip_crudo.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/partes.hpp"

namespace nube {

namespace {

namespace pv = proveedores;

// 16 MiB (16,777,216 bytes), measured on the index's uncompressed text.
constexpr std::uint64_t kMaximoIndice = 16u << 20;
constexpr const char* kIndiceCopia = "vornelle.json";
constexpr const char* kSinTamano = "La copia de la nube no dice cuánto ocupa: no se trae.";

// Recorded places and local ones may use either slash, so both are brought to this form before
// they are compared as text.
std::string con_barras_invertidas(std::string_view s) {
    std::string r(s);
    std::replace(r.begin(), r.end(), '/', '\\');
    return r;
}

// Counts equal elements from the end backwards and stops at the first difference or when the
// shorter list runs out: {C:, Juego, Saves} against {D:, Juego, Saves} gives 2.
std::size_t finales_comunes(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[a.size() - 1 - k] == b[b.size() - 1 - k]) ++k;
    return k;
}

std::string error_sistema(const std::error_code& ec) { return ec.message(); }

// An open archive closed without writing whatever way the function leaves.
struct Zip {
    // Null means there is nothing left to close. Code that closes the archive itself must set this
    // to null afterwards, or the destructor would discard a handle libzip has already freed.
    zip_t* z = nullptr;
    ~Zip() {
        if (z) zip_discard(z);
    }
};

// Unpacks one entry whole into memory. The limit is applied twice: to the size the archive states,
// before anything is unpacked, and to the bytes really obtained, because the stated size can be
// absent or wrong.
Resultado<std::string> leer_entrada(zip_t* z, zip_uint64_t i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, i, 0, &st) != 0) return nucleo::fallo(zip_strerror(z));
    if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaximoIndice) return nucleo::fallo("vornelle.json: too large");
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (!f) return nucleo::fallo(zip_strerror(z));
    std::string texto;
    char bloque[8192];
    while (true) {
        auto n = zip_fread(f, bloque, sizeof(bloque));
        if (n < 0) {
            // The message belongs to the open entry, so it is copied into a string before
            // zip_fclose frees it.
            std::string error = zip_error_strerror(zip_file_get_error(f));
            zip_fclose(f);
            return nucleo::fallo(error);
        }
        if (n == 0) break;
        texto.append(bloque, static_cast<std::size_t>(n));
        if (texto.size() > kMaximoIndice) {
            zip_fclose(f);
            return nucleo::fallo("vornelle.json: too large");
        }
    }
    zip_fclose(f);
    return texto;
}

// For clean-up on paths that already have an outcome to report: a file that is missing or cannot
// be removed changes nothing.
void borrar_sin_mas(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// The new archive: every entry but the index copied raw, then the index written as the save
// engine writes it.
Resultado<void> escribir_adaptada(zip_t* viejo, zip_uint64_t pos_indice, const fs::path& nueva, const std::string& texto,
                                  int nivel) {
    // Nothing is written to disk until zip_close at the end, so an early return only discards the
    // pending archive. The old archive must stay open until then, because its entries are read
    // during that close.
    int err = 0;
    Zip z;
    z.z = zip_open(nueva.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z.z) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        std::string m = zip_error_strerror(&e);
        zip_error_fini(&e);
        return nucleo::fallo(m);
    }
    const auto n = zip_get_num_entries(viejo, 0);
    for (zip_int64_t k = 0; k < n; ++k) {
        const auto i = static_cast<zip_uint64_t>(k);
        // The old index is left out here and the new one is added after the loop, so it ends up as
        // the last entry.
        if (i == pos_indice) continue;
        const char* nombre = zip_get_name(viejo, i, ZIP_FL_ENC_RAW);
        if (!nombre) return nucleo::fallo(zip_strerror(viejo));
        // ZIP_FL_COMPRESSED hands over the packed bytes as they are, from offset 0 to the end
        // (-1), so the saves are neither unpacked nor packed again.
        zip_source_t* s = zip_source_zip(z.z, viejo, i, ZIP_FL_COMPRESSED, 0, -1);
        if (!s) return nucleo::fallo(zip_strerror(z.z));
        const auto nuevo = zip_file_add(z.z, nombre, s, ZIP_FL_ENC_RAW);
        if (nuevo < 0) {
            // zip_file_add takes the source over only when it succeeds; after a failure it still
            // belongs to this function and has to be freed here.
            zip_source_free(s);
            return nucleo::fallo(zip_strerror(z.z));
        }
        zip_stat_t st;
        zip_stat_init(&st);
        const bool leida = zip_stat_index(viejo, i, ZIP_FL_UNCHANGED, &st) == 0;
        if (leida && (st.valid & ZIP_STAT_MTIME)) zip_file_set_mtime(z.z, static_cast<zip_uint64_t>(nuevo), st.mtime, 0);
        // The entry keeps its own method: left to the default, a stored entry (saves that do not
        // compress) would be deflated on the way through instead of copied as it is.
        if (leida && (st.valid & ZIP_STAT_COMP_METHOD))
            zip_set_file_compression(z.z, static_cast<zip_uint64_t>(nuevo), st.comp_method, 0);
        // The attributes are stored together with the system that wrote them, and their meaning
        // depends on it, so both values are carried over as a pair.
        zip_uint8_t so = 0;
        zip_uint32_t atributos = 0;
        if (zip_file_get_external_attributes(viejo, i, 0, &so, &atributos) == 0)
            zip_file_set_external_attributes(z.z, static_cast<zip_uint64_t>(nuevo), 0, so, atributos);
        // A zip keeps one list of extra fields in the central directory and another beside the
        // entry's data, and they can differ, so each is copied to its own side.
        // ZIP_EXTRA_FIELD_NEW appends, which preserves fields that repeat an id.
        for (const zip_flags_t lado : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
            const auto extras = zip_file_extra_fields_count(viejo, i, lado);
            for (zip_int16_t x = 0; x < extras; ++x) {
                zip_uint16_t id = 0, largo_extra = 0;
                const zip_uint8_t* datos =
                    zip_file_extra_field_get(viejo, i, static_cast<zip_uint16_t>(x), &id, &largo_extra, lado);
                if (datos)
                    zip_file_extra_field_set(z.z, static_cast<zip_uint64_t>(nuevo), id, ZIP_EXTRA_FIELD_NEW, datos,
                                             largo_extra, lado);
            }
        }
        zip_uint32_t largo = 0;
        if (const char* c = zip_file_get_comment(viejo, i, &largo, ZIP_FL_ENC_RAW); c && largo > 0)
            zip_file_set_comment(z.z, static_cast<zip_uint64_t>(nuevo), c, static_cast<zip_uint16_t>(largo), 0);
    }
    // The last argument 0 tells libzip not to free this buffer. It is read only during zip_close,
    // so the text must stay alive and unchanged until that call.
    auto copia = std::make_unique<std::string>(texto);
    zip_source_t* s = zip_source_buffer(z.z, copia->data(), copia->size(), 0);
    if (!s) return nucleo::fallo(zip_strerror(z.z));
    const auto idx = zip_file_add(z.z, kIndiceCopia, s, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        zip_source_free(s);
        return nucleo::fallo(zip_strerror(z.z));
    }
    // A negative level becomes 0, which libzip takes as the method's default level rather than as
    // no compression.
    zip_set_file_compression(z.z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(nivel < 0 ? 0 : nivel));
    // The real writing happens in this call. When it fails the archive is still open and the Zip
    // destructor discards it; when it succeeds the handle is gone, hence the null on the next
    // line.
    if (zip_close(z.z) != 0) return nucleo::fallo(zip_strerror(z.z));
    z.z = nullptr;
    return nucleo::hecho();
}

// The index as a one-entry archive holds it, written the way `escribir_adaptada` writes it.
std::optional<zip_crudo::Entrada> entrada_del_indice(const std::string& texto, int nivel) {
    // The archive is built wholly in memory. Any failure gives none instead of an error, because
    // adaptar_copia can then still take the full rewrite.
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &e);
    if (!fuente) {
        zip_error_fini(&e);
        return std::nullopt;
    }
    zip_t* z = zip_open_from_source(fuente, ZIP_TRUNCATE, &e);
    zip_error_fini(&e);
    if (!z) {
        // As with added entries, a failed open leaves the source in the caller's hands.
        zip_source_free(fuente);
        return std::nullopt;
    }
    // zip_close and zip_discard drop the archive's own reference to the source. This extra one
    // keeps the written bytes reachable afterwards, and each exit below has to release it.
    zip_source_keep(fuente);
    std::optional<zip_crudo::Entrada> r;
    zip_source_t* s = zip_source_buffer(z, texto.data(), texto.size(), 0);
    const auto idx = s ? zip_file_add(z, kIndiceCopia, s, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
        if (s) zip_source_free(s);
        zip_discard(z);
        zip_source_free(fuente);
        return r;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(nivel < 0 ? 0 : nivel));
    if (zip_close(z) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded before the
        // extra reference is released.
        zip_discard(z);
        zip_source_free(fuente);
        return r;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The source now holds the finished archive. Its bytes are read back in one go, and a read
    // shorter than the stated size leaves the result empty.
    if (zip_source_stat(fuente, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(fuente) == 0) {
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        if (zip_source_read(fuente, bytes.data(), st.size) == static_cast<zip_int64_t>(st.size))
            r = zip_crudo::entrada_unica(bytes);
        zip_source_close(fuente);
    }
    zip_source_free(fuente);
    return r;
}

// The rewritten archive read back before it replaces the download: every entry there and the
// index as written.
bool adaptada_se_lee(const fs::path& ruta, zip_int64_t entradas, const std::string& texto) {
    // ZIP_CHECKCONS makes libzip compare the headers beside the data with the central directory
    // and refuse an archive where they disagree, which matters for a file put together without
    // libzip.
    int err = 0;
    Zip z;
    z.z = zip_open(ruta.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z.z || zip_get_num_entries(z.z, 0) != entradas) return false;
    const auto pos = zip_name_locate(z.z, kIndiceCopia, ZIP_FL_ENC_RAW);
    if (pos < 0) return false;
    auto leido = leer_entrada(z.z, static_cast<zip_uint64_t>(pos));
    return leido && *leido == texto;
}

}  // namespace

// ---- the copy's recorded places --------------------------------------------------------------

std::optional<std::string> reemplazo_original(std::string_view original, const std::vector<std::string>& rutas,
                                              const std::optional<std::string>& perfil) {
    // Three attempts in order: a recorded place that is already one of the local ones needs no
    // change; then the local place sharing the longest ending; then a path under a Windows user
    // folder moved to this machine's profile. None means the recorded text stays.
    const std::string n = con_barras_invertidas(original);
    const std::string l = nucleo::texto::minusculas_ascii(n);
    for (const auto& r : rutas)
        if (nucleo::texto::minusculas_ascii(con_barras_invertidas(r)) == l) return std::nullopt;

    const auto cn = savevyr::componentes_ruta(n);
    std::size_t mejor = 0;
    const std::string* elegida = nullptr;
    for (const auto& r : rutas) {
        const std::size_t k = finales_comunes(cn, savevyr::componentes_ruta(r));
        // One shared final folder is too weak a match, as unrelated games may both end in "Saves",
        // so at least two are required. On equal counts the later place wins: with 2, 3 and 3 the
        // third is chosen.
        if (k >= 2 && k >= mejor) {
            mejor = k;
            elegida = &r;
        }
    }
    if (elegida) return *elegida;

    if (!perfil || l.size() < 9 || static_cast<unsigned char>(l[0]) >= 0x80 || l.compare(1, 8, ":\\users\\") != 0)
        return std::nullopt;
    // In "C:\Users\ana\Saved Games\X" the backslash after the name is at 12 and the rest starts at
    // 13. With the profile "D:\Perfiles\luis" the result is "D:\Perfiles\luis\Saved Games\X". A
    // path that ends at the user's name is left alone.
    const auto fin_usuario = n.find('\\', 9);
    if (fin_usuario == std::string::npos) return std::nullopt;
    std::vector<std::string> piezas;
    std::string_view resto = std::string_view(n).substr(fin_usuario + 1);
    while (!resto.empty()) {
        const auto corte = resto.find('\\');
        const std::string_view p = resto.substr(0, corte);
        resto = corte == std::string_view::npos ? std::string_view{} : resto.substr(corte + 1);
        if (p.empty()) continue;
        // A piece that climbs or stays put would make a place the recorded one never named: the
        // recorded text is kept, and the restore's folder check judges it as it stands.
        if (p == "." || p == "..") return std::nullopt;
        piezas.emplace_back(p);
    }
    // Backslashes join the pieces only when the profile uses them and no "/" at all; a mixed or
    // slash-only profile gets "/".
    const bool barras_windows = perfil->find('\\') != std::string::npos && perfil->find('/') == std::string::npos;
    const char sep = barras_windows ? '\\' : '/';
    std::string ruta = *perfil;
    while (ruta.size() > 1 && (ruta.back() == '/' || ruta.back() == '\\')) ruta.pop_back();
    for (const auto& p : piezas) ruta += sep + p;
    // The rebuilt path names the same place as the recorded one, so none is returned and the index
    // is not rewritten for it.
    if (savevyr::componentes_ruta(ruta) == cn) return std::nullopt;
    return ruta;
}

// Returns the whole changed index, or none when no part needed a new place, which lets the caller
// leave the archive untouched. Only text that is not valid JSON is an error; an index without a
// list of parts counts as unchanged.
Resultado<std::optional<Json>> adaptar_indice(std::string_view texto, const std::vector<std::string>& rutas,
                                              const std::optional<std::string>& perfil) {
    auto j = nucleo::json::analizar(texto);
    if (!j) return j.error();
    bool cambio = false;
    if (j->is_object() && j->contains("partes") && (*j)["partes"].is_array()) {
        for (auto& parte : (*j)["partes"]) {
            if (!parte.is_object()) continue;
            // Parts marked as "registro" keep their "original" exactly as recorded; they are never
            // matched against local folders.
            if (auto it = parte.find("registro"); it != parte.end() && it->is_boolean() && it->get<bool>()) continue;
            auto it = parte.find("original");
            // A part without a textual "original" is passed over instead of failing the whole
            // copy.
            if (it == parte.end() || !it->is_string()) continue;
            if (auto nuevo = reemplazo_original(it->get_ref<const std::string&>(), rutas, perfil)) {
                *it = *nuevo;
                cambio = true;
            }
        }
    }
    if (!cambio) return std::optional<Json>{};
    return std::optional<Json>(std::move(*j));
}

// Rewrites the copy's index for this machine. The new archive is built in a separate file and
// takes the old name only once complete, so a failure on the way leaves the given file as it was.
Resultado<void> adaptar_copia(const fs::path& archivo, const std::vector<std::string>& rutas, int nivel) {
    // Without this variable the user-folder step of reemplazo_original is skipped, and only
    // matches with the local places can change anything.
    const auto perfil = plataforma::entorno()->variable("USERPROFILE");
    int err = 0;
    Zip viejo;
    viejo.z = zip_open(archivo.c_str(), ZIP_RDONLY, &err);
    if (!viejo.z) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        std::string m = zip_error_strerror(&e);
        zip_error_fini(&e);
        return nucleo::fallo(m);
    }
    const auto pos = zip_name_locate(viejo.z, kIndiceCopia, ZIP_FL_ENC_RAW);
    if (pos < 0) return nucleo::fallo(idioma::traducir("La copia no tiene índice"));
    auto texto = leer_entrada(viejo.z, static_cast<zip_uint64_t>(pos));
    if (!texto) return texto.error();
    auto nuevo = adaptar_indice(*texto, rutas, perfil);
    if (!nuevo) return nuevo.error();
    if (!*nuevo) return nucleo::hecho();

    // Only the last extension is replaced: "X.zip.bajando" gives "X.zip.adaptando" in the same
    // folder, so the final rename stays within one file system.
    fs::path adaptando = archivo;
    adaptando.replace_extension("adaptando");
    const std::string salida = nucleo::json::escribir(**nuevo, nucleo::json::Formato::bonito);
    // Only the index changes: the rest is copied as it lies when the archive's layout allows it.
    bool listo = false;
    if (auto entrada = entrada_del_indice(salida, nivel)) {
        // An error, a false answer and a result that does not read back all count the same: the
        // attempt is deleted and the full rewrite below takes over.
        auto r = zip_crudo::reemplazar_ultima(archivo, adaptando, kIndiceCopia, *entrada);
        listo = r && *r && adaptada_se_lee(adaptando, zip_get_num_entries(viejo.z, 0), salida);
        if (!listo) borrar_sin_mas(adaptando);
    }
    if (!listo) {
        // Works from the archive still open in `viejo`, which is why that one is closed only after
        // this step.
        if (auto r = escribir_adaptada(viejo.z, static_cast<zip_uint64_t>(pos), adaptando, salida, nivel); !r) {
            borrar_sin_mas(adaptando);
            return r.error();
        }
    }
    // Nothing reads the old file any more, so it is closed before another takes its name. The null
    // keeps the destructor from discarding it again.
    zip_discard(viejo.z);
    viejo.z = nullptr;
    std::error_code ec;
    fs::rename(adaptando, archivo, ec);
    if (ec) {
        borrar_sin_mas(adaptando);
        return nucleo::fallo(error_sistema(ec));
    }
    return nucleo::hecho();
}

// ---- transfer and restore --------------------------------------------------------------------

namespace {

// Writes the download to an open file and stops it by returning false. `pasado` and `error` then
// tell the caller which of the two reasons it was.
class AArchivo final : public nucleo::http::Receptor {
public:
    AArchivo(std::FILE* f, std::uint64_t limite) : f_(f), limite_(limite) {}
    bool recibir(std::string_view datos) override {
        // The block is counted before it is written, so one that crosses the limit is refused
        // whole: with a limit of 100 and 90 received, a block of 20 leaves 90 in the file.
        // Reaching the limit exactly is accepted.
        recibidos_ += datos.size();
        if (recibidos_ > limite_) {
            pasado = true;
            return false;
        }
        // fwrite may take only part of the block, so the remainder is offered again. Only a call
        // that takes nothing is a failure, and an interrupted one is retried.
        while (!datos.empty()) {
            const auto n = std::fwrite(datos.data(), 1, datos.size(), f_);
            if (n == 0) {
                if (errno == EINTR) continue;
                // When errno holds no reason, EIO stands in, because an error_code of 0 would read
                // as success in the caller's test.
                error = std::error_code(errno ? errno : EIO, std::generic_category());
                return false;
            }
            datos.remove_prefix(n);
        }
        return true;
    }
    std::error_code error;
    bool pasado = false;

private:
    // Borrowed: the caller opens the file, and flushes and closes it after the transfer.
    std::FILE* f_;
    std::uint64_t limite_;
    std::uint64_t recibidos_ = 0;
};

}  // namespace

// True when the answer ended within the declared size, false when it brought more than that, an
// error for the rest. On false or an error a partial file can remain at `destino`, and removing it
// is the caller's task.
Resultado<bool> bajar_a_archivo(pv::Sesion& s, std::string_view nombre, const fs::path& destino,
                                std::uint64_t declarado) {
    // Only a size the index states bounds what is taken: without one, nothing is brought down.
    if (declarado == 0) return nucleo::fallo(idioma::traducir(kSinTamano));
    std::error_code ec;
    fs::create_directories(destino.parent_path(), ec);
    if (ec) return nucleo::fallo(error_sistema(ec));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(destino.c_str(), "wb"), &std::fclose);
    if (!f) return nucleo::fallo(error_sistema(std::error_code(errno, std::generic_category())));
    std::setvbuf(f.get(), nullptr, _IOFBF, 8192);
    // What the index declares is all that is taken: an endless answer fills no disk.
    AArchivo receptor(f.get(), std::min(declarado, pv::kMaximoDescarga));
    auto r = pv::descargar(s, nombre, receptor, pv::kMaximoDescarga);
    // The receiver's own marks are looked at before `r`: it was the one that stopped the transfer,
    // so they hold the exact cause.
    if (receptor.pasado) {
        // Up to 4 GiB the limit was the declared size, so crossing it means the index and the file
        // disagree. With 5 GiB declared the limit was the general maximum, and the answer is its
        // sentence.
        if (declarado <= pv::kMaximoDescarga) return false;
        return nucleo::fallo(pv::frase_demasiado_grande(nombre));
    }
    if (receptor.error) return nucleo::fallo(error_sistema(receptor.error));
    if (!r) return r.error();
    if (!*r) return nucleo::fallo(idioma::traducir("Ese archivo ya no está en la nube"));
    // Up to 8192 bytes may still sit in the buffer, so a full disk can show itself only here or in
    // the fclose below. That is why the file is closed by hand and its result checked; release()
    // prevents a second close.
    if (std::fflush(f.get()) != 0 || std::ferror(f.get()))
        return nucleo::fallo(error_sistema(std::error_code(errno ? errno : EIO, std::generic_category())));
    if (std::fclose(f.release()) != 0)
        return nucleo::fallo(error_sistema(std::error_code(errno ? errno : EIO, std::generic_category())));
    return true;
}

// A copy already in the game's folder is restored without downloading. Otherwise it goes through a
// temporary file that is fetched, adapted, checked and renamed, in that order, and each failing
// step deletes it.
Resultado<bool> restaurar_de_nube(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j) {
    auto r = consultar_remota(nube, e, j.id);
    if (!r) return r.error();
    if (!*r) return nucleo::fallo(idioma::traducir("Este juego no tiene copias en la nube"));
    const Remota remota = **r;

    const fs::path carpeta = p.carpeta_copias(j);
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    if (ec) return nucleo::fallo(error_sistema(ec));
    std::vector<std::string> rutas;
    for (auto& l : p.lugares(j)) rutas.push_back(std::move(l.ruta));
    // This name comes from the shared index and is about to be joined to a local folder, so it is
    // checked before any path is made from it.
    if (!savevyr::nombre_valido(remota.archivo) || remota.archivo == "." || remota.archivo.empty())
        return nucleo::fallo(idioma::traducir("Copia no válida"));

    // For a copy that belongs to a slot, the game's slots are brought first, and a failure there
    // ends the restore before the copy is downloaded.
    if (pv::hueco_de_nombre(remota.archivo))
        if (auto h = traer_huecos(nube, e, p, j); !h) return h.error();

    // From here on `local` is this path and hides the function of that name used elsewhere in the
    // namespace.
    const fs::path local = carpeta / remota.archivo;
    // symlink_status looks at the entry itself, so even a link that leads nowhere counts as
    // present and is not replaced by a download.
    if (!fs::exists(fs::symlink_status(local, ec))) {
        const fs::path tmp = carpeta / (remota.archivo + ".bajando");
        const std::string nombre = remota.carpeta + "/" + remota.archivo;
        auto bajada = con_sesion(nube, Ranura::principal,
                                 [&](pv::Sesion& s) { return bajar_a_archivo(s, nombre, tmp, remota.tamano); });
        if (!bajada || !*bajada) {
            borrar_sin_mas(tmp);
            if (!bajada) return bajada.error();
            return nucleo::fallo(pv::frase_demasiado_grande(nombre));
        }
        // Adapted before it is judged: the check has to see the places this machine would really
        // write to, not those of the other PC.
        if (auto a = adaptar_copia(tmp, rutas, e.nivel_compresion()); !a) {
            borrar_sin_mas(tmp);
            return a.error();
        }
        // Another PC's copy is judged before it joins this machine's copies: a copy that reaches
        // outside the game's folders never lands here at all.
        if (auto c = p.comprobar_ajena(j, tmp); !c) {
            borrar_sin_mas(tmp);
            return c.error();
        }
        // The copy gets its final name only now, in a single step within one folder, so an
        // unfinished download never appears under it.
        fs::rename(tmp, local, ec);
        if (ec) {
            borrar_sin_mas(tmp);
            return nucleo::fallo(error_sistema(ec));
        }
    }
    return p.restaurar(j, remota.archivo);
}

// ---- slots ----------------------------------------------------------------------------------

namespace {

// Gives the date part of a file name, without the ":" Windows forbids: 90061 is a day plus 3661
// seconds and becomes "1970-01-02 01-01-01". A value beyond time_t or the calendar gives "sin
// fecha".
std::string fecha_anterior(std::uint64_t fecha) {
    // A slot's time is this machine's wall clock already, so it is written as it stands.
    const auto t = static_cast<std::time_t>(fecha);
    std::tm tm{};
    if (fecha > static_cast<std::uint64_t>(std::numeric_limits<std::time_t>::max()) || !::gmtime_r(&t, &tm))
        return "sin fecha";
    char texto[64];
    if (std::strftime(texto, sizeof texto, "%Y-%m-%d %H-%M-%S", &tm) == 0) return "sin fecha";
    return texto;
}

// One cloud slot put in place under the save engine's lock. False when it was skipped.
Resultado<bool> instalar_hueco(savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j,
                               const HuecoRemoto& h, const fs::path& tmp) {
    namespace hu = savevyr::huecos;
    // Held until the function returns, so reading the slot list, moving the files and saving the
    // list form one step for others that take this lock.
    std::lock_guard g(e.candado_copias());
    const fs::path hf = hu::carpeta_huecos(e, j);
    // A slot change left halfway is completed before the list is read, since finishing it may
    // alter what the list says.
    if (auto t = p.terminar_cambio_huecos(j); !t) return t.error();
    auto leido = hu::leer_huecos(hf);
    if (!leido) return leido.error();
    hu::Archivo a;
    if (*leido) a = std::move(**leido);
    else a.lista = {{1, hu::nombre_por_defecto(1), 0, 0}};
    // The caller chose this slot from a list read before the download, so the conditions are
    // tested again under the lock. When skipped, `tmp` stays where it is and the caller removes
    // it.
    if (h.n < 1 || h.n > hu::kMaximo || h.n == a.activo || a.cambiando) return false;
    if (auto c = p.comprobar_ajena(j, tmp); !c) return c.error();

    // The slot's present file moves to "Anteriores", the new one takes its place, and the list is
    // saved last, so it never announces a file that has not arrived.
    const fs::path dest = hu::zip_de_hueco(hf, h.n);
    std::error_code ec;
    auto slot = std::find_if(a.lista.begin(), a.lista.end(), [&](const auto& x) { return x.n == h.n; });
    if (fs::exists(fs::symlink_status(dest, ec))) {
        const fs::path anteriores = hf / "Anteriores";
        fs::create_directories(anteriores, ec);
        if (ec) return nucleo::fallo(error_sistema(ec));
        // The closing space matters: "Hueco 1 " does not match the files of slot 12, which start
        // with "Hueco 12 ".
        const std::string prefijo = "Hueco " + std::to_string(h.n) + " ";
        // Earlier set-aside files of this slot go first, so normally one is kept per slot. The
        // walk has its own error code, so a file that cannot be removed does not end it.
        std::error_code ec_lista;
        for (fs::directory_iterator it(anteriores, ec_lista), fin; !ec_lista && it != fin; it.increment(ec_lista))
            if (it->path().filename().string().starts_with(prefijo)) fs::remove(it->path(), ec);
        const std::uint64_t fecha = slot != a.lista.end() ? slot->fecha : 0;
        fs::rename(dest, anteriores / (prefijo + fecha_anterior(fecha) + ".zip"), ec);
        if (ec) return nucleo::fallo(error_sistema(ec));
    }
    fs::rename(tmp, dest, ec);
    if (ec) return nucleo::fallo(error_sistema(ec));
    // The size is taken from the file in place, because adapting the index may have changed it
    // from the one the cloud declares. If it cannot be read, 0 is recorded.
    const auto medido = fs::file_size(dest, ec);
    const std::uint64_t tamano = ec ? 0 : medido;
    // The name was written by another machine, so it is cleaned first; if nothing remains, the
    // slot's default name is used.
    std::string nombre = hu::limpiar_nombre(h.nombre);
    if (nombre.empty()) nombre = hu::nombre_por_defecto(h.n);
    if (slot != a.lista.end()) {
        slot->nombre = nombre;
        slot->fecha = h.fecha;
        slot->tamano = tamano;
    } else {
        // `slot` is the end iterator in this branch and push_back may invalidate it, so it is not
        // used again. The sort restores the order by number.
        a.lista.push_back({h.n, nombre, h.fecha, tamano});
        std::stable_sort(a.lista.begin(), a.lista.end(), [](const auto& x, const auto& y) { return x.n < y.n; });
    }
    if (auto w = hu::guardar_huecos(hf, a); !w) return w.error();
    return true;
}

}  // namespace

namespace {

// Declared ahead because both callers come before its definition. They differ in how they handle
// the lock that it expects to be held.
Resultado<std::uint32_t> traer_huecos_sin_cerrojo(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j);

}  // namespace

// The lock belongs to the whole Estado, so brings for different games also wait for each other.
Resultado<std::uint32_t> traer_huecos(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j) {
    std::lock_guard g(nube.traer_huecos);
    return traer_huecos_sin_cerrojo(nube, e, p, j);
}

void hilo_traer_huecos(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j) {
    // A game already in the set has a thread waiting that has not begun its work. That one will
    // read the index later than this request, so a second would add nothing.
    if (!nube.huecos_en_espera.bloquear()->insert(j.id).second) return;
    // Declared outside the block so that a failure is logged after the lock is released; the 0 is
    // only a starting value.
    Resultado<std::uint32_t> r = std::uint32_t{0};
    {
        std::lock_guard g(nube.traer_huecos);
        // Out of the queue before the work starts: a page asking while this one runs gets a bring
        // of its own, which then finds whatever this one installed.
        nube.huecos_en_espera.bloquear()->erase(j.id);
        r = traer_huecos_sin_cerrojo(nube, e, p, j);
    }
    if (!r) nucleo::diag("nube", "no se pudieron traer los huecos de {}: {}", j.nombre, r.mensaje());
}

namespace {

// The caller must hold nube.traer_huecos. Returns how many slots were installed, 0 when there is
// no account or no entry for the game. An error ends the loop, but slots installed before it stay.
Resultado<std::uint32_t> traer_huecos_sin_cerrojo(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j) {
    if (!local(nube).token) return std::uint32_t{0};
    auto entrada = con_sesion(nube, Ranura::principal, [&](pv::Sesion& s) -> Resultado<std::optional<HuecosRemotos>> {
        auto i = leer_indice(s);
        if (!i) return i.error();
        auto it = i->huecos.find(j.id);
        if (it == i->huecos.end()) return std::optional<HuecosRemotos>{};
        return std::optional<HuecosRemotos>(it->second);
    });
    if (!entrada) return entrada.error();
    if (!*entrada) return std::uint32_t{0};
    // Read without the save engine's lock and used only to choose what to download; instalar_hueco
    // reads the list again before it changes anything.
    auto estado = huecos_locales(e, j);
    if (!estado) return estado.error();
    std::vector<std::string> rutas;
    for (auto& l : p.lugares(j)) rutas.push_back(std::move(l.ruta));

    std::uint32_t cuenta = 0;
    for (const auto& h : (*entrada)->lista) {
        if (h.n == estado->activo) continue;
        // Equal dates count as up to date: a local slot dated 100 is kept against a cloud one of
        // 100 and replaced by one of 101.
        const bool tan_nuevo = std::any_of(estado->lista.begin(), estado->lista.end(),
                                           [&](const auto& x) { return x.n == h.n && x.fecha >= h.fecha; });
        if (tan_nuevo) continue;
        std::error_code ec;
        fs::create_directories(estado->carpeta, ec);
        if (ec) return nucleo::fallo(error_sistema(ec));
        // bajar_a_archivo answers an undeclared size with an error, which would end the whole
        // loop. Testing it here loses only this slot.
        if (h.tamano == 0) {
            nucleo::diag("nube", "el hueco {} de {} en la nube no dice cuánto ocupa; no se trae", h.n, j.nombre);
            continue;
        }
        const fs::path tmp = estado->carpeta / ("Hueco " + std::to_string(h.n) + ".zip.bajando");
        auto bajada = con_sesion(nube, Ranura::principal, [&](pv::Sesion& s) {
            return bajar_a_archivo(s, (*entrada)->carpeta + "/Huecos/Hueco " + std::to_string(h.n) + ".zip", tmp,
                                   h.tamano);
        });
        // A failed transfer ends the bring, while a file that merely differs from the index,
        // below, costs only its own slot.
        if (!bajada) {
            borrar_sin_mas(tmp);
            return bajada.error();
        }
        // bajar_a_archivo also gives true for a file shorter than declared, so the exact size is
        // compared here. It has to come before adaptar_copia, which may rewrite the file with
        // another size.
        const auto medido = fs::file_size(tmp, ec);
        if (!*bajada || ec || medido != h.tamano) {
            borrar_sin_mas(tmp);
            nucleo::diag("nube", "el hueco {} de {} en la nube no es el que dice el índice; no se trae", h.n, j.nombre);
            continue;
        }
        if (auto a = adaptar_copia(tmp, rutas, e.nivel_compresion()); !a) {
            borrar_sin_mas(tmp);
            return a.error();
        }
        auto puesto = instalar_hueco(e, p, j, h, tmp);
        // Covers the skipped and failed cases; after an installation the file has already been
        // renamed and there is nothing to remove.
        borrar_sin_mas(tmp);
        if (!puesto) return puesto.error();
        if (*puesto) ++cuenta;
    }
    // One event for the game after the loop, not one per slot, and none when nothing was
    // installed.
    if (cuenta > 0) nucleo::emitir("savevyr", Json{{"id", j.id}});
    return cuenta;
}

}  // namespace

// ---- before a game starts --------------------------------------------------------------------

namespace {

// Whole seconds, rounded down: 1,999,999,999 ns gives 1. Times before 1970 become 0, as the
// unsigned result cannot hold them.
std::uint64_t segundos_de(const plataforma::archivos::Entrada& e) {
    return e.escrito_ns < 0 ? 0 : static_cast<std::uint64_t>(e.escrito_ns / 1'000'000'000);
}

}  // namespace

// The latest modification time of the place and what lies below it, in Unix seconds. A place that
// cannot be read gives 0, which in antes_de_jugar never outweighs another place's date.
std::uint64_t ultimo_cambio(const fs::path& ruta) {
    namespace ar = plataforma::archivos;
    const auto raiz = ar::detalles_propios(ruta, true);
    if (!raiz) return 0;
    std::uint64_t t = segundos_de(*raiz);
    if (raiz->tipo != ar::Tipo::carpeta) return t;
    // A loop, not recursion: a deep tree must not exhaust the stack.
    std::vector<fs::path> pendientes{ruta};
    while (!pendientes.empty()) {
        const fs::path carpeta = std::move(pendientes.back());
        pendientes.pop_back();
        std::error_code ec;
        fs::directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec), fin;
        // A folder that cannot be opened is passed over; its own date was counted when its parent
        // was walked.
        if (ec) continue;
        for (; it != fin; it.increment(ec)) {
            if (ec) break;
            // Links are left alone: what they point at is not this game's to date.
            const auto h = ar::detalles_propios(it->path(), false);
            if (!h || h->tipo == ar::Tipo::otro) continue;
            // Folder dates count as well as file dates, so a file added or deleted is noticed even
            // when no remaining file is newer.
            t = std::max(t, segundos_de(*h));
            if (h->tipo == ar::Tipo::carpeta) pendientes.push_back(it->path());
        }
    }
    return t;
}

// Offers only another machine's upload, and only when strictly later than the limit. `desfase` is
// the provider's clock minus ours, so adding it moves the local limit to the provider's time: 1060
// with -30 gives 1030, and an upload of 1031 is the first to pass.
bool ofrecer_remota(const Remota& r, std::string_view equipo_id, std::uint64_t limite, std::int64_t desfase) {
    if (r.equipo == equipo_id) return false;
    const auto fecha = static_cast<std::int64_t>(r.fecha);
    return fecha > static_cast<std::int64_t>(limite) + desfase;
}

// None covers several ordinary cases: no account, synchronising turned off, no upload for the
// game, or one that ofrecer_remota turns down. Only a failed session or index read is an error.
Resultado<std::optional<Remota>> antes_de_jugar(Estado& nube, savevyr::Estado& e, PartidasDeJuego& p, const biblioteca::Juego& j) {
    bool alguno = false;
    std::uint64_t nuevo = 0;
    for (const auto& l : p.lugares(j)) {
        // A change in a settings place says nothing about progress in the game, so it does not
        // move the limit.
        if (l.config) continue;
        alguno = true;
        auto ruta = plataforma::archivos::ruta_de_texto(l.ruta);
        nuevo = std::max(nuevo, ultimo_cambio(ruta ? *ruta : fs::path(l.ruta)));
    }
    // The upload has to be more than a minute newer than the last local change. With no save place
    // at all the limit is just 60, so practically any dated upload from another machine passes.
    const std::uint64_t limite = (alguno ? nuevo : 0) + 60;

    // A single snapshot, so the account, the synchronise setting and the machine's identifier used
    // below belong to the same moment.
    const Local l = local(nube);
    if (!l.token || !l.sincronizar) return std::optional<Remota>{};
    std::int64_t desfase = 0;
    auto r = con_sesion(nube, Ranura::principal, [&](pv::Sesion& s) -> Resultado<std::optional<Remota>> {
        auto i = leer_indice(s);
        if (!i) return i.error();
        // Taken after the index has been read and copied out here, because the session is not in
        // reach once the lambda returns.
        desfase = s.desfase;
        // This also passes the index's pins to the save engine, whether or not the upload is
        // offered afterwards.
        return remota_de_juego(e, *i, j.id);
    });
    if (!r) return r.error();
    if (!*r || !ofrecer_remota(**r, l.equipo_id, limite, desfase)) return std::optional<Remota>{};
    return *r;
}

}  // namespace nube
