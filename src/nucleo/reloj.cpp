/*
 * Routes clock reads and waits through a replaceable source: the real clocks by default, or a fake
 * whose time moves on request. Reads bypass the source lock while nothing is installed; sleeps and
 * waits always fetch the source. The fake keeps its two clocks, sleep total and registered waits
 * under one mutex, and one condition variable serves both the threads waiting for time and the
 * tests waiting for those threads.
 */
#include "nucleo/reloj.hpp"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace nucleo::reloj {

namespace {

class Real final : public Fuente {
public:
    Sistema::time_point ahora() override { return Sistema::now(); }
    Mono::time_point monotono() override { return Mono::now(); }
    void dormir(milliseconds d) override { std::this_thread::sleep_for(d); }
    bool esperar(std::stop_token parada, milliseconds d) override {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock l(m);
        // wait_for returns the predicate's value, false on timeout and on stop alike, so the token
        // test alone decides the answer.
        return !cv.wait_for(l, parada, d, [] { return false; }) && !parada.stop_requested();
    }
};

std::mutex cerrojo_fuente;
std::shared_ptr<Fuente> fuente_instalada;
// Whether a source is installed (only tests install one). The program's own clock reads skip the
// lock: the stress workers read the clock after every unit of a few microseconds, and eight of
// them taking one lock spent their time waiting on it instead of working.
std::atomic<bool> con_fuente{false};

// Hands out a shared copy, so a source replaced during a call lives until that call ends.
std::shared_ptr<Fuente> fuente() {
    static const auto real = std::make_shared<Real>();
    std::lock_guard g(cerrojo_fuente);
    return fuente_instalada ? fuente_instalada : real;
}

}  // namespace

Sistema::time_point ahora() { return con_fuente.load(std::memory_order_acquire) ? fuente()->ahora() : Sistema::now(); }
Mono::time_point monotono() { return con_fuente.load(std::memory_order_acquire) ? fuente()->monotono() : Mono::now(); }
std::int64_t segundos_utc() {
    return std::chrono::duration_cast<std::chrono::seconds>(ahora().time_since_epoch()).count();
}
void dormir(milliseconds d) { fuente()->dormir(d); }
bool esperar(std::stop_token parada, milliseconds d) { return fuente()->esperar(std::move(parada), d); }

void Despertador::despertar() {
    std::lock_guard g(m_);
    despierto_ = true;
    // Done under m_, because espera_ points into the waiter's stack frame and the waiter clears it
    // under the same lock before leaving.
    if (espera_) espera_->request_stop();
}

bool Despertador::esperar(std::stop_token parada, milliseconds d) {
    std::stop_source fuente;
    {
        std::lock_guard g(m_);
        if (std::exchange(despierto_, false)) return !parada.stop_requested();
        espera_ = &fuente;
    }
    {
        // Links the caller's stop to the local source, which a wake also triggers. A stop
        // requested earlier runs the callback at once, so it is not missed.
        std::stop_callback fin(parada, [&fuente] { fuente.request_stop(); });
        (void)reloj::esperar(fuente.get_token(), d);
    }
    std::lock_guard g(m_);
    espera_ = nullptr;
    // The wake that cut this wait also set the flag; left set, it would end the next wait too.
    despierto_ = false;
    return !parada.stop_requested();
}

std::string hora_local(Sistema::time_point t, const char* formato) {
    std::time_t tt = Sistema::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[128];
    // A result too long for the buffer gives n = 0 and so an empty string.
    auto n = std::strftime(buf, sizeof buf, formato, &tm);
    return std::string(buf, n);
}

void instalar(std::shared_ptr<Fuente> f) {
    std::lock_guard g(cerrojo_fuente);
    fuente_instalada = std::move(f);
    con_fuente.store(fuente_instalada != nullptr, std::memory_order_release);
}

struct Falso::Estado {
    mutable std::mutex m;
    std::condition_variable_any cv;
    Sistema::time_point sistema;
    Mono::time_point mono{std::chrono::hours{1000}};
    milliseconds dormido{0};
    // The threads in esperar: when each one's time comes, and the duration it asked for.
    std::multimap<Mono::time_point, milliseconds> esperas;

    // The caller holds m. upper_bound skips deadlines already reached: after advancing 500 ms,
    // waits of 500 and 800 ms begun together count as one.
    int pendientes(std::optional<milliseconds> pedido) const {
        int n = 0;
        for (auto i = esperas.upper_bound(mono); i != esperas.end(); ++i)
            if (!pedido || i->second == *pedido) ++n;
        return n;
    }
};

Falso::Falso(Sistema::time_point inicio) : e_(std::make_unique<Estado>()) { e_->sistema = inicio; }
Falso::~Falso() = default;

Sistema::time_point Falso::ahora() {
    std::lock_guard g(e_->m);
    return e_->sistema;
}
Mono::time_point Falso::monotono() {
    std::lock_guard g(e_->m);
    return e_->mono;
}
void Falso::dormir(milliseconds d) {
    {
        std::lock_guard g(e_->m);
        e_->dormido += d;
    }
    // Outside the block because avanzar locks the same non-recursive mutex.
    avanzar(d);
}
bool Falso::esperar(std::stop_token parada, milliseconds d) {
    std::unique_lock l(e_->m);
    // The deadline is fixed on entry, so a 200 ms wait ends after advances of 150 and 50 ms.
    auto hasta = e_->mono + d;
    auto espera = e_->esperas.emplace(hasta, d);
    // Wakes tests blocked in aguardar_esperas, which share this condition variable.
    e_->cv.notify_all();
    bool llego = e_->cv.wait(l, parada, [&] { return e_->mono >= hasta; });
    e_->esperas.erase(espera);
    return llego && !parada.stop_requested();
}
void Falso::avanzar(milliseconds d) {
    {
        std::lock_guard g(e_->m);
        e_->sistema += d;
        e_->mono += d;
    }
    e_->cv.notify_all();
}
milliseconds Falso::dormido() const {
    std::lock_guard g(e_->m);
    return e_->dormido;
}
int Falso::esperando() const {
    std::lock_guard g(e_->m);
    return e_->pendientes(std::nullopt);
}
bool Falso::aguardar_esperas(int n, milliseconds limite) {
    std::unique_lock l(e_->m);
    // The limit runs on real time, so it expires even if nobody advances the fake.
    return e_->cv.wait_for(l, limite, [&] { return e_->pendientes(std::nullopt) >= n; });
}
bool Falso::aguardar_esperas_de(milliseconds pedido, int n, milliseconds limite) {
    std::unique_lock l(e_->m);
    return e_->cv.wait_for(l, limite, [&] { return e_->pendientes(pedido) >= n; });
}

RelojFalso::RelojFalso() : falso_(std::make_shared<Falso>()) { instalar(falso_); }
RelojFalso::~RelojFalso() { instalar(nullptr); }

}  // namespace nucleo::reloj
