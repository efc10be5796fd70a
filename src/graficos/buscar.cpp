// The search by engine: which places are looked at for a game, in which order, and which reader
// gets the text. No state: every call lists and reads again, so a change made in the game is seen.
#include <algorithm>
#include <array>

#include "graficos/graficos.hpp"
#include "graficos/graficos_editar.hpp"
#include "graficos/json_vistas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "tiendas/steam.hpp"

namespace graficos {

namespace {

using nucleo::texto::minusculas;

bool es_archivo(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool es_carpeta(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A listing in the file system's order; nothing when the folder cannot be listed.
std::optional<std::vector<fs::path>> listar(const fs::path& carpeta) {
    std::vector<fs::path> r;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) return std::nullopt;
    for (fs::directory_iterator fin; !ec && it != fin; it.increment(ec)) r.push_back(it->path());
    return r;
}

Lector lector_de_juego_conocido(std::string_view clave) {
    static constexpr std::array<std::string_view, 5> kGta = {"gtav", "gtavenhanced", "grandtheftautov",
                                                             "grandtheftautovenhanced", "grandtheftautovlegacy"};
    if (std::find(kGta.begin(), kGta.end(), clave) != kGta.end()) return leer_gta;
    if (clave.find("cyberpunk2077") != std::string_view::npos) return leer_cyberpunk;
    if (clave.find("witcher3") != std::string_view::npos) return leer_witcher3;
    return nullptr;
}

// Lines as the game's app.info has them: a final line feed ends the last line, it starts none.
std::vector<std::string_view> lineas(std::string_view t) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t fin = t.find('\n', i);
        std::string_view l = t.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        r.push_back(l);
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return r;
}

bool nombre_de_clave_seguro(std::string_view t) {
    for (unsigned char c : t)
        if (c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

std::optional<AjustesGraficos> paso_unity(const fs::path& carpeta) {
    auto entradas = listar(carpeta);
    if (!entradas) return std::nullopt;
    for (const auto& e : *entradas) {
        const std::string n = e.filename().string();
        if (n.size() < 5 || !n.ends_with("_Data") || !es_carpeta(e)) continue;
        auto texto = graficos_editar::bytes_a_texto(e / "app.info");
        if (!texto) return std::nullopt;
        const auto nombres = leer_app_info(*texto);
        if (!nombres) return std::nullopt;
        const auto& [empresa, producto] = *nombres;
        return leer_unity(empresa, producto);
    }
    return std::nullopt;
}

std::optional<AjustesGraficos> paso_unreal_engine_3(std::string_view nombre, Lecturas* lecturas,
                                                    const plataforma::Entorno& entorno) {
    auto usuario = carpeta_usuario(entorno);
    if (!usuario) return std::nullopt;
    for (const auto& f : carpetas_del_juego(*usuario / "Documents" / "My Games", nombre)) {
        auto entradas = listar(f);
        if (!entradas) continue;
        for (const auto& e : *entradas) {
            auto config = listar(e / "Config");
            if (!config) continue;
            for (const auto& g : *config) {
                const std::string n = minusculas(g.filename().string());
                if (n.size() >= 18 && n.ends_with("systemsettings.ini")) return leer_con(g, leer_systemsettings, lecturas);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<AjustesGraficos> leer_con(const fs::path& ruta, Lector lector, Lecturas* lecturas) {
    if (!lecturas) {
        auto texto = leer_texto_bom(ruta);
        if (!texto) return std::nullopt;
        return lector(*texto, texto_ruta(ruta));
    }
    const std::string* texto = leer_texto_bom(ruta, *lecturas);
    if (!texto) return std::nullopt;
    // Parsed once for the record and for its editable list: the parse is most of the work.
    if (lector == static_cast<Lector>(leer_cyberpunk)) {
        auto doc = DocumentoJson::analizar(*texto);
        if (!doc) return std::nullopt;
        return leer_cyberpunk(lecturas->guardar_documento(ruta, std::move(*doc)), *texto, texto_ruta(ruta));
    }
    if (lector == static_cast<Lector>(leer_systemsettings))
        return leer_systemsettings(lecturas->guardar_lineas_sistema(ruta, lineas_systemsettings(*texto)), texto_ruta(ruta));
    return lector(*texto, texto_ruta(ruta));
}

std::optional<std::pair<std::string, std::string>> leer_app_info(std::string_view texto) {
    const auto l = lineas(texto);
    if (l.size() < 2) return std::nullopt;
    const auto empresa = nucleo::texto::recortar(l[0]);
    const auto producto = nucleo::texto::recortar(l[1]);
    // The key is made of texts from the game's folder: a separator or a control character
    // could make it name another key of the registry.
    if (!nombre_de_clave_seguro(empresa) || !nombre_de_clave_seguro(producto)) return std::nullopt;
    return std::pair{std::string(empresa), std::string(producto)};
}

std::optional<fs::path> archivo_de_juego_conocido(std::string_view clave, const plataforma::Entorno& entorno) {
    const auto usuario = carpeta_usuario(entorno);
    const auto local = carpeta_local(entorno);
    if (!usuario || !local) return std::nullopt;
    const Lector lector = lector_de_juego_conocido(clave);
    if (lector == leer_gta) {
        const char* carpeta = clave.find("enhanced") != std::string_view::npos ? "GTAV Enhanced" : "GTA V";
        return *usuario / "Documents" / "Rockstar Games" / carpeta / "settings.xml";
    }
    if (lector == static_cast<Lector>(leer_cyberpunk)) return *local / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json";
    if (lector == leer_witcher3) return archivo_witcher3(*usuario / "Documents" / "The Witcher 3");
    return std::nullopt;
}

std::vector<fs::path> candidatos_dunia(std::string_view nombre, const plataforma::Entorno& entorno) {
    std::vector<fs::path> r;
    const std::string clave = clave_juego(nombre);
    const auto usuario = carpeta_usuario(entorno);
    if (!usuario || !clave.starts_with("farcry") || clave.size() <= 6) return r;
    static constexpr std::string_view kPerfil = "GamerProfile.xml";
    for (const auto& f : carpetas_del_juego(*usuario / "Documents" / "My Games", nombre)) {
        auto entradas = plataforma::archivos::listar_tipos(f);
        if (!entradas) {
            if (es_archivo(f / kPerfil)) r.push_back(f / kPerfil);
            continue;
        }
        // The listing says which entries are files and which are folders: only a folder can hold
        // a profile, so only folders cost a look. Each look costs more than reading the profile.
        bool propio = false;
        std::vector<fs::path> dentro;
        for (const auto& e : *entradas) {
            using plataforma::archivos::Tipo;
            if (e.nombre == kPerfil && e.tipo == Tipo::archivo) propio = true;
            if (e.tipo != Tipo::carpeta && e.tipo != Tipo::enlace_carpeta) continue;
            auto p = f / e.nombre / kPerfil;
            if (es_archivo(p)) dentro.push_back(std::move(p));
        }
        if (propio) r.push_back(f / kPerfil);
        for (auto& p : dentro) r.push_back(std::move(p));
        if (!r.empty()) break;
    }
    mas_recientes_primero(r);
    return r;
}

std::optional<fs::path> buscar_unreal(std::string_view nombre, const std::optional<fs::path>& carpeta,
                                      const std::vector<fs::path>& ubicaciones, const plataforma::Entorno& entorno) {
    const auto usuario = carpeta_usuario(entorno);
    const auto local = carpeta_local(entorno);
    std::vector<fs::path> raices;
    if (local) raices.push_back(*local);
    if (usuario) raices.push_back(*usuario / "Documents" / "My Games");

    // 1. The project folder: the one beside "Engine" holding Binaries/Win64 and Content.
    if (carpeta)
        if (auto entradas = listar(*carpeta))
            for (const auto& d : *entradas) {
                if (!es_carpeta(d) || !es_carpeta(d / "Binaries" / "Win64") || !es_carpeta(d / "Content") ||
                    d.filename() == "Engine")
                    continue;
                auto con_carpeta = raices;
                con_carpeta.push_back(*carpeta);
                for (const auto& r : con_carpeta)
                    if (auto g = buscar_gameusersettings(r / d.filename())) return g;
                break;
            }
    // 2. The save folders and up to three folders above each.
    for (const auto& u : ubicaciones) {
        fs::path p = u;
        for (int i = 0; i < 4; ++i) {
            if (auto g = buscar_gameusersettings(p)) return g;
            if (!p.has_relative_path() || p.parent_path() == p) break;
            p = p.parent_path();
        }
    }
    // 3. Folders named like the game.
    for (const auto& r : raices)
        for (const auto& f : carpetas_del_juego(r, nombre))
            if (auto g = buscar_gameusersettings(f)) return g;
    return std::nullopt;
}

std::vector<fs::path> archivos_video_steam(const fs::path& steam, std::string_view id_steam) {
    std::vector<fs::path> r;
    auto cuentas = listar(steam / "userdata");
    if (!cuentas) return r;
    for (const auto& u : *cuentas) {
        auto cfg = listar(u / std::string(id_steam) / "local" / "cfg");
        if (!cfg) continue;
        for (const auto& f : *cfg) {
            const std::string n = minusculas(f.filename().string());
            if (n.ends_with(".txt") && n.find("video") != std::string::npos && n.find("default") == std::string::npos &&
                es_archivo(f))
                r.push_back(f);
        }
    }
    mas_recientes_primero(r);
    return r;
}

std::optional<AjustesGraficos> leer_ajustes(std::string_view nombre, const std::optional<fs::path>& carpeta,
                                            const std::vector<fs::path>& ubicaciones,
                                            const std::optional<std::string>& id_steam, Lecturas* lecturas,
                                            const plataforma::Entorno& entorno) {
    const std::string clave = clave_juego(nombre);

    // 1. Known games. The read itself refuses what is not a regular file: a look beforehand
    // would cost as much as the read's opening.
    if (auto archivo = archivo_de_juego_conocido(clave, entorno))
        if (auto r = leer_con(*archivo, lector_de_juego_conocido(clave), lecturas)) return r;

    // 2. Dunia.
    if (auto dunia = candidatos_dunia(nombre, entorno); !dunia.empty())
        if (auto r = leer_con(dunia.front(), leer_dunia, lecturas)) return r;

    // 3. Unreal Engine 4 and 5: the first file found decides, no other is tried.
    if (auto ini = buscar_unreal(nombre, carpeta, ubicaciones, entorno)) {
        std::optional<std::string> propio;
        const std::string* leido = lecturas ? leer_texto_bom(*ini, *lecturas) : &propio.emplace(leer_texto_bom(*ini).value_or(""));
        const std::string_view texto = leido ? std::string_view(*leido) : std::string_view();
        const bool solo_valores = lecturas && lecturas->solo_valores;
        if (auto r = (solo_valores ? leer_gameusersettings_valores : leer_gameusersettings)(texto, texto_ruta(*ini))) {
            if (lecturas && lecturas->solo_valores) return r;
            if (auto engine = leer_texto_bom(ini->parent_path() / "Engine.ini")) completar_con_engine_ini(*r, *engine);
            if (texto.find("[/Script/Marvel.MarvelGameUserSettings]") != std::string::npos) escalado_de_benchmark(*r, texto);
            return r;
        }
    }

    // 4. Unity.
    if (carpeta)
        if (auto r = paso_unity(*carpeta)) return r;

    // 5 and 6. A video file: Steam's user data first, the game folder only when that has none.
    std::optional<fs::path> video;
    if (id_steam)
        if (auto steam = tiendas::steam::carpeta_steam()) {
            auto archivos = archivos_video_steam(*steam, *id_steam);
            if (!archivos.empty()) video = archivos.front();
        }
    if (!video && carpeta)
        if (auto entradas = listar(*carpeta))
            for (const auto& e : *entradas)
                if (es_archivo(e / "cfg" / "video.txt")) {
                    video = e / "cfg" / "video.txt";
                    break;
                }
    if (video)
        if (auto r = leer_con(*video, leer_video_txt, lecturas)) return r;

    // 7. Unreal Engine 3.
    return paso_unreal_engine_3(nombre, lecturas, entorno);
}

}  // namespace graficos
