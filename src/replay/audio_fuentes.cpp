/*
 * Captures sound as interleaved stereo floats and lays it on one timeline per process until the
 * request's stop flag is set. capturar_fuente picks the microphone or the process loop; there
 * RelojBloques gives each block a steady time, and Destino fades or cleans microphone sound and
 * appends the result to the shared buffer. The buffer's lock is held only for appending, so that
 * work does not hold up its readers. The loops keep a reference to the PeticionFuente, which must
 * outlive them. ProcesosDeSesiones separately picks the programs that need a capture of their own.
 */
#include "replay/audio_fuentes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/sonido.hpp"
#include "replay/audio_limpieza.hpp"
#include "replay/registro.hpp"

namespace replay::audio {

namespace {

constexpr std::int64_t kHuecoMaximo = 480;        // 10 ms of frames taken as continuing the line
constexpr std::int64_t kSolapeMaximo = 960;       // 20 ms
constexpr std::int64_t kSaltoReinicio = 480'000;  // 10 s
constexpr auto kEspera = std::chrono::milliseconds(100);
// How often a process capture looks for new streams of its tree; the process table is read only
// when a stream it has not judged yet appears.
constexpr auto kBuscarEntradas = std::chrono::milliseconds(250);

}  // namespace

std::string_view nombre_fuente(FuenteAudio f) {
    switch (f) {
        case FuenteAudio::Juego: return "Juego";
        case FuenteAudio::Discord: return "Discord";
        case FuenteAudio::Micro: return "Micro";
        case FuenteAudio::Resto: return "Resto";
    }
    return "?";
}

std::int64_t tiempo_mf() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(nucleo::reloj::monotono().time_since_epoch()).count() / 100;
}

// Blocks up to 480 frames late or 960 early are simply joined on, so jitter leaves no gaps or
// cuts. With the line ending at 48,000, a block at 48,300 is appended there, one at 49,000 gets
// 1,000 silent frames before it, and one at 46,000 loses its first 2,000. More than 10 s ahead,
// the line starts over.
void anadir_a_linea(LineaSonido& l, std::int64_t tiempo, std::span<const float> bloque) {
    const std::int64_t p = a_cuadros(tiempo);
    if (!l.muestras.empty()) {
        const std::int64_t e = l.fin();
        if (p > e + kSaltoReinicio) {
            l.muestras.clear();
            l.inicio = p;
        } else if (p > e + kHuecoMaximo) {
            l.muestras.insert(l.muestras.end(), static_cast<std::size_t>((p - e) * 2), 0.0f);
        } else if (p < e - kSolapeMaximo) {
            // A block wholly inside the line is cut to nothing. Clearing the lowest bit keeps left
            // and right in step.
            const auto cortar = static_cast<std::size_t>(std::min<std::int64_t>((e - p) * 2, static_cast<std::int64_t>(bloque.size()))) & ~std::size_t{1};
            bloque = bloque.subspan(cortar);
        }
    }
    if (l.muestras.empty()) l.inicio = p;
    l.muestras.insert(l.muestras.end(), bloque.begin(), bloque.end());
    if (l.muestras.size() > kMaxFlotantesLinea) {
        // The oldest sound goes, in whole frames, and inicio moves by the same number of frames so
        // the rest keeps its time.
        const std::size_t quitar = (l.muestras.size() - kMaxFlotantesLinea) & ~std::size_t{1};
        l.muestras.erase(l.muestras.begin(), l.muestras.begin() + static_cast<std::ptrdiff_t>(quitar));
        l.inicio += static_cast<std::int64_t>(quitar / 2);
    }
}

void anadir_muestras(std::vector<LineaSonido>& lineas, std::uint32_t pid, std::int64_t tiempo,
                     std::span<const float> bloque) {
    auto it = std::find_if(lineas.begin(), lineas.end(), [&](const LineaSonido& l) { return l.pid == pid; });
    if (it == lineas.end()) {
        // The 0 has no effect: an empty line takes its start from its first block.
        lineas.push_back(LineaSonido{pid, {}, 0});
        it = std::prev(lineas.end());
    }
    anadir_a_linea(*it, tiempo, bloque);
}

// Blocks follow on from one another by their length, because measured times jitter. The measure
// takes over at once when it is more than kSalto away; a smaller disagreement counts only after
// staying beyond kTolerancia on the same side for kFirme. A block within tolerance or on the other
// side restarts that wait.
std::int64_t RelojBloques::tiempo(std::uint32_t cuadros, std::optional<std::int64_t> retraso, std::int64_t leido,
                                  std::int64_t inicio) {
    const std::int64_t medido = (retraso ? leido - *retraso : leido) - inicio;
    const std::int64_t d = siguiente_ ? medido - *siguiente_ : 0;
    if (!siguiente_ || std::llabs(d) > kSalto) {
        siguiente_ = medido;
        lado_ = 0;
    } else if (std::llabs(d) <= kTolerancia) {
        lado_ = 0;
    } else if (const int lado = d > 0 ? 1 : -1; lado != lado_) {
        lado_ = lado;
        lado_desde_ = leido;
        mas_cerca_ = d;
    } else {
        // The smallest deviation of the stretch becomes the shift: after 30, 22 and 27 the line
        // moves by 22.
        if (std::llabs(d) < std::llabs(mas_cerca_)) mas_cerca_ = d;
        // By the measure closest to the stream: what is left beyond it may still be jitter.
        if (leido - lado_desde_ >= kFirme) {
            *siguiente_ += mas_cerca_;
            lado_ = 0;
        }
    }
    // The prediction then moves on by this block's length: 480 frames add 10 ms.
    const std::int64_t t = *siguiente_;
    *siguiente_ += static_cast<std::int64_t>(cuadros) * kTicksSegundo / kFrecuencia;
    return t;
}

void FundidoMicro::aplicar(std::span<float> bloque, bool silenciado) {
    const float objetivo = silenciado ? 0.0f : 1.0f;
    if (!silenciado && ganancia == 1.0f) return;
    // A full fade takes 480 frames, 10 ms. ganancia outlives the block, so an unfinished fade goes
    // on in the next one; min and max land it exactly on the target, which the comparison with
    // 1.0f above relies on.
    constexpr float paso = 1.0f / 480.0f;
    for (std::size_t i = 0; i + 1 < bloque.size(); i += 2) {
        if (ganancia < objetivo) ganancia = std::min(objetivo, ganancia + paso);
        else if (ganancia > objetivo) ganancia = std::max(objetivo, ganancia - paso);
        bloque[i] *= ganancia;
        bloque[i + 1] *= ganancia;
    }
}

void AvisoFallo::enviar() {
    {
        std::lock_guard l(m_);
        // The flag stays set, so a wait that begins after the warning returns at once.
        enviado_ = true;
    }
    cv_.notify_all();
}

bool AvisoFallo::esperar(std::chrono::milliseconds limite) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, limite, [&] { return enviado_; });
}

// Turns the child-to-parent table round and walks down from pid, which is in the result even when
// the table lacks it. With 20 under 10, 30 under 20 and 40 under 1, pid 10 gives 10, 20 and 30.
// Only newly inserted processes are followed, so a loop in the table ends.
std::unordered_set<std::uint32_t> arbol_de(std::uint32_t pid, const std::unordered_map<std::uint32_t, std::uint32_t>& padres) {
    std::unordered_multimap<std::uint32_t, std::uint32_t> hijos;
    for (const auto& [hijo, padre] : padres)
        if (hijo != padre) hijos.emplace(padre, hijo);
    std::unordered_set<std::uint32_t> arbol{pid};
    std::vector<std::uint32_t> pendientes{pid};
    while (!pendientes.empty()) {
        const auto p = pendientes.back();
        pendientes.pop_back();
        auto [a, b] = hijos.equal_range(p);
        for (auto it = a; it != b; ++it)
            if (arbol.insert(it->second).second) pendientes.push_back(it->second);
    }
    return arbol;
}

void anadir_pids(std::vector<std::uint32_t> pids, std::unordered_set<std::uint32_t>& conjunto) {
    conjunto.insert(pids.begin(), pids.end());
}

ProcesosDeSesiones::ProcesosDeSesiones(std::vector<std::uint32_t> sesiones, std::vector<std::uint32_t> raices,
                                       std::unordered_set<std::uint32_t> ancestros_de_raices,
                                       std::unordered_map<std::uint32_t, std::uint32_t> padres)
    : sesiones_(std::move(sesiones)), raices_(std::move(raices)), ancestros_raices_(std::move(ancestros_de_raices)),
      padres_(std::move(padres)) {}

// Gives the next session outside the roots' trees, with its ancestors nearest first. Ancestors of
// a root are skipped as well, since capturing their tree would take in the root's sound again.
// With root 100, a session whose parent is 100 is passed over. The cursor only advances, so each
// entry is judged once.
std::optional<ProcesosDeSesiones::Siguiente> ProcesosDeSesiones::siguiente() {
    auto es_raiz = [&](std::uint32_t p) { return std::find(raices_.begin(), raices_.end(), p) != raices_.end(); };
    while (cursor_ < sesiones_.size()) {
        const std::uint32_t pid = sesiones_[cursor_++];
        if (es_raiz(pid) || ancestros_raices_.count(pid)) continue;
        std::vector<std::uint32_t> ancestros;
        std::uint32_t actual = pid;
        // The step limit and the check for repeated parents end the climb if the table contains a
        // loop.
        for (int paso = 0; paso < 64; ++paso) {
            auto it = padres_.find(actual);
            if (it == padres_.end() || it->second == 0) break;
            const std::uint32_t padre = it->second;
            if (padre == pid || std::find(ancestros.begin(), ancestros.end(), padre) != ancestros.end()) break;
            ancestros.push_back(padre);
            actual = padre;
        }
        if (std::any_of(ancestros.begin(), ancestros.end(), es_raiz)) continue;
        return Siguiente{pid, std::move(ancestros)};
    }
    return std::nullopt;
}

namespace {

// Yields two floats per frame whatever the block holds: a gap, or samples missing at the end, stay
// silent, so the timeline keeps its length. A sample of 16384 becomes 0.5.
std::vector<float> a_flotantes(const plataforma::BloqueSonido& b) {
    std::vector<float> f(static_cast<std::size_t>(b.cuadros) * 2, 0.0f);
    if (!b.hueco)
        for (std::size_t i = 0; i < f.size() && i < b.muestras.size(); ++i) f[i] = b.muestras[i] * (1.0f / 32768.0f);
    return f;
}

class Destino {
public:
    // A microphone opened while muted starts silent, without a fade.
    explicit Destino(const PeticionFuente& p) : p_(p) { fundido_.ganancia = silenciado() ? 0.0f : 1.0f; }

    void escribir(std::uint32_t clave, std::int64_t tiempo, std::vector<float>& bloque) {
        if (p_.micro && limpieza_) {
            piezas_.clear();
            limpiar_micro(*limpieza_, tiempo, bloque, piezas_);
            for (auto& pieza : piezas_) fundido_.aplicar(pieza.muestras, silenciado());
            auto g = p_.buffer->bloquear();
            if (g.envenenado()) return;
            for (const auto& pieza : piezas_) anadir_muestras(*g, 0, pieza.tiempo, pieza.muestras);
            return;
        }
        if (p_.micro) fundido_.aplicar(bloque, silenciado());
        auto g = p_.buffer->bloquear();
        if (g.envenenado()) return;
        anadir_muestras(*g, clave, tiempo, bloque);
    }

    std::optional<EstadoLimpieza> limpieza_;

private:
    bool silenciado() const { return p_.micro_silenciado && p_.micro_silenciado->load(std::memory_order_acquire); }
    const PeticionFuente& p_;
    FundidoMicro fundido_;
    std::vector<Pieza> piezas_;
};

nucleo::Resultado<void> capturar_micro(const PeticionFuente& p, plataforma::Sonido& sonido) {
    auto captura = sonido.abrir_micro();
    if (!captura) return captura.error();
    Destino destino(p);
    if (p.opcion) destino.limpieza_ = crear_limpieza();
    RelojBloques reloj;
    while (!p.parar->load()) {
        auto bloques = (*captura)->leer(kEspera);
        if (!bloques) return bloques.error();
        // One clock reading serves the whole batch; each block's own delay sets it apart.
        const std::int64_t leido = tiempo_mf();
        for (const auto& b : *bloques) {
            auto f = a_flotantes(b);
            destino.escribir(0, reloj.tiempo(b.cuadros, b.retraso, leido, p.inicio), f);
        }
    }
    return {};
}

// Every 250 ms the stream list is compared with the open captures, and in between the open ones
// are read. Each stream has its own clock, but its sound is filed under its process.
nucleo::Resultado<void> capturar_proceso(const PeticionFuente& p, plataforma::Sonido& sonido) {
    struct Abierta {
        std::unique_ptr<plataforma::CapturaSonido> captura;
        std::uint32_t pid = 0;
        RelojBloques reloj;
    };
    std::map<std::uint32_t, Abierta> abiertas;  // by stream index
    std::unordered_set<std::uint32_t> ajenas;    // streams of other processes
    Destino destino(p);
    std::optional<nucleo::reloj::Mono::time_point> ultima_busqueda;
    while (!p.parar->load()) {
        const auto ahora = nucleo::reloj::monotono();
        if (!ultima_busqueda || ahora - *ultima_busqueda >= kBuscarEntradas) {
            ultima_busqueda = ahora;
            auto entradas = sonido.entradas();
            if (!entradas) return entradas.error();
            std::unordered_set<std::uint32_t> arbol;
            bool arbol_leido = false;
            std::map<std::uint32_t, Abierta> siguen;
            std::unordered_set<std::uint32_t> juzgadas;
            for (const auto& e : *entradas) {
                if (!e.propiedades.pid) continue;
                juzgadas.insert(e.indice);
                if (auto it = abiertas.find(e.indice); it != abiertas.end()) {
                    // Moved together with its clock, so a stream that plays on keeps its timeline.
                    siguen.emplace(e.indice, std::move(it->second));
                    continue;
                }
                if (ajenas.count(e.indice)) continue;
                if (!arbol_leido) {
                    std::unordered_map<std::uint32_t, std::uint32_t> padres;
                    for (const auto& proc : plataforma::procesos()->listar())
                        padres[static_cast<std::uint32_t>(proc.pid)] = static_cast<std::uint32_t>(proc.padre);
                    arbol = arbol_de(p.pid, padres);
                    arbol_leido = true;
                }
                if (!arbol.count(*e.propiedades.pid)) {
                    ajenas.insert(e.indice);
                    continue;
                }
                // A stream that ended between the listing and the opening is simply not there.
                if (auto c = sonido.abrir_entrada(e.indice))
                    siguen.emplace(e.indice, Abierta{std::move(*c), *e.propiedades.pid, {}});
            }
            // Forget the judged streams that ended: the server may hand their index out again.
            for (auto it = ajenas.begin(); it != ajenas.end();) it = juzgadas.count(*it) ? std::next(it) : ajenas.erase(it);
            // Captures not carried over belong to streams no longer listed and close here.
            abiertas = std::move(siguen);
        }
        if (abiertas.empty()) {
            // With no capture to wait on, the loop would spin without this sleep.
            nucleo::reloj::dormir(kEspera);
            continue;
        }
        bool primera = true;
        for (auto it = abiertas.begin(); it != abiertas.end();) {
            // Only the first read may wait: if each did, five quiet streams could take 500 ms a
            // round instead of 100.
            auto bloques = it->second.captura->leer(primera ? kEspera : std::chrono::milliseconds(0));
            primera = false;
            if (!bloques) {
                // Its stream went away; the next look finds it again if it still plays.
                it = abiertas.erase(it);
                continue;
            }
            const std::int64_t leido = tiempo_mf();
            for (const auto& b : *bloques) {
                auto f = a_flotantes(b);
                destino.escribir(it->second.pid, it->second.reloj.tiempo(b.cuadros, b.retraso, leido, p.inicio), f);
            }
            ++it;
        }
    }
    return {};
}

}  // namespace

// opcion depends on the source: for the microphone it turns cleaning on, otherwise it asks for the
// sound of pid's process tree.
nucleo::Resultado<void> capturar_fuente(const PeticionFuente& p) {
    auto sonido = p.sonido ? p.sonido : plataforma::sonido();
    if (p.micro) return capturar_micro(p, *sonido);
    // Everything but a tree has no stream of its own on this host: the watchdog's per-process
    // session captures cover the other programs, so this capture only waits for its stop.
    if (!p.opcion) {
        while (!p.parar->load()) nucleo::reloj::dormir(kEspera);
        return {};
    }
    return capturar_proceso(p, *sonido);
}

// An ordinary stop leaves no trace. A failure is logged before the warning goes out, so whoever
// waits on aviso finds the line already written; aviso may be null.
void hilo_fuente(const PeticionFuente& p, std::shared_ptr<AvisoFallo> aviso) {
    auto r = capturar_fuente(p);
    if (r) return;
    const auto linea = fmt::format("{} ({}): {}", nombre_fuente(p.tipo), p.pid, r.mensaje());
    nucleo::diag("replayvyr", "{}", linea);
    registrar(linea);
    if (aviso) aviso->enviar();
}

// Owns its copy of the request and changes it to force the process loop. A failure ends it
// quietly, without a log line or a warning.
void hilo_sesion(PeticionFuente p) {
    p.micro = false;
    p.opcion = true;
    (void)capturar_fuente(p);
}

}  // namespace replay::audio
