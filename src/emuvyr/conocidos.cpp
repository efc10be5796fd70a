/*
 * Recognises emulators from a fixed table: by file name, by id, or by the words of a text such as
 * an executable's version resource. File names are lowercased and tried against each row's
 * patterns, and the first row that fits wins; the strict check also wants the file's own version
 * texts to name that emulator. The other half finds folders: those that hold libretro cores, with
 * the cores in them, and this host's program folders, which are fixed paths plus PATH unless a
 * caller has pinned another set.
 */
#include "emuvyr/conocidos.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>

#include "emuvyr/instalacion.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"

namespace emuvyr {

namespace {

using V = std::string_view;

constexpr std::array<V, 0> kNada{};
constexpr std::array<V, 2> kArgsDolphin{"-b", "-e"};
constexpr std::array<V, 2> kArgsBatch{"-batch", "--"};
constexpr std::array<V, 1> kArgsCemu{"-g"};

// Windows names, then this host's program names, AppImages by name and Flatpak launchers by id.
constexpr std::array<V, 4> kExeRetroarch{"retroarch.exe", "retroarch", "retroarch*.appimage", "org.libretro.retroarch"};
// Patterns must be in lower case, because encaja_exe compares them letter for letter with a
// lowercased file name: a launcher called org.DolphinEmu.dolphin-emu is found through the
// lowercase entry here.
constexpr std::array<V, 4> kExeDolphin{"dolphin.exe", "dolphin-emu", "dolphin*.appimage", "org.dolphinemu.dolphin-emu"};
constexpr std::array<V, 7> kExePcsx2{"pcsx2-qt.exe", "pcsx2.exe", "pcsx2-avx2.exe", "pcsx2-qt", "pcsx2", "pcsx2*.appimage",
                                     "net.pcsx2.pcsx2"};
constexpr std::array<V, 5> kExeDuck{"duckstation-qt*", "duckstation.exe", "duckstation-qt", "duckstation*.appimage",
                                    "org.duckstation.duckstation"};
constexpr std::array<V, 6> kExePpsspp{"ppssppwindows64.exe", "ppssppwindows.exe", "ppssppqt", "ppssppsdl", "ppsspp*.appimage",
                                      "org.ppsspp.ppsspp"};
constexpr std::array<V, 4> kExeRpcs3{"rpcs3.exe", "rpcs3", "rpcs3*.appimage", "net.rpcs3.rpcs3"};
constexpr std::array<V, 4> kExeCemu{"cemu.exe", "cemu", "cemu*.appimage", "info.cemu.cemu"};
constexpr std::array<V, 5> kExeMgba{"mgba.exe", "mgba-qt", "mgba", "mgba*.appimage", "io.mgba.mgba"};
constexpr std::array<V, 4> kExeMelon{"melonds.exe", "melonds", "melonds*.appimage", "net.kuribo64.melonds"};
constexpr std::array<V, 9> kExeAzahar{"azahar.exe",         "lime3ds.exe",      "lime3ds-gui.exe",
                                      "azahar",             "lime3ds",          "azahar*.appimage",
                                      "lime3ds*.appimage",  "org.azahar_emu.azahar", "io.github.lime3ds.lime3ds"};
constexpr std::array<V, 4> kExeRyujinx{"ryujinx.exe", "ryujinx", "ryujinx*.appimage", "org.ryujinx.ryujinx"};

constexpr std::array<V, 1> kConGc{"gc_wii"};
constexpr std::array<V, 1> kConPs2{"ps2"};
constexpr std::array<V, 1> kConPs1{"ps1"};
constexpr std::array<V, 1> kConPsp{"psp"};
constexpr std::array<V, 1> kConWiiu{"wiiu"};
constexpr std::array<V, 3> kConMgba{"gba", "gbc", "gb"};
constexpr std::array<V, 1> kConNds{"nds"};
constexpr std::array<V, 1> kCon3ds{"3ds"};
constexpr std::array<V, 1> kConSwitch{"switch"};

using M = ModoArranque;
// Row order counts if a file name fits two rows, as emulador_por_exe returns the first. Each name
// or id has to be a single word to be found in a text, since palabras_nombran compares it with one
// word at a time. Lookups hand out pointers into this array, which lasts for the whole run.
const std::array<EmuladorConocido, 11> kEmuladores{{
    {M::PorNucleo, kNada, "retroarch", "RetroArch", kExeRetroarch, kNada, "https://www.retroarch.com/?page=platforms"},
    {M::ConArgumentos, kArgsDolphin, "dolphin", "Dolphin", kExeDolphin, kConGc, "https://dolphin-emu.org/download/"},
    {M::ConArgumentos, kArgsBatch, "pcsx2", "PCSX2", kExePcsx2, kConPs2, "https://pcsx2.net/downloads/"},
    {M::ConArgumentos, kArgsBatch, "duckstation", "DuckStation", kExeDuck, kConPs1, "https://www.duckstation.org/"},
    {M::SoloRuta, kNada, "ppsspp", "PPSSPP", kExePpsspp, kConPsp, "https://www.ppsspp.org/download/"},
    {M::SoloRuta, kNada, "rpcs3", "RPCS3", kExeRpcs3, kNada, "https://rpcs3.net/download"},
    {M::ConArgumentos, kArgsCemu, "cemu", "Cemu", kExeCemu, kConWiiu, "https://cemu.info/"},
    {M::SoloRuta, kNada, "mgba", "mGBA", kExeMgba, kConMgba, "https://mgba.io/downloads.html"},
    {M::SoloRuta, kNada, "melonds", "melonDS", kExeMelon, kConNds, "https://melonds.kuribo64.net/downloads.php"},
    {M::SoloRuta, kNada, "azahar", "Azahar", kExeAzahar, kCon3ds, "https://azahar-emu.org/pages/download/"},
    {M::SoloRuta, kNada, "ryujinx", "Ryujinx", kExeRyujinx, kConSwitch, std::nullopt},
}};

// "x*" is any "x….exe"; "x*.appimage" any "x….appimage" (an AppImage carries its version and
// architecture in its name).
bool encaja_exe(V entrada, std::string_view nombre) {
    const auto estrella = entrada.find('*');
    if (estrella == V::npos) return entrada == nombre;
    const V prefijo = entrada.substr(0, estrella);
    V sufijo = entrada.substr(estrella + 1);
    if (sufijo.empty()) sufijo = ".exe";
    // The length test keeps prefix and suffix from sharing characters. For "duckstation-qt*" they
    // are 14 and 4 long, so a name needs 18 characters: "duckstation-qt.exe" just fits, with the
    // star standing for nothing.
    return nombre.size() >= std::max<std::size_t>(4, prefijo.size() + sufijo.size()) && nombre.starts_with(prefijo) &&
           nombre.ends_with(sufijo);
}

std::optional<std::string> nombre_bajo(const fs::path& ruta) {
    const std::string n = ruta.filename().string();
    if (n.empty()) return std::nullopt;
    return nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(n));
}

// Cuts a text into lowercase runs of letters and digits: "PCSX2-Qt 1.7" becomes pcsx2, qt, 1 and
// 7. `siguiente` moves `i` past a whole character, so the append copies all its bytes and an
// accented letter is not split.
std::vector<std::string> palabras(std::string_view texto) {
    const std::string bajo = nucleo::texto::minusculas(texto);
    std::vector<std::string> out;
    std::string palabra;
    for (std::size_t i = 0; i < bajo.size();) {
        const std::size_t inicio = i;
        const char32_t c = nucleo::utf8::siguiente(bajo, i);
        if (nucleo::utf8::es_alfanumerico(c)) {
            palabra.append(bajo, inicio, i - inicio);
        } else if (!palabra.empty()) {
            out.push_back(std::move(palabra));
            // A moved-from string has unspecified content, so it is emptied before the next word
            // starts.
            palabra.clear();
        }
    }
    if (!palabra.empty()) out.push_back(std::move(palabra));
    return out;
}

bool palabras_nombran(const std::vector<std::string>& ps, const EmuladorConocido& e) {
    const std::string nombre = nucleo::texto::minusculas(e.nombre);
    return std::any_of(ps.begin(), ps.end(), [&](const std::string& p) { return p == nombre || p == e.id; });
}

// The version resource lies in the first part of any executable worth reading.
constexpr std::size_t kLecturaMaxima = 16u << 20;

// Gives an empty string for a file that cannot be opened, has fewer than two bytes or does not
// begin with MZ, so the 16 MiB buffer is set up only for files with that signature.
std::string primeros_bytes(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return {};
    char firma[2] = {};
    // Host programs are no Windows executables: two bytes tell.
    if (!f.read(firma, 2) || firma[0] != 'M' || firma[1] != 'Z') return {};
    f.seekg(0);
    std::string datos(kLecturaMaxima, '\0');
    f.read(datos.data(), static_cast<std::streamsize>(datos.size()));
    // A file shorter than the buffer puts the stream in a failed state, yet gcount still tells how
    // much arrived. Without the cut, the rest would be returned as zero bytes.
    datos.resize(static_cast<std::size_t>(f.gcount()));
    return datos;
}

// `fijadas` is read and written only while `m` is held. While it has no value, carpetas_anfitrion
// works the folders out anew on each call.
struct Anfitrion {
    std::mutex m;
    std::optional<CarpetasAnfitrion> fijadas;
};
Anfitrion& anfitrion() {
    static Anfitrion a;
    return a;
}

}  // namespace

std::span<const EmuladorConocido> emuladores_conocidos() { return kEmuladores; }

// The position tells which pattern matched: pcsx2-qt.exe gives 0 and pcsx2-avx2.exe gives 2. Since
// 0 is a match too, callers must test the optional and not the number.
std::optional<std::size_t> puesto_de_exe(const EmuladorConocido& e, const fs::path& ruta) {
    const auto nombre = nombre_bajo(ruta);
    if (!nombre) return std::nullopt;
    for (std::size_t i = 0; i < e.exes.size(); ++i)
        if (encaja_exe(e.exes[i], *nombre)) return i;
    return std::nullopt;
}

const EmuladorConocido* emulador_por_exe(const fs::path& ruta) {
    for (const auto& e : kEmuladores)
        if (puesto_de_exe(e, ruta)) return &e;
    return nullptr;
}

const EmuladorConocido* emulador_por_id(std::string_view id) {
    for (const auto& e : kEmuladores)
        if (e.id == id) return &e;
    return nullptr;
}

bool nombra_emulador(std::string_view texto) {
    const auto ps = palabras(texto);
    return std::any_of(kEmuladores.begin(), kEmuladores.end(), [&](const EmuladorConocido& e) { return palabras_nombran(ps, e); });
}

std::vector<std::string> textos_version(const fs::path& ruta) { return textos_version_de(primeros_bytes(ruta)); }

std::optional<std::string> numero_version(const fs::path& ruta) { return numero_version_de(primeros_bytes(ruta)); }

// A list that is empty or holds only blanks proves nothing either way, so `estricto` decides:
// refused when strict, accepted otherwise. Once one text has content, some text must name the
// emulator in both modes.
bool version_encaja(const EmuladorConocido& e, const std::vector<std::string>& textos, bool estricto) {
    const bool vacios = std::all_of(textos.begin(), textos.end(), [](const std::string& t) { return nucleo::texto::recortar(t).empty(); });
    if (vacios) return !estricto;
    return std::any_of(textos.begin(), textos.end(), [&](const std::string& t) { return palabras_nombran(palabras(t), e); });
}

// The file is read only after its name has matched. A dolphin.exe whose texts name another program
// gives null, and so does one whose texts are all blank.
const EmuladorConocido* emulador_verificado(const fs::path& ruta) {
    const auto* e = emulador_por_exe(ruta);
    if (!e || !version_encaja(*e, textos_version(ruta), true)) return nullptr;
    return e;
}

std::vector<CarpetaNucleos> carpetas_nucleos(const fs::path& exe) {
    // The folder beside the executable comes first, and the host's folders follow only when
    // carpetas_linux gives a value. Each folder carries its own suffix, and none is checked for
    // existence here.
    std::vector<CarpetaNucleos> out{{exe.parent_path() / "cores", "_libretro.dll"}};
    // A build for this host loads the cores its online updater put in its configuration folder,
    // and those its packages put in the shared libretro folder.
    if (const auto l = carpetas_linux(exe)) {
        out.push_back({l->config / "retroarch" / "cores", "_libretro.so"});
        out.push_back({carpetas_anfitrion().libretro, "_libretro.so"});
    }
    return out;
}

std::vector<std::string> nucleos_instalados(const fs::path& exe) {
    std::vector<std::string> out;
    for (const auto& [carpeta, sufijo] : carpetas_nucleos(exe)) {
        std::error_code ec;
        // A missing or unreadable folder sets `ec` and ends only this inner loop; the next folder
        // starts with a fresh code.
        for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
            const std::string n = nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(it->path().filename().string()));
            // The strict size test keeps a file called just "_libretro.so" from giving an empty
            // core name. "Snes9x_libretro.so" gives "snes9x", listed once even if several folders
            // hold it.
            if (n.size() > sufijo.size() && n.ends_with(sufijo)) {
                std::string nucleo = n.substr(0, n.size() - sufijo.size());
                if (std::find(out.begin(), out.end(), nucleo) == out.end()) out.push_back(std::move(nucleo));
            }
        }
    }
    return out;
}

std::vector<fs::path> carpetas_de_path(std::string_view path) {
    std::vector<fs::path> out;
    while (!path.empty()) {
        const auto dos_puntos = path.find(':');
        fs::path c(path.substr(0, dos_puntos));
        // An empty or relative entry means a working folder, which is nobody's program folder.
        if (c.is_absolute() && std::find(out.begin(), out.end(), c.lexically_normal()) == out.end())
            out.push_back(c.lexically_normal());
        // The last entry needs its own case: npos + 1 would wrap to 0 and the same text would be
        // cut again for ever. On this host "/usr/bin::juegos:/opt/x/../y" gives /usr/bin and
        // /opt/y.
        path = dos_puntos == std::string_view::npos ? std::string_view() : path.substr(dos_puntos + 1);
    }
    return out;
}

// Pinned folders are returned as they are, without PATH. Otherwise the fixed folders come first
// and PATH adds those not yet there: "/usr/bin:/opt/emu" adds only /opt/emu. The result is a copy,
// so a later pin does not change it.
CarpetasAnfitrion carpetas_anfitrion() {
    auto& a = anfitrion();
    std::lock_guard g(a.m);
    if (a.fijadas) return *a.fijadas;
    CarpetasAnfitrion c{{"/usr/bin", "/usr/games", "/usr/local/bin", "/usr/local/games"},
                        "/usr/lib/x86_64-linux-gnu/libretro",
                        {"/var/lib/flatpak/exports/bin"}};
    for (auto& p : carpetas_de_path(plataforma::entorno()->variable("PATH").value_or("")))
        if (std::find(c.programas.begin(), c.programas.end(), p) == c.programas.end()) c.programas.push_back(std::move(p));
    return c;
}

// Passing no value lifts the pin, and the next carpetas_anfitrion call reads PATH again.
void fijar_carpetas_anfitrion(std::optional<CarpetasAnfitrion> c) {
    auto& a = anfitrion();
    std::lock_guard g(a.m);
    a.fijadas = std::move(c);
}

}  // namespace emuvyr
