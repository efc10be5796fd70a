/*
 * Presents a Wine or Proton prefix as an Entorno, so that code asking for Windows variables,
 * folders and drives gets paths inside the prefix. The constructor settles the account and the
 * profile folders once, by looking at the disk. variable() answers folder names through carpeta(),
 * so the two agree. What the prefix does not define comes from the host's Entorno, when there is
 * one.
 */
#include <optional>
#include <string>
#include <system_error>

#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"

namespace plataforma {

namespace {

using nucleo::texto::iguales_sin_mayusculas_ascii;

// A missing path or a refused look counts as "not a folder" and does not throw.
bool es_carpeta(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The one account folder of a prefix besides the shared "Public": a prefix made under another
// account name (copied from another machine, made by a launcher for its own user) has it.
std::optional<std::string> unica_cuenta(const fs::path& usuarios) {
    std::optional<std::string> r;
    std::error_code ec;
    for (fs::directory_iterator it(usuarios, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e;
        if (!it->is_directory(e)) continue;
        const std::string n = it->path().filename().string();
        if (iguales_sin_mayusculas_ascii(n, "Public")) continue;
        // A second account makes the choice ambiguous, so there is no answer: "Public" and
        // "jugador" give "jugador", and adding "otro" gives nothing.
        if (r) return std::nullopt;
        r = n;
    }
    return r;
}

// The first folder that exists, else the first one: prefixes made by older Wine releases still
// carry the Windows XP names ("My Documents", "Application Data").
fs::path primera(std::initializer_list<fs::path> opciones) {
    for (const auto& o : opciones)
        if (es_carpeta(o)) return o;
    // With none of them on disk the first is the answer, so callers put the modern name first. The
    // list must not be empty.
    return *opciones.begin();
}

class EntornoPrefijo final : public Entorno {
public:
    EntornoPrefijo(const fs::path& prefijo, std::shared_ptr<const Entorno> anfitrion)
        : anfitrion_(std::move(anfitrion)), c_(prefijo / "drive_c") {
        // Proton always runs its programs as "steamuser"; a plain Wine prefix uses the host's
        // account name, or the one account it was made for.
        const fs::path usuarios = c_ / "users";
        // The order decides: an existing "steamuser" folder wins, then the host's account, then
        // the only other account. When none fits, the name stays "steamuser" even though that
        // folder does not exist.
        usuario_ = "steamuser";
        if (!es_carpeta(usuarios / usuario_)) {
            if (anfitrion_ && es_carpeta(usuarios / anfitrion_->usuario())) usuario_ = anfitrion_->usuario();
            else if (auto unica = unica_cuenta(usuarios)) usuario_ = *unica;
        }
        perfil_ = usuarios / usuario_;
        // Chosen once here, while carpeta() looks for the documents and media folders again at
        // each request.
        appdata_ = primera({perfil_ / "AppData" / "Roaming", perfil_ / "Application Data"});
        localappdata_ = primera({perfil_ / "AppData" / "Local", perfil_ / "Local Settings" / "Application Data"});
    }

    std::optional<std::string> variable(std::string_view nombre) const override {
        struct Par {
            const char* nombre;
            Carpeta carpeta;
        };
        // Names are compared without regard to case, as Windows does: "appdata" finds APPDATA. The
        // lookup dereferences carpeta() unchecked, which holds because each folder in this table
        // has a case in that switch; a new pair needs one too.
        static constexpr Par kPares[] = {
            {"USERPROFILE", Carpeta::perfil},          {"APPDATA", Carpeta::appdata},
            {"LOCALAPPDATA", Carpeta::localappdata},   {"TEMP", Carpeta::temporal},
            {"TMP", Carpeta::temporal},                {"PUBLIC", Carpeta::publico},
            {"ProgramData", Carpeta::programdata},     {"ProgramFiles", Carpeta::programfiles},
            {"ProgramFiles(x86)", Carpeta::programfiles_x86}, {"ProgramW6432", Carpeta::programw6432},
            {"SystemRoot", Carpeta::systemroot},       {"windir", Carpeta::systemroot},
            {"ALLUSERSPROFILE", Carpeta::allusersprofile},
        };
        for (const auto& p : kPares)
            if (iguales_sin_mayusculas_ascii(nombre, p.nombre)) return carpeta(p.carpeta)->string();
        if (iguales_sin_mayusculas_ascii(nombre, "USERNAME")) return usuario_;
        // Other names, PATH for instance, get the host's value, or nothing without a host.
        return anfitrion_ ? anfitrion_->variable(nombre) : std::nullopt;
    }

    std::optional<fs::path> carpeta(Carpeta c) const override {
        switch (c) {
            case Carpeta::perfil: return perfil_;
            case Carpeta::appdata: return appdata_;
            case Carpeta::localappdata: return localappdata_;
            case Carpeta::temporal: return localappdata_ / "Temp";
            case Carpeta::publico: return c_ / "users" / "Public";
            case Carpeta::programdata:
            case Carpeta::allusersprofile: return c_ / "ProgramData";
            case Carpeta::programfiles:
            case Carpeta::programw6432: return c_ / "Program Files";
            case Carpeta::programfiles_x86: return c_ / "Program Files (x86)";
            case Carpeta::systemroot: return c_ / "windows";
            case Carpeta::documentos: return primera({perfil_ / "Documents", perfil_ / "My Documents"});
            case Carpeta::juegos_guardados: return perfil_ / "Saved Games";
            case Carpeta::videos: return primera({perfil_ / "Videos", perfil_ / "My Documents" / "My Videos"});
            case Carpeta::imagenes: return primera({perfil_ / "Pictures", perfil_ / "My Documents" / "My Pictures"});
            case Carpeta::musica: return primera({perfil_ / "Music", perfil_ / "My Documents" / "My Music"});
            case Carpeta::descargas: return perfil_ / "Downloads";
            case Carpeta::escritorio: return perfil_ / "Desktop";
        }
        // With no default label above, the compiler can warn about an enumerator that lacks a
        // case.
        return std::nullopt;
    }

    std::string usuario() const override { return usuario_; }
    std::string equipo() const override { return anfitrion_ ? anfitrion_->equipo() : std::string(); }

    std::map<char, fs::path> unidades() const override {
        auto r = anfitrion_ ? anfitrion_->unidades() : std::map<char, fs::path>{};
        // C is the prefix's own drive even when the host's table has one; the other letters pass
        // through from the host.
        r['C'] = c_;
        return r;
    }

    std::string sistema() const override { return anfitrion_ ? anfitrion_->sistema() : Entorno::sistema(); }

private:
    // May be null, so each use tests it first.
    std::shared_ptr<const Entorno> anfitrion_;
    fs::path c_;
    std::string usuario_;
    fs::path perfil_, appdata_, localappdata_;
};

}  // namespace

std::shared_ptr<Entorno> entorno_de_prefijo(const fs::path& prefijo, std::shared_ptr<const Entorno> anfitrion) {
    return std::make_shared<EntornoPrefijo>(prefijo, std::move(anfitrion));
}

}  // namespace plataforma
