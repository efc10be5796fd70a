#include "savevyr/partes.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/reg.hpp"
#include "plataforma/registro.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/rutas.hpp"

namespace savevyr {

namespace {

namespace arch = plataforma::archivos;
using nucleo::fallo;

constexpr const char* kRarasRutas = "La copia está dañada o modificada (tiene rutas raras): no se restaura.";
constexpr const char* kRegistroGrande = "La copia del registro es demasiado grande: no se restaura";

// A registry part is inflated into memory and parsed whole, so it is held to the same bound as
// the copy's index; a game's own key exports to a few kilobytes. A small zip can inflate far past
// it (deflate reaches about a thousand to one), so the bound holds while inflating, not only on
// the size the entry claims.
constexpr std::size_t kMaximoRegistro = std::size_t{16} << 20;

struct Zip {
    zip* z = nullptr;
    ~Zip() {
        if (z) zip_discard(z);
    }
};

Resultado<void> abrir(const fs::path& ruta, Zip& salida) {
    // Opened first on its own so a missing or unreadable file reports the system's text.
    nucleo::Descriptor fd(arch::abrir_lectura(ruta));
    if (!fd.valido()) return fallo(arch::texto_error(errno));
    int codigo = 0;
    salida.z = zip_open(ruta.c_str(), ZIP_RDONLY, &codigo);
    if (!salida.z) {
        zip_error_t err;
        zip_error_init_with_code(&err, codigo);
        std::string t = zip_error_strerror(&err);
        zip_error_fini(&err);
        return fallo(t);
    }
    return nucleo::hecho();
}

// "partes/<n>[/<inner>]" with n a decimal below the number of parts.
struct EntradaParte {
    std::size_t n = 0;
    std::string numero;  // as written
    std::string interna;
};
std::optional<EntradaParte> entrada_parte(std::string_view nombre, std::size_t partes) {
    if (nombre.size() < 7 || !nombre.starts_with("partes/")) return std::nullopt;
    std::string_view resto = nombre.substr(7);
    auto barra = resto.find('/');
    std::string_view numero = resto.substr(0, barra);
    EntradaParte e;
    e.numero = std::string(numero);
    if (barra != std::string_view::npos) e.interna = std::string(resto.substr(barra + 1));
    if (!numero.empty() && numero.front() == '+') numero.remove_prefix(1);
    if (numero.empty() || numero.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    auto valor = nucleo::texto::leer_u64(numero);
    if (!valor || *valor >= partes) return std::nullopt;
    e.n = static_cast<std::size_t>(*valor);
    return e;
}

fs::path ruta_local(std::string_view texto) {
    auto r = arch::ruta_de_texto(texto);
    return r ? *r : fs::path(std::string(texto));
}

fs::path destino_de(const Parte& p, std::string_view interna) {
    fs::path base = ruta_local(p.original);
    if (!p.es_carpeta) return base;
    std::string_view i = interna;
    while (!i.empty() && i.back() == '/') i.remove_suffix(1);
    return i.empty() ? base : base / fs::path(std::string(i));
}

bool es_enlace(const fs::path& p) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
}

// A link placed below the save place (a junction on Windows) would carry the write elsewhere.
Resultado<void> sin_enlaces(const Parte& p, std::string_view interna, const fs::path& destino) {
    auto rechazo = [&](const fs::path& donde) {
        return fallo(idioma::traducir(
            "La copia quiere escribir a través de un enlace ({ruta}): no se restaura por seguridad.",
            {{"ruta", donde.string()}}));
    };
    if (!p.es_carpeta) return es_enlace(destino) ? rechazo(destino) : nucleo::hecho();
    fs::path actual = ruta_local(p.original);
    std::string_view i = interna;
    while (!i.empty()) {
        auto fin = i.find('/');
        auto pieza = i.substr(0, fin);
        if (!pieza.empty()) {
            actual /= std::string(pieza);
            if (es_enlace(actual)) return rechazo(actual);
        }
        if (fin == std::string_view::npos) break;
        i.remove_prefix(fin + 1);
    }
    return nucleo::hecho();
}

std::string texto_salida(const plataforma::SalidaReg& s) {
    return std::string(nucleo::texto::recortar(nucleo::utf8::con_sustitucion(s.error)));
}

// Sizes as the copy's own directory states them; an entry without a stated size counts as unknown.
std::optional<std::uint64_t> tamano_declarado(zip* z, zip_uint64_t indice) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, indice, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    return st.size;
}

std::string megas(std::uint64_t bytes) {
    constexpr std::uint64_t mb = 1024 * 1024;
    return fmt::format("{} MB", std::max<std::uint64_t>(1, (bytes + mb - 1) / mb));
}

// The folder a target's bytes will land in, or the nearest one above it that is there already.
fs::path carpeta_existente(const fs::path& destino) {
    fs::path c = destino.parent_path();
    std::error_code ec;
    while (!c.empty() && !fs::is_directory(c, ec)) {
        if (c == c.parent_path()) break;
        c = c.parent_path();
    }
    return c;
}

// Restored files are unpacked and written in large pieces: small ones made a system call for every
// few kilobytes of a save.
constexpr std::size_t kBloqueRestaurar = 1024 * 1024;

Resultado<void> escribir_entrada(zip* z, zip_uint64_t indice, const fs::path& destino, std::uint64_t declarado,
                                 std::string& bloque) {
    fs::path parcial = destino.parent_path() / (destino.filename().string() + ".vornelle-parcial");
    auto falla = [&](const std::string& texto) {
        std::error_code ec;
        fs::remove(parcial, ec);
        return fallo(destino.string() + ": " + texto);
    };
    zip_file_t* f = zip_fopen_index(z, indice, 0);
    if (!f) return fallo(zip_strerror(z));
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> cerrar_f(f, &zip_fclose);
    nucleo::Descriptor fd(arch::crear_escritura(parcial));
    if (!fd.valido()) return falla(arch::texto_error(errno));
    std::uint64_t escritos = 0;
    while (true) {
        auto n = zip_fread(f, bloque.data(), bloque.size());
        if (n < 0) return falla(zip_error_strerror(zip_file_get_error(f)));
        if (n == 0) break;
        // The free-space check trusted the stated size: an entry that unpacks past it is a bomb.
        escritos += static_cast<std::uint64_t>(n);
        if (escritos > declarado)
            return falla(idioma::traducir(
                "la copia dice que este archivo ocupa {tam} bytes y trae más: no se restaura por seguridad.",
                {{"tam", fmt::format("{}", declarado)}}));
        if (!nucleo::escribir_todo(fd.get(), std::string_view(bloque.data(), static_cast<std::size_t>(n))))
            return falla(arch::texto_error(errno));
    }
    // The file keeps the time it was saved at, as unzip does: a restore stamped with its own time
    // would look newer than another PC's later copy.
    if (auto ns = copias::hora_de_entrada(z, indice))
        if (!arch::fijar_tiempos(fd.get(), *ns)) return falla(arch::texto_error(errno));
    if (!fd.cerrar()) return falla(arch::texto_error(errno));
    return nucleo::hecho();
}

// Files written under their temporary names and put in place together at the end: one flush per
// disk and one per folder, where a flush per file kept a copy of thousands of small files going
// for a minute. Each file is still whole or untouched: its bytes are on the disk before its
// rename, and the renames are on the disk before the write counts as done. Temporaries not put
// in place are removed.
class Pendientes {
public:
    Pendientes() = default;
    Pendientes(const Pendientes&) = delete;
    Pendientes& operator=(const Pendientes&) = delete;
    ~Pendientes() {
        for (const auto& [parcial, destino] : lista_) {
            std::error_code ec;
            fs::remove(parcial, ec);
        }
    }

    void anadir(const fs::path& destino) {
        fs::path parcial = destino.parent_path() / (destino.filename().string() + ".vornelle-parcial");
        // The same target twice: its temporary was written again, and is put in place once.
        if (vistos_.insert(parcial.string()).second) lista_.emplace_back(std::move(parcial), destino);
    }

    Resultado<void> colocar() {
        std::vector<fs::path> carpetas;
        std::set<std::string> vistas;
        for (const auto& [parcial, destino] : lista_)
            if (vistas.insert(destino.parent_path().string()).second) carpetas.push_back(destino.parent_path());
        if (auto r = arch::sincronizar_discos(carpetas); !r) return r;
        while (!lista_.empty()) {
            const auto& [parcial, destino] = lista_.front();
            if (auto r = arch::renombrar(parcial, destino); !r) return fallo(destino.string() + ": " + r.mensaje());
            lista_.pop_front();
        }
        for (const auto& c : carpetas)
            if (auto r = arch::sincronizar_entradas(c); !r) return r;
        return nucleo::hecho();
    }

private:
    std::deque<std::pair<fs::path, fs::path>> lista_;
    std::set<std::string> vistos_;
};

Resultado<void> escribir_registro(Estado& e, zip* z, zip_uint64_t indice, const Parte& p, const std::string& numero) {
    fs::path tmp = arch::carpeta_temporal() / fmt::format("kestrun_restaurar_{}_{}.reg", plataforma::pid_propio(), numero);
    auto quitar = [&] {
        std::error_code ec;
        fs::remove(tmp, ec);
    };
    std::string bytes;
    {
        zip_file_t* f = zip_fopen_index(z, indice, 0);
        if (!f) return fallo(zip_strerror(z));
        char bloque[8192];
        zip_int64_t n;
        while ((n = zip_fread(f, bloque, sizeof(bloque))) > 0) {
            if (bytes.size() + static_cast<std::size_t>(n) > kMaximoRegistro) {
                zip_fclose(f);
                return fallo(idioma::traducir(kRegistroGrande));
            }
            bytes.append(bloque, static_cast<std::size_t>(n));
        }
        std::string error = n < 0 ? zip_error_strerror(zip_file_get_error(f)) : "";
        zip_fclose(f);
        if (n < 0) return fallo(error);
    }
    {
        nucleo::Descriptor fd(arch::crear_escritura(tmp, true));
        if (!fd.valido() || !nucleo::escribir_todo(fd.get(), bytes) || !fd.cerrar()) {
            std::string error = arch::texto_error(errno);
            quitar();
            return fallo(error);
        }
    }
    if (auto r = seguro::comprobar_clave_registro(p.original); !r) {
        quitar();
        return r.error();
    }
    std::string original = p.original;
    while (!original.empty() && original.back() == '\\') original.pop_back();
    const std::string esperada = copias::clave_completa(original);
    // The bytes checked are the bytes imported: read back from the file the tool will read.
    std::optional<std::string> leidos;
    {
        nucleo::Descriptor fd(arch::abrir_lectura(tmp, true));
        if (fd.valido()) leidos = nucleo::leer_todo(fd.get());
    }
    if (!leidos) {
        std::string error = arch::texto_error(errno);
        quitar();
        return fallo(error);
    }
    if (!seguro::cabeceras_reg_dentro(*leidos, esperada)) {
        quitar();
        return fallo(idioma::traducir("La copia del registro toca claves que no son de este juego: no se restaura"));
    }
    auto herramienta = plataforma::herramienta_reg();
    plataforma::SalidaReg importada;
    bool exportada = false;
    fs::path respaldo;
    bool conservar_respaldo = false;
    if (auto [bytes_clave, cuenta] = copias::medir_ubicacion(e, original); bytes_clave > 0 || cuenta > 0) {
        respaldo = arch::carpeta_temporal() /
                   fmt::format("kestrun_respaldo_{}_{}.reg", plataforma::pid_propio(),
                               std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   nucleo::reloj::ahora().time_since_epoch())
                                   .count());
        if (copias::exportar_registro(original, respaldo)) {
            exportada = true;
            bool borrada = borrar_clave_registro(original).ok();
            importada = herramienta->importar(tmp);
            // Deleted and not replaced: the key the user had goes back in.
            if (borrada && importada.codigo != 0) {
                // When even that fails the exported key is the only copy left: it stays on disk.
                if (auto vuelta = herramienta->importar(respaldo); vuelta.codigo != 0) {
                    conservar_respaldo = true;
                    nucleo::diag("savevyr", "la clave {} no volvió ({}); queda exportada en {}", original,
                                 texto_salida(vuelta), respaldo.string());
                }
            }
        }
    }
    if (!exportada) importada = herramienta->importar(tmp);
    if (!respaldo.empty() && !conservar_respaldo) {
        std::error_code ec;
        fs::remove(respaldo, ec);
    }
    quitar();
    if (importada.codigo != 0) return fallo(texto_salida(importada));
    return nucleo::hecho();
}

std::uint64_t tamano_de(const fs::path& ruta) {
    std::error_code ec;
    auto n = fs::file_size(ruta, ec);
    return ec ? 0 : static_cast<std::uint64_t>(n);
}

// Below this, what a copy unpacks to cannot hurt whatever its ratio.
constexpr std::uint64_t kSinProporcion = 1024 * 1024;

// What the copy says it will write, weighed before anything is written: the room left on each
// disk it writes to, and (for a copy this PC did not sign) a ratio no save game reaches.
Resultado<void> comprobar_tamanos(Estado& e, zip* z, const Indice& indice, std::uint64_t tamano_copia) {
    std::uint64_t total = 0;
    struct Disco {
        fs::path carpeta;
        std::uint64_t necesario = 0;
    };
    std::map<std::uintmax_t, Disco> discos;  // by device
    const auto entradas = zip_get_num_entries(z, 0);
    for (zip_int64_t k = 0; k < entradas; ++k) {
        const char* nombre_c = zip_get_name(z, static_cast<zip_uint64_t>(k), ZIP_FL_ENC_RAW);
        if (!nombre_c) return fallo(zip_strerror(z));
        const std::string_view nombre = nombre_c;
        auto ent = entrada_parte(nombre, indice.partes.size());
        if (!ent || nombre.ends_with("/") || nombre.ends_with("\\")) continue;
        auto declarado = tamano_declarado(z, static_cast<zip_uint64_t>(k));
        if (!declarado) return fallo(zip_strerror(z));
        total += *declarado;
        const Parte& p = indice.partes[ent->n];
        if (p.registro || !seguro::ruta_interna_limpia(ent->interna)) continue;
        const fs::path carpeta = carpeta_existente(destino_de(p, ent->interna));
        const auto disco = carpeta.empty() ? std::nullopt : arch::disco_de(carpeta);
        if (!disco) continue;
        auto& d = discos[*disco];
        if (d.carpeta.empty()) d.carpeta = carpeta;
        // Every new file stands beside the old one until they are all put in place.
        d.necesario += *declarado;
    }
    if (!indice.firma_valida && total > kSinProporcion) {
        const std::uint64_t limite = e.ajustes().proporcion_maxima;
        if (limite > 0 && total / std::max<std::uint64_t>(tamano_copia, 1) >= limite)
            return fallo(idioma::traducir(
                "Esta copia pesa {copia} pero se descomprime en {tam}, algo que ninguna partida hace: no se restaura por seguridad.",
                {{"copia", megas(tamano_copia)}, {"tam", megas(total)}}));
    }
    for (const auto& [dev, d] : discos) {
        std::error_code ec;
        const auto espacio = fs::space(d.carpeta, ec);
        if (ec) continue;
        if (d.necesario > espacio.available)
            return fallo(idioma::traducir(
                "No hay sitio para restaurar esta copia: hacen falta {tam} y en {carpeta} quedan {libre}.",
                {{"tam", megas(d.necesario)}, {"carpeta", d.carpeta.string()}, {"libre", megas(espacio.available)}}));
    }
    return nucleo::hecho();
}

// The backups folder recorded in the registry, normalised; nothing when it cannot be read.
std::optional<std::string> carpeta_copias_registrada() {
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hkcu, "Software\\Vornelle\\Vornelle Kestrun");
    if (!clave) return std::nullopt;
    auto carpeta = clave.texto("CarpetaCopias");
    if (!carpeta || carpeta->empty()) return std::nullopt;
    auto local = arch::ruta_de_texto(*carpeta);
    return rutas::normalizar_ruta(local ? local->string() : *carpeta);
}

bool es_archivo_de_copias_en(std::string_view ruta, const std::optional<std::string>& base) {
    if (!base) return false;
    const auto n = rutas::normalizar_ruta(ruta);
    if (!(n.ends_with(".zip") || n.ends_with("\\huecos.json"))) return false;
    return n != *base && rutas::ruta_dentro_de(n, *base);
}

}  // namespace

Resultado<void> comprobar_tamanos_copia(Estado& e, const fs::path& copia) {
    Zip z;
    if (auto r = abrir(copia, z); !r) return r;
    auto indice = copias::comprobar_copia(e, z.z);
    if (!indice) return indice.error();
    return comprobar_tamanos(e, z.z, *indice, tamano_de(copia));
}

Resultado<void> comprobar_origen_copia(const Indice& indice, const seguro::Raices& raices) {
    for (const auto& p : indice.partes) {
        if (auto r = seguro::comprobar_ruta(p.original); !r) return r;
        if (!indice.firma_valida && !seguro::dentro_de_raices(raices, p.original))
            return fallo(idioma::traducir(
                "Esta copia no se hizo en este PC y quiere tocar {ruta}, que aquí no es de este juego: no se restaura por seguridad.",
                {{"ruta", p.original}}));
    }
    return nucleo::hecho();
}

Resultado<std::vector<Parte>> partes_de_copia(Estado& e, const fs::path& copia, const seguro::Raices& raices) {
    Zip z;
    if (auto r = abrir(copia, z); !r) return r.error();
    auto indice = copias::comprobar_copia(e, z.z);
    if (!indice) return indice.error();
    if (auto r = comprobar_origen_copia(*indice, raices); !r) return r.error();
    return indice->partes;
}

namespace {

// An entry name no copy of ours holds: a ".." step or a root.
bool nombre_raro(std::string_view nombre) {
    if (nombre.empty() || nombre.front() == '/' || nombre.front() == '\\') return true;
    std::size_t i = 0;
    while (i <= nombre.size()) {
        auto fin = nombre.find_first_of("/\\", i);
        if (fin == std::string_view::npos) fin = nombre.size();
        const auto pieza = nombre.substr(i, fin - i);
        if (pieza == "..") return true;
        i = fin + 1;
    }
    return false;
}

// A symbolic link stored as an entry (Unix attributes with the link type): a copy never holds one.
bool entrada_enlace(zip* z, zip_uint64_t k) {
    zip_uint8_t so = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(z, k, 0, &so, &atributos) != 0 || so != ZIP_OPSYS_UNIX) return false;
    // The type bits of a Unix mode, as the zip format stores them.
    constexpr zip_uint32_t kTipo = 0170000, kEnlace = 0120000;
    return ((atributos >> 16) & kTipo) == kEnlace;
}

// Everything that can refuse the copy, asked of the whole archive before anything is written:
// its places, its sizes, a registry part too large, every entry's name, a link stored as an entry
// and a link standing below a part's place.
Resultado<void> comprobar_antes(Estado& e, zip* z, const Indice& indice, const seguro::Raices& raices,
                                std::uint64_t tamano_copia) {
    if (auto r = comprobar_origen_copia(indice, raices); !r) return r;
    if (auto r = comprobar_tamanos(e, z, indice, tamano_copia); !r) return r;
    const auto total = zip_get_num_entries(z, 0);
    for (zip_int64_t k = 0; k < total; ++k) {
        const auto i = static_cast<zip_uint64_t>(k);
        const char* nombre_c = zip_get_name(z, i, ZIP_FL_ENC_RAW);
        if (!nombre_c) return fallo(zip_strerror(z));
        const std::string_view nombre = nombre_c;
        if (nombre_raro(nombre)) return fallo(idioma::traducir(kRarasRutas));
        if (entrada_enlace(z, i)) return fallo(idioma::traducir(kRarasRutas));
        auto ent = entrada_parte(nombre, indice.partes.size());
        if (!ent) continue;
        const Parte& p = indice.partes[ent->n];
        if (p.registro) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(z, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > kMaximoRegistro)
                return fallo(idioma::traducir(kRegistroGrande));
            continue;
        }
        if (!seguro::ruta_interna_limpia(ent->interna)) return fallo(idioma::traducir(kRarasRutas));
        if (auto r = sin_enlaces(p, ent->interna, destino_de(p, ent->interna)); !r) return r;
    }
    return nucleo::hecho();
}

}  // namespace

Resultado<void> comprobar_copia_entera(Estado& e, const fs::path& copia, const seguro::Raices& raices) {
    Zip z;
    if (auto r = abrir(copia, z); !r) return r;
    auto indice = copias::comprobar_copia(e, z.z);
    if (!indice) return indice.error();
    return comprobar_antes(e, z.z, *indice, raices, tamano_de(copia));
}

Resultado<void> escribir_partes(Estado& e, const fs::path& copia, const seguro::Raices& raices) {
    Zip z;
    if (auto r = abrir(copia, z); !r) return r;
    auto indice = copias::comprobar_copia(e, z.z);
    if (!indice) return indice.error();
    if (auto r = comprobar_antes(e, z.z, *indice, raices, tamano_de(copia)); !r) return r;
    Pendientes pendientes;
    std::string bloque(kBloqueRestaurar, '\0');
    // Read once: asking the registry for every entry made large copies slow.
    const auto base_copias = carpeta_copias_registrada();
    const auto total = zip_get_num_entries(z.z, 0);
    for (zip_int64_t k = 0; k < total; ++k) {
        const char* nombre_c = zip_get_name(z.z, static_cast<zip_uint64_t>(k), ZIP_FL_ENC_RAW);
        if (!nombre_c) return fallo(zip_strerror(z.z));
        const std::string nombre = nombre_c;
        auto ent = entrada_parte(nombre, indice->partes.size());
        if (!ent) continue;
        const Parte& p = indice->partes[ent->n];
        if (p.registro) {
            if (auto r = escribir_registro(e, z.z, static_cast<zip_uint64_t>(k), p, ent->numero); !r) return r;
            continue;
        }
        if (!seguro::ruta_interna_limpia(ent->interna)) return fallo(idioma::traducir(kRarasRutas));
        const fs::path destino = destino_de(p, ent->interna);
        if (auto r = sin_enlaces(p, ent->interna, destino); !r) return r;
        const bool carpeta = nombre.ends_with("/") || nombre.ends_with("\\");
        if (carpeta) {
            std::error_code ec;
            fs::create_directories(destino, ec);
            if (ec) return fallo(ec.message());
            continue;
        }
        if (seguro::archivo_sensible(destino.string())) {
            nucleo::diag("savevyr", "no se restaura {} (programa o script)", destino.string());
            continue;
        }
        if (es_archivo_de_copias_en(destino.string(), base_copias)) {
            nucleo::diag("savevyr", "no se restaura {} (está en la carpeta de copias)", destino.string());
            continue;
        }
        std::error_code ec;
        fs::create_directories(destino.parent_path(), ec);
        if (ec) return fallo(ec.message());
        auto declarado = tamano_declarado(z.z, static_cast<zip_uint64_t>(k));
        if (!declarado) return fallo(zip_strerror(z.z));
        if (auto r = escribir_entrada(z.z, static_cast<zip_uint64_t>(k), destino, *declarado, bloque); !r)
            return r;
        pendientes.anadir(destino);
    }
    return pendientes.colocar();
}

Resultado<void> borrar_clave_registro(std::string_view clave) {
    if (!copias::es_ruta_registro(clave) || !seguro::comprobar_clave_registro(clave))
        return fallo(idioma::traducir("Esa clave del registro no se puede borrar"));
    auto s = plataforma::herramienta_reg()->borrar(copias::clave_completa(clave));
    if (s.codigo != 0) return fallo(texto_salida(s));
    return nucleo::hecho();
}

Resultado<void> importar_registro(const fs::path& archivo) {
    auto s = plataforma::herramienta_reg()->importar(archivo);
    if (s.codigo != 0) return fallo(texto_salida(s));
    return nucleo::hecho();
}

bool es_archivo_de_copias(std::string_view ruta) { return es_archivo_de_copias_en(ruta, carpeta_copias_registrada()); }

std::string clave_archivo(const fs::path& ruta) { return nucleo::identidad::clave_ruta_minusculas(ruta.string()); }

Resultado<ArchivosCopia> archivos_de_copia(Estado& e, const fs::path& copia) {
    Zip z;
    if (auto r = abrir(copia, z); !r) return r.error();
    auto indice = copias::comprobar_copia(e, z.z);
    if (!indice) return indice.error();
    ArchivosCopia a;
    a.completa = indice->omitidos && *indice->omitidos == 0;
    const auto total = zip_get_num_entries(z.z, 0);
    for (zip_int64_t k = 0; k < total; ++k) {
        const char* nombre_c = zip_get_name(z.z, static_cast<zip_uint64_t>(k), ZIP_FL_ENC_RAW);
        if (!nombre_c) continue;
        std::string_view nombre = nombre_c;
        auto ent = entrada_parte(nombre, indice->partes.size());
        if (!ent) continue;
        const Parte& p = indice->partes[ent->n];
        if (p.registro || nombre.ends_with("/") || nombre.ends_with("\\") || !seguro::ruta_interna_limpia(ent->interna))
            continue;
        a.archivos.insert(clave_archivo(destino_de(p, ent->interna)));
    }
    a.indice = std::move(*indice);
    return a;
}

std::vector<std::string> componentes_ruta(std::string_view ruta) {
    std::vector<std::string> v;
    std::size_t i = 0;
    while (i <= ruta.size()) {
        auto fin = ruta.find_first_of("\\/", i);
        if (fin == std::string_view::npos) fin = ruta.size();
        auto pieza = ruta.substr(i, fin - i);
        i = fin + 1;
        if (pieza.empty() || pieza == ".") continue;
        if (pieza.size() == 2 && pieza[1] == ':') continue;
        v.push_back(nucleo::texto::minusculas(pieza));
    }
    return v;
}

}  // namespace savevyr
