#pragma once
// Learning where a game keeps its saves from what gets written while it runs: the session watch
// (started when a game starts, turned into learned folders when it ends), the write tracing of
// the game's own processes through the sensor service, and the background sampler that records
// the folders other programs write as noise. The only output is the learned record.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"
#include "plataforma/procesos.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/observar/capacidades.hpp"
#include "savevyr/observar/carpeta_escrita.hpp"

namespace biblioteca {
struct Juego;
}
namespace plataforma {
class Vigilancia;
}
namespace savevyr::bd_vornelle {
struct Tablas;
}
namespace savevyr::bd {
class Contexto;
struct Aprendido;
}

namespace savevyr::observar {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaximoEscritos = 50'000;
inline constexpr std::size_t kMaximoRecogidas = 2'000;

// The sensor service's answer to a tracing request.
struct Escrituras {
    bool ok = false;
    std::optional<std::string> error;
    std::vector<std::string> carpetas;
    std::vector<std::string> archivos;
    std::vector<std::string> claves;
};

// The sensor service's write tracing, as the learning asks for it. The service comes with the
// sensors area; until then no client is lent and sessions are learned from folder watching alone.
class ClienteEscrituras {
public:
    virtual ~ClienteEscrituras() = default;
    // Starts tracing these processes (at most 8).
    virtual nucleo::Resultado<Escrituras> empezar(const std::vector<plataforma::Pid>& procesos) = 0;
    // Ends the tracing and answers what was written.
    virtual nucleo::Resultado<Escrituras> terminar() = 0;
};

// The folders the learning watches.
class Raices {
public:
    virtual ~Raices() = default;
    virtual std::vector<Raiz> raices() = 0;
};

// The user's folders and the shared ones, as raices_vigiladas finds them now.
class RaicesVigiladas final : public Raices, public puente::DeArea {
public:
    RaicesVigiladas() : DeArea("savevyr/observar") {}
    std::vector<Raiz> raices() override;
};

// What the tracing thread and the learning share, under its own lock.
struct Rastreo {
    std::mutex m;
    std::vector<plataforma::Pid> procesos;
    std::set<std::string> carpetas;
    std::set<std::string> archivos;
    std::set<std::string> claves;
    bool activo = false;  // the service accepted a request in this session
    bool parar = false;
};

// Adds an ok answer's lists to the record's sets (the caller holds its lock).
void juntar_escrituras(Rastreo& r, const nucleo::Resultado<Escrituras>& respuesta);

// The tracing thread's body: every 10 s the processes below the game folder (at most 8, service
// processes left out) are traced, the tracing restarted when a new one appears.
void rastrear_escrituras(std::stop_token parada, const std::string& carpeta, std::shared_ptr<Rastreo> rastreo,
                         std::shared_ptr<ClienteEscrituras> cliente, std::shared_ptr<plataforma::Procesos> procesos);

// What one finished session hands the learned record.
struct SesionAprendida {
    std::vector<fs::path> escritos;  // paths the watcher reported
    bool rastreada = false;
    std::vector<std::string> carpetas_rastreadas;  // ascending
    std::vector<std::string> archivos_rastreados;  // ascending
    std::vector<std::string> claves_rastreadas;    // ascending
    std::vector<Raiz> raices;
    std::vector<fs::path> excluidas;
    std::vector<std::string> patrones;
};
// The end of a learning session of game `id`, on the learned record; the registry keys the rules
// database excludes are not learned.
void anotar_sesion(const bd_vornelle::Tablas& tablas, bd::Aprendido& a, const std::string& id,
                   const SesionAprendida& s);
// The noise of the background sampler: `fecha` ("%Y-%m-%d") for each folder. True when a date was
// added (the file must then be written).
bool anotar_ruido(bd::Aprendido& a, const std::vector<fs::path>& carpetas, const std::string& fecha);

// Every entry is required (std::logic_error in Aprendizaje's constructor otherwise).
struct VecinosAprendizaje {
    std::shared_ptr<bd::Contexto> contexto;  // learned data, backups folders, exclusions
    std::shared_ptr<plataforma::Vigilancia> vigilancia;
    std::shared_ptr<ClienteEscrituras> sensores;
    std::shared_ptr<plataforma::Procesos> procesos;
    std::shared_ptr<ModoPotato> potato;
    std::shared_ptr<JuegoAbierto> juego;
    std::shared_ptr<Raices> raices;
    std::shared_ptr<Hilos> hilos;  // the tracing thread
};

// Owned by the application object: at most one session watch and one background sampler.
class Aprendizaje {
public:
    explicit Aprendizaje(VecinosAprendizaje v);
    ~Aprendizaje();
    Aprendizaje(const Aprendizaje&) = delete;
    Aprendizaje& operator=(const Aprendizaje&) = delete;

    // A game started: the session watch begins, or the game joins the running one.
    void vigilar_carpetas(const biblioteca::Juego& juego);
    // A session ended: the watch and the tracing stop and, with exactly the game given as the
    // session's only game, what it wrote is learned.
    void aprender_ubicaciones(const std::optional<biblioteca::Juego>& juego);
    void parar_vigilancia_fondo();
    // One wake-up of the background sampler (the thread waits 30 s before each).
    void pasada_fondo();
    // The application ends: both watches stop, nothing is learned.
    void cerrar();

    // What a test looks at.
    bool hay_sesion();
    bool hay_fondo();

private:
    struct Sesion;
    struct Fondo;
    std::vector<Raiz> raices() const;
    std::vector<fs::path> excluidas() const;
    std::vector<std::string> patrones() const;

    VecinosAprendizaje v_;
    std::mutex m_sesion_;
    std::unique_ptr<Sesion> sesion_;
    std::mutex m_fondo_;
    std::unique_ptr<Fondo> fondo_;
    std::mutex m_fin_;
    std::optional<std::chrono::steady_clock::time_point> ultimo_fin_;
};

}  // namespace savevyr::observar
