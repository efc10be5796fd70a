// A game's copies listed from its folder, and the small routines of the copy folders of single
// files that the emulator areas keep.
#include <algorithm>
#include <atomic>
#include <thread>

#include <cerrno>

#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"

namespace savevyr::copias {

namespace arch = plataforma::archivos;

namespace {

constexpr const char* kEnlaceEnElCamino =
    "«{ruta}» está detrás de un enlace que lleva fuera de su carpeta: por seguridad no se escribe ahí.";

}  // namespace

// The first marker in the name decides. "Juego [Hueco 3].zip" has it at position 5, so the digits
// start at 13, the bracket is found at 14 and the result is 3. A name without the marker, without
// a closing bracket or with nothing between them has no slot. A leading plus sign is refused here,
// so "[Hueco +3]" gives none either.
std::optional<std::uint32_t> hueco_de_nombre(std::string_view nombre) {
    constexpr std::string_view marca = " [Hueco ";
    auto i = nombre.find(marca);
    if (i == std::string_view::npos) return std::nullopt;
    auto desde = i + marca.size();
    auto fin = nombre.find(']', desde);
    if (fin == std::string_view::npos) return std::nullopt;
    auto num = nombre.substr(desde, fin - desde);
    if (num.empty() || num.front() == '+') return std::nullopt;
    return nucleo::texto::leer_u32(num);
}

// Yields nothing for folders, for other extensions and for times before 1970, because `fecha` is
// unsigned and a negative time would turn into a huge one. The time loses its fraction:
// 1'500'000'000 ns becomes 1.
std::optional<Copia> leer_nombre_copia(const arch::Entrada& ent) {
    if (ent.tipo != arch::Tipo::archivo || !ent.nombre.ends_with(".zip") || ent.escrito_ns < 0) return std::nullopt;
    Copia c;
    // The stored name has invalid UTF-8 replaced, so for such a file it differs from the name on
    // disk. The searches below use the untouched name.
    c.archivo = nucleo::utf8::con_sustitucion(ent.nombre);
    c.fecha = static_cast<std::uint64_t>(ent.escrito_ns / 1'000'000'000);
    c.tamano = ent.tamano;
    const std::string& n = ent.nombre;
    // The first phrase that matches wins, so this order ranks the reasons when a name holds more
    // than one. A name with none of them counts as a manual copy.
    if (n.find(" antes de restaurar") != std::string::npos) c.motivo = MotivoCopia::antes_de_restaurar;
    else if (n.find(" al cerrar") != std::string::npos) c.motivo = MotivoCopia::al_cerrar;
    else if (n.find(" tras un cierre inesperado") != std::string::npos) c.motivo = MotivoCopia::cierre_inesperado;
    else if (n.find(" durante la partida") != std::string::npos) c.motivo = MotivoCopia::durante_la_partida;
    else c.motivo = MotivoCopia::manual;
    c.hueco = hueco_de_nombre(n);
    return c;
}

std::vector<Copia> listar_copias(const fs::path& raiz, std::string_view nombre_juego) {
    auto carpeta = arch::buscar_sin_mayusculas(unir_nombre_limpio(raiz, nombre_juego));
    auto lista = arch::listar(carpeta);
    // A folder that cannot be listed, such as that of a game without copies yet, gives an empty
    // list and no error.
    if (!lista) return {};
    std::vector<Copia> v;
    v.reserve(lista->size());
    for (const auto& ent : *lista)
        if (auto c = leer_nombre_copia(ent)) v.push_back(std::move(*c));
    // Newest first. The first 19 bytes of the names are compared as text, then the file time in
    // seconds, then the whole name, so files that share a second still have a fixed order. A name
    // shorter than 19 bytes is compared whole, as substr stops at the end.
    std::stable_sort(v.begin(), v.end(), [](const Copia& a, const Copia& b) {
        auto fa = std::string_view(a.archivo).substr(0, 19), fb = std::string_view(b.archivo).substr(0, 19);
        if (fa != fb) return fa > fb;
        if (a.fecha != b.fecha) return a.fecha > b.fecha;
        return a.archivo > b.archivo;
    });
    return v;
}

// ---- copy folders of single files ---------------------------------------------------------------

void from_json(const Json& j, EntradaIndice& e) {
    if (!j.is_array()) throw nucleo::json::ErrorJson("an entry must be an array of four values");
    nucleo::json::exigir_claves(j, {"original", "tamano", "escrito_ns", "copia"});
    nucleo::json::Lector{j}("original", e.original)("tamano", e.tamano)("escrito_ns", e.escrito_ns)("copia", e.copia).fin();
}

void from_json(const Json& j, IndiceCarpeta& i) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("indice.json must hold an object");
    nucleo::json::exigir_claves(j, {"archivos"});
    nucleo::json::Lector{j}("archivos", i.archivos);
}

// The default handed over is an empty index, so callers get a usable value and are not told here
// that the file was damaged.
IndiceCarpeta leer_indice(const fs::path& carpeta) {
    return nucleo::cargar_registro<IndiceCarpeta>(carpeta / "indice.json", IndiceCarpeta{}, nucleo::SiDanado::apartar).valor;
}

// Appends to `salida` without clearing it or adding a separator, so the caller decides what stands
// before and after the object.
void escribir_fechas_rutas(std::uint64_t fecha, const std::vector<std::string>& rutas, std::string& salida) {
    Json j = Json::object();
    j["fecha"] = fecha;
    j["rutas"] = rutas;
    salida += nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

Resultado<void> copiar_archivo_atomico(const fs::path& origen, const fs::path& destino,
                                       std::optional<std::int64_t> escrito_ns, const fs::path& dentro) {
    return copiar_archivos_atomicos({CopiaAtomica{origen, destino, escrito_ns, dentro}});
}

namespace {

// The folder a copy goes into, opened once: below `dentro` no step may be a link.
nucleo::Descriptor carpeta_de(const CopiaAtomica& c) {
    // Without `dentro` the destination's folder is its own root, so there is no step below it to
    // check for links.
    const fs::path carpeta = c.destino.parent_path();
    if (c.dentro.empty()) return arch::abrir_carpeta_bajo(carpeta, carpeta, false);
    std::error_code ec;
    // The error code is not looked at: whether the folder can be used is decided by the descriptor
    // opened next, which the caller checks.
    fs::create_directories(c.dentro, ec);
    return arch::abrir_carpeta_bajo(c.dentro, carpeta, true);
}

}  // namespace

// Works in phases over the whole list: open the folders, copy into temporaries, sync, rename. A
// failure before the renames leaves every destination as it was. Each file is replaced whole, but
// the list is not one unit: a rename that fails does not take back those already done.
// Destinations must differ, since the temporary's name comes from the destination's.
Resultado<void> copiar_archivos_atomicos(const std::vector<CopiaAtomica>& copias) {
    std::vector<nucleo::Descriptor> carpetas(copias.size());
    std::vector<std::string> temporales;
    temporales.reserve(copias.size());
    for (const auto& c : copias) temporales.push_back(c.destino.filename().string() + ".vornelle");
    // Cleans up by folder descriptor and not by path, so it acts in the folders that were opened
    // even if a path has changed since. Folders not opened yet are skipped.
    auto fallar = [&](std::string texto) -> Resultado<void> {
        for (std::size_t i = 0; i < copias.size(); ++i)
            if (carpetas[i].valido()) arch::borrar_en(carpetas[i].get(), temporales[i]);
        return nucleo::fallo(std::move(texto));
    };
    for (std::size_t i = 0; i < copias.size(); ++i) {
        carpetas[i] = carpeta_de(copias[i]);
        if (carpetas[i].valido()) continue;
        // Kept at once, because the calls that build the message may change errno.
        const int e = errno;
        // On Linux an open that refuses links can report one as ELOOP or ENOTDIR, and a lookup
        // that leaves its root as EXDEV. These get the message about links, the rest the system's
        // own text.
        if (e == ELOOP || e == ENOTDIR || e == EXDEV)
            return fallar(idioma::rellenar(idioma::traducir(kEnlaceEnElCamino),
                                           {{"ruta", nucleo::texto::sin_controles(copias[i].destino.string())}}));
        return fallar(arch::texto_error(e));
    }
    // A few copies at once: a copy is bound by one core's memory traffic, and the disk takes the
    // earlier files while later ones are still being copied.
    std::vector<std::string> errores(copias.size());
    // Like `errores`, it has one element per copy and is sized before the threads start. Each
    // thread writes just the elements whose index it took, so no lock is needed.
    std::vector<nucleo::Descriptor> escritos(copias.size());
    std::atomic<std::size_t> siguiente{0};
    auto copiar = [&] {
        // fetch_add hands each index to one thread. With 3 copies the values 0, 1 and 2 are work,
        // and whoever gets 3 or more leaves the loop.
        for (std::size_t i; (i = siguiente.fetch_add(1)) < copias.size();) {
            const auto& c = copias[i];
            const nucleo::Descriptor de = arch::abrir_archivo(c.origen);
            const auto tamano = de.valido() ? arch::tamano(de.get()) : std::nullopt;
            if (!tamano) {
                errores[i] = arch::texto_error(errno);
                continue;
            }
            // The temporary name is predictable: it is created anew, never written through.
            nucleo::Descriptor a = arch::crear_en(carpetas[i].get(), temporales[i], arch::modo(de.get()).value_or(0644));
            // The size measured at opening is the amount asked for, even if the source grows
            // meanwhile. The write time is set after the data, since writing would renew it.
            if (!a.valido() || !arch::copiar_principio(de.get(), a.get(), *tamano) ||
                (c.escrito_ns && !arch::fijar_escritura(a.get(), *c.escrito_ns))) {
                errores[i] = arch::texto_error(errno);
                continue;
            }
            arch::empezar_escritura(a.get());
            // Stays open past the loop, so that syncing and closing wait until every copy is known
            // to have worked.
            escritos[i] = std::move(a);
        }
    };
    {
        // At most 4 workers, and no more than copies or cores: 10 copies on 8 cores give 4, which
        // is 3 threads plus the calling one. hardware_concurrency may return 0, hence the floor of
        // 1. The end of this block joins the threads, and the results may be read only after it.
        const auto n = std::min<std::size_t>({copias.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
        std::vector<std::jthread> hilos;
        for (std::size_t i = 1; i < n; ++i) hilos.emplace_back(copiar);
        copiar();
    }
    // The error reported is the first in list order, not the first that happened.
    for (const auto& e : errores)
        if (!e.empty()) return fallar(e);
    // Synced before any rename: otherwise a power cut could leave the final name on a file whose
    // data never reached the disk.
    for (auto& a : escritos)
        if (!arch::sincronizar(a.get()) || !a.cerrar()) return fallar(arch::texto_error(errno));
    for (std::size_t i = 0; i < copias.size(); ++i)
        if (auto r = arch::renombrar_en(carpetas[i].get(), temporales[i], copias[i].destino.filename().string()); !r)
            return fallar(r.mensaje());
    // Makes the renames themselves durable. The files are already in place, so the outcome does
    // not change the result.
    for (const auto& c : carpetas) arch::sincronizar_carpeta_abierta(c.get());
    return nucleo::hecho();
}

}  // namespace savevyr::copias
