/*
 * Opens addresses and paths, shows an item in the file manager and moves items to the trash. The
 * first two run outside programs through the process facility and judge them by their exit code
 * within a bounded wait; when the file manager does not answer, showing an item falls back to
 * opening its folder with the same opener. Trashing runs no program: it claims a name with an info
 * file, writes that record, and only then moves the item. Paths are made absolute and checked for
 * existence before anything acts on them.
 */
#include "plataforma/acciones.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

#include "nucleo/descriptor.hpp"
#include "nucleo/http.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/rutas.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::fallo_traducible;
using nucleo::Resultado;

// How long an opener may take to say it failed; past this it is busy with the program it opened.
constexpr auto kEsperaAbrir = std::chrono::seconds(2);
// One second more than the `--timeout 5` handed to the D-Bus program, so that it can give up by
// itself and report it before this wait runs out.
constexpr auto kEsperaDbus = std::chrono::seconds(6);

// "https:", "steam:", "file:"... A drive letter ("C:") is not a scheme.
bool tiene_esquema(std::string_view d) {
    auto dos_puntos = d.find(':');
    // A scheme needs at least two characters before the colon: "C:" has its colon at index 1 and
    // is refused, "file:" has it at 4.
    if (dos_puntos == std::string_view::npos || dos_puntos < 2) return false;
    auto alfa = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alfa(d[0])) return false;
    for (std::size_t i = 1; i < dos_puntos; ++i) {
        char c = d[i];
        if (!alfa(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Looks at the entry itself without following a link, so a link whose target is gone still counts
// as existing and can be trashed.
bool existe_entrada(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path absoluta(const fs::path& p) {
    std::error_code ec;
    auto a = fs::absolute(p, ec);
    if (ec) a = p;
    a = a.lexically_normal();
    // "/a/b/" has an empty last component; dropping the slash gives "/a/b", so that filename() and
    // parent_path() mean the item and its folder. The root stays as it is.
    if (!a.has_filename() && a != a.root_path()) a = a.parent_path();
    return a;
}

// A path with its folders' links resolved but not its own last component (a link is trashed
// as the link).
fs::path real(const fs::path& p) {
    std::error_code ec;
    auto padre = fs::weakly_canonical(p.parent_path(), ec);
    if (ec) return p;
    return p.filename().empty() ? padre : padre / p.filename();
}

bool dentro_o_igual(const fs::path& ruta, const fs::path& carpeta) {
    // Both paths must already be normalised. "/a/b" against "/a" gives "b" and equal paths give
    // ".", both true; "/a" against "/a/b" gives "..", false.
    auto rel = ruta.lexically_relative(carpeta);
    return !rel.empty() && *rel.begin() != "..";
}

void crear_privada(const fs::path& carpeta) {
    std::error_code ec;
    // A folder already there keeps its mode. Errors are not reported here: a trash folder that
    // could not be made shows up when the info file is opened.
    if (fs::is_directory(carpeta, ec)) return;
    fs::create_directories(carpeta, ec);
    ::chmod(carpeta.c_str(), 0700);
}

class AccionesXdg final : public Acciones {
public:
    explicit AccionesXdg(ProgramasAcciones p) : programas_(std::move(p)), procesos_(procesos_del_sistema()) {}

    Resultado<void> abrir(std::string_view direccion) override {
        if (direccion.empty()) return fallo_traducible("No hay nada que abrir", {});
        // A zero byte would cut the argument short, and a leading dash would reach the opener as
        // an option.
        if (direccion.find('\0') != std::string_view::npos || direccion.front() == '-')
            return fallo_traducible("No se puede abrir «{direccion}»", {{"direccion", std::string(direccion)}});
        std::string argumento;
        if (tiene_esquema(direccion)) {
            argumento = direccion;
        } else {
            auto local = ruta_local(direccion);
            if (!local) return local.error();
            auto ruta = absoluta(*local);
            if (!existe_entrada(ruta)) return fallo_traducible("No existe «{ruta}»", {{"ruta", ruta.string()}});
            argumento = ruta.string();
        }
        return lanzar_abridor(argumento, direccion);
    }

    Resultado<void> mostrar_en_carpeta(const fs::path& ruta) override {
        if (ruta.empty()) return fallo_traducible("No hay nada que mostrar", {});
        auto a = absoluta(ruta);
        if (!existe_entrada(a)) return fallo_traducible("No existe «{ruta}»", {{"ruta", a.string()}});
        // The item list is a GVariant text: the URI escapes every quote and backslash, so the
        // path cannot leave its string.
        std::string items = "['" + uri_de_archivo(a) + "']";
        Orden o;
        o.programa = programas_.dbus;
        o.argumentos = {"call", "--session", "--timeout", "5", "--dest", "org.freedesktop.FileManager1",
                        "--object-path", "/org/freedesktop/FileManager1", "--method",
                        "org.freedesktop.FileManager1.ShowItems", items, ""};
        // Only an exit code of 0 within the wait counts as shown. A program that cannot start,
        // fails or takes too long leads to the fallback below, and one still running is ended
        // first.
        if (auto pid = procesos_->iniciar(o)) {
            auto e = procesos_->esperar(*pid, kEsperaDbus);
            if (e.termino && e.codigo == 0) return nucleo::hecho();
            if (!e.termino) (void)procesos_->terminar(*pid, std::chrono::milliseconds(200));
        }
        auto carpeta = a == a.root_path() ? a : a.parent_path();
        return lanzar_abridor(carpeta.string(), carpeta.string());
    }

    Resultado<void> a_la_papelera(const fs::path& ruta) override {
        fs::path datos;
        // An empty or relative XDG_DATA_HOME is treated as unset, and the home folder's
        // .local/share is used.
        if (auto x = entorno()->variable("XDG_DATA_HOME"); x && !x->empty() && fs::path(*x).is_absolute()) {
            datos = *x;
        } else if (auto casa = entorno()->carpeta(Carpeta::perfil)) {
            datos = *casa / ".local/share";
        } else {
            return fallo_traducible("No se encuentra la papelera", {});
        }
        auto r = mover_a_papelera(ruta, datos / "Trash");
        if (!r) return r.error();
        return nucleo::hecho();
    }

private:
    Resultado<void> lanzar_abridor(const std::string& argumento, std::string_view como_se_pidio) {
        Orden o;
        o.programa = programas_.abrir;
        o.argumentos = {argumento};
        auto pid = procesos_->iniciar(o);
        if (!pid) return fallo_traducible("No se ha podido abrir «{ruta}»: {error}",
                {{"ruta", std::string(como_se_pidio)}, {"error", pid.mensaje()}});
        auto e = procesos_->esperar(*pid, kEsperaAbrir);
        // An opener still running after the wait is taken as a success and left alone. One that
        // ended without an exit code becomes -1 below and gets the general message.
        if (!e.termino || e.codigo == 0) return nucleo::hecho();
        switch (e.codigo.value_or(-1)) {
            case 2: return fallo_traducible("No existe «{ruta}»", {{"ruta", std::string(como_se_pidio)}});
            case 3:
            case 4: return fallo_traducible("No hay ningún programa para abrir «{ruta}»",
                    {{"ruta", std::string(como_se_pidio)}});
            default: return fallo_traducible("No se ha podido abrir «{ruta}»", {{"ruta", std::string(como_se_pidio)}});
        }
    }

    ProgramasAcciones programas_;
    std::shared_ptr<Procesos> procesos_;
};

constinit Instancia<Acciones> instancia_acciones([] { return acciones_del_sistema(); });

}  // namespace

std::string uri_de_archivo(const fs::path& ruta) { return "file://" + nucleo::http::codificar(ruta.string(), "/"); }

// Gives the name the item has under "files", which may differ from its own.
Resultado<std::string> mover_a_papelera(const fs::path& ruta, const fs::path& papelera) {
    if (ruta.empty()) return fallo_traducible("No hay nada que mover a la papelera", {});
    auto origen = absoluta(ruta);
    if (!existe_entrada(origen)) return fallo_traducible("No existe «{ruta}»", {{"ruta", origen.string()}});
    auto origen_real = real(origen);
    auto papelera_real = real(absoluta(papelera));
    // Refuses the root, a folder that holds the trash (it would be moved into itself) and anything
    // already in the trash, or the trash itself. With the trash at /home/u/.local/share/Trash,
    // /home/u is refused. Resolved paths are compared so that a linked folder does not hide the
    // overlap.
    if (origen_real == origen_real.root_path() || dentro_o_igual(papelera_real, origen_real) ||
        dentro_o_igual(origen_real, papelera_real))
        return fallo_traducible("No se puede mover «{ruta}» a la papelera", {{"ruta", origen.string()}});

    auto archivos = papelera / "files";
    auto info = papelera / "info";
    crear_privada(papelera);
    crear_privada(archivos);
    crear_privada(info);

    // The info file is claimed first with O_EXCL: that reserves the name against another program
    // trashing at the same moment.
    const std::string base = origen.filename().string();
    const std::string raiz = origen.filename().stem().string(), ext = origen.filename().extension().string();
    std::string nombre;
    fs::path ruta_info;
    nucleo::Descriptor fd;
    for (int k = 1; k <= 10000 && !fd.valido(); ++k) {
        // "foto.png" is tried as it is, then as "foto.2.png", "foto.3.png" and so on, keeping the
        // extension last.
        nombre = k == 1 ? base : (raiz.empty() ? base : raiz) + "." + std::to_string(k) + (raiz.empty() ? "" : ext);
        if (existe_entrada(archivos / nombre)) continue;
        ruta_info = info / (nombre + ".trashinfo");
        fd = nucleo::Descriptor(::open(ruta_info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        // EEXIST means the name is taken and the next one is tried; another error would not go
        // away with a new name, so it ends the search.
        if (!fd.valido() && errno != EEXIST)
            return fallo_traducible("No se puede usar la papelera «{ruta}»: {error}",
                    {{"ruta", papelera.string()}, {"error", std::string(std::strerror(errno))}});
    }
    if (!fd.valido()) return fallo_traducible("No se puede usar la papelera «{ruta}»", {{"ruta", papelera.string()}});

    std::string contenido = "[Trash Info]\nPath=" + nucleo::http::codificar(origen.string(), "/") + "\nDeletionDate=" +
                            nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%dT%H:%M:%S") + "\n";
    // The record is flushed to disk before the item moves, so a trashed item has its original path
    // written down.
    bool escrito = nucleo::escribir_todo(fd.get(), contenido) && ::fsync(fd.get()) == 0;
    // cerrar() comes first in the condition so that the file is closed even when writing failed.
    escrito = fd.cerrar() && escrito;
    std::error_code ec;
    if (!escrito) {
        fs::remove(ruta_info, ec);
        return fallo_traducible("No se puede usar la papelera «{ruta}»", {{"ruta", papelera.string()}});
    }

    auto destino = archivos / nombre;
    if (::rename(origen.c_str(), destino.c_str()) == 0) return nombre;
    // Saved at once, because removing the info file may change errno.
    int error = errno;
    if (error != EXDEV) {
        fs::remove(ruta_info, ec);
        return fallo_traducible("No se ha podido mover «{ruta}» a la papelera: {error}",
                {{"ruta", origen.string()}, {"error", std::string(std::strerror(error))}});
    }
    // Another device: copy first, and remove the original only once the copy is whole.
    fs::copy(origen, destino, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        // A second error code keeps the copy's own error for the message while the partial copy
        // and the claimed name are removed; the original has not been touched.
        std::error_code ec2;
        fs::remove_all(destino, ec2);
        fs::remove(ruta_info, ec2);
        return fallo_traducible("No se ha podido mover «{ruta}» a la papelera: {error}",
                {{"ruta", origen.string()}, {"error", ec.message()}});
    }
    // From here the copy is whole, so a failure to remove the original keeps both the copy and its
    // info file.
    fs::remove_all(origen, ec);
    if (ec)
        return fallo_traducible("«{ruta}» está en la papelera, pero no se ha podido quitar de su sitio: {error}",
                {{"ruta", origen.string()}, {"error", ec.message()}});
    return nombre;
}

std::shared_ptr<Acciones> acciones_del_sistema(ProgramasAcciones programas) {
    return std::make_shared<AccionesXdg>(std::move(programas));
}

std::shared_ptr<Acciones> acciones() { return instancia_acciones.obtener(); }

void fijar_acciones(std::shared_ptr<Acciones> a) { instancia_acciones.fijar(std::move(a)); }

}  // namespace plataforma
