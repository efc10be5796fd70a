#pragma once
// Save copies in the cloud: each new copy uploaded and checked, the game's last upload recorded
// in the shared index, the older copies there pruned, and the deletions of local copies passed on
// (retried later when they could not be done at once).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "nube/estado.hpp"
#include "nube/indice.hpp"
#include "nucleo/resultado.hpp"
#include "supabase/supabase.hpp"

namespace savevyr {
class Estado;
struct Ajustes;
}  // namespace savevyr

namespace nube {

// What the save engine hands the upload thread of one new copy.
struct CopiaNueva {
    std::string id;
    std::string nombre;
    std::filesystem::path ruta;          // the copy's zip, inside the game's backups folder
    std::vector<std::string> fijadas;    // the game's copies pinned on this machine when it was made
};

// The game's copy limit (its own entry, else the general one; 0 or above 10 counts as 10).
std::uint64_t copias_nube_de_juego(savevyr::Estado& e, const std::string& id);
// How many copies of the game the cloud keeps: its cloud setting when that is neither 0 nor above
// the copy limit, else the copy limit.
std::uint64_t copias_a_guardar_en_nube(const savevyr::Ajustes& a, const std::string& id);
// False when the user keeps the game out of the cloud.
bool juego_en_nube(const savevyr::Ajustes& a, const std::string& id);

// Two folder names that the services may hold as one.
bool carpeta_compartida(std::string_view a, std::string_view b);

struct Subida {
    bool limite_equipos = false;  // this machine was refused: the account has its machines already
};

// The upload itself, inside the main account's session.
Resultado<void> subir_copias(Estado& nube, proveedores::Sesion& s, savevyr::Estado& e, const CopiaNueva& c, std::size_t maximo,
                             Subida& marca);

// The thread body of one new copy: the upload told to the front end through "nube" (the PC
// limit once per run of `nube`). Lowers `en_curso` when it ends, whatever happened.
void sincronizar_juego(Estado& nube, savevyr::Estado& e, const CopiaNueva& c, std::atomic<std::uint64_t>& en_curso);

// ---- deletions ------------------------------------------------------------------------------

// Deletes the copy in the cloud and corrects the index (its pins, and the game's last upload when
// it was this copy). A machine missing from the index deletes nothing and counts as done.
Resultado<void> borrar_remota(proveedores::Sesion& s, const std::string& equipo_id, const supabase::Pendiente& p);
// Retries every owed deletion; those that succeed are forgotten.
void procesar_pendientes(Estado& nube, proveedores::Sesion& s);
// The thread body after a local copy was deleted: the twin goes too, or the deletion is owed.
void hilo_borrar_copia(Estado& nube, savevyr::Estado& e, const supabase::Pendiente& p);

}  // namespace nube
