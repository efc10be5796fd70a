#include "nucleo/contexto.hpp"

namespace nucleo {

namespace {

// The current context of each thread is the one mutable pointer of this module: a thread's own
// mark, set and put back by Ambito, never shared between threads.
thread_local Contexto* contexto_del_hilo = nullptr;

// The process's own context, for threads no application marked. Built on first use and kept to
// the end of the process; no application object ever uses it.
struct DelProceso {
    std::mutex m;
    std::shared_ptr<Contexto> c;
};

DelProceso& del_proceso() {
    static DelProceso d;
    return d;
}

std::shared_ptr<Contexto> contexto_del_proceso() {
    auto& d = del_proceso();
    std::lock_guard g(d.m);
    if (!d.c) d.c = Contexto::crear();
    return d.c;
}

}  // namespace

Contexto::Contexto(std::optional<std::filesystem::path> carpeta) : carpeta_(std::move(carpeta)) {}

std::shared_ptr<Contexto> Contexto::crear(std::optional<std::filesystem::path> carpeta_datos) {
    return std::shared_ptr<Contexto>(new Contexto(std::move(carpeta_datos)));
}

void Contexto::al_cerrar(std::function<void()> parar) {
    std::lock_guard g(m_parar_);
    parar_.push_back(std::move(parar));
}

Contexto::~Contexto() {
    std::vector<std::function<void()>> parar;
    {
        std::lock_guard g(m_parar_);
        parar.swap(parar_);
    }
    for (auto it = parar.rbegin(); it != parar.rend(); ++it) (*it)();
    std::vector<Pieza> piezas;
    {
        std::lock_guard g(m_);
        piezas.swap(piezas_);
    }
    while (!piezas.empty()) piezas.pop_back();
}

Contexto& contexto() { return contexto_del_hilo ? *contexto_del_hilo : *contexto_del_proceso(); }

std::shared_ptr<Contexto> contexto_compartido() {
    if (contexto_del_hilo) {
        if (auto c = contexto_del_hilo->weak_from_this().lock()) return c;
    }
    return contexto_del_proceso();
}

Ambito::Ambito(std::shared_ptr<Contexto> c) : propio_(std::move(c)), anterior_crudo_(contexto_del_hilo) {
    if (contexto_del_hilo) anterior_ = contexto_del_hilo->weak_from_this().lock();
    contexto_del_hilo = propio_.get();
}

Ambito::~Ambito() { contexto_del_hilo = anterior_crudo_; }

void fijar_contexto_del_hilo(Contexto* c) { contexto_del_hilo = c; }

}  // namespace nucleo
