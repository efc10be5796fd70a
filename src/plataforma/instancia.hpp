#pragma once
// The process-wide instance of one platform facility: the host's, made on first use, or the one
// a test installed. Callers get a shared_ptr, so an instance swapped out while a caller still
// works with it lives until that caller lets go.
#include <memory>
#include <mutex>
#include <utility>

namespace plataforma {

template <class T>
class Instancia {
public:
    using Fabrica = std::shared_ptr<T> (*)();

    // Declared constinit: an accessor used during another file's static initialisation finds
    // the instance ready.
    explicit constexpr Instancia(Fabrica del_sistema) : del_sistema_(del_sistema) {}
    Instancia(const Instancia&) = delete;
    Instancia& operator=(const Instancia&) = delete;

    std::shared_ptr<T> obtener() {
        {
            std::lock_guard g(m_);
            if (instalada_) return instalada_;
        }
        // Made outside the lock: the host's constructor may ask for other facilities.
        std::call_once(creada_, [this] { sistema_ = del_sistema_(); });
        return sistema_;
    }

    // nullptr: back to the host's.
    void fijar(std::shared_ptr<T> nueva) {
        std::shared_ptr<T> anterior;
        {
            std::lock_guard g(m_);
            anterior = std::exchange(instalada_, std::move(nueva));
        }
        // The old one may be destroyed here, outside the lock, in case its destructor asks for
        // this facility again.
    }

private:
    std::mutex m_;
    std::shared_ptr<T> instalada_;
    Fabrica del_sistema_;
    std::once_flag creada_;
    std::shared_ptr<T> sistema_;  // written once, under creada_
};

}  // namespace plataforma
