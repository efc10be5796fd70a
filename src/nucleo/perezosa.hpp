#pragma once
// Libraries loaded the first time the program calls them. A library linked into the program is
// mapped and relocated at every start, with every library it brings, before main and so before the
// window can begin loading its page. The definitions in the files that include this stand in for
// the library functions the program calls: each loads its library once (thread-safe), then calls
// through. Where a library cannot be loaded, a call fails as the library itself fails. They are
// hidden, so a library that is also linked (the tests link the real ones) still calls its own
// functions, and the program's calls reach the same library through the loader.
#include <dlfcn.h>

namespace nucleo::perezosa {

// A bare soname: the system loader's own search, never a path anyone outside could choose. The
// library stays loaded for the rest of the process.
inline void* abrir(const char* soname) { return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

template <class F>
F buscar(void* biblioteca, const char* nombre) {
    return biblioteca ? reinterpret_cast<F>(::dlsym(biblioteca, nombre)) : nullptr;
}

}  // namespace nucleo::perezosa

// `real`: the library's own `nombre`, looked up once, on the first call; null when the library or
// the function is missing. `biblioteca` is an expression giving the library's handle.
#define KESTRUN_REAL_DE(biblioteca, nombre) \
    static const auto real = ::nucleo::perezosa::buscar<decltype(&::nombre)>(biblioteca, #nombre)

#define KESTRUN_OCULTA extern "C" __attribute__((visibility("hidden")))
