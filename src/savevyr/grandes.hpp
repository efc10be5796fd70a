#pragma once
// Games whose automatic copy was held back because their saves are very large, waiting for the
// user's decision. The engine adds to it when it holds a copy back; the save page reads it and
// takes a game off it once the user decided. Memory only: the next automatic copy asks again.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace savevyr {

struct Grande {
    std::string id;
    std::string nombre;
    std::uint64_t tamano = 0;  // bytes of the game's save places when the copy was held back
    bool operator==(const Grande&) const = default;
};
void to_json(Json& j, const Grande& g);

class ListaGrandes {
public:
    // False when the game was already waiting (one entry per game).
    bool anadir(Grande g) {
        std::lock_guard l(m_);
        if (std::any_of(lista_.begin(), lista_.end(), [&](const Grande& x) { return x.id == g.id; })) return false;
        lista_.push_back(std::move(g));
        return true;
    }
    std::vector<Grande> copia() const {
        std::lock_guard l(m_);
        return lista_;
    }
    void quitar(std::string_view id) {
        std::lock_guard l(m_);
        std::erase_if(lista_, [&](const Grande& x) { return x.id == id; });
    }

private:
    mutable std::mutex m_;
    std::vector<Grande> lista_;
};

}  // namespace savevyr
