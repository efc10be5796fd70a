#pragma once
// The graphics area's state one application owns: the locks that keep its own writers of the same
// files from crossing. Two applications each have theirs.
#include <mutex>

namespace graficos {

struct Estado {
    // Held across every apply to a game's settings file and every restore of its copy.
    std::mutex cambios;
    // graficos_perfiles.json: held from its read to its write.
    std::mutex perfiles;
    // perfiles_juego.json: held by every writer from its read to its write.
    std::mutex perfiles_juego;
};

}  // namespace graficos
