#pragma once
// Measuring folder trees for the disk page: the walk of one tree, the run over every listed
// folder (one reader per spinning disk, up to four elsewhere, paused while a game or a stress test
// runs, stoppable), and the contents of one library folder item by item.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "tiendas/diskvyr.hpp"

namespace diskvyr {

struct MedidaCarpeta {
    enum class Estado : std::uint8_t { normal, sin_permiso, cancelado };
    std::uint64_t bytes = 0;
    std::uint64_t en_disco = 0;
    std::uint64_t archivos = 0;
    Estado estado = Estado::normal;
};

// Allocated size, never above the logical one: a sparse or compressed file counts what it holds.
std::uint64_t tamano_en_disco(std::uint64_t tamano, std::uint64_t bloques_512);

// Walks the tree below `carpeta` without following links inside it; while `en_pausa` answers
// true it waits 2 s before each folder; `parar` cancels at the next folder.
MedidaCarpeta medir_carpeta(const std::filesystem::path& carpeta, const std::atomic<bool>& parar,
                            const std::function<bool()>& en_pausa = {});

// "D:" is a spinning disk.
bool disco_giratorio(std::string_view disco);

// The walk a run does for each folder: medir_carpeta unless a test stands in its own to watch how
// the run hands folders to its threads.
using Recorrido = std::function<MedidaCarpeta(const std::filesystem::path&, const std::atomic<bool>&,
                                              const std::function<bool()>&)>;

// The measuring run over every folder of the state; fails when one runs already, or when one
// of its threads failed (the flag is clear again either way).
nucleo::Resultado<EstadoDisco> medir(const std::vector<Juego>& juegos, const Vecinos& v, const Recorrido& recorrido = {});

struct EntradaCarpeta {
    std::string ruta;
    std::string nombre;
    std::uint64_t bytes = 0;
    std::uint64_t en_disco = 0;
    std::uint64_t archivos = 0;
    bool carpeta = false;
};
Json entradas_json(const std::vector<EntradaCarpeta>& e);

// The items of a folder measured one by one, largest first; empty when a newer run or
// parar_contenido stopped it. The caller has checked that the folder is a library's.
std::vector<EntradaCarpeta> contenido(const std::string& ruta, const Vecinos& v);
void parar_contenido(Medicion& medicion);

}  // namespace diskvyr
