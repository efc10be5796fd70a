#include "app/hilos_fondo.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"

namespace app::hilos {

namespace {

using namespace std::chrono_literals;

Fila fila(int paso, std::string clave, std::optional<milliseconds> primero = std::nullopt,
          std::optional<milliseconds> luego = std::nullopt, bool nombrado = true) {
    return Fila{paso, std::move(clave), nombrado, primero, luego};
}

}  // namespace

struct Conjunto::Estado {
    std::mutex m;
    std::vector<std::unique_ptr<nucleo::Hilo>> hilos;
    bool parando = false;
    bool cerrado = false;

    // The beat: the checks it runs, in the order they came.
    struct Compas {
        std::string nombre;
        nucleo::reloj::Mono::time_point cuando;
        milliseconds holgura{0};
        Pasada pasada;
    };
    std::vector<std::shared_ptr<Compas>> compas;
    std::unique_ptr<nucleo::Hilo> latido;
    bool latiendo = false;                     // the beat's loop runs and will see a new check
    std::shared_ptr<std::stop_source> aviso;   // ends the beat's current wait early
    nucleo::reloj::Mono::time_point despierta;  // when that wait ends by itself

    void latir(std::stop_token parada);
};

namespace {

// A check may run this much before its time, so checks that fall due a moment apart (started a
// few milliseconds apart, or one answering a period that is a multiple of another's) share a wake.
milliseconds holgura_de(milliseconds periodo) { return std::min<milliseconds>(periodo / 10, 1s); }

}  // namespace

void Conjunto::Estado::latir(std::stop_token parada) {
    using nucleo::reloj::Mono;
    std::unique_lock l(m);
    while (!parada.stop_requested()) {
        if (compas.empty()) break;
        const Mono::time_point ahora = nucleo::reloj::monotono();
        std::vector<std::shared_ptr<Compas>> tocan;
        Mono::time_point proxima = Mono::time_point::max();
        for (const auto& c : compas) {
            if (c->cuando <= ahora + c->holgura) tocan.push_back(c);
            else proxima = std::min(proxima, c->cuando);
        }
        if (tocan.empty()) {
            auto aviso_propio = std::make_shared<std::stop_source>();
            aviso = aviso_propio;
            despierta = proxima;
            std::stop_callback reenviar(parada, [aviso_propio] { aviso_propio->request_stop(); });
            l.unlock();
            (void)nucleo::reloj::esperar(aviso_propio->get_token(),
                                         std::chrono::ceil<milliseconds>(proxima - ahora));
            l.lock();
            aviso.reset();
            continue;
        }
        l.unlock();
        for (const auto& c : tocan) {
            if (parada.stop_requested()) break;
            std::optional<milliseconds> luego;
            const bool bien = nucleo::ejecutar_protegido(c->nombre, [&] { luego = c->pasada(); });
            std::lock_guard g(m);
            if (!bien || !luego) {
                std::erase(compas, c);
                continue;
            }
            // Kept to its own rhythm, so checks that started together keep meeting; after a pass
            // that ran long, or a sleep of the machine, the rhythm starts again from now.
            const Mono::time_point tras = nucleo::reloj::monotono();
            c->cuando = c->cuando + *luego > tras ? c->cuando + *luego : tras + *luego;
            c->holgura = holgura_de(*luego);
        }
        l.lock();
    }
    latiendo = false;
}

Conjunto::Conjunto() : e_(std::make_unique<Estado>()) {}

Conjunto::~Conjunto() { cerrar(); }

bool Conjunto::arrancar(std::string nombre, std::function<void(std::stop_token)> cuerpo) {
    auto& c = *e_;
    std::unique_lock l(c.m);
    // Finished short threads leave the set as new ones come in.
    std::erase_if(c.hilos, [](const auto& h) { return !h->en_marcha(); });
    // A thread that already ran to its end was created too; one that never started was not.
    auto empezo = std::make_shared<std::atomic<bool>>(false);
    auto h = std::make_unique<nucleo::Hilo>(std::move(nombre), [empezo, cuerpo = std::move(cuerpo)](std::stop_token p) {
        empezo->store(true);
        cuerpo(p);
    });
    bool creado = empezo->load() || h->en_marcha();
    if (c.parando) {
        // Started while the application ends: it stops at once.
        l.unlock();
        h->parar();
        return creado;
    }
    c.hilos.push_back(std::move(h));
    return creado;
}

bool Conjunto::arrancar_en_compas(std::string nombre, milliseconds primero, Pasada pasada) {
    auto& c = *e_;
    std::unique_ptr<nucleo::Hilo> terminado;
    std::unique_lock l(c.m);
    if (c.parando) return true;  // as a thread started while the application ends: stopped at once
    auto nueva = std::make_shared<Estado::Compas>();
    nueva->nombre = std::move(nombre);
    nueva->cuando = nucleo::reloj::monotono() + primero;
    nueva->holgura = holgura_de(primero);
    nueva->pasada = std::move(pasada);
    c.compas.push_back(nueva);
    if (c.latiendo) {
        // The beat sleeps until its next check: one that comes sooner wakes it.
        if (c.aviso && nueva->cuando < c.despierta) c.aviso->request_stop();
        return true;
    }
    // The beat ended when it had no checks left; its thread is joined once the lock is let go.
    terminado = std::move(c.latido);
    c.latiendo = true;
    c.latido = std::make_unique<nucleo::Hilo>("compas", [&c](std::stop_token parada) { c.latir(parada); });
    // Its loop waits for this lock, so it cannot have ended yet: not running means never started.
    const bool creado = c.latido->en_marcha();
    if (!creado) {
        c.latiendo = false;
        std::erase(c.compas, nueva);
    }
    l.unlock();
    terminado.reset();
    return creado;
}

void Conjunto::adoptar(nucleo::Hilo hilo) {
    auto h = std::make_unique<nucleo::Hilo>(std::move(hilo));
    auto& c = *e_;
    std::unique_lock l(c.m);
    if (c.parando) {
        l.unlock();
        h->parar();
        return;
    }
    c.hilos.push_back(std::move(h));
}

bool Conjunto::arrancar_periodico(std::string nombre, milliseconds primero, std::optional<milliseconds> luego,
                                  std::function<void()> pasada) {
    return arrancar(std::move(nombre), [primero, luego, pasada = std::move(pasada)](std::stop_token parada) {
        if (!nucleo::reloj::esperar(parada, primero)) return;
        for (;;) {
            pasada();
            if (!luego || !nucleo::reloj::esperar(parada, *luego)) return;
        }
    });
}

std::vector<std::string> Conjunto::en_marcha() {
    auto& c = *e_;
    std::lock_guard l(c.m);
    std::vector<std::string> r;
    for (const auto& h : c.hilos)
        if (h->en_marcha()) r.push_back(h->nombre());
    for (const auto& p : c.compas) r.push_back(p->nombre);
    return r;
}

void Conjunto::parar_todos() {
    auto& c = *e_;
    std::vector<std::unique_ptr<nucleo::Hilo>> hilos;
    std::unique_ptr<nucleo::Hilo> latido;
    {
        std::lock_guard l(c.m);
        c.parando = true;
        hilos.swap(c.hilos);
        latido = std::move(c.latido);
    }
    // Stop requests first, so every thread winds down at the same time; joins afterwards.
    for (auto& h : hilos) h->parar();
    hilos.clear();
    if (latido) latido->parar();  // a check it is running ends first
    std::vector<std::shared_ptr<Estado::Compas>> soltar;  // what the checks hold goes outside the lock
    std::lock_guard l(c.m);
    soltar.swap(c.compas);
    c.parando = c.cerrado;
}

void Conjunto::cerrar() {
    {
        std::lock_guard l(e_->m);
        e_->cerrado = true;
    }
    parar_todos();
}

bool extra_activo(const Condiciones& c, std::string_view nombre) {
    if (c.modo != ModoInicio::potato_plus) return true;
    auto elegido = [&](std::string_view n) { return std::find(c.extras.begin(), c.extras.end(), n) != c.extras.end(); };
    return elegido(nombre) || (nombre == "horas" && elegido("copias"));
}

std::vector<Fila> hilos_a_arrancar(const Condiciones& c) {
    const bool plus = c.modo == ModoInicio::potato_plus;
    const bool potato = c.modo != ModoInicio::normal;
    std::vector<Fila> r;
    if (c.carpeta_datos) {
        r.push_back(fila(3, "fallos", 60s));
        r.push_back(fila(3, "ajustes_remotos", 10s, 6h));
    }
    r.push_back(fila(4, "lootvyr", 60s, 14400s));
    r.push_back(fila(4, "socialvyr", 45s, 240s));
    if (plus && c.reinicio_plus) r.push_back(fila(12, "comprobar_plus_hasta_cerrar", 15s, std::nullopt, false));
    else if (c.modo == ModoInicio::potato && c.reinicio_volver_normal)
        r.push_back(fila(12, "cerrar_temporal", 15s, std::nullopt, false));
    r.push_back(fila(13, "bd_publica", 0ms, 60s));
    if (plus) {
        if (extra_activo(c, "discord")) r.push_back(fila(15, "discord"));
        if (extra_activo(c, "mirilla") || c.plus_hasta_cerrar) r.push_back(fila(15, "mirilla"));
        if (extra_activo(c, "hud") || c.plus_hasta_cerrar) r.push_back(fila(15, "hud"));
        r.push_back(fila(15, "conector"));
    } else {
        r.push_back(fila(15, "conector"));
        r.push_back(fila(15, "discord"));
        r.push_back(fila(15, "configuracion", 20s, 120s));
        r.push_back(fila(15, "revision", 300s));
        r.push_back(fila(15, "copias_periodicas", 60s, 60s));
        r.push_back(fila(15, "revisar_copias", 900s, 21600s));
        r.push_back(fila(15, "emuvyr_estados"));
        r.push_back(fila(15, "ruido_de_fondo", 30s, 30s));
        r.push_back(fila(15, "mirilla"));
        r.push_back(fila(15, "hud"));
        r.push_back(fila(15, "bateria-bandeja"));
        r.push_back(fila(15, "temperatura"));
        r.push_back(fila(15, "resumen semanal", 120s, 1800s));
        r.push_back(fila(15, "descubrir", 5s, 5s));
        r.push_back(fila(15, "personajes", 10s, 10s));
        r.push_back(fila(15, "catalogo", 0ms));
        r.push_back(fila(15, "medir_red", 0ms));
    }
    if (c.tienda_sin_minimizado) r.push_back(fila(16, "tipo_activacion", 0ms, std::nullopt, false));
    if (!c.mostrada && !potato) r.push_back(fila(16, "memoria_escondida", 8s));
    if (c.carpeta_datos) r.push_back(fila(18, "temporales", 0ms));
    r.push_back(fila(19, "uso", 20s, 3600s, false));
    if (potato) r.push_back(fila(20, "potato_biblioteca", 0ms, std::nullopt, false));
    else if (c.abrir_chats) r.push_back(fila(20, "abrir_chats", 0ms, std::nullopt, false));
    if (c.vigilar) r.push_back(fila(21, "vigilante"));
    return r;
}

std::vector<std::string> arrancar_paso(const Arrancadores& arrancadores, int paso, const std::vector<Fila>& filas) {
    std::vector<std::string> r;
    for (const auto& f : filas) {
        if (f.paso != paso) continue;
        auto it = arrancadores.find(f.clave);
        if (it == arrancadores.end() || !it->second) continue;
        if (it->second(f)) r.push_back(f.clave);
    }
    return r;
}

}  // namespace app::hilos
