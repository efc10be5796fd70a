#pragma once
// The graphics card as the compute child uses it: one Vulkan instance, the chosen adapter, one
// device with one compute queue, and the buffers, programs and bindings of the tests. Every
// submission is waited for without a time limit: a card that never finishes reaches the parent as
// silence.
#include <vulkan/vulkan.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace bench_gpu {

// The refusal when the only Vulkan device is a software renderer running on the processor.
inline constexpr const char* kSoloSoftware = "solo_software";


// The adapter line's facts.
struct Adaptador {
    std::string nombre;
    std::string driver;   // name and information joined by one blank, empty parts left out
    bool integrada = false;
};

// The largest heaps, MiB: nothing when the card has no device-local memory.
struct Memorias {
    std::optional<std::uint64_t> vram_mb;
    std::optional<std::uint64_t> visible_mb;
};

enum class Programa { leer, escribir, flops, patron, comprobar, flops_comprobar, saltar };

enum class Uso {
    dispositivo,  // storage, copy source and destination, in the card's own memory
    lectura,      // host-visible: map for reading, copy destination (and source)
};

class Gpu;

// A buffer and its memory; freed with its owner.
class Bufer {
public:
    Bufer() = default;
    Bufer(const Bufer&) = delete;
    Bufer& operator=(const Bufer&) = delete;
    ~Bufer();
    VkBuffer vk() const { return bufer_; }
    VkDeviceSize tamano() const { return tamano_; }
    // The bytes of a host-visible buffer (empty when it cannot be mapped).
    std::vector<std::uint8_t> leer() const;
    // Writes the start of a host-visible buffer; false when it cannot be mapped.
    bool escribir(std::span<const std::uint8_t> bytes);

private:
    friend class Gpu;
    VkDevice dispositivo_ = VK_NULL_HANDLE;
    VkBuffer bufer_ = VK_NULL_HANDLE;
    VkDeviceMemory memoria_ = VK_NULL_HANDLE;
    VkDeviceSize tamano_ = 0;
};

// Bindings 0 and 1 (storage) and 2 (the uniform block P), with the uniform's own buffer.
class Enlace {
public:
    Enlace(const Enlace&) = delete;
    Enlace& operator=(const Enlace&) = delete;
    ~Enlace();
    VkDescriptorSet vk() const { return conjunto_; }

private:
    friend class Gpu;
    Enlace() = default;
    VkDevice dispositivo_ = VK_NULL_HANDLE;
    VkDescriptorPool reserva_ = VK_NULL_HANDLE;
    VkDescriptorSet conjunto_ = VK_NULL_HANDLE;
    std::unique_ptr<Bufer> uniforme_;
};

// Records into one command buffer; operations are ordered one after the other.
class Grabacion {
public:
    void despachar(Programa programa, const Enlace& enlace, std::uint32_t grupos);
    void copiar(const Bufer& origen, const Bufer& destino, VkDeviceSize bytes);
    void limpiar(const Bufer& bufer, VkDeviceSize bytes);
    VkCommandBuffer vk() const { return cmd_; }

private:
    friend class Gpu;
    Grabacion(Gpu& gpu, VkCommandBuffer cmd) : gpu_(gpu), cmd_(cmd) {}
    void barrera();
    Gpu& gpu_;
    VkCommandBuffer cmd_;
    bool primera_ = true;
};

using Trabajo = std::function<void(Grabacion&)>;

class Gpu {
public:
    // The most powerful adapter: discrete first, then integrated, then virtual and others. A CPU
    // adapter counts only with `aceptar_cpu` (the tests' software card); none gives "sin_vulkan",
    // or kSoloSoftware when a software one was passed over.
    static nucleo::Resultado<std::unique_ptr<Gpu>> abrir(bool aceptar_cpu);
    Gpu(const Gpu&) = delete;
    Gpu& operator=(const Gpu&) = delete;
    ~Gpu();

    const Adaptador& adaptador() const { return adaptador_; }
    Memorias memorias() const;
    // min(largest storage binding, largest buffer), capped at 256 MiB, a multiple of 16.
    std::uint64_t bloque_maximo() const;

    // The device, its queue and the programs; the error is the driver's result.
    nucleo::Resultado<void> crear_dispositivo();

    // Nothing when the card's memory runs out.
    std::unique_ptr<Bufer> bufer(VkDeviceSize bytes, Uso uso);
    std::unique_ptr<Enlace> enlazar(const Bufer& a, const Bufer& b, std::uint32_t n, std::uint32_t vueltas,
                                    std::uint32_t hilos);

    // Records the work, submits it and waits for it; the time from submission to completion.
    std::chrono::duration<double> ejecutar(const Trabajo& trabajo);

private:
    friend class Grabacion;
    Gpu() = default;
    VkInstance instancia_ = VK_NULL_HANDLE;
    VkPhysicalDevice fisico_ = VK_NULL_HANDLE;
    VkDevice dispositivo_ = VK_NULL_HANDLE;
    VkQueue cola_ = VK_NULL_HANDLE;
    std::uint32_t familia_ = 0;
    VkCommandPool comandos_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout disposicion_ = VK_NULL_HANDLE;
    VkPipelineLayout disposicion_programas_ = VK_NULL_HANDLE;
    std::vector<VkShaderModule> modulos_;
    std::vector<VkPipeline> programas_;
    VkFence valla_ = VK_NULL_HANDLE;
    Adaptador adaptador_;
    VkPhysicalDeviceProperties propiedades_{};
    VkDeviceSize buffer_maximo_ = 0;
    VkPhysicalDeviceMemoryProperties memoria_{};
};

}  // namespace bench_gpu
