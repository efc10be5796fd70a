#pragma once
// The clip editor's commands: opening a clip and exporting a cut of it.
#include <memory>

namespace puente {
class Despachador;
}

namespace replay::editor {

class UltimoClip;

// `sonido` is the clips scheme's audio cache, which opening a clip fills.
void conectar(puente::Despachador& d, std::shared_ptr<UltimoClip> sonido);

}  // namespace replay::editor
