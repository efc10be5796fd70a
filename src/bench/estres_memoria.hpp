#pragma once
// The memory stress: worker threads that each hold a large block of memory and, turn after turn,
// write a pattern into it and read it back, counting every word that does not hold what was
// written.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bench::estres {

// The nine patterns in their fixed order.
inline constexpr const char* kPatrones[] = {"fijos", "bit", "direccion", "azar", "inversiones",
                                            "copia", "saltos", "martilleo", "desvanecimiento"};

inline constexpr std::size_t kPalabrasBloque = 131072;  // 1 MiB
inline constexpr std::uint64_t kMargenMib = 256;         // left to the rest of the system

struct ContadoresMemoria {
    std::atomic<std::uint64_t> errores{0};  // wrong words found
    std::atomic<std::uint64_t> bloques{0};  // MiB verified
    std::atomic<std::uint64_t> mib{0};      // MiB the workers obtained
};

struct AjustesMemoria {
    std::uint64_t mib = 0;  // in all
    std::size_t hilos = 1;
    std::vector<std::string> patrones;
};

// The requested pattern names in their fixed order, each once; without any, all but
// "desvanecimiento".
std::vector<std::string> lista_de_patrones(const std::vector<std::string>& pedidos);
// What each worker asks for: max(MiB over the workers, 16) MiB, in words.
std::uint64_t palabras_por_hilo(std::uint64_t mib, std::size_t hilos);

// Starts the workers and returns once every one has stopped.
void memoria(const AjustesMemoria& ajustes, const std::atomic<bool>& parar, ContadoresMemoria& contadores);

// One worker: obtains its memory (halving a request that fails or that the memory available now
// cannot hold; none below 16 MiB), then runs turns until the stop flag is set.
void hilo_memoria(ContadoresMemoria& contadores, const std::atomic<bool>& parar, const std::vector<std::string>& patrones,
                  std::uint64_t palabras, std::size_t indice);

// One turn of pattern m over this memory (the pattern list's turn number m); false when stopped.
bool turno(std::span<std::uint64_t> memoria, const std::vector<std::string>& patrones, std::uint64_t m,
           std::size_t indice, const std::atomic<bool>& parar, ContadoresMemoria& contadores);

}  // namespace bench::estres
