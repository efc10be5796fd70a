#pragma once
// Every clock read and every sleep goes through here, so tests drive time without waiting.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

namespace nucleo::reloj {

using Sistema = std::chrono::system_clock;
using Mono = std::chrono::steady_clock;
using std::chrono::milliseconds;

Sistema::time_point ahora();
Mono::time_point monotono();
std::int64_t segundos_utc();

// A short fixed wait inline (retry gaps). The fake clock just moves forward.
void dormir(milliseconds d);

// A period wait of a background thread: returns false as soon as a stop is requested,
// true when the time has passed. Under the fake clock it waits for the test to advance time.
bool esperar(std::stop_token parada, milliseconds d);

// A period wait that whoever changes what the waiting thread watches can cut short. A wake that
// comes while no wait is under way ends the next one at once, so a change made between a pass
// and its wait is never slept through.
class Despertador {
public:
    void despertar();
    // As `esperar`, ending also when woken; false only when a stop is requested.
    bool esperar(std::stop_token parada, milliseconds d);

private:
    std::mutex m_;
    bool despierto_ = false;
    std::stop_source* espera_ = nullptr;
};

// Local date and time of a moment with a strftime format.
std::string hora_local(Sistema::time_point t, const char* formato);

class Fuente {
public:
    virtual ~Fuente() = default;
    virtual Sistema::time_point ahora() = 0;
    virtual Mono::time_point monotono() = 0;
    virtual void dormir(milliseconds d) = 0;
    virtual bool esperar(std::stop_token parada, milliseconds d) = 0;
};

// A clock that moves only when told to (or by the inline sleeps it is asked for).
class Falso : public Fuente {
public:
    explicit Falso(Sistema::time_point inicio = Sistema::time_point{std::chrono::seconds{1'750'000'000}});
    ~Falso() override;
    Sistema::time_point ahora() override;
    Mono::time_point monotono() override;
    void dormir(milliseconds d) override;
    bool esperar(std::stop_token parada, milliseconds d) override;

    void avanzar(milliseconds d);
    milliseconds dormido() const;  // total of the inline sleeps asked for
    // Threads blocked in esperar for a time still to come: one whose time has passed is on its
    // way out and no longer counts.
    int esperando() const;

    // For a test about to advance the clock: blocks, bounded by real time `limite`, until at
    // least `n` threads wait for a time still to come; the second form counts only the waits that
    // asked for exactly `pedido` (other threads may be waiting on the same clock). False when the
    // bound ran out.
    bool aguardar_esperas(int n, milliseconds limite = std::chrono::seconds(60));
    bool aguardar_esperas_de(milliseconds pedido, int n = 1, milliseconds limite = std::chrono::seconds(60));

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// Installs a clock for the whole process; nullptr goes back to the real one.
void instalar(std::shared_ptr<Fuente> fuente);

// Installs a fake clock for one scope (tests).
class RelojFalso {
public:
    RelojFalso();
    ~RelojFalso();
    Falso& operator*() { return *falso_; }
    Falso* operator->() { return falso_.get(); }

private:
    std::shared_ptr<Falso> falso_;
};

}  // namespace nucleo::reloj
