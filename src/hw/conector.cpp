/*
 * Watches the graphics card's power connector and warns the player when its readings look
 * dangerous. On each tick Vigia::paso works out the kind of card, reads the sensors if they are
 * needed, reduces them with clasificar and judges them with condicion; tick counters then confirm
 * the alert before notificar shows it. Memoria is shared between the watch and the commands and is
 * guarded by locks, while the Vigia's own counters have none, so its ticks must run one at a time.
 * Settings changes from both sides go through cambiar_ajustes, which saves to disk before it
 * touches the cached copy.
 */
#include "hw/conector.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "hw/estado.hpp"
#include "hw/hw.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/aviso_sonoro.hpp"
#include "plataforma/notificaciones.hpp"
#include "puente/despachador.hpp"

namespace conector {

using namespace std::chrono_literals;

// ---- settings -------------------------------------------------------------------------------


void to_json(Json& j, const Ajustes& a) {
    j = Json::object();
    j["activo"] = a.activo;
    j["cargada"] = a.cargada;
    j["sonido"] = a.sonido;
    if (a.ultimo)
        j["ultimo"] = Json{{"fecha", a.ultimo->fecha}, {"nivel", a.ultimo->nivel}, {"corto", a.ultimo->corto}};
    else
        j["ultimo"] = nullptr;
}

void from_json(const Json& j, Ajustes& a) {
    // Starts from the defaults, so a missing key keeps its default. A key of the wrong type, or an
    // "ultimo" without one of its three fields, throws instead, and leer_ajustes then falls back
    // to defaults for the whole file.
    a = Ajustes{};
    if (!j.is_object()) throw nlohmann::detail::type_error::create(302, "ajustes", &j);
    a.activo = j.value("activo", true);
    a.cargada = j.value("cargada", true);
    a.sonido = j.value("sonido", true);
    if (auto u = j.find("ultimo"); u != j.end() && !u->is_null()) {
        Ultimo x;
        x.fecha = u->at("fecha").get<std::int64_t>();
        x.nivel = u->at("nivel").get<std::string>();
        x.corto = u->at("corto").get<std::string>();
        a.ultimo = std::move(x);
    }
}

Json escribir_ajustes(const Ajustes& a) { return Json(a); }

Json escribir_alerta(const Alerta& a) { return Json{{"nivel", a.nivel}, {"corto", a.corto}, {"texto", a.texto}}; }

Ajustes leer_ajustes(Memoria& m) {
    {
        // The lock is released before the disk is read, so a slow file does not hold up other
        // users of the cache.
        auto g = m.ajustes.bloquear();
        if (*g) return **g;
    }
    Ajustes a;
    if (auto ruta = nucleo::ruta_datos(kArchivo)) {
        // A file that cannot be used gives the defaults; it is kept and set aside by the next save.
        a = nucleo::cargar_con<Ajustes>(
                *ruta,
                [](const Json& j) -> nucleo::Resultado<Ajustes> {
                    try {
                        return j.get<Ajustes>();
                    } catch (const std::exception&) {
                        return nucleo::fallo("ajustes del conector no válidos");
                    }
                },
                nucleo::SiDanado::dejar)
                .valor;
    }
    // Checked again because another thread may have loaded or saved settings while the file was
    // being read; its value stays and the one read here is dropped. Without a data folder the
    // defaults are what gets cached.
    auto g = m.ajustes.bloquear();
    if (!*g) *g = a;
    return **g;
}

nucleo::Resultado<Ajustes> guardar_ajustes(Memoria& m, const Ajustes& a) {
    // Written first: settings the disk did not take are not kept, so none vanish at the next start.
    if (auto ruta = nucleo::ruta_datos(kArchivo))
        if (auto r = nucleo::guardar_registro(*ruta, a); !r) return r.error();
    *m.ajustes.bloquear() = a;
    // Sent after the cache is replaced and its lock released, so a listener that asks for the
    // settings gets the new ones.
    nucleo::emitir("conector_ajustes", escribir_ajustes(a));
    return a;
}

nucleo::Resultado<Ajustes> cambiar_ajustes(Memoria& m, const std::function<void(Ajustes&)>& cambio) {
    // Held across the whole read-change-save, so the watch's note of its last alert never puts
    // back a switch the user has just changed.
    auto ruta = nucleo::ruta_datos(kArchivo);
    // Both choices are plain mutexes, which cannot be taken twice by one thread: `cambio` runs
    // with the lock held and must not call cambiar_ajustes itself. The cache lock is taken inside
    // this one, so keep that order.
    std::lock_guard g(ruta ? nucleo::cerrojo_archivo(*ruta) : m.cambios);
    auto a = leer_ajustes(m);
    cambio(a);
    return guardar_ajustes(m, a);
}

// These texts reach the front end through the "conector_estado" command and the
// "conector_vigilancia" event, so renaming one changes what it receives.
std::string nombre_estado(Estado e) {
    switch (e) {
        case Estado::sin_grafica: return "sin_grafica";
        case Estado::apagado: return "apagado";
        case Estado::esperando: return "esperando";
        case Estado::vigilando: return "vigilando";
        case Estado::sin_hwinfo: return "sin_hwinfo";
        case Estado::sin_sensores: return "sin_sensores";
    }
    return "sin_grafica";
}

Estado estado(Memoria& m) {
    auto g = m.estado.bloquear();
    // A poisoned lock answers sin_grafica rather than the stored value; paso likewise leaves the
    // state alone in that case.
    return g.envenenado() ? Estado::sin_grafica : *g;
}

// ---- which cards ----------------------------------------------------------------------------

namespace {

std::string minusculas(std::string_view t) {
    std::string r(t);
    // The cast matters: std::tolower is undefined for a negative char, which bytes of accented
    // letters can be.
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool tiene(std::string_view t, std::string_view trozo) { return t.find(trozo) != std::string_view::npos; }

std::string_view recortar(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

// Judges one card name. Certain model words settle it at once; otherwise the name needs a
// four-digit model number of 40xx or higher, standing at the start or right after an "rtx".
bool nombre_con_conector(std::string_view crudo) {
    auto n = minusculas(recortar(crudo));
    if (!(tiene(n, "nvidia") || tiene(n, "geforce") || tiene(n, "rtx"))) return false;
    // Must come before the number test: "Quadro RTX 4000" would otherwise pass as a 40xx card.
    if (tiene(n, "quadro") || tiene(n, "laptop")) return false;
    if (tiene(n, "3090 ti") || tiene(n, " ada") || tiene(n, "blackwell") || tiene(n, "rtx pro")) return true;
    std::string_view resto = n;
    // Cuts the name at each "rtx" and looks at the digits that open each piece. "nvidia geforce
    // rtx 4070" gives "nvidia geforce ", with no digits, and then "4070", whose first two digits
    // make 40, so it is accepted; "rtx 3080" makes 30 and is not.
    for (;;) {
        auto p = resto.find("rtx");
        std::string_view trozo = p == std::string_view::npos ? resto : resto.substr(0, p);
        while (!trozo.empty() && std::isspace(static_cast<unsigned char>(trozo.front()))) trozo.remove_prefix(1);
        std::size_t d = 0;
        while (d < trozo.size() && trozo[d] >= '0' && trozo[d] <= '9') ++d;
        if (d == 4 && (trozo[0] - '0') * 10 + (trozo[1] - '0') >= 40) return true;
        if (p == std::string_view::npos) return false;
        resto.remove_prefix(p + 3);
    }
}

}  // namespace

bool grafica_con_conector(std::string_view nombres) {
    while (true) {
        // With no "+" left, substr takes the rest of the text, so the last or only name is tested
        // before the loop ends.
        auto p = nombres.find('+');
        if (nombre_con_conector(nombres.substr(0, p))) return true;
        if (p == std::string_view::npos) return false;
        nombres.remove_prefix(p + 1);
    }
}

// ---- one tick -------------------------------------------------------------------------------

namespace {

// Reading types, compared for equality with `tipo`; although 1, 2 and 4 look like bit flags, they
// are not combined.
constexpr std::uint32_t kTemperatura = 1, kVoltaje = 2, kCorriente = 4, kUso = 7;

// Both arguments must already be lowercase. The first list is searched in the reading's label, the
// last two words in the sensor's name.
bool es_de_conector(const std::string& l, const std::string& n) {
    for (const char* c : {"hpwr", "12v-2x6", "12v 2x6", "12vhpwr", "16-pin", "16 pin", "phantomlink", "power connector"})
        if (tiene(l, c)) return true;
    return tiene(n, "it8915") || tiene(n, "power detector");
}

// Wants a number after "pin", with spaces, "#" or "_" allowed between: "pin 3" and "pin#3" match,
// "16-pin current" does not. The search goes on past a failed "pin", so "16-pin pin 2" matches on
// the second.
bool etiqueta_de_pin(std::string_view l) {
    for (std::size_t p = l.find("pin"); p != std::string_view::npos; p = l.find("pin", p + 1)) {
        auto i = p + 3;
        while (i < l.size() && (l[i] == ' ' || l[i] == '#' || l[i] == '_')) ++i;
        if (i < l.size() && l[i] >= '0' && l[i] <= '9') return true;
    }
    return false;
}

// An empty field takes whatever value comes first, even a negative one.
void mayor(std::optional<double>& campo, double v) {
    if (!campo || v > *campo) campo = v;
}

std::string decimales(double v, int n) { return fmt::format("{:.{}f}", v, n); }

std::string reemplazar(std::string t, std::string_view marca, const std::string& valor) {
    // Continues after the inserted value, so a value that contained the marker would not be
    // replaced again. `marca` must not be empty, since an empty text is found everywhere and the
    // loop would not end.
    for (auto p = t.find(marca); p != std::string::npos; p = t.find(marca, p + valor.size()))
        t.replace(p, marca.size(), valor);
    return t;
}

// Translates first and fills in the number afterwards, so the translation is looked up with the
// marker still in it. The marker is plain text here, even "{amperios:.1}", and a translation has
// to keep it letter for letter.
Alerta alerta(const char* nivel, std::string corto, const char* texto, std::string_view marca, const std::string& valor) {
    return Alerta{nivel, std::move(corto), reemplazar(idioma::traducir(texto), marca, valor)};
}

}  // namespace

Medidas clasificar(const std::vector<gpu_extra::LecturaHwinfo>& lecturas) {
    Medidas m;
    for (const auto& r : lecturas) {
        // A NaN current stored first in total_max would stay there, because no later value
        // compares greater than it.
        if (!std::isfinite(r.valor)) continue;
        auto l = minusculas(r.etiqueta_base);
        auto n = minusculas(r.sensor);
        bool conector = es_de_conector(l, n);
        if (r.tipo == kTemperatura) {
            if (conector && r.valor > 0) mayor(m.temp_max, r.valor);
        } else if (r.tipo == kVoltaje) {
            // Only values above 5 count. A sensor reporting 0 V would otherwise become the minimum
            // and raise a danger alert.
            if (conector && r.valor > 5 && (!m.voltaje_min || r.valor < *m.voltaje_min)) m.voltaje_min = r.valor;
        } else if (r.tipo == kCorriente) {
            bool pin = etiqueta_de_pin(l);
            if (conector) {
                // A total must stay out of the pins: 40 A for the whole connector would look like
                // one pin far over its limit. The test uses the base label, but the label kept is
                // the one shown to the player.
                if (pin && !tiene(l, "total")) m.pines.emplace_back(r.etiqueta, static_cast<float>(r.valor));
                else mayor(m.total_max, r.valor);
            } else if (pin && (tiene(n, "gpu") || tiene(n, "it8915"))) {
                // Reached when nothing names the connector; the pin label then counts only if the
                // sensor's name points to the graphics card.
                if (tiene(l, "total")) mayor(m.total_max, r.valor);
                else m.pines.emplace_back(r.etiqueta, static_cast<float>(r.valor));
            }
        }
    }
    return m;
}

// The first measure over a limit decides, in the order pins, voltage, temperature, total. Limits
// are tested on the raw value and the text shows it rounded, so 11.598 V raises the notice below
// 11.6 and reads "11.60 V".
std::optional<Alerta> condicion(const Medidas& m) {
    // Pins are judged as a group, so a single pin reading is ignored.
    if (m.pines.size() >= 2) {
        float max = 0, suma = 0;
        bool flojo = false;
        const std::pair<std::string, float>* top = nullptr;
        for (const auto& p : m.pines) {
            suma += p.second;
            if (p.second < 0.3f) flojo = true;
            // Between equal pins the last one is named. If every value were negative `top` would
            // stay null, which the label below allows for.
            if (p.second >= max) {
                max = p.second;
                top = &p;
            }
        }
        auto corto = [&] { return (top ? top->first : std::string()) + ": " + decimales(max, 1) + " A"; };
        // The comparison is strict: a pin at exactly 9.5 A is no danger by itself and falls
        // through to the notice above 9.2 A.
        if (max > 9.5f)
            return alerta("peligro", corto(),
                          "Un pin del conector de la gráfica lleva {amperios:.1} A (más de 9,5 A): se puede quemar. Guarda "
                          "la partida, cierra el juego y revisa que el cable esté metido a fondo y sin curvas pegadas al "
                          "conector.",
                          "{amperios:.1}", decimales(max, 1));
        // Catches a dead pin while the others are still under their own limit: five pins at 4 A
        // and one at 0.1 A sum 20.1 A. The sum keeps an idle card quiet, where six pins at 0.2 A
        // are all low but add up to just 1.2 A.
        if (suma > 15.0f && flojo)
            return Alerta{"peligro", idioma::traducir("Pin sin contacto"),
                          idioma::traducir("Un pin del conector de la gráfica no lleva corriente: no hace buen contacto y "
                                           "el resto se está calentando de más. Cierra el juego y vuelve a conectar el "
                                           "cable.")};
        if (max > 9.2f)
            return alerta("aviso", corto(),
                          "Un pin del conector de la gráfica va muy cargado ({amperios:.1} A). Revisa el cable cuando "
                          "puedas.",
                          "{amperios:.1}", decimales(max, 1));
    }
    if (m.voltaje_min) {
        auto v = *m.voltaje_min;
        auto corto = decimales(v, 2) + " V";
        // For example, 11.52 V passes this test and gives the milder notice below; 11.25 V is
        // danger.
        if (v < 11.3)
            return alerta("peligro", corto,
                          "El voltaje del conector de la gráfica ha bajado mucho ({v} V): hay mal contacto o el cable está "
                          "dañado. Cierra el juego y revisa el cable.",
                          "{v}", decimales(v, 2));
        if (v < 11.6)
            return alerta("aviso", corto,
                          "El voltaje del conector de la gráfica está bajo ({v} V). Puede ser un mal contacto: revisa que "
                          "el cable esté metido a fondo.",
                          "{v}", decimales(v, 2));
    }
    if (m.temp_max) {
        auto t = *m.temp_max;
        auto corto = decimales(t, 0) + " °C";
        if (t >= 85)
            return alerta("peligro", corto,
                          "El conector de la gráfica está a {t} °C: demasiado caliente. Cierra el juego y revisa el cable.",
                          "{t}", decimales(t, 0));
        if (t >= 75)
            return alerta("aviso", corto, "El conector de la gráfica se está calentando ({t} °C).", "{t}", decimales(t, 0));
    }
    // The total has a single level and never gives "peligro".
    if (m.total_max && *m.total_max > 48)
        return alerta("aviso", decimales(*m.total_max, 0) + " A", "El conector de la gráfica va al límite ({a} A).",
                      "{a}", decimales(*m.total_max, 0));
    return std::nullopt;
}

Vigia::Vigia(std::shared_ptr<hw::Estado> hw, std::shared_ptr<Actividad> actividad, gpu_extra::Origen origen)
    : hw_(std::move(hw)), actividad_(std::move(actividad)), origen_(std::move(origen)) {}

void Vigia::notificar(const Alerta& a) {
    const char* titulo = a.nivel == "peligro" ? "⚠ Peligro en el conector de la gráfica" : "Aviso del conector de la gráfica";
    (void)plataforma::notificaciones()->mostrar(idioma::traducir(titulo), a.texto);
    // Runs as a blocking task because pitar sleeps between sounds and would hold up the tick.
    if (a.nivel == "peligro" && leer_ajustes(*hw_->conector).sonido) nucleo::lanzar_bloqueante("pitar", pitar);
    auto fecha = nucleo::reloj::segundos_utc();
    // The note only shows the page the last alert; the alert itself has been given already.
    if (auto r = cambiar_ajustes(*hw_->conector, [&](Ajustes& s) { s.ultimo = Ultimo{fecha, a.nivel, a.corto}; }); !r)
        nucleo::diag("conector", "último aviso no guardado: {}", r.mensaje());
    // Set even when the note could not be saved; otherwise the same alert would be notified again
    // on the next tick.
    nivel_notificado_ = a.nivel;
    nucleo::emitir("conector", escribir_alerta(a));
}

std::chrono::milliseconds Vigia::paso() {
    // 1. Card class.
    enum class Clase { sin_perfil, con_conector, sin_conector };
    // Having no profile is kept apart from having a card without the connector: an unidentified
    // card is still watched during a game, the other never is.
    Clase clase = Clase::sin_perfil;
    if (auto p = hw::leer_hw(*hw_))
        clase = grafica_con_conector(p->gpus) || grafica_con_conector(p->gpu_modelo) ? Clase::con_conector
                                                                                      : Clase::sin_conector;
    // 2, 3.
    auto ajustes = leer_ajustes(*hw_->conector);
    // With the watch switched off the activity is not even asked for, and no readings are taken
    // further down.
    bool en_juego = ajustes.activo && actividad_->jugando_o_midiendo();
    // 4. Readings.
    std::optional<std::vector<gpu_extra::LecturaHwinfo>> lecturas;
    // In a game, an unidentified card is read too; outside one, only a card known to have the
    // connector. An empty `lecturas` after this means either that no reading was wanted or that
    // none could be had.
    if (ajustes.activo && ((en_juego && clase != Clase::sin_conector) || (!en_juego && clase == Clase::con_conector)))
        lecturas = gpu_extra::leer_hwinfo(origen_);
    // 5. Recent load.
    bool carga_reciente = false;
    if (ajustes.activo && ajustes.cargada) {
        auto ahora = nucleo::reloj::monotono();
        if (lecturas) {
            bool cargada = false;
            for (const auto& r : *lecturas)
                if (r.tipo == kUso && std::isfinite(r.valor) && r.valor >= 60 &&
                    minusculas(r.etiqueta_base) == "gpu core load" &&
                    (r.sensor.starts_with("GPU [") || r.sensor.starts_with("dGPU [")))
                    cargada = true;
            if (auto w = gpu_extra::resumen_hwinfo(*lecturas).gpu_consumo_w; w && *w >= 150) cargada = true;
            // Each loaded tick pushes the limit 60 s ahead, so a short dip in load does not stop
            // the watch. If load was last seen at second 10, the card counts as loaded until
            // second 70, even when readings fail in between.
            if (cargada) carga_hasta_ = ahora + 60s;
        }
        carga_reciente = carga_hasta_ && ahora < *carga_hasta_;
    }
    // 6.
    Medidas m = lecturas ? clasificar(*lecturas) : Medidas{};
    // 7.
    bool vigilando_ahora = clase != Clase::sin_conector && (en_juego || carga_reciente);
    // Stricter than the flag above: for an unidentified card recent load is not enough, only a
    // game. This one decides the state shown, the other one whether alerts are judged.
    bool hace_falta = en_juego || (clase == Clase::con_conector && carga_reciente);
    // 8. State.
    Estado e = Estado::sin_grafica;
    // "apagado" is shown only for a card known to have the connector. A card without it matches no
    // branch below and keeps sin_grafica.
    if (!ajustes.activo) e = clase == Clase::con_conector ? Estado::apagado : Estado::sin_grafica;
    else if (clase == Clase::sin_perfil)
        e = !hace_falta ? Estado::sin_grafica
            : !lecturas ? Estado::sin_hwinfo
            : !m.alguna() ? Estado::sin_sensores
                          : Estado::vigilando;
    else if (clase == Clase::con_conector)
        e = !lecturas ? Estado::sin_hwinfo
            : m.alguna() ? (hace_falta ? Estado::vigilando : Estado::esperando)
                         : Estado::sin_sensores;
    {
        auto g = hw_->conector->estado.bloquear();
        // Announced only when it changes, not on every tick.
        if (!g.envenenado() && *g != e) {
            *g = e;
            nucleo::emitir("conector_vigilancia", nombre_estado(e));
        }
    }
    // 9. Notice when the watch cannot watch.
    if ((e == Estado::sin_hwinfo || e == Estado::sin_sensores) && en_juego) {
        ++avisos_;
        // Waits for a second blind tick in a row, so a monitor that is still starting causes no
        // message, and speaks once per stretch. Blind ticks are 15 s apart.
        if (avisos_ >= 2 && clase == Clase::con_conector && !aviso_mostrado_) {
            auto cuerpo = idioma::traducir(
                e == Estado::sin_hwinfo
                    ? "Tu gráfica lleva el conector de 16 pines, pero para vigilarlo hace falta HWiNFO abierto con "
                      "«Compatibilidad con memoria compartida» marcada en Ajustes (en la versión gratis se apaga cada "
                      "12 horas)."
                    : "HWiNFO está abierto, pero no da los sensores del conector de 16 pines de tu gráfica: ahora no "
                      "puedo vigilarlo.");
            (void)plataforma::notificaciones()->mostrar(idioma::traducir("El vigilante del conector no puede vigilar"),
                                                        cuerpo);
            nucleo::emitir("conector_no_vigila", cuerpo);
            aviso_mostrado_ = true;
        }
    } else {
        // Leaving the game or getting readings back ends the stretch, so a later one can be
        // announced again.
        avisos_ = 0;
        aviso_mostrado_ = false;
    }
    // 10, 11. Condition, confirmation, notices.
    std::optional<Alerta> cond;
    if (vigilando_ahora && lecturas) cond = condicion(m);
    if (cond) {
        // The two counters measure unbroken runs: a tick of one kind sets the other back to zero.
        ++ticks_alerta_;
        ticks_calma_ = 0;
    } else {
        ++ticks_calma_;
        ticks_alerta_ = 0;
    }
    std::optional<Alerta> actual;
    if (vigilando_ahora) {
        if (cond) {
            // A new alert needs five ticks in a row; at 2 s each it appears about 8 s after the
            // first bad reading. While an alert is already up, a new condition replaces it at
            // once, whatever its level.
            if (ticks_alerta_ >= 5 || anterior_) actual = cond;
        } else if (ticks_calma_ < 5 && anterior_) {
            // Keeps the last alert through four calm ticks and lets it go on the fifth, so a value
            // hovering at a limit does not make it flicker. When watching stops it is dropped
            // immediately.
            actual = anterior_;
        }
    }
    if (!actual) {
        // The null tells the front end to clear the alert, and is sent only if one had been
        // announced.
        if (nivel_notificado_) nucleo::emitir("conector", Json(nullptr));
        nivel_notificado_.reset();
        peligro_notificado_ = false;
    } else if (!nivel_notificado_) {
        notificar(*actual);
    } else if (actual->nivel != *nivel_notificado_) {
        // Danger is notified once per alert. Going from "aviso" to "peligro" for the first time
        // notifies; dropping back and rising again only sends the event with the new level.
        if (actual->nivel == "peligro" && !peligro_notificado_) {
            notificar(*actual);
        } else {
            nivel_notificado_ = actual->nivel;
            nucleo::emitir("conector", escribir_alerta(*actual));
        }
    }
    // Comes after the branches because it must cover both ways of reaching danger, as the first
    // level or as a rise, and must not silence the notification it records.
    if (actual && nivel_notificado_ == "peligro") peligro_notificado_ = true;
    // Stored last: the decisions above need the previous tick's alert.
    anterior_ = actual;
    // 12. Publish.
    gpu_extra::publicar_alerta_conector(*hw_->lecturas, actual);
    // 13. Sleep.
    return vigilando_ahora && lecturas && m.alguna() ? 2s : 15s;
}

// Blocks its caller for about 0.9 s, three pauses of 300 ms.
void pitar() {
    for (int i = 0; i < 3; ++i) {
        plataforma::aviso_sonoro()->sonar_error();
        nucleo::reloj::dormir(300ms);
    }
}

// ---- commands -------------------------------------------------------------------------------

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Memoria> memoria) {
    // Each handler holds its own shared pointer, so the memory lives as long as the commands do.
    d.sincrono("conector_estado", [memoria](puente::Llamada&) -> nucleo::Resultado<Json> {
        return Json(nombre_estado(estado(*memoria)));
    });
    d.sincrono("conector_ajustes", [memoria](puente::Llamada&) -> nucleo::Resultado<Json> {
        return escribir_ajustes(leer_ajustes(*memoria));
    });
    d.sincrono("conector_cambiar", [memoria](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        // All three switches are read before anything changes, so one bad argument returns its
        // error and leaves the settings untouched.
        auto activo = ll.argumento<bool>("activo");
        if (!activo) return activo.error();
        auto cargada = ll.argumento<bool>("cargada");
        if (!cargada) return cargada.error();
        auto sonido = ll.argumento<bool>("sonido");
        if (!sonido) return sonido.error();
        auto r = cambiar_ajustes(*memoria, [&](Ajustes& a) {
            // Only the switches are written; the note of the last alert stays as it was.
            a.activo = *activo;
            a.cargada = *cargada;
            a.sonido = *sonido;
        });
        if (!r) return r.error();
        return escribir_ajustes(*r);
    });
}

}  // namespace conector
