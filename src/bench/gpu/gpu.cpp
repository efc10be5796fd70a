/*
 * Runs compute programs on one Vulkan card and times them. The path starts by picking a card and
 * reading its limits, then crear_dispositivo builds the queue, the shared layouts and the
 * pipelines; after that, buffers are made, pairs of them are bound, and ejecutar records, submits
 * and waits. Buffers and bindings keep a copy of the device handle and destroy their objects
 * through it, so they must go before the Gpu does. Refusals a caller can act on come back as an
 * error, a null or an empty result, while a failed step in the middle of set-up or work ends the
 * process.
 */
#include "bench/gpu/gpu.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bench/gpu/sombreadores.hpp"
#include "bench/gpu/vk.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"

namespace bench_gpu {

namespace {

// A Vulkan record with its type set and everything else zero.
using vk::estructura;

// The order matters: crear_dispositivo pushes one pipeline per entry and despachar indexes them by
// the enumerator's value, so entry i must be the program whose value is i.
constexpr Programa kProgramas[] = {Programa::leer,      Programa::escribir,        Programa::flops, Programa::patron,
                                   Programa::comprobar, Programa::flops_comprobar, Programa::saltar};

// Codes without a name here fall to their number, so VK_TIMEOUT reads "VkResult 2".
std::string texto_resultado(VkResult r) {
    switch (r) {
        case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
        case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
        case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
        case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
        case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
        case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
        case VK_ERROR_TOO_MANY_OBJECTS: return "VK_ERROR_TOO_MANY_OBJECTS";
        default: return fmt::format("VkResult {}", static_cast<int>(r));
    }
}

// A failure of the card in the middle of the work: the process ends without a result line, and
// the parent reads that as a failed run.
[[noreturn]] void fallo_gpu(const char* paso, VkResult r) {
    nucleo::diag("bench_gpu", "{}: {}", paso, texto_resultado(r));
    // _Exit runs no destructors and need not flush the C streams, so they are flushed by hand or
    // the last output could be lost.
    std::fflush(nullptr);
    std::_Exit(1);
}

// Anything but VK_SUCCESS ends the process, the positive status codes included.
void exigir(const char* paso, VkResult r) {
    if (r != VK_SUCCESS) fallo_gpu(paso, r);
}

// Preference among card types, higher first. The processor's 0 still beats the starting -1 in
// abrir, so it is chosen when accepted and nothing better exists; unknown types rank just above
// it.
int rango(VkPhysicalDeviceType tipo) {
    switch (tipo) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
        case VK_PHYSICAL_DEVICE_TYPE_CPU: return 0;
        default: return 1;
    }
}

// Index of the first queue family that can compute, or nothing. abrir uses it as a filter and
// crear_dispositivo asks again for the same card, so both see the same answer.
std::optional<std::uint32_t> familia_calculo(VkPhysicalDevice d) {
    std::uint32_t n = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(d, &n, nullptr);
    std::vector<VkQueueFamilyProperties> familias(n);
    vkGetPhysicalDeviceQueueFamilyProperties(d, &n, familias.data());
    for (std::uint32_t i = 0; i < n; ++i)
        if (familias[i].queueFlags & VK_QUEUE_COMPUTE_BIT) return i;
    return std::nullopt;
}

}  // namespace

// ---- buffers and bindings ------------------------------------------------------------------

Bufer::~Bufer() {
    // Either handle can be null, since Gpu::bufer drops a half-built object when a later step
    // fails. The card must have finished with the buffer by now.
    if (bufer_) vkDestroyBuffer(dispositivo_, bufer_, nullptr);
    if (memoria_) vkFreeMemory(dispositivo_, memoria_, nullptr);
}

// Copies out the whole buffer, tamano_ bytes from the start. It needs host-visible memory, which
// Gpu::bufer asks for in every use except Uso::dispositivo; a failed map gives an empty vector.
std::vector<std::uint8_t> Bufer::leer() const {
    void* datos = nullptr;
    if (vkMapMemory(dispositivo_, memoria_, 0, tamano_, 0, &datos) != VK_SUCCESS || !datos) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(tamano_));
    std::memcpy(bytes.data(), datos, bytes.size());
    // No invalidate is needed before the copy because the host's buffers are coherent, and
    // ejecutar ends its work with a barrier towards host reads.
    vkUnmapMemory(dispositivo_, memoria_);
    return bytes;
}

// Writes from offset 0 and leaves whatever lies past the given bytes as it was. Like leer, it
// needs mappable memory.
bool Bufer::escribir(std::span<const std::uint8_t> bytes) {
    void* datos = nullptr;
    // The size is checked before the map, so input that is too long returns false with nothing
    // mapped and nothing to undo.
    if (bytes.size() > tamano_ || vkMapMemory(dispositivo_, memoria_, 0, tamano_, 0, &datos) != VK_SUCCESS || !datos)
        return false;
    std::memcpy(datos, bytes.data(), bytes.size());
    vkUnmapMemory(dispositivo_, memoria_);
    return true;
}

Enlace::~Enlace() {
    // Destroying the pool also frees the descriptor set taken from it, so conjunto_ has no release
    // of its own. The uniform buffer goes afterwards, with the members.
    if (reserva_) vkDestroyDescriptorPool(dispositivo_, reserva_, nullptr);
}

// Separates each recorded step from the ones before it. The first step has nothing earlier in its
// command buffer, so it only clears the flag: a fill, a dispatch and a copy get two barriers.
void Grabacion::barrera() {
    if (primera_) {
        primera_ = false;
        return;
    }
    auto b = estructura<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    b.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    // Writes are listed as well as reads, because two steps in a row may write the same buffer and
    // the second must land last.
    b.dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_READ_BIT |
                      VK_ACCESS_TRANSFER_WRITE_BIT;
    // The same stages stand on both sides, as any step may be a dispatch or a transfer and may
    // follow either kind. The price is that steps of one recording never overlap.
    const auto etapas = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;
    vkCmdPipelineBarrier(cmd_, etapas, etapas, 0, 1, &b, 0, nullptr, 0, nullptr);
}

// Only the x dimension is used: grupos workgroups in a single row. The binding is held by handle,
// so it and its buffers must stay alive until ejecutar returns.
void Grabacion::despachar(Programa programa, const Enlace& enlace, std::uint32_t grupos) {
    barrera();
    vkCmdBindPipeline(cmd_, VK_PIPELINE_BIND_POINT_COMPUTE, gpu_.programas_[static_cast<std::size_t>(programa)]);
    const VkDescriptorSet conjunto = enlace.vk();
    vkCmdBindDescriptorSets(cmd_, VK_PIPELINE_BIND_POINT_COMPUTE, gpu_.disposicion_programas_, 0, 1, &conjunto, 0,
                            nullptr);
    vkCmdDispatch(cmd_, grupos, 1, 1);
}

// Both ranges start at offset 0, so bytes must fit in the smaller of the two buffers.
void Grabacion::copiar(const Bufer& origen, const Bufer& destino, VkDeviceSize bytes) {
    barrera();
    const VkBufferCopy region{0, 0, bytes};
    vkCmdCopyBuffer(cmd_, origen.vk(), destino.vk(), 1, &region);
}

// Fills with zero from the start. Vulkan fills whole 32-bit words, so bytes must be a multiple of
// 4.
void Grabacion::limpiar(const Bufer& bufer, VkDeviceSize bytes) {
    barrera();
    vkCmdFillBuffer(cmd_, bufer.vk(), 0, bytes, 0);
}

// ---- the card ------------------------------------------------------------------------------

nucleo::Resultado<std::unique_ptr<Gpu>> Gpu::abrir(bool aceptar_cpu) {
    // Held in a unique_ptr from the start, so every early return below also destroys the instance
    // if it was made. No device exists yet: crear_dispositivo must succeed before buffers,
    // bindings or runs are asked for.
    std::unique_ptr<Gpu> gpu(new Gpu());
    auto aplicacion = estructura<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    aplicacion.pApplicationName = "kestrun";
    aplicacion.apiVersion = VK_API_VERSION_1_1;
    auto info = estructura<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    info.pApplicationInfo = &aplicacion;
    if (vkCreateInstance(&info, nullptr, &gpu->instancia_) != VK_SUCCESS) return nucleo::fallo("sin_vulkan");

    std::uint32_t n = 0;
    vkEnumeratePhysicalDevices(gpu->instancia_, &n, nullptr);
    std::vector<VkPhysicalDevice> fisicos(n);
    if (n) vkEnumeratePhysicalDevices(gpu->instancia_, &n, fisicos.data());
    int mejor = -1;
    // Remembers that a processor device was passed over, so that finding no card can be told apart
    // from finding only software.
    bool software = false;
    for (auto d : fisicos) {
        VkPhysicalDeviceProperties p;
        vkGetPhysicalDeviceProperties(d, &p);
        if (p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU && !aceptar_cpu) {
            software = true;
            continue;
        }
        // Version 1.1 is needed for the extended properties query below. The compute check is what
        // lets crear_dispositivo dereference familia_calculo without testing it.
        if (p.apiVersion < VK_API_VERSION_1_1 || !familia_calculo(d)) continue;
        // Strictly greater, so ties keep the first one listed: an integrated card (3) followed by
        // two discrete ones (4, 4) ends with the first discrete.
        if (rango(p.deviceType) > mejor) {
            mejor = rango(p.deviceType);
            gpu->fisico_ = d;
        }
    }
    // Vulkan that runs only on the processor is no graphics card to measure.
    if (!gpu->fisico_) return nucleo::fallo(software ? kSoloSoftware : "sin_vulkan");

    auto driver = estructura<VkPhysicalDeviceDriverProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES);
    auto mantenimiento3 = estructura<VkPhysicalDeviceMaintenance3Properties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES);
    auto mantenimiento4 = estructura<VkPhysicalDeviceMaintenance4Properties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_PROPERTIES);
    VkPhysicalDeviceProperties basicas;
    // The plain query comes first because the version it gives decides which records may be
    // chained to the extended one.
    vkGetPhysicalDeviceProperties(gpu->fisico_, &basicas);
    auto propiedades = estructura<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    propiedades.pNext = &mantenimiento3;
    // The driver's name and the largest buffer are asked only of a card that knows the question.
    if (basicas.apiVersion >= VK_API_VERSION_1_2) mantenimiento3.pNext = &driver;
    // A 1.3 card also passed the 1.2 test, so driver is already in the chain and this link is
    // reached.
    if (basicas.apiVersion >= VK_API_VERSION_1_3) driver.pNext = &mantenimiento4;
    vkGetPhysicalDeviceProperties2(gpu->fisico_, &propiedades);
    gpu->propiedades_ = propiedades.properties;
    // Below 1.3 the limit is unknown; all ones makes it drop out of the minimum in bloque_maximo.
    gpu->buffer_maximo_ = basicas.apiVersion >= VK_API_VERSION_1_3 ? mantenimiento4.maxBufferSize : ~VkDeviceSize{0};
    vkGetPhysicalDeviceMemoryProperties(gpu->fisico_, &gpu->memoria_);

    auto& a = gpu->adaptador_;
    a.nombre = gpu->propiedades_.deviceName;
    // The driver's text is read only when its record was in the chain and so was filled in.
    const std::string nombre_driver = basicas.apiVersion >= VK_API_VERSION_1_2 ? driver.driverName : "";
    const std::string info_driver = basicas.apiVersion >= VK_API_VERSION_1_2 ? driver.driverInfo : "";
    // The two texts are joined by a space when both are there; otherwise the one that exists
    // stands alone.
    a.driver = nombre_driver.empty() ? info_driver
               : info_driver.empty() ? nombre_driver
                                     : nombre_driver + " " + info_driver;
    a.integrada = gpu->propiedades_.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    return gpu;
}

Gpu::~Gpu() {
    if (dispositivo_) {
        // Nothing may be destroyed while the card still uses it. After the wait, the device's
        // objects go first, then the device, then the instance, since each needs its parent alive.
        vkDeviceWaitIdle(dispositivo_);
        for (auto p : programas_) vkDestroyPipeline(dispositivo_, p, nullptr);
        for (auto m : modulos_) vkDestroyShaderModule(dispositivo_, m, nullptr);
        if (disposicion_programas_) vkDestroyPipelineLayout(dispositivo_, disposicion_programas_, nullptr);
        if (disposicion_) vkDestroyDescriptorSetLayout(dispositivo_, disposicion_, nullptr);
        if (valla_) vkDestroyFence(dispositivo_, valla_, nullptr);
        if (comandos_) vkDestroyCommandPool(dispositivo_, comandos_, nullptr);
        vkDestroyDevice(dispositivo_, nullptr);
    }
    if (instancia_) vkDestroyInstance(instancia_, nullptr);
}

// Sizes come from the heaps behind the memory types. A card with an 8 GiB local heap and a
// separate 256 MiB local heap the host can map gives 8192 and 256.
Memorias Gpu::memorias() const {
    Memorias m;
    std::uint64_t vram = 0, visible = 0;
    bool local = false;
    for (std::uint32_t i = 0; i < memoria_.memoryTypeCount; ++i) {
        const auto& tipo = memoria_.memoryTypes[i];
        if (!(tipo.propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT)) continue;
        local = true;
        const auto tamano = memoria_.memoryHeaps[tipo.heapIndex].size;
        // The largest heap is taken, not a sum: several types can share one heap, and adding would
        // count it more than once.
        vram = std::max<std::uint64_t>(vram, tamano);
        if (tipo.propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) visible = std::max<std::uint64_t>(visible, tamano);
    }
    // With no device-local type the default Memorias is returned untouched.
    if (!local) return m;
    m.vram_mb = vram >> 20;
    m.visible_mb = visible >> 20;
    return m;
}

// The largest block one storage binding can cover, capped at 256 MiB and rounded down to 16 bytes.
// A range limit of 4,294,967,295 gives 268,435,456; one of 134,217,727 gives 134,217,712.
std::uint64_t Gpu::bloque_maximo() const {
    std::uint64_t b = std::min<std::uint64_t>(propiedades_.limits.maxStorageBufferRange, buffer_maximo_);
    b = std::min<std::uint64_t>(b, 256ull << 20);
    return b & ~std::uint64_t{15};
}

// Call once, after abrir has succeeded. Only a refused device is reported to the caller; later
// failures go through exigir and end the process.
nucleo::Resultado<void> Gpu::crear_dispositivo() {
    familia_ = *familia_calculo(fisico_);
    const float prioridad = 1.0f;
    auto cola = estructura<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    cola.queueFamilyIndex = familia_;
    cola.queueCount = 1;
    cola.pQueuePriorities = &prioridad;
    auto info = estructura<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &cola;
    if (auto r = vkCreateDevice(fisico_, &info, nullptr, &dispositivo_); r != VK_SUCCESS) {
        // Kept null so the destructor skips everything that belongs to a device.
        dispositivo_ = VK_NULL_HANDLE;
        return nucleo::fallo(fmt::format("dispositivo: {}", texto_resultado(r)));
    }
    vkGetDeviceQueue(dispositivo_, familia_, 0, &cola_);

    auto reserva = estructura<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // Transient suits ejecutar, which allocates a command buffer, submits it once and frees it.
    reserva.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    reserva.queueFamilyIndex = familia_;
    exigir("vkCreateCommandPool", vkCreateCommandPool(dispositivo_, &reserva, nullptr, &comandos_));
    auto valla = estructura<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    // Created unsignalled, as a submit requires; ejecutar resets it after each wait to keep that
    // true.
    exigir("vkCreateFence", vkCreateFence(dispositivo_, &valla, nullptr, &valla_));

    // One layout serves every program: bindings 0 and 1 are storage buffers, 2 is the uniform
    // block. enlazar writes the same numbers and types, so the two must change together.
    VkDescriptorSetLayoutBinding enlaces[3]{};
    for (std::uint32_t i = 0; i < 3; ++i) {
        enlaces[i].binding = i;
        enlaces[i].descriptorType = i < 2 ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        enlaces[i].descriptorCount = 1;
        enlaces[i].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    }
    auto disposicion = estructura<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    disposicion.bindingCount = 3;
    disposicion.pBindings = enlaces;
    exigir("vkCreateDescriptorSetLayout", vkCreateDescriptorSetLayout(dispositivo_, &disposicion, nullptr, &disposicion_));
    auto programas = estructura<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    programas.setLayoutCount = 1;
    programas.pSetLayouts = &disposicion_;
    exigir("vkCreatePipelineLayout", vkCreatePipelineLayout(dispositivo_, &programas, nullptr, &disposicion_programas_));

    for (auto p : kProgramas) {
        const auto codigo = codigo_de(p);
        auto modulo = estructura<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
        // Vulkan wants the size in bytes although the code is passed as 32-bit words.
        modulo.codeSize = codigo.size_bytes();
        modulo.pCode = codigo.data();
        VkShaderModule m = VK_NULL_HANDLE;
        exigir("vkCreateShaderModule", vkCreateShaderModule(dispositivo_, &modulo, nullptr, &m));
        modulos_.push_back(m);
        auto programa = estructura<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
        programa.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        programa.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        programa.stage.module = m;
        programa.stage.pName = "main";
        programa.layout = disposicion_programas_;
        VkPipeline pipeline = VK_NULL_HANDLE;
        exigir("vkCreateComputePipelines",
               vkCreateComputePipelines(dispositivo_, VK_NULL_HANDLE, 1, &programa, nullptr, &pipeline));
        programas_.push_back(pipeline);
    }
    return nucleo::hecho();
}

// Returns null when the card refuses the buffer or its memory, so a caller can cope with a size
// that does not fit. The destructor of b releases whatever had been made by then.
std::unique_ptr<Bufer> Gpu::bufer(VkDeviceSize bytes, Uso uso) {
    auto b = std::make_unique<Bufer>();
    b->dispositivo_ = dispositivo_;
    b->tamano_ = bytes;
    auto info = estructura<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.size = bytes;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    // Only device buffers get storage usage, so only they can be handed to enlazar; host buffers
    // serve as ends of a copy.
    if (uso == Uso::dispositivo) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(dispositivo_, &info, nullptr, &b->bufer_) != VK_SUCCESS) {
        b->bufer_ = VK_NULL_HANDLE;
        return nullptr;
    }
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(dispositivo_, b->bufer_, &req);
    const VkMemoryPropertyFlags buscadas = uso == Uso::dispositivo
                                               ? VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT
                                               : VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // Bit i of memoryTypeBits says whether type i may back this buffer: with 0b0110 only types 1
    // and 2 are tried. The first that has all the wanted properties wins.
    std::optional<std::uint32_t> tipo;
    for (std::uint32_t i = 0; i < memoria_.memoryTypeCount && !tipo; ++i)
        if ((req.memoryTypeBits & (1u << i)) && (memoria_.memoryTypes[i].propertyFlags & buscadas) == buscadas) tipo = i;
    // A card without device-local memory still runs the device's buffers in what it has.
    for (std::uint32_t i = 0; i < memoria_.memoryTypeCount && !tipo && uso == Uso::dispositivo; ++i)
        if (req.memoryTypeBits & (1u << i)) tipo = i;
    // Host buffers get no fallback, because leer and escribir cannot work on memory that will not
    // map.
    if (!tipo) return nullptr;
    auto reserva = estructura<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    // The requirement can exceed the bytes asked for, while tamano_ keeps the asked size, which is
    // what leer returns and escribir checks.
    reserva.allocationSize = req.size;
    reserva.memoryTypeIndex = *tipo;
    if (vkAllocateMemory(dispositivo_, &reserva, nullptr, &b->memoria_) != VK_SUCCESS) {
        b->memoria_ = VK_NULL_HANDLE;
        return nullptr;
    }
    if (vkBindBufferMemory(dispositivo_, b->bufer_, b->memoria_, 0) != VK_SUCCESS) return nullptr;
    return b;
}

// Ties a to binding 0, b to binding 1 and the three numbers to binding 2. The result holds only
// handles to a and b, so they must outlive its use. Unlike bufer, any failure here ends the
// process.
std::unique_ptr<Enlace> Gpu::enlazar(const Bufer& a, const Bufer& b, std::uint32_t n, std::uint32_t vueltas,
                                     std::uint32_t hilos) {
    std::unique_ptr<Enlace> e(new Enlace());
    e->dispositivo_ = dispositivo_;

    // The uniform block in host-visible memory, written once.
    e->uniforme_ = std::make_unique<Bufer>();
    // Built by hand because Gpu::bufer never sets uniform usage. Its handles are stored as they
    // are made, and Bufer's destructor frees them.
    auto& u = *e->uniforme_;
    u.dispositivo_ = dispositivo_;
    u.tamano_ = 16;
    auto info = estructura<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.size = 16;
    info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    exigir("vkCreateBuffer", vkCreateBuffer(dispositivo_, &info, nullptr, &u.bufer_));
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(dispositivo_, u.bufer_, &req);
    const VkMemoryPropertyFlags buscadas = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    std::uint32_t tipo = 0;
    while (tipo < memoria_.memoryTypeCount &&
           !((req.memoryTypeBits & (1u << tipo)) && (memoria_.memoryTypes[tipo].propertyFlags & buscadas) == buscadas))
        ++tipo;
    // Reaching the count means no type was both allowed and mappable.
    if (tipo == memoria_.memoryTypeCount) fallo_gpu("uniforme", VK_ERROR_OUT_OF_DEVICE_MEMORY);
    auto reserva = estructura<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    reserva.allocationSize = req.size;
    reserva.memoryTypeIndex = tipo;
    exigir("vkAllocateMemory", vkAllocateMemory(dispositivo_, &reserva, nullptr, &u.memoria_));
    exigir("vkBindBufferMemory", vkBindBufferMemory(dispositivo_, u.bufer_, u.memoria_, 0));
    void* datos = nullptr;
    exigir("vkMapMemory", vkMapMemory(dispositivo_, u.memoria_, 0, 16, 0, &datos));
    // Three values and a zero fill the block's 16 bytes exactly. They are fixed for the binding's
    // life, so other counts need another enlazar.
    const std::uint32_t valores[4] = {n, vueltas, hilos, 0};
    std::memcpy(datos, valores, sizeof valores);
    vkUnmapMemory(dispositivo_, u.memoria_);

    // Sized for exactly one set: two storage descriptors and one uniform.
    VkDescriptorPoolSize tamanos[2] = {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2}, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1}};
    auto reserva_info = estructura<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    reserva_info.maxSets = 1;
    reserva_info.poolSizeCount = 2;
    reserva_info.pPoolSizes = tamanos;
    exigir("vkCreateDescriptorPool", vkCreateDescriptorPool(dispositivo_, &reserva_info, nullptr, &e->reserva_));
    auto conjunto = estructura<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    conjunto.descriptorPool = e->reserva_;
    conjunto.descriptorSetCount = 1;
    conjunto.pSetLayouts = &disposicion_;
    exigir("vkAllocateDescriptorSets", vkAllocateDescriptorSets(dispositivo_, &conjunto, &e->conjunto_));

    const VkDescriptorBufferInfo bufers[3] = {{a.vk(), 0, VK_WHOLE_SIZE}, {b.vk(), 0, VK_WHOLE_SIZE}, {u.vk(), 0, 16}};
    VkWriteDescriptorSet escrituras[3]{};
    for (std::uint32_t i = 0; i < 3; ++i) {
        escrituras[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        escrituras[i].dstSet = e->conjunto_;
        escrituras[i].dstBinding = i;
        escrituras[i].descriptorCount = 1;
        escrituras[i].descriptorType = i < 2 ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        escrituras[i].pBufferInfo = &bufers[i];
    }
    // The set must be complete before any dispatch is recorded with it. The local arrays are read
    // during this call and need not outlive it.
    vkUpdateDescriptorSets(dispositivo_, 3, escrituras, 0, nullptr);
    return e;
}

// Records the work, submits it and blocks until the card is done, returning the elapsed seconds.
// The fence, queue and command pool are shared by all runs, so two calls must not overlap.
std::chrono::duration<double> Gpu::ejecutar(const Trabajo& trabajo) {
    auto reserva = estructura<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    reserva.commandPool = comandos_;
    reserva.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    reserva.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    exigir("vkAllocateCommandBuffers", vkAllocateCommandBuffers(dispositivo_, &reserva, &cmd));
    auto inicio = estructura<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    inicio.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    exigir("vkBeginCommandBuffer", vkBeginCommandBuffer(cmd, &inicio));
    Grabacion g(*this, cmd);
    // The callback only records; nothing runs until the submit. g is local to this call and must
    // not be kept.
    trabajo(g);
    // What the work wrote is read by the host once the fence says it is done.
    auto alHost = estructura<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    alHost.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    alHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    // Waiting on a fence does not by itself make the card's writes visible to host reads, so leer
    // depends on this barrier.
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &alHost, 0, nullptr, 0, nullptr);
    exigir("vkEndCommandBuffer", vkEndCommandBuffer(cmd));

    auto envio = estructura<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    envio.commandBufferCount = 1;
    envio.pCommandBuffers = &cmd;
    // The clock starts after recording has ended, so the time covers submission, the card's work
    // and the wake-up from the wait, but not the callback.
    const auto t0 = nucleo::reloj::monotono();
    exigir("vkQueueSubmit", vkQueueSubmit(cola_, 1, &envio, valla_));
    // The wait has no practical time limit; a lost device is reported as an error and ends the
    // process.
    exigir("vkWaitForFences", vkWaitForFences(dispositivo_, 1, &valla_, VK_TRUE, UINT64_MAX));
    const auto t1 = nucleo::reloj::monotono();
    exigir("vkResetFences", vkResetFences(dispositivo_, 1, &valla_));
    // Allowed only now: a command buffer may not be freed while its submission is still pending.
    vkFreeCommandBuffers(dispositivo_, comandos_, 1, &cmd);
    return std::chrono::duration<double>(t1 - t0);
}

}  // namespace bench_gpu
