#include "savevyr/ajustes.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include <sodium.h>

#include <mutex>

#include "nucleo/aleatorio.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/rutas.hpp"
#include "savevyr/rutas.hpp"

namespace savevyr {

namespace {

constexpr const char* kClaveRegistro = "Software\\Vornelle\\Vornelle Kestrun";
constexpr const char* kArchivoLlave = "savevyr.llave";

}  // namespace

namespace {

using nucleo::json::campo;
using nucleo::json::campo_si_no_es_defecto;

// The last three are left out while they hold their defaults, as files from before them did.
constexpr std::array kCamposAjustes{
    campo<&Ajustes::carpeta>("carpeta"),
    campo<&Ajustes::al_cerrar>("al_cerrar"),
    campo<&Ajustes::config>("config"),
    campo<&Ajustes::manuales>("manuales"),
    campo<&Ajustes::sin_copiar>("sin_copiar"),
    campo<&Ajustes::copias_por_juego>("copias_por_juego"),
    campo<&Ajustes::copias_juego>("copias_juego"),
    campo<&Ajustes::anti_corrupcion>("anti_corrupcion"),
    campo<&Ajustes::periodica_min>("periodica_min"),
    campo<&Ajustes::compresion>("compresion"),
    campo<&Ajustes::exclusiones>("exclusiones"),
    campo<&Ajustes::sin_auto>("sin_auto"),
    campo<&Ajustes::sin_nube>("sin_nube"),
    campo<&Ajustes::copias_nube>("copias_nube"),
    campo<&Ajustes::copias_nube_juego>("copias_nube_juego"),
    campo<&Ajustes::grandes_si>("grandes_si"),
    campo<&Ajustes::fijadas>("fijadas"),
    campo<&Ajustes::nombres>("nombres"),
    campo<&Ajustes::separadas>("separadas"),
    campo_si_no_es_defecto<&Ajustes::proporcion_maxima>("proporcion_maxima"),
    campo_si_no_es_defecto<&Ajustes::manuales_importadas>("manuales_importadas"),
    campo_si_no_es_defecto<&Ajustes::poda_en_pausa>("poda_en_pausa"),
};

}  // namespace

void to_json(Json& j, const Ajustes& a) { nucleo::json::escribir_campos(j, a, kCamposAjustes); }

void from_json(const Json& j, Ajustes& a) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("savevyr.json must hold an object");
    nucleo::json::leer_campos(j, a, kCamposAjustes);
}

namespace {

// The profile's folder as the disk spells it, remembered for the host path its text names (the
// drives are mapped first, so another machine's "C:" is another key) while it is there: every
// resolver call asks for the default folder of copies, and finding the letter case walks the path.
// The memo is found through the calling application's context: it is reached from the settings'
// defaults, which every parser of savevyr.json builds without any application at hand.
fs::path carpeta_de_perfil(const std::string& perfil) {
    namespace ar = plataforma::archivos;
    struct Recordada {
        std::mutex m;
        fs::path tal_cual, hallada;
    };
    auto& [m, tal_cual, hallada] = nucleo::contexto().pieza<Recordada>();
    const auto escrita = ar::ruta_de_texto_tal_cual(perfil);
    if (!escrita) return fs::path(perfil);
    std::lock_guard g(m);
    // One look tells whether the folder found last time is still there.
    if (!hallada.empty() && tal_cual == *escrita && ar::es_carpeta(hallada)) return hallada;
    const fs::path r = ar::buscar_sin_mayusculas(*escrita);
    if (ar::es_carpeta(r)) {
        tal_cual = *escrita;
        hallada = r;
    }
    return r;
}

// A damaged savevyr.json set aside beside `ruta` ("savevyr.json.dañado-…").
bool hay_apartado(const fs::path& ruta) {
    auto lista = plataforma::archivos::listar(ruta.parent_path());
    if (!lista) return false;
    const std::string marca = ruta.filename().string() + ".dañado-";
    return std::any_of(lista->begin(), lista->end(), [&](const auto& e) { return e.nombre.starts_with(marca); });
}

}  // namespace

Ajustes ajustes_por_defecto() {
    Ajustes a;
    fs::path base;
    auto perfil = plataforma::entorno()->variable("USERPROFILE");
    if (perfil && !perfil->empty() && nucleo::utf8::es_valido(*perfil)) {
        base = carpeta_de_perfil(*perfil) / "Documents";
    } else {
        base = "/";
    }
    a.carpeta = (base / "Vornelle Kestrun" / "Copias").string();
    return a;
}

Resultado<Ajustes> leer_ajustes_json(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j) return j.error();
    try {
        Ajustes a = ajustes_por_defecto();
        from_json(*j, a);
        return a;
    } catch (const std::exception& e) {
        return nucleo::fallo(e.what());
    }
}

Json ajustes_a_json(const Ajustes& a) { return Json(a); }

std::string texto_ajustes(const Ajustes& a) {
    return nucleo::json::escribir(ajustes_a_json(a), nucleo::json::Formato::bonito);
}

unsigned nivel_de_compresion(std::string_view compresion) {
    if (compresion == "rapida") return 1;
    if (compresion == "maxima") return 9;
    return 6;
}

std::vector<std::string> partir_lista(std::string_view texto) {
    std::vector<std::string> r;
    std::size_t i = 0;
    while (i <= texto.size()) {
        auto j = texto.find_first_of(",;\n", i);
        if (j == std::string_view::npos) j = texto.size();
        auto pieza = nucleo::texto::recortar(texto.substr(i, j - i));
        if (!pieza.empty()) r.push_back(nucleo::texto::minusculas(pieza));
        i = j + 1;
    }
    return r;
}

// ---- the engine's state ------------------------------------------------------------------------

Estado::Estado(std::optional<fs::path> carpeta_datos, std::optional<fs::path> carpeta_datos_local, Vecinos vecinos)
    : datos_(std::move(carpeta_datos)), datos_local_(std::move(carpeta_datos_local)), vecinos_(std::move(vecinos)) {
    if (!vecinos_.reglas || !vecinos_.movidos) throw std::logic_error("savevyr::Estado needs every neighbour");
}

Estado::Estado(Vecinos vecinos) : Estado(nucleo::carpeta_datos(), [] () -> std::optional<fs::path> {
    auto l = plataforma::entorno()->carpeta(plataforma::Carpeta::localappdata);
    if (!l || l->empty()) return std::nullopt;
    return *l / nucleo::kIdentificador;
}(), std::move(vecinos)) {}

std::optional<fs::path> Estado::ruta_ajustes() const {
    if (!datos_) return std::nullopt;
    return *datos_ / kArchivoAjustes;
}

Ajustes Estado::ajustes() {
    auto g = cache_.bloquear();
    if (!*g) {
        Ajustes a = ajustes_por_defecto();
        if (auto ruta = ruta_ajustes()) {
            // An unread file is remembered by the data layer, so no write goes over it before it
            // has been set aside; a damaged one is set aside now under a name of its own.
            auto b = nucleo::leer_bytes(*ruta);
            // Set aside at an earlier start and nothing saved since: still the defaults by damage.
            if (b.estado == nucleo::Carga::ausente && hay_apartado(*ruta)) a.poda_en_pausa = true;
            if (b.estado == nucleo::Carga::leido) {
                auto leido = leer_ajustes_json(b.datos);
                if (leido) {
                    a = std::move(*leido);
                } else {
                    nucleo::diag("savevyr", "savevyr.json dañado: {}", leido.mensaje());
                    nucleo::apartar_danado(*ruta, leido.mensaje());
                    a.poda_en_pausa = true;
                }
            }
        }
        *g = std::move(a);
    }
    return copiar_ajustes(**g);
}

Resultado<void> Estado::guardar_ajustes(const Ajustes& a) {
    // Written first: a change the disk did not take is not published, so the application never
    // runs on settings that vanish at the next start.
    if (auto ruta = ruta_ajustes()) {
        std::error_code ec;
        fs::create_directories(ruta->parent_path(), ec);
        if (auto r = nucleo::escribir_atomico(*ruta, texto_ajustes(a)); !r) {
            nucleo::diag("savevyr", "savevyr.json no guardado: {}", r.mensaje());
            return r;
        }
    }
    aplicar_exclusiones_y_compresion(a.exclusiones, a.compresion);
    publicar_carpetas_de_copias(carpetas_de_copias(a.carpeta));
    registrar_carpeta_copias(a.carpeta);
    *cache_.bloquear() = copiar_ajustes(a);
    return nucleo::hecho();
}

Resultado<void> Estado::cambiar_ajustes(const std::function<void(Ajustes&)>& cambio) {
    std::lock_guard g(candado_ajustes_);
    Ajustes a = ajustes();
    Json antes = ajustes_a_json(a);
    cambio(a);
    if (ajustes_a_json(a) == antes) return nucleo::hecho();
    return guardar_ajustes(a);
}

void Estado::aplicar_al_arrancar() {
    Ajustes a = ajustes();
    aplicar_exclusiones_y_compresion(a.exclusiones, a.compresion);
    publicar_carpetas_de_copias(carpetas_de_copias(a.carpeta));
    registrar_carpeta_copias(a.carpeta);
}

void Estado::aplicar_exclusiones_y_compresion(std::string_view exclusiones, std::string_view compresion) {
    auto lista = partir_lista(exclusiones);
    {
        std::unique_lock g(m_exclusiones_);
        exclusiones_ = std::move(lista);
    }
    nivel_.store(nivel_de_compresion(compresion), std::memory_order_relaxed);
}

std::vector<std::string> Estado::exclusiones() const {
    std::shared_lock g(m_exclusiones_);
    return exclusiones_;
}

bool Estado::excluido(std::string_view nombre, bool es_carpeta) const {
    std::shared_lock g(m_exclusiones_);
    return rutas::excluido(exclusiones_, nombre, es_carpeta);
}

std::vector<fs::path> Estado::carpetas_de_copias(const fs::path& carpeta) const {
    std::vector<fs::path> v{carpeta, fs::path(ajustes_por_defecto().carpeta)};
    if (datos_) v.push_back(*datos_);
    if (datos_local_) v.push_back(*datos_local_);
    return v;
}

void Estado::publicar_carpetas_de_copias(std::vector<fs::path> carpetas) {
    std::unique_lock g(m_carpetas_);
    carpetas_ = std::move(carpetas);
}

bool Estado::dentro_de_carpetas_de_copias(const fs::path& ruta) const {
    std::shared_lock g(m_carpetas_);
    return rutas::dentro_de_alguna(ruta, carpetas_);
}

void Estado::registrar_carpeta_copias(const fs::path& carpeta) const {
    auto clave = plataforma::registro()->crear_clave(plataforma::Raiz::hkcu, kClaveRegistro);
    if (!clave) return;
    // The registry only mirrors the root for other tools; savevyr.json stays the truth, and every
    // start writes the mirror again.
    if (int error = clave.escribir(plataforma::Valor::sz("CarpetaCopias", plataforma::ruta_windows(carpeta))); error != 0)
        nucleo::diag("savevyr", "CarpetaCopias no registrada: error {}", error);
}

const std::string& Estado::llave_firma() {
    std::call_once(llave_hecha_, [this] {
        auto nueva = [] {
            std::string k(32, '\0');
            nucleo::iniciar_sodium();
            randombytes_buf(k.data(), k.size());
            return k;
        };
        auto appdata = plataforma::entorno()->carpeta(plataforma::Carpeta::appdata);
        if (!appdata || appdata->empty()) {
            llave_ = nueva();
            return;
        }
        fs::path ruta = *appdata / nucleo::kIdentificador / kArchivoLlave;
        auto b = nucleo::leer_bytes(ruta);
        if (b.estado == nucleo::Carga::leido && b.datos.size() == 32) {
            llave_ = std::move(b.datos);
            return;
        }
        llave_ = nueva();
        std::error_code ec;
        fs::create_directories(ruta.parent_path(), ec);
        // The key file is the user's alone: nobody else may sign copies as this installation.
        if (auto r = nucleo::escribir_atomico(ruta, llave_); !r) {
            nucleo::diag("savevyr", "savevyr.llave no guardada: {}", r.mensaje());
        } else {
            fs::permissions(ruta, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        }
    });
    return llave_;
}

}  // namespace savevyr
