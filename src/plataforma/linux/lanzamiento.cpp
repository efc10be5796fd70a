// The throw hook. Every throw expression of the process calls the runtime's __cxa_throw; this
// definition, linked into the program, comes before the runtime's (and before a sanitizer's,
// which it then calls), so the stack of each throw is recorded where the fault happened.
//
// This file includes nothing that throws and is built alone (no unity batch, no precompiled
// header): a throw expression in the same file would give the compiler its own declaration of
// the function, with other parameter types.
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>

#include "plataforma/linux/lanzamiento.hpp"

namespace plataforma::lanzamientos {

namespace {

// Plain data: a thread_local without a constructor, so recording a throw allocates nothing.
thread_local Recientes propios;

}  // namespace

const Recientes& recientes() { return propios; }

}  // namespace plataforma::lanzamientos

using CxaThrow = void (*)(void*, void*, void (*)(void*));

// A sanitizer's runtime linked statically has its own hook under this name; the dynamic one
// exports it too.
extern "C" [[gnu::weak]] void __interceptor___cxa_throw(void*, void*, void (*)(void*));

extern "C" [[noreturn]] void __cxa_throw(void* objeto, void* tipo, void (*destructor)(void*)) {
    using namespace plataforma::lanzamientos;
    auto& l = propios.lanzados[propios.proximo++ % kRecordados];
    l.objeto = objeto;
    l.n = ::backtrace(l.marcos, kMarcos);
    static const CxaThrow siguiente = &__interceptor___cxa_throw
                                          ? &__interceptor___cxa_throw
                                          : reinterpret_cast<CxaThrow>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    if (!siguiente) std::abort();
    siguiente(objeto, tipo, destructor);
    __builtin_unreachable();
}
