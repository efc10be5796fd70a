#pragma once
// The running state one application owns: its data folder, its task runtime, its event bus, its
// network client's cancel state, its backend session and the caches of the files it reads. Two
// contexts never share any of it, so two application objects run side by side in one process.
//
// Areas reach the context of the work they are doing through `contexto()`: the one set on the
// calling thread by an `Ambito`. The application's runtime threads, its named threads (Hilo) and
// its dispatcher set it around everything they run, and the application's owner sets it on the
// thread that runs the event loop, so a deep call site needs no extra parameter. A thread on
// which no application set one (a command-line mode) gets the process's own context, which no
// application uses.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace nucleo {

class Contexto : public std::enable_shared_from_this<Contexto> {
public:
    // `carpeta_datos`: the data folder, fixed for the context's life; none: the environment's
    // (read at each call, as a test that replaces the environment expects).
    static std::shared_ptr<Contexto> crear(std::optional<std::filesystem::path> carpeta_datos = std::nullopt);
    // Stops the runtime (waiting for its tasks), then drops every piece, newest first.
    ~Contexto();
    Contexto(const Contexto&) = delete;
    Contexto& operator=(const Contexto&) = delete;

    const std::optional<std::filesystem::path>& carpeta_datos_fija() const { return carpeta_; }

    // The context's one instance of T, built on first use (with the context when T takes it).
    // The reference stays valid for the context's life. Each T is one piece: a cache keeps its
    // own type (a struct of its own) so two areas never share one by accident.
    template <class T>
    T& pieza() {
        std::lock_guard g(m_);
        for (auto& p : piezas_)
            if (p.clave == &Clave<T>::id) return *static_cast<T*>(p.valor.get());
        std::shared_ptr<T> nueva;
        if constexpr (std::is_constructible_v<T, Contexto&>) nueva = std::make_shared<T>(*this);
        else nueva = std::make_shared<T>();
        piezas_.push_back({&Clave<T>::id, nueva});
        return *nueva;
    }

    // Called by the runtime when it is first built: how the destructor stops it before anything
    // its tasks may use goes away.
    void al_cerrar(std::function<void()> parar);

private:
    explicit Contexto(std::optional<std::filesystem::path> carpeta);

    template <class T>
    struct Clave {
        static constexpr char id = 0;  // its address tells the types apart
    };
    struct Pieza {
        const void* clave;
        std::shared_ptr<void> valor;
    };

    std::optional<std::filesystem::path> carpeta_;
    std::mutex m_;
    std::vector<Pieza> piezas_;
    std::mutex m_parar_;  // apart from m_: the runtime registers its stop while it is being built
    std::vector<std::function<void()>> parar_;
};

// The context of the calling thread (see above).
Contexto& contexto();
// The same, as an owner: what a thread started now keeps to set it on itself.
std::shared_ptr<Contexto> contexto_compartido();

// Sets a context on the calling thread for a scope, then puts back the one before.
class Ambito {
public:
    explicit Ambito(std::shared_ptr<Contexto> c);
    ~Ambito();
    Ambito(const Ambito&) = delete;
    Ambito& operator=(const Ambito&) = delete;

private:
    std::shared_ptr<Contexto> propio_;
    std::shared_ptr<Contexto> anterior_;
    Contexto* anterior_crudo_;
};

// For the runtime's own threads, whose context owns them and outlives them: sets it for the
// thread's life without holding it.
void fijar_contexto_del_hilo(Contexto* c);

}  // namespace nucleo
