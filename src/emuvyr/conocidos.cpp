#include "emuvyr/conocidos.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>

#include "emuvyr/sistemas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace emuvyr {

namespace {

using V = std::string_view;

constexpr std::array<V, 0> kNada{};
constexpr std::array<V, 2> kArgsDolphin{"-b", "-e"};
constexpr std::array<V, 2> kArgsBatch{"-batch", "--"};
constexpr std::array<V, 1> kArgsCemu{"-g"};

constexpr std::array<V, 2> kExeRetroarch{"retroarch.exe", "retroarch"};
constexpr std::array<V, 2> kExeDolphin{"dolphin.exe", "dolphin-emu"};
constexpr std::array<V, 5> kExePcsx2{"pcsx2-qt.exe", "pcsx2.exe", "pcsx2-avx2.exe", "pcsx2-qt", "pcsx2"};
constexpr std::array<V, 3> kExeDuck{"duckstation-qt*", "duckstation.exe", "duckstation-qt"};
constexpr std::array<V, 4> kExePpsspp{"ppssppwindows64.exe", "ppssppwindows.exe", "ppssppqt", "ppssppsdl"};
constexpr std::array<V, 2> kExeRpcs3{"rpcs3.exe", "rpcs3"};
constexpr std::array<V, 2> kExeCemu{"cemu.exe", "cemu"};
constexpr std::array<V, 3> kExeMgba{"mgba.exe", "mgba-qt", "mgba"};
constexpr std::array<V, 2> kExeMelon{"melonds.exe", "melonds"};
constexpr std::array<V, 5> kExeAzahar{"azahar.exe", "lime3ds.exe", "lime3ds-gui.exe", "azahar", "lime3ds"};
constexpr std::array<V, 2> kExeRyujinx{"ryujinx.exe", "ryujinx"};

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

bool encaja_exe(V entrada, std::string_view nombre) {
    if (entrada.ends_with('*')) {
        const V prefijo = entrada.substr(0, entrada.size() - 1);
        return nombre.starts_with(prefijo) && nombre.size() >= 4 && nombre.ends_with(".exe");
    }
    return entrada == nombre;
}

std::optional<std::string> nombre_bajo(const fs::path& ruta) {
    const std::string n = ruta.filename().string();
    if (n.empty()) return std::nullopt;
    return nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(n));
}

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

std::string primeros_bytes(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return {};
    char firma[2] = {};
    // Host programs are no Windows executables: two bytes tell.
    if (!f.read(firma, 2) || firma[0] != 'M' || firma[1] != 'Z') return {};
    f.seekg(0);
    std::string datos(kLecturaMaxima, '\0');
    f.read(datos.data(), static_cast<std::streamsize>(datos.size()));
    datos.resize(static_cast<std::size_t>(f.gcount()));
    return datos;
}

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

bool version_encaja(const EmuladorConocido& e, const std::vector<std::string>& textos, bool estricto) {
    const bool vacios = std::all_of(textos.begin(), textos.end(), [](const std::string& t) { return nucleo::texto::recortar(t).empty(); });
    if (vacios) return !estricto;
    return std::any_of(textos.begin(), textos.end(), [&](const std::string& t) { return palabras_nombran(palabras(t), e); });
}

const EmuladorConocido* emulador_verificado(const fs::path& ruta) {
    const auto* e = emulador_por_exe(ruta);
    if (!e || !version_encaja(*e, textos_version(ruta), true)) return nullptr;
    return e;
}

std::vector<std::string> nucleos_instalados(const fs::path& exe) {
    std::vector<std::string> out;
    auto leer = [&](const fs::path& carpeta, std::string_view sufijo) {
        std::error_code ec;
        for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
            const std::string n = nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(it->path().filename().string()));
            if (n.size() > sufijo.size() && n.ends_with(sufijo)) {
                std::string nucleo = n.substr(0, n.size() - sufijo.size());
                if (std::find(out.begin(), out.end(), nucleo) == out.end()) out.push_back(std::move(nucleo));
            }
        }
    };
    leer(exe.parent_path() / "cores", "_libretro.dll");
    // A build for this host loads the cores its packages put in the shared libretro folder.
    const auto nombre = nombre_bajo(exe);
    if (nombre && !nombre->ends_with(".exe")) leer(carpetas_anfitrion().libretro, "_libretro.so");
    return out;
}

CarpetasAnfitrion carpetas_anfitrion() {
    auto& a = anfitrion();
    std::lock_guard g(a.m);
    if (a.fijadas) return *a.fijadas;
    return {{"/usr/bin", "/usr/games", "/usr/local/bin"}, "/usr/lib/x86_64-linux-gnu/libretro"};
}

void fijar_carpetas_anfitrion(std::optional<CarpetasAnfitrion> c) {
    auto& a = anfitrion();
    std::lock_guard g(a.m);
    a.fijadas = std::move(c);
}

}  // namespace emuvyr
