#pragma once
// Memory for the latency tests, on large pages where the system gives them. With small pages a
// random walk over a large buffer misses the address-translation caches on nearly every load,
// so half of what it times is the walk of the page tables rather than the memory.
#include <cstddef>
#include <cstdint>
#include <span>

namespace plataforma::paginas {

// A zeroed region of 64-bit words, given back when it goes.
class Region {
public:
    Region() = default;
    // At least `bytes`; empty when the system has no memory for it.
    explicit Region(std::size_t bytes);
    ~Region();
    Region(Region&& o) noexcept;
    Region& operator=(Region&& o) noexcept;
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    std::span<std::uint64_t> palabras() const { return {datos_, palabras_}; }
    // The size of the pages that back most of the region once it has been written, in KiB:
    // 2048 on large pages, 4 on the small ones.
    std::uint32_t pagina_kib() const;

private:
    void soltar();
    void* base_ = nullptr;
    std::size_t mapeado_ = 0;
    std::uint64_t* datos_ = nullptr;
    std::size_t palabras_ = 0;
    bool reservadas_ = false;  // taken from the system's reserved large pages
};

}  // namespace plataforma::paginas
