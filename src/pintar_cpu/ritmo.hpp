#pragma once
// When the next frame is due: frames on demand only, never closer than 16.667 ms, and a pending
// earlier repaint never put off.
#include <chrono>
#include <optional>

namespace pintar_cpu {

using Instante = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::nanoseconds kEntreCuadros{16'667'000};
// A repaint asked this far ahead (or further) is the toolkit's way of saying none.
inline constexpr std::chrono::seconds kSinRepintado{3600};

class Ritmo {
public:
    // A repaint `retraso` from `ahora`.
    void programar(std::chrono::nanoseconds retraso, Instante ahora);
    // The deadline, when one is set.
    std::optional<Instante> plazo() const { return plazo_; }
    // True, clearing it, when the deadline has come at `ahora`.
    bool vencido(Instante ahora);
    // A frame ended at `ahora`.
    void pintado(Instante ahora) { ultimo_ = ahora; }

private:
    std::optional<Instante> plazo_;
    std::optional<Instante> ultimo_;
};

}  // namespace pintar_cpu
