/*
 * Decides which folders and files a restored copy may not touch. comprobar_carpeta parses the path
 * text of a copy, strictly and without resolving "..", then hands the resulting host folder to
 * carpeta_segura, which compares it with fixed system folders, the user's root folders and the
 * places whose contents get run. If a drive letter has no mapping here, the Windows names are
 * judged as text instead. es_ejecutable and archivo_sensible judge single files by name,
 * separately from the folder checks. Comparisons are lexical, so paths go through normal first and
 * links are not followed.
 */
#include "plataforma/seguro.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "nucleo/datos.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"

namespace plataforma::seguro {

namespace {

namespace texto = nucleo::texto;

// The {ruta} mark is filled in by rechazo; the names must agree.
constexpr const char* kRechazo =
    "Esta copia quiere tocar {ruta}, que no es una carpeta de partidas: no se restaura por seguridad.";

fs::path normal(const fs::path& p) {
    fs::path n = p.lexically_normal();
    // "/a/b/" and "/a/b" are the same folder.
    if (n.has_relative_path() && n.filename().empty()) n = n.parent_path();
    return n;
}

// Compares whole components, so "/usr/lib" is inside "/usr" but "/usrlocal" is not. Both paths
// must be normalized already. An empty raiz would contain every path, which is why the callers'
// lists leave empty folders out.
bool dentro_o_igual(const fs::path& ruta, const fs::path& raiz) {
    auto r = ruta.begin();
    for (auto it = raiz.begin(); it != raiz.end(); ++it, ++r) {
        if (r == ruta.end() || *r != *it) return false;
    }
    return true;
}

// Folders that are unset, empty or relative are skipped, so the result may be shorter than the
// request.
std::vector<fs::path> carpetas(std::initializer_list<Carpeta> cuales) {
    std::vector<fs::path> v;
    auto e = plataforma::entorno();
    for (auto c : cuales)
        if (auto p = e->carpeta(c); p && !p->empty() && p->is_absolute()) v.push_back(normal(*p));
    return v;
}

// Roots of the Windows names a copy made there may still spell out when no drive maps them.
bool protegida_como_texto(const std::vector<std::string>& nombres) {
    // No names means the root of a drive.
    if (nombres.empty()) return true;
    const std::string primero = texto::minusculas(nombres[0]);
    for (const char* n : {"windows", "program files", "program files (x86)", "programdata", "$recycle.bin",
                          "system volume information", "recovery", "boot"})
        if (primero == n) return true;
    if (primero == "users") {
        if (nombres.size() <= 2) return true;  // the users folder or one profile's root
        const std::string tercero = texto::minusculas(nombres[2]);
        if (tercero == "appdata" || tercero == "documents") {
            // Counts names from the drive: Users, profile, AppData, Local. Those four alone are
            // protected; "Users\x\AppData\Local\Juego" has five and is judged by its fifth, so it
            // passes while "...\Local\Microsoft\y" does not.
            if (nombres.size() <= 4) return true;
            const std::string quinto = texto::minusculas(nombres[4]);
            return quinto == "microsoft" || quinto == "windowspowershell" || quinto == "powershell";
        }
    }
    return false;
}

// Always holds a message. comprobar_carpeta returns it to refuse, and an empty optional to accept.
std::optional<std::string> rechazo(std::string_view ruta) {
    const std::string mostrada = nucleo::utf8::con_sustitucion(ruta);
    const texto::Valor valores[] = {{"ruta", mostrada}};
    return texto::rellenar(kRechazo, valores);
}

}  // namespace

std::vector<std::string> carpetas_del_sistema() {
    return {"/usr", "/etc", "/var", "/opt", "/boot", "/proc", "/sys", "/dev"};
}

// Lists folders whose contents the session, the shell or other tools run or obey. Folders need not
// exist, and one may appear twice when the configured and the profile-based spellings coincide,
// which doesn't matter for a membership test.
std::vector<fs::path> carpetas_que_ejecutan() {
    std::vector<fs::path> v;
    auto e = plataforma::entorno();
    auto anadir = [&](std::optional<fs::path> base, std::initializer_list<const char*> dentro) {
        if (!base || base->empty() || !base->is_absolute()) return;
        for (const char* d : dentro) v.push_back(normal(*base / d));
    };
    // The XDG folders as this host has them, and as a profile spells them when they are elsewhere.
    const std::initializer_list<const char*> kConfig = {"autostart", "systemd", "environment.d", "fish",
                                                            "plasma-workspace"};
    const std::initializer_list<const char*> kDatos = {"systemd", "dbus-1"};
    anadir(e->carpeta(Carpeta::appdata), kConfig);
    anadir(e->carpeta(Carpeta::localappdata), kDatos);
    if (auto h = e->carpeta(Carpeta::perfil); h && !h->empty() && h->is_absolute()) {
        anadir(*h / ".config", kConfig);
        anadir(*h / ".local" / "share", kDatos);
        anadir(*h, {".local/bin", "bin", ".kde/Autostart", ".kde4/Autostart", ".ssh", ".gnupg"});
    }
    return v;
}

std::vector<fs::path> carpetas_compartidas() {
    std::vector<fs::path> v{"/tmp", "/var/tmp", "/dev/shm"};
    if (auto t = plataforma::entorno()->carpeta(Carpeta::temporal); t && !t->empty() && t->is_absolute()) {
        auto n = normal(*t);
        // The temporary folder is normalized before the search, so "/tmp/" isn't listed beside
        // "/tmp".
        if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(std::move(n));
    }
    return v;
}

bool carpeta_que_ejecuta(const fs::path& carpeta) {
    // A relative path answers false here but true in carpeta_segura, which tests for it first.
    if (!carpeta.is_absolute()) return false;
    // Compared without letter case: a path written on Windows may spell the folder either way.
    const fs::path p(texto::minusculas(normal(carpeta).string()));
    // Both sides are lowered; lowering one alone would miss a folder with capitals such as
    // ".kde/Autostart".
    for (const auto& c : carpetas_que_ejecutan())
        if (dentro_o_igual(p, fs::path(texto::minusculas(c.string())))) return true;
    return false;
}

// True means the folder is protected and must not be written to, not that it is fit for use. A
// relative path counts as protected because its real place can't be told.
bool carpeta_segura(const fs::path& carpeta) {
    if (!carpeta.is_absolute()) return true;
    const fs::path p = normal(carpeta);

    // Matched exactly: "/opt" is protected but "/opt/juego" is not.
    static const std::array<const char*, 10> iguales{"/", "/home", "/var", "/opt", "/mnt", "/media", "/srv", "/root",
                                                     "/run", "/lib"};
    for (const char* s : iguales)
        if (p == fs::path(s)) return true;
    // Matched with everything below them. "/var/lib/x" is therefore protected, although "/var" in
    // the list above covers only itself.
    static const std::array<const char*, 10> enteras{"/usr", "/etc", "/boot", "/proc", "/sys", "/dev", "/bin", "/sbin",
                                                     "/lib64", "/var/lib"};
    for (const char* s : enteras)
        if (dentro_o_igual(p, s)) return true;

    // Only the roots themselves are closed, since saved games normally live in folders below them.
    for (const auto& raiz : carpetas({Carpeta::perfil, Carpeta::appdata, Carpeta::localappdata, Carpeta::publico,
                                      Carpeta::programdata, Carpeta::programfiles, Carpeta::programfiles_x86,
                                      Carpeta::programw6432, Carpeta::allusersprofile, Carpeta::documentos}))
        if (p == raiz) return true;
    for (const auto& raiz : carpetas({Carpeta::systemroot}))
        if (dentro_o_igual(p, raiz)) return true;
    // The folder given by nucleo::carpeta_datos is closed together with its contents, so a copy
    // can't overwrite them.
    if (auto datos = nucleo::carpeta_datos(); datos && dentro_o_igual(p, normal(*datos))) return true;
    if (carpeta_que_ejecuta(p)) return true;

    // The Microsoft and PowerShell areas of the application-data and Documents folders.
    for (const auto& raiz : carpetas({Carpeta::appdata, Carpeta::localappdata, Carpeta::documentos})) {
        // p has to lie strictly below raiz; were they equal, the iterator below would be at its
        // end when read.
        if (!dentro_o_igual(p, raiz) || p == raiz) continue;
        auto it = p.begin();
        // Steps over as many components as raiz has. For raiz "/home/u/.config" and p
        // "/home/u/.config/Microsoft/x", four steps leave it at "Microsoft".
        for (auto r = raiz.begin(); r != raiz.end(); ++r) ++it;
        const std::string siguiente = texto::minusculas(it->string());
        if (siguiente == "microsoft" || siguiente == "windowspowershell" || siguiente == "powershell") return true;
    }
    return false;
}

// Returns the refusal message, or nothing when the folder is accepted. The syntax is settled
// first, then the place, so the folder rules see plain names only.
std::optional<std::string> comprobar_carpeta(std::string_view ruta) {
    std::string_view resto = ruta;
    bool windows = false;
    // Only the long-path prefix is cut. Other text starting with two equal separators is refused
    // here, before the drive letter is looked for.
    if (resto.substr(0, 4) == "\\\\?\\" || resto.substr(0, 4) == "//?/") resto.remove_prefix(4);
    else if (resto.substr(0, 2) == "\\\\" || resto.substr(0, 2) == "//") return rechazo(ruta);  // network or device

    auto letra = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (resto.size() >= 2 && letra(resto[0]) && resto[1] == ':') {
        windows = true;
        resto.remove_prefix(2);
    }
    // Also refuses "C:x", which has a drive but no separator after it, and what follows the prefix
    // in "\\?\UNC\server".
    if (resto.empty() || (resto[0] != '\\' && resto[0] != '/')) return rechazo(ruta);  // relative
    // Without a drive the sizes differ only if a prefix was cut, so the "//?/" form must be
    // followed by a drive letter.
    if (!windows && ruta.size() != resto.size() && ruta.substr(0, 4) != "\\\\?\\") return rechazo(ruta);

    std::vector<std::string> nombres;
    std::string actual;
    // Ends the current name. Empty ones are ignored, so doubled or trailing separators do no harm;
    // ".", ".." and a colon beyond the drive make the whole path refused.
    auto cerrar = [&]() -> bool {
        if (actual.empty()) return true;
        if (actual == "." || actual == ".." || actual.find(':') != std::string::npos) return false;
        nombres.push_back(std::move(actual));
        // A moved-from string has unspecified contents, so it must be cleared before the next
        // name.
        actual.clear();
        return true;
    };
    for (char c : resto) {
        if (c == '\\' || c == '/') {
            if (!cerrar()) return rechazo(ruta);
        } else {
            actual += c;
        }
    }
    // The last name has no separator after it and would otherwise go unchecked.
    if (!cerrar()) return rechazo(ruta);
    if (nombres.empty()) return rechazo(ruta);  // a bare root

    if (windows) {
        // Takes the whole original text, as ruta_local handles the prefix and drive itself. It
        // also expands variables, so the folder being judged is the expanded one.
        auto local = plataforma::ruta_local(ruta);
        if (local) {
            // Where the drive is mapped, the host folder alone decides: "C:\Windows" is then
            // judged by where it lands here.
            if (carpeta_segura(*local)) return rechazo(ruta);
        } else if (protegida_como_texto(nombres)) {
            return rechazo(ruta);
        }
        return std::nullopt;
    }
    fs::path host("/");
    for (const auto& n : nombres) host /= n;
    if (carpeta_segura(host)) return rechazo(ruta);
    return std::nullopt;
}

namespace {

// The final name as a rule sees it: lower case, without the trailing dots and spaces Windows
// ignores when it opens the file.
std::string nombre_de_regla(std::string_view pieza) {
    std::string n = nucleo::texto::minusculas(pieza);
    while (!n.empty() && (n.back() == '.' || n.back() == ' ')) n.pop_back();
    return n;
}

// Splits at both separators and drops empty pieces. The pieces are views into ruta, so its text
// must outlive them.
std::vector<std::string_view> piezas_de(std::string_view ruta) {
    std::vector<std::string_view> v;
    std::size_t i = 0;
    while (i <= ruta.size()) {
        auto fin = ruta.find_first_of("\\/", i);
        if (fin == std::string_view::npos) fin = ruta.size();
        if (fin > i) v.push_back(ruta.substr(i, fin - i));
        i = fin + 1;
    }
    return v;
}

// Compared with the lowered text after the last dot, so entries must be in lower case and without
// the dot.
constexpr std::string_view kEjecutables[] = {
    "exe", "dll", "sys", "drv", "ocx", "cpl", "scr", "com", "pif", "bat", "cmd", "ps1", "psm1", "psd1", "vbs",
    "vbe", "js", "jse", "wsf", "wsh", "hta", "msi", "msp", "lnk", "url", "reg", "jar", "scf", "inf", "msc",
    "appref-ms", "application", "settingcontent-ms", "library-ms", "asi", "xll", "wsc", "sct", "chm", "msix",
    "msixbundle", "appx", "appxbundle", "appinstaller", "pyd", "node", "asar", "py", "pyw", "pyc", "ax", "acm",
    "efi", "mui", "ps1xml", "gadget", "sh", "desktop"};
// Whole file names, also compared in lower case.
constexpr std::string_view kSensibles[] = {".gitconfig", ".bashrc", ".bash_profile", ".profile",
                                           ".zshrc", ".npmrc", "localconfig.vdf", "config.vdf",
                                           "loginusers.vdf", "desktop.ini", "autorun.inf",
                                           // the other shells' and the X session's start-up files
                                           ".bash_login", ".bash_logout", ".zprofile", ".zshenv", ".zlogin",
                                           ".zlogout", ".login", ".logout", ".cshrc", ".tcshrc", ".kshrc",
                                           ".mkshrc", ".xprofile", ".xinitrc", ".xsession", ".xsessionrc",
                                           ".xserverrc", ".pam_environment", "config.fish"};
// Types this host runs or loads when they land in the right folder: service units, launcher
// entries, session environment and configuration snippets, shared libraries.
constexpr std::string_view kTiposSensibles[] = {"service", "desktop", "conf", "so"};
// Compared with every piece of a path, not just the last.
constexpr std::string_view kCarpetasSensibles[] = {".ssh", ".git", ".gnupg"};

}  // namespace

bool es_ejecutable(std::string_view ruta) {
    auto piezas = piezas_de(ruta);
    if (piezas.empty()) return false;
    auto nombre = nombre_de_regla(piezas.back());
    // The last dot counts: "a.exe.txt" has type "txt" and isn't executable, while "A.EXE. " is
    // trimmed to "a.exe" and is.
    auto punto = nombre.rfind('.');
    if (punto == std::string::npos) return false;
    std::string_view tipo = std::string_view(nombre).substr(punto + 1);
    return std::find(std::begin(kEjecutables), std::end(kEjecutables), tipo) != std::end(kEjecutables);
}

// Wider than es_ejecutable: it adds whole names, further types, versioned libraries and files
// under certain folders, stopping at the first match.
bool archivo_sensible(std::string_view ruta) {
    if (es_ejecutable(ruta)) return true;
    auto piezas = piezas_de(ruta);
    if (piezas.empty()) return false;
    auto nombre = nombre_de_regla(piezas.back());
    if (std::find(std::begin(kSensibles), std::end(kSensibles), nombre) != std::end(kSensibles)) return true;
    if (auto punto = nombre.rfind('.'); punto != std::string::npos) {
        const std::string_view tipo = std::string_view(nombre).substr(punto + 1);
        if (std::find(std::begin(kTiposSensibles), std::end(kTiposSensibles), tipo) != std::end(kTiposSensibles))
            return true;
    }
    // A versioned library ("libx.so.6") loads as well as its plain name.
    if (nombre.find(".so.") != std::string::npos) return true;
    // "x/.ssh/notas.txt" is sensitive because of its folder, whatever its own name; a final piece
    // called ".git" matches too.
    for (auto p : piezas) {
        auto n = nombre_de_regla(p);
        if (std::find(std::begin(kCarpetasSensibles), std::end(kCarpetasSensibles), n) != std::end(kCarpetasSensibles))
            return true;
    }
    return false;
}

}  // namespace plataforma::seguro
