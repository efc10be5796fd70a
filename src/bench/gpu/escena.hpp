#pragma once
// The benchmark scene on the card: instance, adapter and device, every buffer, texture and
// pipeline, and one frame's passes. The render targets keep the render size whatever the window;
// only the surface follows the window.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/gpu/escena_contenido.hpp"
#include "bench/gpu/opciones.hpp"
#include "bench/gpu/presentacion.hpp"
#include "bench/gpu/vigia.hpp"
#include "nucleo/resultado.hpp"

namespace bench_gpu {

// The window as the scene needs it: the instance extensions its surface asks for, the surface
// itself once the instance exists, and its client area. Without one the scene renders offscreen.
struct VentanaEscena {
    std::vector<std::string> extensiones;
    std::function<VkSurfaceKHR(VkInstance)> crear_superficie;
    std::function<escena::Tamano()> tamano;
};

namespace escena {

struct Imagen {
    VkImage imagen = VK_NULL_HANDLE;
    VkDeviceMemory memoria = VK_NULL_HANDLE;
    VkImageView vista = VK_NULL_HANDLE;
    Tamano tamano;
    VkFormat formato = VK_FORMAT_UNDEFINED;
};

struct Bufer {
    VkBuffer bufer = VK_NULL_HANDLE;
    VkDeviceMemory memoria = VK_NULL_HANDLE;
    VkDeviceSize tamano = 0;
};

enum Tuberia : std::size_t {
    sombra_terreno, sombra_gema, terreno, gema, agua, cielo, chispa, umbral, reducir, ampliar, ambiente, tono,
    ventana, comprobar, kTuberias
};

// Everything the scene made; destroyed in reverse with it.
struct EscenaGpu {
    EscenaGpu() = default;
    EscenaGpu(const EscenaGpu&) = delete;
    EscenaGpu& operator=(const EscenaGpu&) = delete;
    ~EscenaGpu();

    VkInstance instancia = VK_NULL_HANDLE;
    VkSurfaceKHR superficie = VK_NULL_HANDLE;
    VkPhysicalDevice fisico = VK_NULL_HANDLE;
    VkDevice dispositivo = VK_NULL_HANDLE;
    VkQueue cola = VK_NULL_HANDLE;
    std::uint32_t familia = 0;
    VkPhysicalDeviceMemoryProperties memorias{};

    // The adapter line's texts and the chosen present mode ("" offscreen).
    std::string nombre, driver, tipo, modo;
    VkSurfaceFormatKHR formato_superficie{};
    VkPresentModeKHR modo_presentacion = VK_PRESENT_MODE_FIFO_KHR;
    Tamano ventana;
    Tamano render;

    Bufer uniforme, uniforme_ventana, malla, instancias, tabla, errores, resolver, lectura_errores;
    std::array<Bufer, 4> lectura_marcas;
    Imagen sombra, hdr, profundidad, final, oclusion;
    std::array<Imagen, 5> resplandor;
    VkSampler lineal = VK_NULL_HANDLE, cmp = VK_NULL_HANDLE;

    std::vector<VkShaderModule> modulos;
    std::vector<VkDescriptorSetLayout> disposiciones;
    std::vector<VkPipelineLayout> disposiciones_tuberia;
    std::vector<VkRenderPass> pasadas;
    std::vector<VkFramebuffer> marcos;
    VkDescriptorPool reserva = VK_NULL_HANDLE;
    std::array<VkPipeline, kTuberias> tuberias{};
    std::array<VkPipelineLayout, kTuberias> disposicion_de{};

    VkDescriptorSet grupo_uniforme = VK_NULL_HANDLE, grupo_escena = VK_NULL_HANDLE, grupo_comprobar = VK_NULL_HANDLE,
                    grupo_tono = VK_NULL_HANDLE, grupo_oclusion = VK_NULL_HANDLE, grupo_ventana = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, 6> grupo_origen{};  // 0: HDR colour, i: bloom level i

    // Render passes: the shadow, the scene, and per target the cleared and the loading variant.
    VkRenderPass pasada_sombra = VK_NULL_HANDLE, pasada_escena = VK_NULL_HANDLE;
    VkFramebuffer marco_sombra = VK_NULL_HANDLE, marco_escena = VK_NULL_HANDLE, marco_oclusion = VK_NULL_HANDLE,
                  marco_final = VK_NULL_HANDLE;
    std::array<VkFramebuffer, 5> marco_resplandor{};
    VkRenderPass limpiar_hdr = VK_NULL_HANDLE, cargar_hdr = VK_NULL_HANDLE, limpiar_r8 = VK_NULL_HANDLE,
                 limpiar_srgb = VK_NULL_HANDLE, limpiar_superficie = VK_NULL_HANDLE;

    std::uint32_t vertices_gema = kVerticesGema;
    std::uint32_t gemas = 0;

    bool marcas = false;
    double periodo_ns = 1.0;
    VkQueryPool consultas = VK_NULL_HANDLE;

    VkCommandPool comandos = VK_NULL_HANDLE;
    std::array<VkCommandBuffer, 4> grabaciones{};
    std::array<std::uint64_t, 4> envio_de_hueco{};
    VkSemaphore linea_tiempo = VK_NULL_HANDLE;  // a timeline: each submission signals the next value
    std::uint64_t ultimo_envio = 0;
    Huecos huecos;

    // Shared with the presentation thread: device and queue use is serialised by this lock, the
    // window size has its own, and progress values reach it through the one-slot channel.
    std::mutex cerrojo_dispositivo;
    std::mutex cerrojo_tamano;
    TamanoVentana tamano_ventana;
    CanalAvance avance;
    std::thread presentador;
};

// The scene for the options' render size on the window (none: offscreen). A CPU adapter counts
// only with `aceptar_cpu`. Errors: "sin_vulkan" or "sin_dx12", "dispositivo: …", "sin_formato".
nucleo::Resultado<std::unique_ptr<EscenaGpu>> crear(const Opciones& opciones, const VentanaEscena* ventana,
                                                    bool aceptar_cpu);

// Records and submits one frame at scene time t. The caller holds the device lock.
EnvioFotograma dibujar(EscenaGpu& escena, float t, bool tick, float avance);

// One full-screen pass into a target: cleared to opaque black or loaded, three vertices.
void pasada_pantalla(VkCommandBuffer cmd, VkRenderPass pasada, VkFramebuffer marco, Tamano tamano,
                     VkPipeline tuberia, VkPipelineLayout disposicion, VkDescriptorSet grupo, bool limpiar);

// Waits for the submission to finish.
bool esperar(EscenaGpu& escena, std::uint64_t envio);
// The integrity counter as the card holds it, after everything submitted has finished.
std::uint32_t leer_errores(EscenaGpu& escena);

}  // namespace escena
}  // namespace bench_gpu
