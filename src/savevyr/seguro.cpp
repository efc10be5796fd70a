/*
 * Decides which folders, registry keys and inner copy paths the save engine accepts. Protegidas
 * gathers two lists of normalised folders, one guarding upwards and one downwards, and the path
 * checks consult it after testing the raw text. comprobar_ruta chooses between the key rule and
 * the file rule, and ruta_tocable adds the demand that the place lie inside a list of allowed
 * folders. That list can grow from signed slot copies. The last two functions check what a copy
 * holds: its inner paths and its registry text.
 */
#include "savevyr/seguro.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <zip.h>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/seguro.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/copias.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "savevyr/rutas.hpp"

namespace savevyr::seguro {

namespace {

using rutas::normalizar_ruta;
using rutas::ruta_dentro_de;

// The comparison form is lower case, so the letter case the disk has changes nothing: only the
// drive is mapped, and no folder is looked at (a resolver checks every location it returns).
std::string normalizada(std::string_view texto) {
    // Empty stays empty, so the callers can filter out unset variables.
    if (texto.empty()) return {};
    auto r = plataforma::archivos::ruta_de_texto_tal_cual(texto);
    // Text that gives no host path is still compared, in its own normalised form.
    return normalizar_ruta(r ? r->string() : std::string(texto));
}

std::string variable(const char* nombre) {
    auto v = plataforma::entorno()->variable(nombre);
    return v ? normalizada(*v) : std::string();
}

// Adds whatever text values the key holds, whatever their names. A key that does not open adds
// nothing, and the other sources still count.
void carpetas_de_shell(plataforma::Raiz raiz, std::vector<std::string>& out) {
    auto clave = plataforma::registro()->abrir(raiz, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    if (!clave) return;
    for (const auto& v : clave.valores())
        if (v.tipo == plataforma::TipoValor::sz || v.tipo == plataforma::TipoValor::expand_sz)
            out.push_back(normalizada(v.texto));
}

}  // namespace

Protegidas Protegidas::de_esta_maquina() {
    Protegidas p;
    auto& raices = p.raices_;
    auto h = variable("USERPROFILE");
    raices.push_back(h);
    for (const char* v : {"PUBLIC", "APPDATA", "LOCALAPPDATA", "ProgramData", "ProgramFiles", "ProgramFiles(x86)",
                          "ProgramW6432", "SystemRoot", "ALLUSERSPROFILE"})
        raices.push_back(variable(v));
    // Without this test an unset profile would yield "\appdata\locallow", which is not empty and
    // would survive the clean-up below.
    if (!h.empty()) {
        raices.push_back(h + "\\appdata\\locallow");
        raices.push_back(h + "\\saved games");
    }
    carpetas_de_shell(plataforma::Raiz::hkcu, raices);
    carpetas_de_shell(plataforma::Raiz::hklm, raices);
    std::erase_if(raices, [](const std::string& r) { return r.empty() || r == "\\"; });

    auto& subarboles = p.subarboles_;
    // SystemRoot is in both lists on purpose of coverage: the first guards the folders above it,
    // this one everything beneath it.
    subarboles.push_back(variable("SystemRoot"));
    for (const char* v : {"APPDATA", "LOCALAPPDATA"}) {
        auto base = variable(v);
        if (base.empty()) continue;
        // Pieces joined by hand skip normalisation, so they have to be written in lower case with
        // "\" to match anything.
        subarboles.push_back(base + "\\microsoft");
        subarboles.push_back(base + "\\" + nucleo::kIdentificador);
    }
    if (auto pd = variable("ProgramData"); !pd.empty()) subarboles.push_back(pd + "\\microsoft");
    if (auto docs = plataforma::entorno()->carpeta(plataforma::Carpeta::documentos); docs && !docs->empty()) {
        auto d = normalizar_ruta(docs->string());
        // Just these two folders are closed in depth here; other folders under Documents, where
        // many games save, are not caught by this step.
        subarboles.push_back(d + "\\windowspowershell");
        subarboles.push_back(d + "\\powershell");
    }
    // The host's system folders stand where Windows keeps its own.
    for (const char* s : {"/usr", "/etc", "/var", "/opt", "/boot", "/proc", "/sys", "/dev", "/bin", "/sbin", "/lib"})
        subarboles.push_back(normalizar_ruta(std::string_view(s)));
    for (const auto& c : plataforma::seguro::carpetas_que_ejecutan()) subarboles.push_back(normalizar_ruta(c.string()));
    std::erase_if(subarboles, [](const std::string& t) { return t.empty(); });
    return p;
}

bool Protegidas::protegida(const std::filesystem::path& ruta) const {
    auto texto = ruta.string();
    if (texto.empty()) return false;
    // The host's own root is every drive at once.
    if (ruta.lexically_normal() == ruta.root_path() && !ruta.root_path().empty()) return true;
    auto n = normalizada(texto);
    if (n.empty()) return false;
    for (const auto& r : raices_)
        if (ruta_dentro_de(r, n)) return true;
    // Here the candidate must lie inside the guarded folder: with "c:\windows" listed,
    // "c:\windows\system32" is refused.
    for (const auto& t : subarboles_)
        if (ruta_dentro_de(n, t)) return true;
    return false;
}

void Protegidas::proteger_tambien(const std::vector<std::string>& raices) {
    // Must run before protegida is asked. Empty text and a bare "\" are left out, as in
    // de_esta_maquina.
    for (const auto& r : raices)
        if (auto n = normalizada(r); !n.empty() && n != "\\") raices_.push_back(std::move(n));
}

bool carpeta_protegida(const std::filesystem::path& ruta) { return Protegidas::de_esta_maquina().protegida(ruta); }

nucleo::Resultado<void> comprobar_clave_registro(std::string_view clave) {
    static constexpr std::string_view kSistema[] = {"microsoft", "classes", "policies", "wow6432node",
                                                    "appdatalow", "clients", "registeredapplications"};
    constexpr std::string_view kRaiz = "hkcu\\software\\";
    // ASCII folding keeps the length and the non-ASCII bytes, so the positions used below fit the
    // key as given.
    const std::string bajo = nucleo::texto::minusculas_ascii(clave);
    bool valida = bajo.size() >= kRaiz.size() && bajo.starts_with(kRaiz);
    if (valida) {
        // Final separators are dropped first, so "HKCU\Software\Juego\" is judged as "juego" and
        // its end does not count as an empty step.
        std::string_view resto = std::string_view(bajo).substr(kRaiz.size());
        while (!resto.empty() && resto.back() == '\\') resto.remove_suffix(1);
        valida = !resto.empty();
        // An empty or blank step would name another key than it seems to.
        for (std::size_t i = 0; valida && i <= resto.size();) {
            auto fin = resto.find('\\', i);
            if (fin == std::string_view::npos) fin = resto.size();
            if (nucleo::texto::recortar(resto.substr(i, fin - i)).empty()) valida = false;
            i = fin + 1;
        }
        // The first step is compared whole: "classes\x" is refused through "classes", while
        // "classesx" is another key and passes this test.
        const std::string_view primera = resto.substr(0, resto.find('\\'));
        valida = valida && std::find(std::begin(kSistema), std::end(kSistema), primera) == std::end(kSistema);
        // The Steam client keeps its own state there, not a game's.
        valida = valida && resto != "valve\\steam" && !resto.starts_with("valve\\steam\\");
    }
    if (!valida)
        return nucleo::fallo(idioma::traducir(
            "Esta copia quiere tocar la clave del registro {clave}, que no es de un juego: no se restaura por seguridad.",
            {{"clave", nucleo::utf8::con_sustitucion(clave)}}));
    return nucleo::hecho();
}

nucleo::Resultado<void> comprobar_ruta_archivo(std::string_view ruta) {
    auto rechazo = [&] {
        return nucleo::fallo(idioma::traducir(
            "Esta copia quiere tocar {ruta}, que no es una carpeta de partidas: no se restaura por seguridad.",
            {{"ruta", nucleo::utf8::con_sustitucion(ruta)}}));
    };
    // "\x" is Windows text for the current drive's root, not this host's root.
    const bool raiz_sin_unidad = !ruta.empty() && ruta.front() == '\\' && !ruta.starts_with("\\\\?\\");
    // These tests need the raw text, before it becomes a host path. The first also catches
    // "\\server\share", since "\\?\" is the one opening with "\" that it lets through to
    // comprobar_carpeta.
    if (raiz_sin_unidad || ruta.find('\0') != std::string_view::npos || plataforma::seguro::comprobar_carpeta(ruta))
        return rechazo();
    auto local = plataforma::archivos::ruta_de_texto(ruta);
    if (local && carpeta_protegida(*local)) return rechazo();
    return nucleo::hecho();
}

nucleo::Resultado<void> comprobar_ruta(std::string_view ruta) {
    if (copias::es_ruta_registro(ruta)) return comprobar_clave_registro(ruta);
    return comprobar_ruta_archivo(ruta);
}

void anadir_raiz(Raices& raices, std::string_view ruta) {
    auto n = normalizar_ruta(ruta);
    if (!n.empty()) raices.push_back(std::move(n));
}

bool dentro_de_raices(const Raices& raices, std::string_view ruta) {
    std::size_t i = 0;
    // Looks at the pieces before normalising, because normalizar_ruta resolves "..": afterwards
    // "c:\a\..\b" would be plain "c:\b" and the step could not be seen. Both separators split, so
    // mixing them hides nothing.
    while (i <= ruta.size()) {
        auto fin = ruta.find_first_of("\\/", i);
        if (fin == std::string_view::npos) fin = ruta.size();
        auto pieza = ruta.substr(i, fin - i);
        if (pieza == "." || pieza == "..") return false;
        i = fin + 1;
    }
    auto n = normalizar_ruta(ruta);
    for (const auto& r : raices)
        if (ruta_dentro_de(n, r)) return true;
    return false;
}

bool ruta_tocable(std::string_view ruta, const Raices& raices) {
    // Both conditions are needed: being in the list does not excuse a protected place, and an
    // empty list allows nothing. Registry paths go through the same text comparison as folders.
    return dentro_de_raices(raices, ruta) && comprobar_ruta(ruta).ok();
}

Raices raices_de_huecos(Estado& e, const std::filesystem::path& carpeta_huecos, Raices raices) {
    auto lista = plataforma::archivos::listar(carpeta_huecos);
    // A folder that cannot be listed adds nothing, and the caller's own list comes back as it was.
    if (!lista) return raices;
    for (const auto& ent : *lista) {
        // The name test is case-sensitive and does not check that a number stands between the two
        // parts.
        if (ent.nombre.size() < 6 || !ent.nombre.starts_with("Hueco ") || !ent.nombre.ends_with(".zip")) continue;
        int codigo = 0;
        zip* z = zip_open((carpeta_huecos / ent.nombre).c_str(), ZIP_RDONLY, &codigo);
        if (!z) continue;
        auto indice = copias::comprobar_copia(e, z);
        // The archive was only read, so it is closed without writing, and before any of the skips
        // below can leave it open.
        zip_discard(z);
        // Only what this machine wrote and signed can widen what a game may touch.
        if (!indice || !indice->firma_valida) continue;
        // Repeated places are kept; they cost a comparison and change no answer.
        for (const auto& p : indice->partes) anadir_raiz(raices, p.original);
    }
    return raices;
}

bool ruta_interna_limpia(std::string_view interna) {
    while (!interna.empty() && interna.back() == '/') interna.remove_suffix(1);
    // Empty means the copy's folder part itself. "a/b/" is accepted as "a/b", while "/a" and
    // "a//b" fail on their empty piece.
    if (interna.empty()) return true;
    std::size_t i = 0;
    while (i <= interna.size()) {
        auto fin = interna.find('/', i);
        if (fin == std::string_view::npos) fin = interna.size();
        auto pieza = interna.substr(i, fin - i);
        // The length 3 is given because a plain literal would end at its NUL and leave that
        // character unchecked.
        if (pieza.empty() || pieza == "." || pieza == ".." || pieza.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos)
            return false;
        i = fin + 1;
    }
    return true;
}

bool cabeceras_reg_dentro(std::string_view bytes, std::string_view esperada) {
    std::string texto;
    // The casts matter where char is signed: there the byte 0xFF would be negative and never equal
    // 0xFF.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        texto = nucleo::utf8::de_utf16le(bytes.substr(2));
    } else {
        texto = nucleo::utf8::con_sustitucion(bytes);
    }
    // The registry folds ASCII letters only, so the check does too: with full Unicode folding a
    // header spelling K with the Kelvin sign (U+212A) would pass here and name another key there.
    const std::string esperada_baja = nucleo::texto::minusculas_ascii(esperada);
    std::size_t i = 0;
    while (i <= texto.size()) {
        auto fin = texto.find_first_of("\r\n", i);
        if (fin == std::string::npos) fin = texto.size();
        std::string_view linea = nucleo::texto::recortar(std::string_view(texto).substr(i, fin - i));
        i = fin + 1;
        // Lines that open no key are passed over, including the empty one between "\r" and "\n".
        // For the rest, brackets, the deletion mark and final "\" are peeled off, so
        // "[-HKEY_CURRENT_USER\Software\X\]" is compared as the key alone.
        if (linea.empty() || linea.front() != '[') continue;
        while (!linea.empty() && linea.front() == '[') linea.remove_prefix(1);
        while (!linea.empty() && linea.front() == '-') linea.remove_prefix(1);
        while (!linea.empty() && linea.back() == ']') linea.remove_suffix(1);
        while (!linea.empty() && linea.back() == '\\') linea.remove_suffix(1);
        const std::string cabecera = nucleo::texto::minusculas_ascii(linea);
        // The character after the expected key must be "\": under "...\X", the header "...\X\Y"
        // passes and "...\Xtra" does not. One header outside refuses the whole text.
        if (cabecera != esperada_baja && !(cabecera.size() > esperada_baja.size() && cabecera.starts_with(esperada_baja) &&
                                           cabecera[esperada_baja.size()] == '\\'))
            return false;
    }
    return true;
}

}  // namespace savevyr::seguro
