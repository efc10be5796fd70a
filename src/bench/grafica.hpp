#pragma once
// The parent's side of a GPU child: a channel of its lines, the reader thread that fills it, the
// bounded wait that ends the child, and the start that ties the three together. The lab's
// children and the stress run's use them alike.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "nucleo/descriptor.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/hijos.hpp"

namespace bench::grafica {

// A bounded queue between one sending and one receiving end: a send waits while `capacidad`
// items wait, until the receiver takes them or goes. Dropping the sending end closes it (the
// receiver sees the end once the queue is empty); dropping the receiving end makes every later
// send fail. The receiver's waits run on the process clock, so a fake one drives them in tests.
template <class T>
class Canal {
    struct Estado {
        std::mutex m;
        std::condition_variable hay_sitio;
        std::deque<T> cola;
        std::size_t capacidad = 0;
        bool emisor = true;
        bool receptor = true;
        std::stop_source* despertar = nullptr;
        void avisar() {
            if (despertar) despertar->request_stop();
        }
    };

public:
    class Emisor {
    public:
        explicit Emisor(std::shared_ptr<Estado> e) : e_(std::move(e)) {}
        Emisor(Emisor&&) noexcept = default;
        Emisor& operator=(Emisor&&) = delete;
        ~Emisor() {
            if (!e_) return;
            std::lock_guard l(e_->m);
            e_->emisor = false;
            e_->avisar();
        }
        // False once the receiving end is gone.
        bool enviar(T v) {
            std::unique_lock l(e_->m);
            e_->hay_sitio.wait(l, [&] { return !e_->receptor || e_->cola.size() < e_->capacidad; });
            if (!e_->receptor) return false;
            e_->cola.push_back(std::move(v));
            e_->avisar();
            return true;
        }

    private:
        std::shared_ptr<Estado> e_;
    };

    struct Vacio {};    // nothing came within the wait
    struct Cerrado {};  // the sending end is gone and everything sent was taken
    using Recibido = std::variant<T, Vacio, Cerrado>;

    class Receptor {
    public:
        explicit Receptor(std::shared_ptr<Estado> e) : e_(std::move(e)) {}
        Receptor(Receptor&&) noexcept = default;
        Receptor& operator=(Receptor&&) = delete;
        ~Receptor() {
            if (!e_) return;
            std::lock_guard l(e_->m);
            e_->receptor = false;
            e_->cola.clear();
            e_->hay_sitio.notify_all();
        }
        Recibido recibir(std::chrono::milliseconds espera) {
            // What an earlier look took off the queue in one go.
            if (!tomados_.empty()) {
                Recibido r{std::move(tomados_.front())};
                tomados_.pop_front();
                return r;
            }
            std::unique_lock l(e_->m);
            if (auto r = tomar()) return std::move(*r);
            std::stop_source despertar;
            e_->despertar = &despertar;
            l.unlock();
            nucleo::reloj::esperar(despertar.get_token(), espera);
            l.lock();
            e_->despertar = nullptr;
            if (auto r = tomar()) return std::move(*r);
            return Vacio{};
        }

    private:
        std::optional<Recibido> tomar() {
            if (!e_->cola.empty()) {
                std::swap(tomados_, e_->cola);
                e_->hay_sitio.notify_all();
                Recibido r{std::move(tomados_.front())};
                tomados_.pop_front();
                return r;
            }
            if (!e_->emisor) return Recibido{Cerrado{}};
            return std::nullopt;
        }
        std::shared_ptr<Estado> e_;
        std::deque<T> tomados_;
    };

    static std::pair<Emisor, Receptor> crear(std::size_t capacidad) {
        auto e = std::make_shared<Estado>();
        e->capacidad = capacidad;
        return {Emisor(e), Receptor(e)};
    }
};

// A child's lines: the reader sends each read's whole lines as one text (every line ended by
// '\n', carriage returns already dropped) and the receiver hands them out one at a time, as views
// into that text: nothing is allocated per line.
class CanalLineas {
    using Bloques = Canal<std::string>;

public:
    using Vacio = Bloques::Vacio;
    using Cerrado = Bloques::Cerrado;
    // A line stays valid until the next `recibir`.
    using Recibido = std::variant<std::string_view, Vacio, Cerrado>;

    class Emisor {
    public:
        explicit Emisor(Bloques::Emisor e) : e_(std::move(e)) {}
        // One line, without its ending. False once the receiving end is gone.
        bool enviar(std::string linea) {
            linea.push_back('\n');
            return e_.enviar(std::move(linea));
        }
        // Whole lines, each ended by '\n'; `bloque` is left empty.
        bool enviar_bloque(std::string& bloque) {
            if (bloque.empty()) return true;
            return e_.enviar(std::exchange(bloque, {}));
        }

    private:
        Bloques::Emisor e_;
    };

    class Receptor {
    public:
        explicit Receptor(Bloques::Receptor r) : r_(std::move(r)) {}
        Recibido recibir(std::chrono::milliseconds espera) {
            if (pos_ >= bloque_.size()) {
                auto r = r_.recibir(espera);
                if (std::holds_alternative<Vacio>(r)) return Vacio{};
                if (std::holds_alternative<Cerrado>(r)) return Cerrado{};
                bloque_ = std::move(std::get<std::string>(r));
                pos_ = 0;
            }
            const std::size_t fin = bloque_.find('\n', pos_);
            const std::string_view linea = std::string_view(bloque_).substr(pos_, fin - pos_);
            pos_ = fin == std::string::npos ? bloque_.size() : fin + 1;
            return linea;
        }

    private:
        Bloques::Receptor r_;
        std::string bloque_;
        std::size_t pos_ = 0;
    };

    // Reads wait for the parent beyond this many texts: a child that writes faster than its lines
    // are read is slowed down, not kept in memory.
    static constexpr std::size_t kBloquesEnCola = 64;
    static std::pair<Emisor, Receptor> crear() {
        auto [e, r] = Bloques::crear(kBloquesEnCola);
        return {Emisor(std::move(e)), Receptor(std::move(r))};
    }
};

inline constexpr std::size_t kBufferLector = 8 * 1024;
// A child's lines are short JSON messages; a longer one is no child's.
inline constexpr std::size_t kLineaMaxima = 32 * 1024;

// A child's output cut into whole lines, one read at a time.
class CortadorLineas {
public:
    // The whole lines this read completes, with what earlier reads left, as one text in
    // `bloque` (each line ended by '\n', a carriage return before it dropped; empty when none).
    // False when a line passes kLineaMaxima.
    bool anadir(std::string_view trozo, std::string& bloque);
    // At the end of the output: the last line, when it had no ending (a final "\r" dropped).
    std::optional<std::string> resto();

private:
    std::string pendiente_;  // an unended line carried to the next read
};

// The reader thread's body: sends each line of `salida` without its ending ("\n", or "\r\n"),
// whatever bytes it holds; a last line without an ending is sent too. Ends at the end of the
// output, on a read error, once the receiving end is gone, or at a line past kLineaMaxima (the
// receiver then sees the end, and the child no longer has its output read).
void lector_lineas(nucleo::Descriptor salida, CanalLineas::Emisor emisor);

// Lets the child end by itself for up to 10 s, looking every 50 ms, then kills it and waits for
// it. A failing look ends the wait at once.
inline constexpr std::chrono::seconds kEsperaHijo{10};
inline constexpr std::chrono::milliseconds kPasoEsperaHijo{50};
void esperar_hijo(plataforma::Hijo& hijo);

// Kills it and waits for it.
void matar_hijo(plataforma::Hijo& hijo);

// A started child with its lines. Dropped in this order: the lines, the child (ended by then, or
// killed by its own end), and last the reader, which the child's end has let go.
struct HijoLeido {
    std::jthread lector;
    std::unique_ptr<plataforma::Hijo> hijo;
    CanalLineas::Receptor lineas;
};

// Starts the running program with `argumentos` and a reader thread of its own. The error is the
// system's text.
nucleo::Resultado<HijoLeido> arrancar(const std::vector<std::string>& argumentos);

}  // namespace bench::grafica
