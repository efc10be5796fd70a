#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "nucleo/descriptor.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

using nucleo::texto::iguales_sin_mayusculas_ascii;

std::optional<std::string> var(const char* nombre) {
    const char* v = std::getenv(nombre);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

fs::path casa() {
    if (auto h = var("USERPROFILE")) return *h;
    if (auto h = var("HOME")) return *h;
    return "/";
}

// XDG user folders from ~/.config/user-dirs.dirs; the usual English names otherwise.
fs::path carpeta_xdg(const char* clave, const char* por_defecto) {
    if (auto v = var(clave)) return *v;
    fs::path config = var("XDG_CONFIG_HOME").value_or((casa() / ".config").string());
    std::ifstream f(config / "user-dirs.dirs");
    std::string linea;
    std::string prefijo = std::string(clave) + "=\"";
    while (std::getline(f, linea)) {
        if (linea.rfind(prefijo, 0) != 0 || linea.size() < prefijo.size() + 1 || linea.back() != '"') continue;
        std::string valor = linea.substr(prefijo.size(), linea.size() - prefijo.size() - 1);
        if (valor.rfind("$HOME", 0) == 0) return casa().string() + valor.substr(5);
        if (!valor.empty() && valor[0] == '/') return valor;
    }
    return casa() / por_defecto;
}

struct NombreWindows {
    const char* nombre;
    std::optional<Carpeta> carpeta;  // nothing: USERNAME, COMPUTERNAME
};

const NombreWindows kNombresWindows[] = {
    {"USERPROFILE", Carpeta::perfil},
    {"APPDATA", Carpeta::appdata},
    {"LOCALAPPDATA", Carpeta::localappdata},
    {"TEMP", Carpeta::temporal},
    {"TMP", Carpeta::temporal},
    {"PUBLIC", Carpeta::publico},
    {"ProgramData", Carpeta::programdata},
    {"ProgramFiles", Carpeta::programfiles},
    {"ProgramFiles(x86)", Carpeta::programfiles_x86},
    {"ProgramW6432", Carpeta::programw6432},
    {"SystemRoot", Carpeta::systemroot},
    {"windir", Carpeta::systemroot},
    {"ALLUSERSPROFILE", Carpeta::allusersprofile},
    {"USERNAME", std::nullopt},
    {"COMPUTERNAME", std::nullopt},
};

class EntornoHost final : public Entorno {
public:
    // A real variable of the name wins; otherwise the Windows names (matched without regard to
    // case, as Windows matches them) are answered with the host's equivalents.
    std::optional<std::string> variable(std::string_view nombre) const override {
        if (auto v = var(std::string(nombre).c_str())) return v;
        for (const auto& w : kNombresWindows) {
            if (!iguales_sin_mayusculas_ascii(nombre, w.nombre)) continue;
            if (auto v = var(w.nombre)) return v;
            if (w.carpeta) {
                if (auto c = carpeta(*w.carpeta)) return c->string();
                return std::nullopt;
            }
            if (iguales_sin_mayusculas_ascii(nombre, "USERNAME")) return usuario();
            if (iguales_sin_mayusculas_ascii(nombre, "COMPUTERNAME")) return equipo();
        }
        return std::nullopt;
    }

    std::optional<fs::path> carpeta(Carpeta c) const override {
        auto o = [](const char* nombre, fs::path defecto) -> fs::path {
            if (auto v = var(nombre)) return *v;
            return defecto;
        };
        switch (c) {
            case Carpeta::perfil: return casa();
            case Carpeta::appdata: return o("APPDATA", var("XDG_CONFIG_HOME").value_or((casa() / ".config").string()));
            case Carpeta::localappdata:
                return o("LOCALAPPDATA", var("XDG_DATA_HOME").value_or((casa() / ".local/share").string()));
            case Carpeta::temporal: return o("TEMP", var("TMPDIR").value_or("/tmp"));
            case Carpeta::publico: return o("PUBLIC", "/usr/share");
            case Carpeta::programdata: return o("ProgramData", "/var/lib");
            case Carpeta::programfiles: return o("ProgramFiles", "/opt");
            case Carpeta::programfiles_x86: return o("ProgramFiles(x86)", "/opt");
            case Carpeta::programw6432: return o("ProgramW6432", "/opt");
            case Carpeta::systemroot: return o("SystemRoot", "/usr");
            case Carpeta::allusersprofile: return o("ALLUSERSPROFILE", "/etc");
            case Carpeta::documentos: return carpeta_xdg("XDG_DOCUMENTS_DIR", "Documents");
            case Carpeta::juegos_guardados: return casa() / "Saved Games";
            case Carpeta::videos: return carpeta_xdg("XDG_VIDEOS_DIR", "Videos");
            case Carpeta::imagenes: return carpeta_xdg("XDG_PICTURES_DIR", "Pictures");
            case Carpeta::musica: return carpeta_xdg("XDG_MUSIC_DIR", "Music");
            case Carpeta::descargas: return carpeta_xdg("XDG_DOWNLOAD_DIR", "Downloads");
            case Carpeta::escritorio: return carpeta_xdg("XDG_DESKTOP_DIR", "Desktop");
        }
        return std::nullopt;
    }

    std::string usuario() const override {
        if (auto u = var("USERNAME")) return *u;
        if (auto u = var("USER")) return *u;
        return casa().filename().string();
    }

    std::string equipo() const override {
        if (auto c = var("COMPUTERNAME")) return *c;
        char buf[256] = {};
        if (::gethostname(buf, sizeof buf - 1) == 0) return buf;
        return {};
    }

    std::map<char, fs::path> unidades() const override { return {}; }
};

constinit Instancia<Entorno> instancia_entorno([] { return entorno_del_sistema(); });

}  // namespace

std::shared_ptr<Entorno> entorno_del_sistema() { return std::make_shared<EntornoHost>(); }

std::shared_ptr<Entorno> entorno() { return instancia_entorno.obtener(); }

void fijar_entorno(std::shared_ptr<Entorno> e) { instancia_entorno.fijar(std::move(e)); }

std::string Entorno::sistema() const { return "linux"; }

std::optional<std::string> Entorno::id_maquina() const {
    // 32 hexadecimal digits and a line end; anything else is not an identifier to rely on.
    auto texto = nucleo::leer_archivo("/etc/machine-id", 64);
    if (!texto) return std::nullopt;
    std::string id = texto->substr(0, texto->find('\n'));
    if (id.size() != 32 || id.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
    return id;
}

}  // namespace plataforma
