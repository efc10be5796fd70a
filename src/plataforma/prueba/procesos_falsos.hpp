#pragma once
// A fake process table: the processes a test puts in it, and a record of what was asked of it.
// Nothing is started or signalled unless the test starts it itself through its start hook.
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "plataforma/procesos.hpp"

namespace plataforma::prueba {

class ProcesosFalsos final : public Procesos {
public:
    // Adds (or replaces) a running process.
    void agregar(Proceso p);
    // The process ends by itself with that exit code (waits in progress see it).
    void finalizar(Pid pid, int codigo = 0);

    // What was asked.
    std::vector<Orden> iniciados() const;
    std::vector<Pid> terminaciones() const;
    std::optional<Prioridad> prioridad(Pid pid) const;
    std::optional<std::uint64_t> afinidad(Pid pid) const;

    // Behaviour the test chooses.
    void fallar_al_iniciar(std::optional<std::string> mensaje);
    // A start the test carries out for real: the hook answers the started process's pid, which
    // the table then holds; nothing leaves the start recorded only.
    void al_iniciar(std::function<std::optional<Pid>(const Orden&)> hacer);
    void fijar_actual(Pid pid, std::optional<fs::path> ejecutable);
    void fijar_siguiente_pid(Pid pid);
    // A process that cannot be opened for waiting (its end is only seen by polling).
    void no_esperable(Pid pid);
    // Every pid that esperar_alguno was asked about, in order, per call.
    std::vector<std::vector<Pid>> esperas() const;
    // How many times the whole table was listed (listar), by the name of the asking thread.
    std::map<std::string, int> listados() const;
    // Nothing: the process's counters (or user) cannot be read.
    void fijar_contadores(Pid pid, std::optional<ContadoresIo> c);
    void fijar_usuario(Pid pid, std::optional<std::string> usuario);

    std::vector<Proceso> listar() override;
    std::vector<Proceso> listar_ejecutables() override;
    // Answers at once when one has ended, else waits on the process's clock (the fake one in a
    // test: until the test moves it by `limite`) for the test to end one or for `parada`.
    EsperaVarios esperar_alguno(const std::vector<Identidad>& procesos, std::chrono::milliseconds limite,
                                std::stop_token parada) override;
    nucleo::Resultado<Pid> iniciar(const Orden& orden) override;
    // Waits (bounded) until the test ends the process; answers at once when it has ended.
    Espera esperar(Pid pid, std::chrono::milliseconds limite) override;
    bool vivo(Pid pid) override;
    nucleo::Resultado<void> terminar(Pid pid, std::chrono::milliseconds gracia) override;
    nucleo::Resultado<void> fijar_prioridad(Pid pid, Prioridad p) override;
    nucleo::Resultado<void> fijar_afinidad(Pid pid, std::uint64_t mascara) override;
    Pid actual() override;
    std::optional<fs::path> ejecutable_actual() override;
    // A pid not in the table, or one that ended, is gone.
    Ejecutable ejecutable_de(Pid pid) override;
    std::optional<ContadoresIo> contadores_io(Pid pid) override;
    std::optional<std::string> usuario(Pid pid) override;

private:
    struct Entrada {
        Proceso proceso;
        std::optional<Espera> fin;
        std::optional<Prioridad> prioridad;
        std::optional<std::uint64_t> afinidad;
    };
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::map<Pid, Entrada> tabla_;
    std::vector<Orden> iniciados_;
    std::vector<Pid> terminaciones_;
    std::optional<std::string> fallo_iniciar_;
    std::function<std::optional<Pid>(const Orden&)> al_iniciar_;
    Pid siguiente_ = 20000;
    Pid actual_ = 4000;
    std::optional<fs::path> ejecutable_;
    std::set<Pid> no_esperables_;
    std::vector<std::vector<Pid>> esperas_;
    std::vector<std::shared_ptr<std::stop_source>> despertar_;  // the waits of esperar_alguno under way
    std::map<Pid, ContadoresIo> contadores_;
    std::map<Pid, std::string> usuarios_;
    std::map<std::string, int> listados_;
};

}  // namespace plataforma::prueba
