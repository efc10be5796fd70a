/*
 * Answers other areas' questions about where a game keeps its saves and settings by forwarding
 * them to the rules database, the engine guesses and the learned data. The first class keeps
 * nothing but the shared context and resolves each call anew. The second only opens passes: a pass
 * copies the user's save settings and builds this machine's placeholder table when constructed,
 * then answers game by game. Its noise and settings file checks still read the live state, so only
 * the copied settings stay fixed during a pass.
 */
#include "savevyr/bd/adaptadores/adaptadores.hpp"

#include <algorithm>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/adivinar.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/config.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/por_nombre.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/seguro.hpp"
#include "tiendas/exe_principal.hpp"

namespace savevyr::bd::adaptadores {

std::vector<std::filesystem::path> LugaresDeGuardados::ubicaciones(const biblioteca::Juego& j) {
    std::vector<std::filesystem::path> r;
    for (const auto& u : savevyr::bd::resolver_ubicaciones(*c_, j))
        if (!u.ruta.starts_with("HKCU\\")) r.emplace_back(u.ruta);
    return r;
}

std::vector<std::filesystem::path> LugaresDeGuardados::archivos_config(const biblioteca::Juego& j) {
    return savevyr::bd::archivos_config_aprendidos(*c_, j.id);
}

std::vector<std::string> LugaresDeGuardados::claves_registro(const biblioteca::Juego& j) {
    auto r = savevyr::bd::claves_aprendidas(*c_, j.id);
    for (auto& k : savevyr::bd::rutas_config_bd(*c_, j, savevyr::bd::marcadores_de_juego(j)).claves) r.push_back(std::move(k));
    // unique removes equal neighbours only, so the sort has to come first. A key that is both
    // learned and named by the rules then appears once; keys that differ in letter case both stay.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

namespace {

namespace fs = std::filesystem;

class PasadaDeGuardados final : public contribuir::LugaresPasada {
public:
    explicit PasadaDeGuardados(std::shared_ptr<savevyr::bd::Contexto> c)
        : c_(std::move(c)), tabla_(tabla_marcadores(marcadores_ruta())) {
        // Read once per pass, so ajustes() gives the same choices for the first game and the last
        // even if the user changes them in between.
        const auto a = c_->estado().ajustes();
        for (const auto& [id, l] : a.manuales) ajustes_.manuales[id] = l;
        for (const auto& [id, l] : a.sin_copiar) ajustes_.sin_copiar[id] = l;
        ajustes_.copias = c_->estado().carpetas_de_copias(fs::path(a.carpeta));
    }

    const contribuir::AjustesGuardado& ajustes() override { return ajustes_; }
    std::string usuario_so() override { return tabla_.usuario_so.value_or(""); }
    std::string usuario_tienda() override { return tabla_.usuario_tienda.value_or(""); }

    // Nothing is returned when the path yields no template, or when the game has a different user
    // from this machine and the machine's user name still shows in the text.
    std::optional<std::string> plantilla(const biblioteca::Juego& j, const fs::path& ruta) override {
        const auto& suyos = del_juego(j);
        auto t = ruta_a_plantilla(suyos.tabla, ruta.string(), j.carpeta.value_or(""));
        // A game run inside a Wine prefix has the prefix's user; this machine's must not show either.
        if (t && tabla_.usuario_so && suyos.tabla.usuario_so != tabla_.usuario_so && tabla_.usuario_so->size() > 2 &&
            muestra_usuario(*t, *tabla_.usuario_so))
            return std::nullopt;
        return t;
    }
    bool carpeta_excluida(std::string_view plantilla) override {
        return bd_vornelle::carpeta_excluida_generica(c_->tablas(), plantilla);
    }
    bool clave_excluida(std::string_view clave) override { return bd_vornelle::excluida_generica(c_->tablas(), clave); }

    contribuir::ConocidoJuego conocido(const biblioteca::Juego& j) override {
        contribuir::ConocidoJuego r;
        c_->tablas().reglas.leer([&](const bd_vornelle::Reglas* t) {
            if (!t) return;
            // The store id comes first. Hints by normalized name are used only when the id has no
            // entry, and the two sets are not merged.
            if (auto it = t->pistas_por_tienda.find(j.id); it != t->pistas_por_tienda.end())
                r.pistas.insert(it->second.begin(), it->second.end());
            else if (auto it2 = t->pistas_por_nombre.find(bd_vornelle::normalizar_nombre(j.nombre)); it2 != t->pistas_por_nombre.end())
                r.pistas.insert(it2->second.begin(), it2->second.end());
        });
        r.plantillas = plantillas_conocidas(c_->tablas(), j);
        r.config = reglas_config(*c_, j);
        return r;
    }

    contribuir::AprendidoJuego aprendido(const biblioteca::Juego& j) override {
        contribuir::AprendidoJuego r;
        r.carpetas = ubicaciones_aprendidas(*c_, j);
        {
            // Taken in a block of its own, after ubicaciones_aprendidas has returned, because that
            // function takes the same lock. It is released before the sorting below.
            auto g = c_->bloquear_aprendido();
            if (auto it = g.datos.juegos.find(j.id); it != g.datos.juegos.end()) {
                r.por_proceso.insert(it->second.por_proceso.begin(), it->second.por_proceso.end());
                r.no_son.insert(it->second.no_son.begin(), it->second.no_son.end());
                r.solo_config.assign(it->second.solo_config.begin(), it->second.solo_config.end());
                r.claves.assign(it->second.claves.begin(), it->second.claves.end());
            }
        }
        // Sorted so that the lists do not depend on the order in which the sets are walked.
        std::sort(r.solo_config.begin(), r.solo_config.end());
        std::sort(r.claves.begin(), r.claves.end());
        return r;
    }

    // Gives the file name alone, in lower case: Foo\Bin\Game.EXE becomes "game.exe". An empty text
    // stands for no install folder, a path that cannot be converted or no executable found.
    std::string exe_principal(const biblioteca::Juego& j) override {
        if (!j.carpeta || j.carpeta->empty()) return "";
        auto carpeta = plataforma::archivos::ruta_de_texto(*j.carpeta);
        if (!carpeta) return "";
        auto exe = tiendas::buscar_exe_principal(*carpeta);
        return exe ? nucleo::texto::minusculas(exe->filename().string()) : std::string();
    }
    std::vector<fs::path> carpetas_motor(const biblioteca::Juego& j) override {
        std::vector<fs::path> r;
        // The guess arrives as a copy, so moving its paths out leaves the cached one intact.
        for (auto& g : adivinar_ubicaciones(*c_, j, del_juego(j).marcadores).ubicaciones) r.push_back(std::move(g.ruta));
        return r;
    }
    std::vector<fs::path> carpetas_por_nombre(const biblioteca::Juego& j) override {
        return buscar_por_nombre(*c_, j, del_juego(j).marcadores);
    }
    std::vector<fs::path> archivos_config(const fs::path& carpeta) override { return archivos_config_de(c_->estado(), carpeta); }
    bool con_ubicacion_de_tienda(const biblioteca::Juego& j) override {
        if (!protegidas_) protegidas_ = savevyr::seguro::Protegidas::de_esta_maquina();
        return !ubicaciones_de_tiendas(*c_, j, del_juego(j).marcadores, *protegidas_).empty();
    }
    bool ruido(std::string_view nombre, bool es_carpeta) override { return c_->estado().excluido(nombre, es_carpeta); }

private:
    struct DelJuego {
        std::string id;
        MarcadoresRuta marcadores;
        TablaMarcadores tabla;
    };
    // The placeholders of the game asked about last: every place of one game is asked in a row.
    const DelJuego& del_juego(const biblioteca::Juego& j) {
        // The returned reference lasts until a call with another id, which replaces the whole
        // record. Do not hold it while asking about a second game.
        if (!juego_ || juego_->id != j.id) {
            auto m = marcadores_de_juego(j);
            auto t = tabla_marcadores(m);
            // The table has to be built before this line, since the placeholders it is made from
            // are moved away here.
            juego_ = DelJuego{j.id, std::move(m), std::move(t)};
        }
        return *juego_;
    }

    std::shared_ptr<savevyr::bd::Contexto> c_;
    // This machine's own placeholders, as opposed to the per-game table in DelJuego, which can
    // name another user.
    TablaMarcadores tabla_;
    contribuir::AjustesGuardado ajustes_;
    std::optional<DelJuego> juego_;
    // Gathered from the environment and the registry at the first game, not at every one.
    std::optional<savevyr::seguro::Protegidas> protegidas_;
};

}  // namespace

// Each pass gets its own settings copy and placeholder cache, and its share of the context keeps
// that alive for as long as the pass lives.
std::unique_ptr<contribuir::LugaresPasada> LugaresParaContribuir::empezar_pasada() {
    return std::make_unique<PasadaDeGuardados>(c_);
}

}  // namespace savevyr::bd::adaptadores
