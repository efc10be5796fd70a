#pragma once
// Steam's text key-values (libraryfolders.vdf, app manifests, loginusers.vdf, localconfig.vdf).
// The reader never fails: any text, however damaged, gives a tree (possibly empty), and its
// depth is bounded so a hostile file cannot exhaust the stack. It reads files as people and
// editors leave them too: a leading byte-order mark is skipped, a backslash that escapes nothing
// known stays in the text, and a condition such as [$WIN32] after a key or value keeps the pair
// only when it holds on Windows.
#include <string>
#include <string_view>
#include <vector>

namespace tiendas {

struct VdfHijo;

// A text node or an object node (children in file order, repeated keys kept).
struct Vdf {
    bool objeto = true;
    std::string texto;
    std::vector<VdfHijo> hijos;

    const std::string* como_texto() const { return objeto ? nullptr : &texto; }
};

struct VdfHijo {
    std::string clave;
    Vdf valor;
};

inline constexpr int kProfundidadVdf = 64;

// The root object holding the top-level pairs.
Vdf leer_vdf(std::string_view texto);

// The first child whose key matches, ASCII letters compared without case (same byte length);
// nothing on a text node.
const Vdf* vdf_hijo(const Vdf& nodo, std::string_view clave);

// A chain of child lookups; nothing as soon as one step is missing.
const Vdf* vdf_ruta(const Vdf& nodo, std::initializer_list<std::string_view> claves);

// The text of a child that is a text node.
const std::string* vdf_texto(const Vdf& nodo, std::string_view clave);

}  // namespace tiendas
