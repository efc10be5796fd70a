// The copy's records, its signature and the readers that check a copy.
#include <zip.h>

#include <sodium.h>

#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/json.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/copias.hpp"

namespace savevyr {

namespace {

// The position is the enum's value and the text is what the index stores. Reordering or renaming
// entries would change or break the reading of copies already written.
constexpr std::array<const char*, 5> kNombres = {"manual", "al_cerrar", "antes_de_restaurar", "durante_la_partida",
                                                 "cierre_inesperado"};
// Same order as kNombres. These texts go into the file names of copies.
constexpr std::array<const char*, 5> kTextos = {"manual", "al cerrar", "antes de restaurar", "durante la partida",
                                                "tras un cierre inesperado"};

// The index is a few kilobytes; a larger entry is not one this system wrote.
constexpr zip_uint64_t kMaximoIndice = 16u << 20;

std::string texto_zip(zip_error_t* e) { return zip_error_strerror(e); }

// The error object is local here, so its text is copied before it is released.
std::string error_de_codigo(int codigo) {
    zip_error_t e;
    zip_error_init_with_code(&e, codigo);
    std::string t = zip_error_strerror(&e);
    zip_error_fini(&e);
    return t;
}

}  // namespace

// The value indexes the table unchecked, so it must be one of the five the tables cover; from_json
// produces no others.
const char* nombre_motivo(MotivoCopia m) { return kNombres[static_cast<std::size_t>(m)]; }
const char* texto_motivo(MotivoCopia m) { return kTextos[static_cast<std::size_t>(m)]; }

void to_json(Json& j, MotivoCopia m) { j = nombre_motivo(m); }
void from_json(const Json& j, MotivoCopia& m) {
    if (!j.is_string()) throw nucleo::json::ErrorJson("motivo must be a string");
    const auto& s = j.get_ref<const std::string&>();
    for (std::size_t i = 0; i < kNombres.size(); ++i)
        if (s == kNombres[i]) {
            m = static_cast<MotivoCopia>(i);
            return;
        }
    // An unknown reason makes the whole index unreadable instead of falling back to some default.
    throw nucleo::json::ErrorJson(fmt::format("unknown motivo \"{}\"", s));
}

// This form is also what firmar_partes signs, so any change to its keys or values makes the
// signatures of existing copies stop matching.
void to_json(Json& j, const Parte& p) {
    j = Json::object();
    j["original"] = p.original;
    j["es_carpeta"] = p.es_carpeta;
    j["registro"] = p.registro;
}
void from_json(const Json& j, Parte& p) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("a part must be an object");
    // "registro" is not demanded, so a record without it is still accepted.
    nucleo::json::exigir_claves(j, {"original", "es_carpeta"});
    nucleo::json::Lector{j}("original", p.original)("es_carpeta", p.es_carpeta)("registro", p.registro);
}

void to_json(Json& j, const Indice& i) {
    j = Json::object();
    j["version"] = i.version;
    j["juego"] = i.juego;
    j["id"] = i.id;
    j["fecha"] = i.fecha;
    j["motivo"] = i.motivo;
    j["partes"] = i.partes;
    // The omitted count and the signature are written only when set; their absence is not an error
    // when reading.
    if (i.omitidos) j["omitidos"] = *i.omitidos;
    if (i.firma) j["firma"] = *i.firma;
}
void from_json(const Json& j, Indice& i) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("the index must be an object");
    nucleo::json::exigir_claves(j, {"version", "juego", "id", "fecha", "motivo", "partes"});
    nucleo::json::Lector{j}("version", i.version)("juego", i.juego)("id", i.id)("fecha", i.fecha)("motivo", i.motivo)(
        "partes", i.partes)("omitidos", i.omitidos)("firma", i.firma);
}

void to_json(Json& j, const Copia& c) {
    j = Json::object();
    j["archivo"] = c.archivo;
    j["fecha"] = c.fecha;
    j["motivo"] = c.motivo;
    j["tamano"] = c.tamano;
    // A copy outside any slot gets an explicit null, so the key is present either way.
    j["hueco"] = c.hueco ? Json(*c.hueco) : Json(nullptr);
    j["omitidos"] = c.omitidos;
    j["enlaces"] = c.enlaces;
    j["fijada"] = c.fijada;
    j["danada"] = c.danada;
}

namespace copias {

// Computes HMAC-SHA-256 over the id, a line break and the parts as compact JSON, and returns it as
// hex. The order of the parts counts: the same parts listed differently give another signature.
std::string firmar_partes(std::string_view llave, std::string_view id, const std::vector<Parte>& partes) {
    Json lista = Json::array();
    for (const auto& p : partes) lista.push_back(p);
    std::string mensaje = std::string(id) + "\n" + nucleo::json::escribir(lista, nucleo::json::Formato::compacto);
    nucleo::iniciar_sodium();
    crypto_auth_hmacsha256_state estado;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    // The init and update form takes a key of any length, where the one-call function expects a
    // fixed size.
    crypto_auth_hmacsha256_init(&estado, reinterpret_cast<const unsigned char*>(llave.data()), llave.size());
    crypto_auth_hmacsha256_update(&estado, reinterpret_cast<const unsigned char*>(mensaje.data()), mensaje.size());
    crypto_auth_hmacsha256_final(&estado, mac);
    return nucleo::a_hex(std::string_view(reinterpret_cast<const char*>(mac), sizeof(mac)));
}

namespace {

std::optional<zip_uint64_t> entrada_indice(zip* z) {
    auto i = zip_name_locate(z, kIndice, 0);
    if (i >= 0) return static_cast<zip_uint64_t>(i);
    // Second try when the lookup by name finds nothing: the stored names are compared byte for
    // byte, and the first match wins.
    auto n = zip_get_num_entries(z, 0);
    for (zip_int64_t k = 0; k < n; ++k) {
        const char* nombre = zip_get_name(z, static_cast<zip_uint64_t>(k), ZIP_FL_ENC_RAW);
        if (nombre && std::string_view(nombre) == kIndice) return static_cast<zip_uint64_t>(k);
    }
    return std::nullopt;
}

}  // namespace

// Reads the index and reports on its signature, leaving the archive open for the caller to close.
// A missing or wrong signature is not an error here; it only leaves firma_valida false for the
// caller to act on.
Resultado<savevyr::Indice> comprobar_copia(Estado& e, zip* z) {
    auto pos = entrada_indice(z);
    if (!pos) return nucleo::fallo(idioma::traducir("La copia no tiene índice"));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, *pos, 0, &st) != 0) return nucleo::fallo(zip_strerror(z));
    // The declared size is tested first so that an oversized index is refused before any of it is
    // inflated. The loop below tests again with the bytes really read, since the declared figure
    // may be absent or untrue.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaximoIndice) return nucleo::fallo("vornelle.json: too large");
    zip_file_t* f = zip_fopen_index(z, *pos, 0);
    if (!f) return nucleo::fallo(zip_strerror(z));
    std::string texto;
    char bloque[8192];
    while (true) {
        auto n = zip_fread(f, bloque, sizeof(bloque));
        if (n < 0) {
            std::string error = texto_zip(zip_file_get_error(f));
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
    auto indice = nucleo::json::registro_de_texto<savevyr::Indice>(texto);
    if (!indice) return indice.error();
    // The signature covers the game id and the parts' places and kinds, nothing else: not the
    // entries' names or bytes, not the other index fields (date, reason, omitted count). It says
    // where a copy made here may write, not what it writes: entries changed after signing still
    // pass, held only by the rules every restore applies (location, sensitive files, sizes).
    indice->firma_valida =
        indice->firma &&
        nucleo::iguales_en_tiempo_constante(*indice->firma, firmar_partes(e.llave_firma(), indice->id, indice->partes));
    // Must come after the signature check, which covers the places as they were written; replacing
    // them earlier would make a good signature fail. Registry places are not looked up.
    for (auto& p : indice->partes) {
        if (p.registro) continue;
        if (auto nueva = e.vecinos().movidos->ruta_movida(indice->id, p.original)) p.original = *nueva;
    }
    return indice;
}

Resultado<void> verificar_copia(Estado& e, const fs::path& ruta) {
    int codigo = 0;
    // The consistency flag makes libzip compare the central directory with the entries' own
    // headers when opening, which a plain open does not do.
    zip* z = zip_open(ruta.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo);
    if (!z) return nucleo::fallo(error_de_codigo(codigo));
    auto indice = comprobar_copia(e, z);
    if (!indice) {
        zip_discard(z);
        return indice.error();
    }
    auto n = zip_get_num_entries(z, 0);
    // Every entry is inflated once more here, so in large pieces as the restore does.
    std::string bloque(1024 * 1024, '\0');
    for (zip_int64_t k = 0; k < n; ++k) {
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(k), 0);
        if (!f) {
            std::string error = zip_strerror(z);
            zip_discard(z);
            return nucleo::fallo(error);
        }
        zip_int64_t leido;
        // The data is thrown away: reading an entry to its end is what makes libzip compare its
        // CRC, so stopping early would miss damage.
        while ((leido = zip_fread(f, bloque.data(), bloque.size())) > 0) {
        }
        if (leido < 0) {
            // The message belongs to the open entry, so it is copied before the entry is closed.
            std::string error = texto_zip(zip_file_get_error(f));
            zip_fclose(f);
            zip_discard(z);
            return nucleo::fallo(error);
        }
        zip_fclose(f);
    }
    zip_discard(z);
    return nucleo::hecho();
}

// Answers true only when the index was read and names a different, non-empty id. A file that
// cannot be opened or has no usable index gives false, so false does not prove that the copy
// belongs to this game.
bool es_de_otro_juego(Estado& e, const fs::path& ruta, std::string_view id) {
    int codigo = 0;
    zip* z = zip_open(ruta.c_str(), ZIP_RDONLY, &codigo);
    if (!z) return false;
    auto indice = comprobar_copia(e, z);
    zip_discard(z);
    return indice && !indice->id.empty() && indice->id != id;
}

}  // namespace copias
}  // namespace savevyr
