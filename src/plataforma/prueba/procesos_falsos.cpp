/*
 * Keeps a table of processes in memory and answers process queries from it, with one mutex, m_,
 * over all the state. An ended process stays in the table with its ending in fin, so listings skip
 * it while later waits can still read how it ended. There are two kinds of wait: esperar sleeps on
 * cv_ in real time, whereas esperar_alguno sleeps on the clock of nucleo::reloj and is woken
 * through the stop sources in despertar_. Calls such as iniciar and terminar also leave a record
 * for the test to read back.
 */
#include "plataforma/prueba/procesos_falsos.hpp"

#include <signal.h>

#include <algorithm>

#include <fmt/core.h>

#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"

namespace plataforma::prueba {

void ProcesosFalsos::agregar(Proceso p) {
    {
        std::lock_guard g(m_);
        // Copied before p is moved into the entry. Assigning a whole new Entrada also drops the
        // ending, priority and affinity of an earlier process with this pid.
        auto pid = p.pid;
        tabla_[pid] = Entrada{std::move(p), std::nullopt, std::nullopt, std::nullopt};
        // A pid taken again by another start ends the process a wait knew by it.
        for (const auto& s : despertar_) s->request_stop();
    }
    cv_.notify_all();
}

void ProcesosFalsos::finalizar(Pid pid, int codigo) {
    {
        std::lock_guard g(m_);
        auto it = tabla_.find(pid);
        // Only the first ending counts: a pid that has already ended, or that the table lacks,
        // changes nothing and wakes nobody.
        if (it == tabla_.end() || it->second.fin) return;
        it->second.fin = Espera{true, codigo, std::nullopt};
        for (const auto& s : despertar_) s->request_stop();
    }
    cv_.notify_all();
}

std::vector<Orden> ProcesosFalsos::iniciados() const {
    std::lock_guard g(m_);
    return iniciados_;
}

std::vector<Pid> ProcesosFalsos::terminaciones() const {
    std::lock_guard g(m_);
    return terminaciones_;
}

std::optional<Prioridad> ProcesosFalsos::prioridad(Pid pid) const {
    std::lock_guard g(m_);
    auto it = tabla_.find(pid);
    return it == tabla_.end() ? std::nullopt : it->second.prioridad;
}

std::optional<std::uint64_t> ProcesosFalsos::afinidad(Pid pid) const {
    std::lock_guard g(m_);
    auto it = tabla_.find(pid);
    return it == tabla_.end() ? std::nullopt : it->second.afinidad;
}

void ProcesosFalsos::fallar_al_iniciar(std::optional<std::string> mensaje) {
    std::lock_guard g(m_);
    fallo_iniciar_ = std::move(mensaje);
}

void ProcesosFalsos::fijar_actual(Pid pid, std::optional<fs::path> ejecutable) {
    std::lock_guard g(m_);
    actual_ = pid;
    ejecutable_ = std::move(ejecutable);
}

void ProcesosFalsos::fijar_siguiente_pid(Pid pid) {
    std::lock_guard g(m_);
    siguiente_ = pid;
}

std::vector<Proceso> ProcesosFalsos::listar() {
    std::lock_guard g(m_);
    ++listados_[nucleo::nombre_hilo_actual()];
    std::vector<Proceso> v;
    for (const auto& [pid, e] : tabla_)
        if (!e.fin) v.push_back(e.proceso);
    return v;
}

std::map<std::string, int> ProcesosFalsos::listados() const {
    std::lock_guard g(m_);
    return listados_;
}

std::vector<Proceso> ProcesosFalsos::listar_ejecutables() {
    std::lock_guard g(m_);
    std::vector<Proceso> v;
    for (const auto& [pid, e] : tabla_)
        if (!e.fin && e.proceso.ruta) v.push_back(e.proceso);
    return v;
}

Procesos::Ejecutable ProcesosFalsos::ejecutable_de(Pid pid) {
    std::lock_guard g(m_);
    auto it = tabla_.find(pid);
    if (it == tabla_.end() || it->second.fin) return {std::nullopt, true};
    // A live process without a path gives nothing and false, which tells it apart from one that is
    // gone.
    return {it->second.proceso.ruta, false};
}

void ProcesosFalsos::no_esperable(Pid pid) {
    std::lock_guard g(m_);
    no_esperables_.insert(pid);
}

std::vector<std::vector<Pid>> ProcesosFalsos::esperas() const {
    std::lock_guard g(m_);
    return esperas_;
}

EsperaVarios ProcesosFalsos::esperar_alguno(const std::vector<Identidad>& procesos, std::chrono::milliseconds limite,
                                            std::stop_token parada) {
    std::unique_lock l(m_);
    std::vector<Identidad> abiertos;
    // Identities past the first kMaxEsperados are ignored. They and the ones that cannot be opened
    // are left out of the abiertos count, which shows the caller how many the wait covers.
    for (std::size_t k = 0; k < procesos.size() && k < kMaxEsperados; ++k)
        if (!no_esperables_.count(procesos[k].pid)) abiertos.push_back(procesos[k]);
    std::vector<Pid> pedidos;
    for (const auto& p : abiertos) pedidos.push_back(p.pid);
    // Recorded before the early return, so a call with nothing to open still leaves an empty list.
    esperas_.push_back(pedidos);
    EsperaVarios r;
    r.abiertos = abiertos.size();
    if (abiertos.empty()) return r;
    auto terminado = [&](const Identidad& p) {
        auto it = tabla_.find(p.pid);
        // A different start time means the pid now belongs to another process, so the one asked
        // about is over.
        return it == tabla_.end() || it->second.fin.has_value() || it->second.proceso.inicio != p.inicio;
    };
    if (!std::any_of(abiertos.begin(), abiertos.end(), terminado)) {
        // The wait is the clock's, so a test moves it on with the fake clock instead of waiting.
        auto despierta = std::make_shared<std::stop_source>();
        // Registered under the same lock as the check above. If finalizar runs between the unlock
        // and the wait, the stop is already requested on the token the wait receives, so that
        // ending is not missed.
        despertar_.push_back(despierta);
        l.unlock();
        {
            // If parada is already stopped, the callback runs right here and the wait starts with
            // a stopped token.
            std::stop_callback al_parar(parada, [despierta] { despierta->request_stop(); });
            (void)nucleo::reloj::esperar(despierta->get_token(), limite);
        }
        l.lock();
        std::erase(despertar_, despierta);
    }
    // Checked afresh, since the wake-up may concern a pid outside this call, or come from the
    // limit or parada; terminados can then be empty.
    for (const auto& p : abiertos)
        if (terminado(p)) r.terminados.push_back(p.pid);
    return r;
}

void ProcesosFalsos::al_iniciar(std::function<std::optional<Pid>(const Orden&)> hacer) {
    std::lock_guard g(m_);
    al_iniciar_ = std::move(hacer);
}

nucleo::Resultado<Pid> ProcesosFalsos::iniciar(const Orden& orden) {
    std::function<std::optional<Pid>(const Orden&)> hacer;
    {
        std::lock_guard g(m_);
        // Recorded first, so refused starts appear in iniciados too.
        iniciados_.push_back(orden);
        if (fallo_iniciar_) return nucleo::fallo(*fallo_iniciar_);
        if (orden.programa.empty()) return nucleo::fallo("No se ha indicado ningún programa");
        hacer = al_iniciar_;
    }
    // Outside the lock: the hook may look at this table.
    const std::optional<Pid> real = hacer ? hacer(orden) : std::nullopt;
    std::lock_guard g(m_);
    while (tabla_.count(siguiente_)) ++siguiente_;
    Proceso p;
    // The loop above skips pids still in the table, ended ones included. With siguiente_ at 20000
    // and both 20000 and 20001 taken, the new process gets 20002 and siguiente_ becomes 20003. A
    // pid from the hook is used as it is, replacing any entry it had.
    p.pid = real ? *real : siguiente_++;
    p.padre = actual_;
    p.nombre = orden.programa.filename().string();
    p.ruta = orden.programa;
    std::vector<std::string> args{orden.programa.string()};
    args.insert(args.end(), orden.argumentos.begin(), orden.argumentos.end());
    p.linea = unir_linea(args);
    auto pid = p.pid;
    tabla_[pid] = Entrada{std::move(p), std::nullopt, std::nullopt, std::nullopt};
    return pid;
}

Espera ProcesosFalsos::esperar(Pid pid, std::chrono::milliseconds limite) {
    std::unique_lock l(m_);
    auto terminado = [&] {
        auto it = tabla_.find(pid);
        return it == tabla_.end() || it->second.fin.has_value();
    };
    // The pid is looked up again on each check, because agregar may replace its entry meanwhile. A
    // time-out gives a default Espera; a pid the table lacks counts as ended, with neither exit
    // code nor signal.
    if (!cv_.wait_for(l, limite, terminado)) return Espera{};
    auto it = tabla_.find(pid);
    if (it == tabla_.end()) return Espera{true, std::nullopt, std::nullopt};
    return *it->second.fin;
}

bool ProcesosFalsos::vivo(Pid pid) {
    std::lock_guard g(m_);
    auto it = tabla_.find(pid);
    return it != tabla_.end() && !it->second.fin;
}

nucleo::Resultado<void> ProcesosFalsos::terminar(Pid pid, std::chrono::milliseconds) {
    {
        std::lock_guard g(m_);
        // Refused before anything is recorded, so this attempt does not show in terminaciones.
        if (pid == actual_) return nucleo::fallo(fmt::format("No se puede terminar el proceso {}", pid));
        terminaciones_.push_back(pid);
        auto it = tabla_.find(pid);
        // Ends at once by signal, without using the grace period; a process that already ended
        // keeps its first ending.
        if (it != tabla_.end() && !it->second.fin) it->second.fin = Espera{true, std::nullopt, SIGTERM};
    }
    cv_.notify_all();
    return nucleo::hecho();
}

nucleo::Resultado<void> ProcesosFalsos::fijar_prioridad(Pid pid, Prioridad p) {
    std::lock_guard g(m_);
    auto it = tabla_.find(pid);
    if (it == tabla_.end() || it->second.fin) return nucleo::fallo(fmt::format("El proceso {} no existe", pid));
    it->second.prioridad = p;
    return nucleo::hecho();
}

nucleo::Resultado<void> ProcesosFalsos::fijar_afinidad(Pid pid, std::uint64_t mascara) {
    std::lock_guard g(m_);
    if (mascara == 0) return nucleo::fallo("La afinidad no puede quedar sin procesadores");
    auto it = tabla_.find(pid);
    if (it == tabla_.end() || it->second.fin) return nucleo::fallo(fmt::format("El proceso {} no existe", pid));
    it->second.afinidad = mascara;
    return nucleo::hecho();
}

Pid ProcesosFalsos::actual() {
    std::lock_guard g(m_);
    return actual_;
}

std::optional<fs::path> ProcesosFalsos::ejecutable_actual() {
    std::lock_guard g(m_);
    return ejecutable_;
}

void ProcesosFalsos::fijar_contadores(Pid pid, std::optional<ContadoresIo> c) {
    std::lock_guard g(m_);
    // Held apart from tabla_, so counters can be set for a pid the table lacks, and they outlive
    // the process's end.
    if (c) contadores_[pid] = *c;
    else contadores_.erase(pid);
}

void ProcesosFalsos::fijar_usuario(Pid pid, std::optional<std::string> usuario) {
    std::lock_guard g(m_);
    if (usuario) usuarios_[pid] = std::move(*usuario);
    else usuarios_.erase(pid);
}

std::optional<ContadoresIo> ProcesosFalsos::contadores_io(Pid pid) {
    std::lock_guard g(m_);
    auto it = contadores_.find(pid);
    if (it == contadores_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ProcesosFalsos::usuario(Pid pid) {
    std::lock_guard g(m_);
    auto it = usuarios_.find(pid);
    if (it == usuarios_.end()) return std::nullopt;
    return it->second;
}

}  // namespace plataforma::prueba
