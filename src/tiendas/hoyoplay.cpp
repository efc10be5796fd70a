/*
 * Turns each subkey of the launcher's registry key into a game, provided its folder exists, its
 * config.ini carries a version and its GameBiz is in a fixed table. The table supplies the name
 * and the expected program; the caller's search function is used only when that program is
 * missing. Games start directly from their own folder, without the launcher.
 */
#include "tiendas/hoyoplay.hpp"

#include <array>

#include "nucleo/texto.hpp"

namespace tiendas {

namespace hoyoplay {
namespace {

struct JuegoHoyo {
    std::string_view pieza;
    std::string_view nombre;
    std::string_view programa;
};

constexpr std::array<JuegoHoyo, 4> kJuegos = {{
    {"hk4e", "Genshin Impact", "GenshinImpact.exe"},
    {"hkrpg", "Honkai: Star Rail", "StarRail.exe"},
    {"bh3", "Honkai Impact 3rd", "BH3.exe"},
    {"nap", "Zenless Zone Zero", "ZenlessZoneZero.exe"},
}};

// Only the part before the first "_" is compared, so "hk4e_global" finds "hk4e". Without "_", find
// gives npos and substr keeps the whole text.
const JuegoHoyo* buscar_juego(std::string_view biz) {
    auto pieza = biz.substr(0, biz.find('_'));
    for (const auto& j : kJuegos)
        if (j.pieza == pieza) return &j;
    return nullptr;
}

}  // namespace

bool tiene_version(std::string_view config_ini) {
    constexpr std::string_view kClave = "game_version=";
    for (auto l : lanzador::lineas(config_ini)) {
        auto t = nucleo::texto::recortar(l);
        // The key must open the trimmed line in this exact form, so "game_version = 1" does not
        // count. An empty value does not end the search; a later line can still match.
        if (t.starts_with(kClave) && !nucleo::texto::recortar(t.substr(kClave.size())).empty()) return true;
    }
    return false;
}

}  // namespace hoyoplay

std::optional<biblioteca::Juego> leer_hoyoplay(const plataforma::Clave& clave, const std::string& subclave,
                                               const lanzador::BuscarPrograma& buscar) {
    auto sub = clave.abrir(subclave);
    if (!sub) return std::nullopt;
    auto ruta = sub.texto("GameInstallPath");
    auto biz = sub.texto("GameBiz");
    if (!ruta || !biz) return std::nullopt;
    auto carpeta = lanzador::ruta_de(lanzador::sin_separadores_finales(*ruta));
    if (!carpeta || !lanzador::es_carpeta(*carpeta)) return std::nullopt;
    auto config = lanzador::leer_texto(*carpeta / "config.ini");
    if (!config || !hoyoplay::tiene_version(*config)) return std::nullopt;
    // A GameBiz outside the table gives no game, even when its folder and config.ini are in order.
    const auto* conocido = hoyoplay::buscar_juego(*biz);
    if (!conocido) return std::nullopt;

    std::optional<fs::path> programa = *carpeta / std::string(conocido->programa);
    if (!lanzador::es_archivo(*programa)) programa = buscar(*carpeta);
    if (!programa) return std::nullopt;

    biblioteca::Juego j;
    // The subkey's name makes the id, not the GameBiz, so two subkeys with the same GameBiz remain
    // two games.
    j.id = "hoyoplay:" + subclave;
    j.tienda = biblioteca::Tienda::hoyoplay;
    j.id_tienda = *biz;
    j.nombre = std::string(conocido->nombre);
    j.carpeta = carpeta->string();
    j.instalado = true;
    j.lanzador = biblioteca::Ejecutable{*programa, *carpeta, {}};
    return j;
}

std::vector<biblioteca::Juego> escanear_hoyoplay(const lanzador::BuscarPrograma& buscar) {
    std::vector<biblioteca::Juego> v;
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hkcu, "Software\\Cognosphere\\HYP\\1_0");
    if (!clave) return v;
    // A subkey that gives no game is passed over and the rest are still read.
    for (const auto& nombre : clave.subclaves())
        if (auto j = leer_hoyoplay(clave, nombre, buscar)) v.push_back(std::move(*j));
    return v;
}

}  // namespace tiendas
