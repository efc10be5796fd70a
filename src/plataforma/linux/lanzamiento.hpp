#pragma once
// The stacks of the calling thread's last throws, recorded by the throw hook (lanzamiento.cpp)
// before anything unwinds. Only pila.cpp reads them.

namespace plataforma::lanzamientos {

inline constexpr int kMarcos = 64;
inline constexpr unsigned kRecordados = 4;  // a fault is usually the last throw, or close to it

struct Lanzado {
    const void* objeto;  // the thrown object, as the throw was given it
    int n;
    void* marcos[kMarcos];  // frame 0 is the hook itself
};

struct Recientes {
    Lanzado lanzados[kRecordados];
    unsigned proximo;  // the newest is at (proximo - 1) % kRecordados
};

const Recientes& recientes();

}  // namespace plataforma::lanzamientos
