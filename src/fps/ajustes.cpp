/*
 * Keeps the feature's switch in a small JSON record and holds the capture tool on disk to one
 * accepted build. Settings fall back to defaults when there is no data folder, and cambiar_ajustes
 * edits them under the file's lock. The tool goes through fetch, size and digest check, atomic
 * write and permissions; abrir_presentmon then hashes the opened file again before handing it
 * over. A digest that differs, or an empty expected one, ends in failure.
 */
#include "fps/ajustes.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fmt/core.h>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/fotogramas.hpp"

namespace fps {

namespace {

constexpr const char* kArchivo = "fps_ajustes.json";

// A file:// address names a file on this machine: its bytes, at most one more than the cap so an
// oversized file is told apart.
nucleo::Resultado<std::string> leer_local(const fs::path& ruta) {
    auto fd = plataforma::archivos::abrir_lectura(ruta);
    auto no_se_lee = [&] { return nucleo::fallo_traducible("No se pudo leer «{archivo}»", {{"archivo", ruta.string()}}); };
    if (!fd.valido()) return no_se_lee();
    std::string datos;
    char bufer[65536];
    // The size is tested before each read, so a file of exactly the cap (20 << 20 = 20971520
    // bytes) gets one more read to find its end; a longer one stops the loop and is refused by
    // size in descargar_presentmon.
    while (datos.size() <= kTamanoMaximoHerramienta) {
        const long n = plataforma::archivos::leer(fd.get(), bufer, sizeof bufer);
        if (n < 0) return no_se_lee();
        if (n == 0) break;
        datos.append(bufer, static_cast<std::size_t>(n));
    }
    return datos;
}

nucleo::Resultado<std::string> traer(const std::string& direccion) {
    if (direccion.starts_with("file://")) {
        auto ruta = nucleo::http::decodificar(std::string_view(direccion).substr(7));
        if (!ruta || ruta->empty() || ruta->front() != '/')
            return nucleo::fallo_traducible("La dirección de PresentMon no es válida: {direccion}",
                                            {{"direccion", direccion}});
        return leer_local(*ruta);
    }
    nucleo::http::Peticion p;
    p.url = direccion;
    p.tiempo_total = std::chrono::seconds(60);
    // One byte past the cap still arrives whole, so a larger body fails the digest below.
    p.tamano_maximo = kTamanoMaximoHerramienta + 1;
    auto r = nucleo::http::enviar(p);
    if (!r) return r.error();
    if (r->estado < 200 || r->estado >= 300)
        return nucleo::fallo_traducible("El servidor de PresentMon respondió con el estado {estado}",
                                        {{"estado", std::to_string(r->estado)}});
    return std::move(r->cuerpo);
}

}  // namespace

namespace {

using nucleo::json::campo;

constexpr std::array kCamposAjustes{
    campo<&Ajustes::activado>("activado"),
    campo<&Ajustes::permiso_pedido>("permiso_pedido"),
};

}  // namespace

void to_json(Json& j, const Ajustes& a) { nucleo::json::escribir_campos(j, a, kCamposAjustes); }

void from_json(const Json& j, Ajustes& a) { nucleo::json::leer_campos(j, a, kCamposAjustes); }

Ajustes leer_ajustes() {
    auto ruta = nucleo::ruta_datos(kArchivo);
    if (!ruta) return {};
    return nucleo::cargar_registro<Ajustes>(*ruta).valor;
}

// Writes both fields as given, without looking at what is stored; to change one field use
// cambiar_ajustes, or the other may be overwritten with a stale value.
nucleo::Resultado<void> guardar_ajustes(const Ajustes& a) {
    auto ruta = nucleo::ruta_datos(kArchivo);
    if (!ruta) return nucleo::fallo_sin_carpeta_datos(kArchivo);
    return nucleo::guardar_registro(*ruta, a, nucleo::json::Formato::compacto);
}

nucleo::Resultado<Ajustes> cambiar_ajustes(const std::function<void(Ajustes&)>& cambio) {
    auto ruta = nucleo::ruta_datos(kArchivo);
    if (!ruta) return nucleo::fallo_sin_carpeta_datos(kArchivo);
    std::lock_guard bloqueo(nucleo::cerrojo_archivo(*ruta));
    auto a = nucleo::cargar_registro<Ajustes>(*ruta).valor;
    // Runs with the file's lock held, between load and save, so it sees the latest stored values.
    // If the save fails the caller gets the error, not the changed settings.
    cambio(a);
    if (auto r = nucleo::guardar_registro(*ruta, a, nucleo::json::Formato::compacto); !r) return r.error();
    return a;
}

nucleo::Resultado<fs::path> ruta_presentmon() {
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta) return nucleo::fallo("sin carpeta de datos");
    return *carpeta / "herramientas" / plataforma::nombre_herramienta_fotogramas();
}

bool presentmon_descargado() {
    // Presence alone, with no digest check: an older build counts as downloaded here. The
    // error_code overload turns a failed lookup into false where the other would throw.
    auto ruta = ruta_presentmon();
    std::error_code ec;
    return ruta && fs::exists(*ruta, ec);
}

nucleo::Resultado<void> descargar_presentmon(const OrigenHerramienta& origen) {
    auto ruta = ruta_presentmon();
    if (!ruta) return ruta.error();
    std::error_code ec;
    // A tool from another build (an update, or a file changed on disk) is replaced by this
    // build's; the one in place stays until the new one is whole.
    if (fs::exists(*ruta, ec) && presentmon_verificado(origen)) return nucleo::hecho();
    auto cuerpo = traer(origen.direccion);
    if (!cuerpo) return cuerpo.error();
    // Checked while still in memory, so a rejected body leaves the tool already in place
    // untouched.
    if (cuerpo->size() > kTamanoMaximoHerramienta || nucleo::http::sha256(*cuerpo) != origen.huella)
        return nucleo::fallo_traducible("La descarga de PresentMon no coincide con la oficial: no se ha guardado", {});
    fs::create_directories(ruta->parent_path(), ec);
    if (ec || !nucleo::escribir_atomico(*ruta, *cuerpo)) return nucleo::fallo_traducible("No se pudo guardar PresentMon", {});
    // The tool is a program: the owner alone may run it.
    fs::permissions(*ruta, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec,
                    fs::perm_options::replace, ec);
    if (ec) return nucleo::fallo_traducible("No se pudo guardar PresentMon", {});
    return nucleo::hecho();
}

nucleo::Resultado<nucleo::Descriptor> abrir_presentmon(const OrigenHerramienta& origen) {
    if (auto r = descargar_presentmon(origen); !r) return r.error();
    auto ruta = ruta_presentmon();
    if (!ruta) return ruta.error();
    auto fd = plataforma::archivos::abrir_lectura(*ruta, true);
    if (!fd.valido()) return nucleo::fallo(fmt::format("{}: {}", ruta->string(), std::strerror(errno)));
    // Hashes through the descriptor and not the path, because the file that descargar_presentmon
    // checked could be replaced before this open.
    auto huella = nucleo::http::sha256_descriptor(fd.get());
    if (!huella || origen.huella.empty() || *huella != origen.huella)
        return nucleo::fallo("la herramienta de captura no es la aceptada");
    return fd;
}

bool presentmon_verificado(const OrigenHerramienta& origen) {
    auto ruta = ruta_presentmon();
    if (!ruta) return false;
    auto huella = nucleo::http::sha256_archivo(*ruta);
    // A missing or unreadable file gives no digest, and an empty expected digest matches nothing:
    // both answer false, which makes descargar_presentmon fetch.
    return huella && !origen.huella.empty() && *huella == origen.huella;
}

}  // namespace fps
