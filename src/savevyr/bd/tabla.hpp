#pragma once
// A process-wide table read by many threads and replaced whole by one loader: readers hold the
// read lock for one lookup, the loader builds the new value without any lock and swaps it in.
// A writer that fails while it holds the write lock leaves the table damaged: readers then see
// no table, until the next replacement heals it.
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace savevyr::bd_vornelle {

template <class T>
class TablaCompartida {
public:
    // Calls f(const T*) under the read lock; nullptr when absent or damaged. Nothing read may
    // be kept past the call.
    template <class F>
    decltype(auto) leer(F&& f) const {
        std::shared_lock l(m_);
        return f(danada_ ? nullptr : valor_.get());
    }

    // Replaces the whole value (nothing: absent) and heals a damaged table. The old value is
    // released outside the lock.
    void reemplazar(std::optional<T> nuevo) {
        std::unique_ptr<T> p = nuevo ? std::make_unique<T>(std::move(*nuevo)) : nullptr;
        {
            std::unique_lock l(m_);
            valor_.swap(p);
            danada_ = false;
        }
    }

    // Changes the value in place under the write lock; a fault there damages the table and
    // goes on to the caller.
    template <class F>
    void escribir(F&& f) {
        std::unique_lock l(m_);
        try {
            f(valor_);
        } catch (...) {
            danada_ = true;
            throw;
        }
    }

    bool danada() const {
        std::shared_lock l(m_);
        return danada_;
    }

private:
    mutable std::shared_mutex m_;
    std::unique_ptr<T> valor_;
    bool danada_ = false;
};

}  // namespace savevyr::bd_vornelle
