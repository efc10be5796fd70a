#pragma once
// A processor whose flags a test chooses, and which can compute wrong: the next n timed results
// come back other than they were given. Flags not chosen are the host's.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "plataforma/procesador.hpp"

namespace plataforma::prueba {

class ProcesadorFalso final : public Procesador {
public:
    explicit ProcesadorFalso(std::shared_ptr<Procesador> del_sistema) : del_sistema_(std::move(del_sistema)) {}

    void forzar_banderas(std::optional<Cpuid> c) {  // nothing: the host's again
        std::lock_guard l(m_);
        forzadas_ = c;
    }
    void estropear(std::uint64_t n) { estropear_.store(n); }
    // The next n read-back passes find one bit of one word flipped.
    void estropear_memoria(std::uint64_t n) { memoria_.store(n); }
    // The last result as the work gave it, before any fault.
    std::uint64_t ultimo() const { return ultimo_.load(); }

    Cpuid banderas() override {
        {
            std::lock_guard l(m_);
            if (forzadas_) return *forzadas_;
        }
        return del_sistema_->banderas();
    }
    std::uint64_t resultado(std::uint64_t r) override {
        ultimo_.store(r);
        auto n = estropear_.load();
        while (n > 0 && !estropear_.compare_exchange_weak(n, n - 1)) {
        }
        return n > 0 ? ~r : r;
    }
    void antes_de_releer(std::span<std::uint64_t> memoria) override {
        auto n = memoria_.load();
        while (n > 0 && !memoria_.compare_exchange_weak(n, n - 1)) {
        }
        if (n > 0 && !memoria.empty()) memoria[memoria.size() / 2] ^= 1;
    }

private:
    std::shared_ptr<Procesador> del_sistema_;
    std::mutex m_;
    std::optional<Cpuid> forzadas_;
    std::atomic<std::uint64_t> estropear_{0};
    std::atomic<std::uint64_t> ultimo_{0};
    std::atomic<std::uint64_t> memoria_{0};
};

}  // namespace plataforma::prueba
