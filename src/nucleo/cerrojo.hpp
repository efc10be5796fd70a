#pragma once
// A mutex around a value that remembers whether a holder failed while holding it ("poisoned").
// Callers decide what poisoning means for them: most use the value unchanged.
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace nucleo {

template <class T>
class Cerrojo {
public:
    class Guardia {
    public:
        Guardia(Guardia&& o) noexcept
            : c_(std::exchange(o.c_, nullptr)), excepciones_(o.excepciones_) {}
        Guardia(const Guardia&) = delete;
        Guardia& operator=(const Guardia&) = delete;
        ~Guardia() {
            if (!c_) return;
            // Unwinding out of the holder's scope means the value may be half changed.
            if (std::uncaught_exceptions() > excepciones_) c_->envenenado_ = true;
            c_->m_.unlock();
        }
        T& operator*() { return c_->valor_; }
        T* operator->() { return &c_->valor_; }
        bool envenenado() const { return c_->envenenado_; }
        void envenenar() { c_->envenenado_ = true; }

    private:
        friend class Cerrojo;
        explicit Guardia(Cerrojo* c) : c_(c), excepciones_(std::uncaught_exceptions()) {}
        Cerrojo* c_;
        int excepciones_;
    };

    Cerrojo() = default;
    explicit Cerrojo(T valor) : valor_(std::move(valor)) {}

    // Always succeeds; a poisoned lock is handed over as it is.
    Guardia bloquear() {
        m_.lock();
        return Guardia(this);
    }
    // Never waits: nothing when another thread holds it.
    std::optional<Guardia> intentar() {
        if (!m_.try_lock()) return std::nullopt;
        return Guardia(this);
    }
    bool envenenado() const { return envenenado_; }
    void sanar() { envenenado_ = false; }

private:
    std::mutex m_;
    std::atomic<bool> envenenado_{false};
    T valor_{};
};

}  // namespace nucleo
