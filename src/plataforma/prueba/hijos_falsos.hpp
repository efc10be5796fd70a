#pragma once
// Children that follow a script instead of running the program: lines printed, pauses on the
// process clock (the fake one in tests), then an exit or a hang until killed. Each start takes
// the next script given (the last one again when none is left); a start can be made to fail.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/hijos.hpp"

namespace plataforma::prueba {

struct PasoGuion {
    enum class Tipo { linea, bytes, pausa, colgar };
    Tipo tipo = Tipo::linea;
    std::string texto;  // a line (its end added) or raw bytes
    std::chrono::milliseconds pausa{0};
};
using Guion = std::vector<PasoGuion>;

inline PasoGuion linea(std::string t) { return {PasoGuion::Tipo::linea, std::move(t), {}}; }
inline PasoGuion bytes(std::string t) { return {PasoGuion::Tipo::bytes, std::move(t), {}}; }
inline PasoGuion pausa(std::chrono::milliseconds d) { return {PasoGuion::Tipo::pausa, {}, d}; }
// Prints nothing more and never leaves: only a kill ends it. A script without it exits at its end.
inline PasoGuion colgar() { return {PasoGuion::Tipo::colgar, {}, {}}; }

class HijosFalsos final : public Hijos {
public:
    HijosFalsos();
    ~HijosFalsos() override;

    void guion(Guion g);
    void fallar_arranque(std::optional<std::string> texto);

    // What the starts were given, in order.
    std::vector<std::vector<std::string>> argumentos() const;
    int arrancados() const { return arrancados_.load(); }
    int matados() const;
    // Started children whose script still runs (printing, pausing or hanging).
    int vivos() const;
    // Every line printed so far has been read by the parent, and every ended output seen to its
    // end: nothing is on its way for a moment of the clock to overtake.
    bool leidos() const;

    nucleo::Resultado<std::unique_ptr<Hijo>> iniciar(const std::vector<std::string>& argumentos) override;

    struct Compartido;

private:
    std::shared_ptr<Compartido> c_;
    std::atomic<int> arrancados_{0};
};

}  // namespace plataforma::prueba
