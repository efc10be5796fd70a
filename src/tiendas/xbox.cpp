/*
 * Finds installed Xbox games in two passes, one over the drives and one over the user's package
 * repository in the registry. The drive pass follows each .GamingRoot file to its library folders
 * and reads the MicrosoftGame.config of each game there. The registry pass splits package names
 * and filters out what does not look like a game. Both join a package name and a publisher id into
 * the family name that the launch argument needs.
 */
#include "tiendas/xbox.hpp"

#include <sodium.h>

#include <array>
#include <set>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/unidades.hpp"
#include "tiendas/texto_tienda.hpp"

namespace tiendas::xbox {

namespace {

namespace fs = std::filesystem;
using biblioteca::Ejecutable;
using biblioteca::Enlace;
using biblioteca::Juego;
using biblioteca::Tienda;

constexpr std::uintmax_t kTamanoMaximoConfig = 4u << 20;

// MicrosoftGame.config as UTF-8 text; nothing when it cannot be read or is not UTF-8.
std::optional<std::string> leer_config(const fs::path& ruta) {
    auto t = leer_archivo_lanzador(ruta, kTamanoMaximoConfig);
    if (!t || !nucleo::utf8::es_valido(*t)) return std::nullopt;
    return t;
}

// The launch through the shell's applications folder, built only from validated parts: a game
// whose identity or application id could add to the argument is listed without a launcher.
biblioteca::Lanzador lanzador(const std::string& familia, const std::string& app, const fs::path& carpeta) {
    // The family may also contain "_", which joins its name and publisher id, while the
    // application id may not. Neither can hold "!", the separator between the two in the argument,
    // nor a space, quote or backslash.
    if (!parte_paquete_valida(app) || familia.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") != std::string::npos)
        return Enlace{};
    return Ejecutable{"explorer.exe", carpeta, {"shell:AppsFolder\\" + familia + "!" + app}};
}

fs::path local_o_escrita(const std::string& texto) {
    auto l = plataforma::ruta_local(texto);
    return l ? *l : fs::path(texto);
}

}  // namespace

std::optional<std::string> valor_atributo(std::string_view texto, std::string_view elemento, std::string_view atributo) {
    // The space after the element name keeps a longer name that starts the same way from matching.
    const std::string apertura = "<" + std::string(elemento) + " ";
    const auto inicio = texto.find(apertura);
    if (inicio == std::string_view::npos) return std::nullopt;
    const auto fin = texto.find('>', inicio);
    if (fin == std::string_view::npos) return std::nullopt;
    // The attribute is searched for only inside this first tag, so one of a later element is never
    // returned.
    const std::string_view etiqueta = texto.substr(inicio, fin - inicio);
    const std::string busca = std::string(atributo) + "=\"";
    const auto a = etiqueta.find(busca);
    if (a == std::string_view::npos) return std::nullopt;
    const auto desde = a + busca.size();
    const auto cierre = etiqueta.find('"', desde);
    if (cierre == std::string_view::npos) return std::nullopt;
    return std::string(etiqueta.substr(desde, cierre - desde));
}

// Computes the publisher id that ends a package family name: the first 64 bits of the SHA-256 of
// the publisher text in UTF-16LE, written as 13 characters of five bits each. The text must be
// exactly as the manifest has it, since any difference changes the whole id.
std::string id_editor(std::string_view editor) {
    const std::string bytes = nucleo::utf8::a_utf16le(editor);
    std::array<unsigned char, crypto_hash_sha256_BYTES> h{};
    crypto_hash_sha256(h.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::uint64_t v = 0;
    // The first hash byte ends up in the highest position, which the shifts below rely on.
    for (int i = 0; i < 8; ++i) v = (v << 8) | h[static_cast<std::size_t>(i)];
    static constexpr char kAlfabeto[] = "0123456789abcdefghjkmnpqrstvwxyz";
    std::string r;
    for (int i = 0; i < 12; ++i) r += kAlfabeto[(v >> (59 - 5 * i)) & 0x1F];
    // Twelve groups use 60 bits, so the last four get a zero bit appended: 1011 becomes 10110,
    // index 22, which is "p".
    r += kAlfabeto[(v & 0xF) << 1];
    return r;
}

// Skips an eight-byte header, of which only the first four bytes are checked, then splits the rest
// into UTF-16LE paths at each two-byte zero. Empty pieces are dropped and an odd last byte is
// ignored.
std::vector<std::string> carpetas_gaming_root(std::string_view bytes) {
    std::vector<std::string> r;
    if (bytes.size() < 8 || bytes.substr(0, 4) != "RGBX") return r;
    const std::string_view resto = bytes.substr(8);
    std::string pieza;
    auto cerrar = [&] {
        if (!pieza.empty()) r.push_back(nucleo::utf8::de_utf16le(pieza));
        pieza.clear();
    };
    for (std::size_t i = 0; i + 1 < resto.size(); i += 2) {
        if (resto[i] == 0 && resto[i + 1] == 0) cerrar();
        else pieza.append(resto.substr(i, 2));
    }
    // The last path may come without a terminator, so what is still pending is added here.
    cerrar();
    return r;
}

bool parte_paquete_valida(std::string_view parte) {
    if (parte.empty() || parte.size() > 255) return false;
    for (char c : parte) {
        const bool bien = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!bien) return false;
    }
    return true;
}

std::vector<Juego> leer_unidades() {
    std::vector<Juego> juegos;
    std::vector<fs::path> carpetas;
    auto sistema = plataforma::unidades();
    for (char letra = 'C'; letra <= 'Z'; ++letra) {
        auto tipo = sistema->tipo(letra);
        if (tipo != plataforma::TipoUnidad::extraible && tipo != plataforma::TipoUnidad::fija) continue;
        const std::string raiz = std::string(1, letra) + ":\\";
        auto raiz_local = plataforma::ruta_local(raiz);
        if (!raiz_local) continue;
        auto bytes = leer_archivo_lanzador(*raiz_local / ".GamingRoot", 1u << 20);
        if (!bytes) continue;
        for (auto pieza : carpetas_gaming_root(*bytes)) {
            // The root already ends in a separator, so "\XboxGames" on D: must lose its own to
            // give "D:\XboxGames".
            std::string_view p = pieza;
            while (!p.empty() && (p.front() == '\\' || p.front() == '/')) p.remove_prefix(1);
            // Through the Windows form, so ".." cannot climb above the drive's folder.
            auto carpeta = plataforma::ruta_local(raiz + std::string(p));
            std::error_code ec;
            if (!carpeta || !fs::is_directory(*carpeta, ec)) continue;
            // A folder named twice is scanned once; otherwise its games would be listed twice.
            if (std::find(carpetas.begin(), carpetas.end(), *carpeta) == carpetas.end()) carpetas.push_back(*carpeta);
        }
    }
    for (const auto& carpeta : carpetas) {
        std::error_code ec;
        // With the error code, a folder that cannot be opened or read further just ends its loop,
        // and the games found so far stay.
        for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
            const fs::path contenido = it->path() / "Content";
            auto config = leer_config(contenido / "MicrosoftGame.config");
            if (!config) continue;
            auto identidad = valor_atributo(*config, "Identity", "Name");
            auto editor = valor_atributo(*config, "Identity", "Publisher");
            if (!identidad || !editor) continue;
            const std::string app = valor_atributo(*config, "Executable", "Id").value_or("Game");
            auto visible = valor_atributo(*config, "ShellVisuals", "DefaultDisplayName");
            const std::string familia = *identidad + "_" + id_editor(*editor);

            Juego j;
            j.id = "xbox:" + *identidad;
            j.tienda = Tienda::xbox;
            j.id_tienda = *identidad;
            // A name starting with "ms-resource:" is a reference to a resource, not text to show,
            // so the folder's name takes its place.
            j.nombre = visible && !visible->starts_with("ms-resource:")
                           ? *visible
                           : nucleo::utf8::con_sustitucion(it->path().filename().string());
            j.carpeta = contenido.string();
            j.paquete = familia;
            j.instalado = true;
            // The identity is checked alone because the launcher's test of the whole family
            // accepts "_" and would let one inside the identity pass.
            j.lanzador = parte_paquete_valida(*identidad) ? lanzador(familia, app, contenido) : biblioteca::Lanzador{Enlace{}};
            juegos.push_back(std::move(j));
        }
    }
    return juegos;
}

std::vector<Juego> leer_registro(const std::vector<Juego>& de_unidades) {
    std::vector<Juego> juegos;
    auto registro = plataforma::registro();
    auto paquetes = registro->abrir(
        plataforma::Raiz::hkcu,
        "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\Packages");
    if (!paquetes) return juegos;

    std::set<std::string, std::less<>> configurados;
    if (auto gc = registro->abrir(plataforma::Raiz::hklm, "SOFTWARE\\Microsoft\\GamingServices\\GameConfig")) {
        for (const auto& s : gc.subclaves()) {
            auto k = gc.abrir(s);
            if (!k) continue;
            if (auto n = k.texto("Name")) configurados.insert(*n);
        }
    }
    const std::string windir = plataforma::entorno()->variable("WINDIR").value_or("C:\\Windows");
    const std::string windows = nucleo::texto::minusculas(local_o_escrita(windir).string());

    // Looks in the drive pass's games and in those added so far by this loop, so of several
    // packages with one name only the first accepted is listed.
    auto tomado = [&](const std::string& nombre) {
        for (const std::vector<Juego>* lista : {&de_unidades, static_cast<const std::vector<Juego>*>(&juegos)})
            for (const auto& j : *lista)
                if (j.id_tienda == nombre) return true;
        return false;
    };

    for (const auto& completo : paquetes.subclaves()) {
        const auto primero = completo.find('_');
        const auto ultimo = completo.rfind('_');
        const std::string nombre = completo.substr(0, primero);
        const std::string editor = primero == std::string::npos ? completo : completo.substr(ultimo + 1);
        if (nombre.empty() || nucleo::utf8::caracteres(editor) != 13) continue;
        if (tomado(nombre)) continue;
        auto k = paquetes.abrir(completo);
        if (!k) continue;
        auto raiz_texto = k.texto("PackageRootFolder");
        if (!raiz_texto || raiz_texto->empty()) continue;
        const fs::path raiz = local_o_escrita(*raiz_texto);
        if (nucleo::texto::minusculas(raiz.string()).starts_with(windows)) continue;
        std::error_code ec;
        if (!fs::is_directory(raiz, ec)) continue;

        auto config = leer_config(raiz / "MicrosoftGame.config");
        if (!config) {
            // Without a readable MicrosoftGame.config, a package needs other evidence of being a
            // game: its name among the GameConfig entries or a services file in its folder. Both
            // spellings are tried for file systems that distinguish case.
            const bool servicios = fs::is_regular_file(raiz / "xboxservices.config", ec) ||
                                   fs::is_regular_file(raiz / "XboxServices.config", ec);
            if (!configurados.contains(nombre) && !servicios) continue;
        }

        std::string app;
        // The application id comes from the package's first subkey, then from the config's
        // Executable element, and is "App" when neither gives one.
        if (auto subs = k.subclaves(); !subs.empty()) app = subs.front();
        if (app.empty() && config) app = valor_atributo(*config, "Executable", "Id").value_or("");
        if (app.empty()) app = "App";

        std::optional<std::string> visible = k.texto("DisplayName");
        // A name starting with "@{" is an indirect string that the system has to resolve. The
        // result is cut at its first NUL, and an empty one is discarded so the config's name can
        // be tried next.
        if (visible && visible->starts_with("@{")) {
            visible = plataforma::unidades()->texto_indirecto(*visible);
            if (visible) visible = visible->substr(0, visible->find('\0'));
            if (visible && visible->empty()) visible.reset();
        }
        if (!visible && config) visible = valor_atributo(*config, "ShellVisuals", "DefaultDisplayName");
        // The package name stays when the name found is blank or still a resource reference.
        std::string mostrado = nombre;
        if (visible && !nucleo::texto::recortar(*visible).empty() && !visible->starts_with("ms-resource:")) mostrado = *visible;

        const std::string familia = nombre + "_" + editor;
        Juego j;
        j.id = "xbox:" + nombre;
        j.tienda = Tienda::xbox;
        j.id_tienda = nombre;
        j.nombre = std::move(mostrado);
        j.carpeta = raiz.string();
        j.paquete = familia;
        j.instalado = true;
        j.lanzador = parte_paquete_valida(nombre) ? lanzador(familia, app, raiz) : biblioteca::Lanzador{Enlace{}};
        juegos.push_back(std::move(j));
    }
    return juegos;
}

// The drive pass goes first because the registry pass skips the names in its list; a game known to
// both keeps the drive pass's entry.
std::vector<Juego> leer_instalados() {
    auto juegos = leer_unidades();
    auto registrados = leer_registro(juegos);
    for (auto& j : registrados) juegos.push_back(std::move(j));
    return juegos;
}

}  // namespace tiendas::xbox
