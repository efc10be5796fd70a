/*
 * Builds a Vulkan scene for a benchmark, records and submits its frames, and tears it down. crear
 * works from instance to pipelines, each step using handles that earlier steps stored in
 * EscenaGpu; on a failure it returns an error text and the half-built object's destructor releases
 * what is held there. dibujar then takes a slot, waits for the frame that last used it, records
 * the whole pass chain and signals a new value on one timeline semaphore. The slot number ties
 * together a command buffer, a pair of timestamp queries, a read-back buffer and that timeline
 * value. esperar blocks on such a value, and leer_errores copies the check pass's counter back
 * once the queue is idle.
 */
#include "bench/gpu/escena.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "bench/comun.hpp"
#include "bench/gpu/gpu.hpp"
#include "bench/gpu/sombreadores.hpp"
#include "bench/gpu/vk.hpp"
#include "nucleo/diag.hpp"

namespace bench_gpu::escena {

namespace {

using vk::estructura;

// A failure after creation reaches nobody who could act on it: it is written down and the
// benchmark goes on; a lost device is the frame watchdog's to notice.
void avisar(const char* paso, VkResult r) {
    // Success leaves no trace; other codes are logged as their number, so a lost device appears as
    // VkResult -4.
    if (r != VK_SUCCESS) nucleo::diag("vulkan", "{}: VkResult {}", paso, static_cast<int>(r));
}

// The text lands in EscenaGpu::tipo. Types without a case of their own, including values added by
// later Vulkan headers, become "otra".
std::string texto_tipo(VkPhysicalDeviceType t) {
    switch (t) {
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return "integrada";
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return "dedicada";
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return "virtual";
        case VK_PHYSICAL_DEVICE_TYPE_CPU: return "procesador";
        default: return "otra";
    }
}

// Orders adapters for crear, higher being better. An unknown type gets 1 and so still beats a
// software adapter at 0, which wins only when nothing else qualifies.
int rango(VkPhysicalDeviceType tipo) {
    switch (tipo) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
        case VK_PHYSICAL_DEVICE_TYPE_CPU: return 0;
        default: return 1;
    }
}

// Creation helpers that write into the scene they are given. crear makes one after the device,
// memory table, queue and command pool exist, because the methods read all four from e_. Render
// passes, framebuffers and shader modules are also appended to the scene's lists, which is how the
// destructor finds them.
class Constructor {
public:
    explicit Constructor(EscenaGpu& e) : e_(e) {}

    // Returns the lowest memory type that the resource allows and that has all the wanted flags.
    // With bits 0b0110, type 0 is skipped as not allowed; if type 1 lacks a flag and type 2 has
    // them all, the result is 2. A quiere of 0 accepts the first allowed type. Vulkan caps the
    // count at 32, so the shift stays in range.
    std::optional<std::uint32_t> tipo_memoria(std::uint32_t bits, VkMemoryPropertyFlags quiere) const {
        for (std::uint32_t i = 0; i < e_.memorias.memoryTypeCount; ++i)
            if ((bits & (1u << i)) && (e_.memorias.memoryTypes[i].propertyFlags & quiere) == quiere) return i;
        return std::nullopt;
    }

    // Creates the buffer, picks memory for it, allocates and binds. Each handle is stored in b as
    // soon as it exists, so after a failure part way destruir_bufer can still release what was
    // made.
    bool bufer(Bufer& b, VkDeviceSize tamano, VkBufferUsageFlags uso, bool visible) {
        auto info = estructura<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
        info.size = tamano;
        info.usage = uso;
        if (vkCreateBuffer(e_.dispositivo, &info, nullptr, &b.bufer) != VK_SUCCESS) return false;
        b.tamano = tamano;
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(e_.dispositivo, b.bufer, &req);
        // Visible buffers ask for coherent memory as well, which is why the memcpy calls in
        // bufer_con and leer_errores need no flush or invalidate around them.
        auto tipo = visible ? tipo_memoria(req.memoryTypeBits,
                                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT)
                            : tipo_memoria(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        // The preferred flags are a wish: the second search drops them and takes any type the
        // buffer allows.
        if (!tipo) tipo = tipo_memoria(req.memoryTypeBits, 0);
        if (!tipo) return false;
        auto reserva = estructura<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        // The driver's size is used instead of tamano, since alignment can make the requirement
        // larger than the bytes asked for.
        reserva.allocationSize = req.size;
        reserva.memoryTypeIndex = *tipo;
        if (vkAllocateMemory(e_.dispositivo, &reserva, nullptr, &b.memoria) != VK_SUCCESS) return false;
        return vkBindBufferMemory(e_.dispositivo, b.bufer, b.memoria, 0) == VK_SUCCESS;
    }

    // A buffer in the card's memory filled once through a staging copy.
    bool bufer_con(Bufer& b, const void* datos, VkDeviceSize tamano, VkBufferUsageFlags uso) {
        // The transfer-destination flag is needed for the copy below, and for the uniform buffer
        // it is also what permits the vkCmdUpdateBuffer that dibujar records in each frame.
        if (!bufer(b, tamano, uso | VK_BUFFER_USAGE_TRANSFER_DST_BIT, false)) return false;
        Bufer paso;
        if (!bufer(paso, tamano, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true)) return false;
        void* p = nullptr;
        bool bien = vkMapMemory(e_.dispositivo, paso.memoria, 0, tamano, 0, &p) == VK_SUCCESS;
        if (bien) {
            std::memcpy(p, datos, static_cast<std::size_t>(tamano));
            vkUnmapMemory(e_.dispositivo, paso.memoria);
            // una_vez returns after the queue has gone idle, so the staging buffer is no longer in
            // use when it is destroyed just below.
            bien = una_vez([&](VkCommandBuffer cmd) {
                const VkBufferCopy region{0, 0, tamano};
                vkCmdCopyBuffer(cmd, paso.bufer, b.bufer, 1, &region);
            });
        }
        vkDestroyBuffer(e_.dispositivo, paso.bufer, nullptr);
        vkFreeMemory(e_.dispositivo, paso.memoria, nullptr);
        return bien;
    }

    // Records commands through the callback, submits them and blocks until the queue is idle. That
    // wait covers frames submitted earlier too, so it suits set-up and the final read-back, not
    // the frame loop. The callback must record only: begin, end and submit are done here.
    template <class F>
    bool una_vez(F grabar) {
        auto asignar = estructura<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
        asignar.commandPool = e_.comandos;
        asignar.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        asignar.commandBufferCount = 1;
        VkCommandBuffer cmd;
        if (vkAllocateCommandBuffers(e_.dispositivo, &asignar, &cmd) != VK_SUCCESS) return false;
        auto inicio = estructura<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        inicio.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cmd, &inicio);
        grabar(cmd);
        vkEndCommandBuffer(cmd);
        auto envio = estructura<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        envio.commandBufferCount = 1;
        envio.pCommandBuffers = &cmd;
        // The wait is skipped when the submission fails. When both succeed the commands have
        // finished, so the command buffer can be freed on the next line.
        const bool bien = vkQueueSubmit(e_.cola, 1, &envio, VK_NULL_HANDLE) == VK_SUCCESS &&
                          vkQueueWaitIdle(e_.cola) == VK_SUCCESS;
        vkFreeCommandBuffers(e_.dispositivo, e_.comandos, 1, &cmd);
        return bien;
    }

    // Makes a single-level, single-layer 2D image with its memory and view. As in bufer, handles
    // go into im as they are made, so destruir_imagen can undo a partial result.
    bool imagen(Imagen& im, Tamano t, VkFormat formato, bool profundidad) {
        auto info = estructura<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = formato;
        info.extent = {t.ancho, t.alto, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        // Sampled usage is there because passes later in the frame read these images: the shadow
        // map in the scene pass, the scene depth in the occlusion pass, the colour targets in
        // bloom and tone.
        info.usage = (profundidad ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) |
                     VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        if (vkCreateImage(e_.dispositivo, &info, nullptr, &im.imagen) != VK_SUCCESS) return false;
        // The size is kept because the bloom framebuffers and viewports are sized from it later,
        // not from the render size.
        im.tamano = t;
        im.formato = formato;
        VkMemoryRequirements req;
        vkGetImageMemoryRequirements(e_.dispositivo, im.imagen, &req);
        auto tipo = tipo_memoria(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        if (!tipo) tipo = tipo_memoria(req.memoryTypeBits, 0);
        if (!tipo) return false;
        auto reserva = estructura<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        reserva.allocationSize = req.size;
        reserva.memoryTypeIndex = *tipo;
        if (vkAllocateMemory(e_.dispositivo, &reserva, nullptr, &im.memoria) != VK_SUCCESS) return false;
        // Memory has to be bound before a view can be created on the image.
        if (vkBindImageMemory(e_.dispositivo, im.imagen, im.memoria, 0) != VK_SUCCESS) return false;
        auto vista = estructura<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
        vista.image = im.imagen;
        vista.viewType = VK_IMAGE_VIEW_TYPE_2D;
        vista.format = formato;
        // The aspect must suit the format, depth for the depth images and colour for the rest. The
        // numbers after it select mip 0 with a count of 1 and layer 0 with a count of 1.
        vista.subresourceRange = {
            static_cast<VkImageAspectFlags>(profundidad ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT), 0,
            1, 0, 1};
        return vkCreateImageView(e_.dispositivo, &vista, nullptr, &im.vista) == VK_SUCCESS;
    }

    // Every pass states its own layouts and waits for everything before it: the frame is a chain
    // of passes, each reading what the one before wrote.
    VkRenderPass pasada(std::optional<VkFormat> color, bool limpiar_color, bool profundidad, VkImageLayout final_color) {
        // Attachments are numbered in the order they are pushed: colour first, depth second. A
        // depth-only pass therefore has depth at index 0, and a pass with both has depth at 1.
        // marco's view list and the clear values in dibujar must follow the same order.
        std::vector<VkAttachmentDescription> adjuntos;
        VkAttachmentReference ref_color{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkAttachmentReference ref_prof{0, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        auto sub = VkSubpassDescription{};
        sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        if (color) {
            VkAttachmentDescription a{};
            a.format = *color;
            a.samples = VK_SAMPLE_COUNT_1_BIT;
            // Loading keeps what an earlier pass drew, which the bloom upsampling relies on to add
            // onto a level; clearing starts from the value given when the pass begins.
            a.loadOp = limpiar_color ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
            a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
            a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
            a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
            // An undefined initial layout lets the driver discard the old pixels, which is fine
            // before a clear. A loading pass must instead name the layout the image was really
            // left in, and that is final_color because the clearing pass over the same image ended
            // with it.
            a.initialLayout = limpiar_color ? VK_IMAGE_LAYOUT_UNDEFINED : final_color;
            a.finalLayout = final_color;
            ref_color.attachment = static_cast<std::uint32_t>(adjuntos.size());
            adjuntos.push_back(a);
            sub.colorAttachmentCount = 1;
            sub.pColorAttachments = &ref_color;
        }
        // Depth is cleared at the start of each such pass but stored at the end, since it is
        // sampled afterwards. It finishes in the read-only depth layout, the same one crear writes
        // into the descriptors as kProfLectura.
        if (profundidad) {
            VkAttachmentDescription a{};
            a.format = VK_FORMAT_D32_SFLOAT;
            a.samples = VK_SAMPLE_COUNT_1_BIT;
            a.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
            a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
            a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
            a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
            a.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
            a.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
            ref_prof.attachment = static_cast<std::uint32_t>(adjuntos.size());
            adjuntos.push_back(a);
            sub.pDepthStencilAttachment = &ref_prof;
        }
        const VkAccessFlags todo = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        // The first entry makes earlier writes, the check dispatch and previous passes included,
        // visible to this pass; the second does the same for whatever follows. This is why dibujar
        // records no barriers between its render passes. Narrowing the stages or access masks
        // would mean adding them there.
        const VkSubpassDependency dependencias[2] = {
            {VK_SUBPASS_EXTERNAL, 0, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
             VK_ACCESS_MEMORY_WRITE_BIT, todo, 0},
            {0, VK_SUBPASS_EXTERNAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
             VK_ACCESS_MEMORY_WRITE_BIT, todo, 0},
        };
        auto info = estructura<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
        info.attachmentCount = static_cast<std::uint32_t>(adjuntos.size());
        info.pAttachments = adjuntos.data();
        info.subpassCount = 1;
        info.pSubpasses = &sub;
        info.dependencyCount = 2;
        info.pDependencies = dependencias;
        VkRenderPass p = VK_NULL_HANDLE;
        // Registered for destruction only when created; on failure the caller gets a null handle
        // and the list stays free of nulls, which the destructor counts on.
        if (vkCreateRenderPass(e_.dispositivo, &info, nullptr, &p) == VK_SUCCESS) e_.pasadas.push_back(p);
        return p;
    }

    // The views must come in the pass's attachment order, such as hdr and then depth for the scene
    // pass, and each must be at least t in size.
    VkFramebuffer marco(VkRenderPass pasada, std::vector<VkImageView> vistas, Tamano t) {
        auto info = estructura<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
        info.renderPass = pasada;
        info.attachmentCount = static_cast<std::uint32_t>(vistas.size());
        info.pAttachments = vistas.data();
        info.width = t.ancho;
        info.height = t.alto;
        info.layers = 1;
        VkFramebuffer m = VK_NULL_HANDLE;
        if (vkCreateFramebuffer(e_.dispositivo, &info, nullptr, &m) == VK_SUCCESS) e_.marcos.push_back(m);
        return m;
    }

    // Each call creates a fresh module, with no sharing: vs_pantalla ends up with one per
    // full-screen pipeline. They stay in e_.modulos until the scene is destroyed.
    VkShaderModule modulo(Etapa etapa) {
        const auto codigo = codigo_de(etapa);
        auto info = estructura<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
        // Vulkan wants the size in bytes although pCode points at 32-bit words, so size_bytes is
        // used and not the element count.
        info.codeSize = codigo.size_bytes();
        info.pCode = codigo.data();
        VkShaderModule m = VK_NULL_HANDLE;
        if (vkCreateShaderModule(e_.dispositivo, &info, nullptr, &m) == VK_SUCCESS) e_.modulos.push_back(m);
        return m;
    }

    // The pipeline choices that vary within this scene; tuberia fixes everything else. crear fills
    // it by position, so inserting or reordering a field shifts the meaning of the values after it
    // in each of those lines.
    struct Descripcion {
        Etapa vertice;
        // Empty for the shadow pipelines, which then have one shader stage and no colour
        // attachment.
        std::optional<Etapa> fragmento;
        VkPipelineLayout disposicion;
        // Turns on the two vertex buffers, gem mesh and per-gem instances. Without it the pipeline
        // has no vertex input, and the vertex shader must work out its output from the vertex and
        // instance index.
        bool con_gemas = false;
        VkRenderPass pasada = VK_NULL_HANDLE;
        // Adds the output to what is already in the target instead of replacing it.
        bool sumar = false;
        // Separate from con_profundidad so that a draw can be hidden by nearer geometry without
        // hiding anything itself, as the sky and sparks are.
        bool escribe_profundidad = false;
        VkCompareOp prueba = VK_COMPARE_OP_LESS;
        bool con_profundidad = false;
        bool sesgo = false;
        bool quitar_traseras = false;
    };

    // A render pipeline from the compact description of the scene's table.
    VkPipeline tuberia(const Descripcion& d) {
        VkPipelineShaderStageCreateInfo etapas[2]{};
        etapas[0] = estructura<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
        etapas[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
        etapas[0].module = modulo(d.vertice);
        etapas[0].pName = "main";
        // Counts the stages in use; the second array element stays zeroed and unread when there is
        // no fragment stage.
        std::uint32_t n = 1;
        if (d.fragmento) {
            etapas[1] = estructura<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
            etapas[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
            etapas[1].module = modulo(*d.fragmento);
            etapas[1].pName = "main";
            n = 2;
        }
        // Strides in bytes: a mesh vertex is two groups of three floats, 2 x 12 = 24, and an
        // instance is two groups of four, 2 x 16 = 32. The attribute offsets 12 and 16 mark the
        // second group in each. The 32 must agree with the eight floats per gem that crear divides
        // by.
        const VkVertexInputBindingDescription enlaces[2] = {{0, 24, VK_VERTEX_INPUT_RATE_VERTEX},
                                                            {1, 32, VK_VERTEX_INPUT_RATE_INSTANCE}};
        const VkVertexInputAttributeDescription atributos[4] = {{0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0},
                                                                {1, 0, VK_FORMAT_R32G32B32_SFLOAT, 12},
                                                                {2, 1, VK_FORMAT_R32G32B32A32_SFLOAT, 0},
                                                                {3, 1, VK_FORMAT_R32G32B32A32_SFLOAT, 16}};
        auto entrada = estructura<VkPipelineVertexInputStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
        if (d.con_gemas) {
            entrada.vertexBindingDescriptionCount = 2;
            entrada.pVertexBindingDescriptions = enlaces;
            entrada.vertexAttributeDescriptionCount = 4;
            entrada.pVertexAttributeDescriptions = atributos;
        }
        auto montaje = estructura<VkPipelineInputAssemblyStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
        montaje.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        auto vista = estructura<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
        // Only the counts are fixed here. The rectangles are dynamic state, so fijar_vista has to
        // run in the command buffer before a draw with any of these pipelines.
        vista.viewportCount = 1;
        vista.scissorCount = 1;
        auto raster = estructura<VkPipelineRasterizationStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
        raster.polygonMode = VK_POLYGON_MODE_FILL;
        raster.cullMode = d.quitar_traseras ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE;
        raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
        raster.lineWidth = 1.0f;
        // Pushes the stored shadow depth away from the light, by a constant plus a share that
        // grows with the slope, so that a surface does not shadow itself through rounding.
        if (d.sesgo) {
            raster.depthBiasEnable = VK_TRUE;
            raster.depthBiasConstantFactor = 2.0f;
            raster.depthBiasSlopeFactor = 2.0f;
        }
        auto muestras = estructura<VkPipelineMultisampleStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
        muestras.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        auto prof = estructura<VkPipelineDepthStencilStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
        prof.depthTestEnable = d.con_profundidad;
        prof.depthWriteEnable = d.escribe_profundidad;
        prof.depthCompareOp = d.prueba;
        // Zeroed, so blending is off unless sumar is set. The write mask must still be given,
        // because a mask of zero would write no channel at all.
        VkPipelineColorBlendAttachmentState mezcla{};
        mezcla.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                                VK_COLOR_COMPONENT_A_BIT;
        if (d.sumar) {
            // colour = source + destination; alpha = source alpha
            mezcla.blendEnable = VK_TRUE;
            mezcla.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
            mezcla.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
            mezcla.colorBlendOp = VK_BLEND_OP_ADD;
            mezcla.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            mezcla.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
            mezcla.alphaBlendOp = VK_BLEND_OP_ADD;
        }
        auto color = estructura<VkPipelineColorBlendStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
        // Must equal the colour attachment count of the subpass: none in the shadow pass, one in
        // the others.
        color.attachmentCount = d.fragmento ? 1 : 0;
        color.pAttachments = &mezcla;
        const VkDynamicState dinamicos[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
        auto dinamico = estructura<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
        dinamico.dynamicStateCount = 2;
        dinamico.pDynamicStates = dinamicos;

        auto info = estructura<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
        info.stageCount = n;
        info.pStages = etapas;
        info.pVertexInputState = &entrada;
        info.pInputAssemblyState = &montaje;
        info.pViewportState = &vista;
        info.pRasterizationState = &raster;
        info.pMultisampleState = &muestras;
        info.pDepthStencilState = &prof;
        info.pColorBlendState = &color;
        info.pDynamicState = &dinamico;
        info.layout = d.disposicion;
        info.renderPass = d.pasada;
        VkPipeline p = VK_NULL_HANDLE;
        // A missing module gives a null pipeline without calling the driver. crear looks through
        // the whole table afterwards and turns any such gap into an error.
        if (!etapas[0].module || (d.fragmento && !etapas[1].module)) return p;
        avisar("vkCreateGraphicsPipelines", vkCreateGraphicsPipelines(e_.dispositivo, VK_NULL_HANDLE, 1, &info, nullptr, &p));
        return p;
    }

private:
    // Borrowed, not owned: the scene must outlive the Constructor, which is a short-lived local in
    // both crear and leer_errores.
    EscenaGpu& e_;
};

// Says what a shader binding holds. Several kinds share one descriptor type, such as textura with
// profundidad and filtro with comparacion; for those the different name only helps the reader of
// crear.
enum class Tipo { uniforme, textura, profundidad, filtro, comparacion, lectura, escritura };

// Builds a set layout whose binding numbers are the positions in the list, so {uniforme,
// profundidad, comparacion} gives bindings 0, 1 and 2. It also creates the matching pipeline
// layout. The set layout is returned, while the pipeline layout is only appended to
// disposiciones_tuberia, where crear finds it by the order of the calls.
VkDescriptorSetLayout disposicion(EscenaGpu& e, std::initializer_list<Tipo> tipos) {
    std::vector<VkDescriptorSetLayoutBinding> enlaces;
    for (auto t : tipos) {
        VkDescriptorSetLayoutBinding b{};
        b.binding = static_cast<std::uint32_t>(enlaces.size());
        b.descriptorCount = 1;
        b.stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
        switch (t) {
            case Tipo::uniforme: b.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER; break;
            case Tipo::textura:
            case Tipo::profundidad: b.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE; break;
            case Tipo::filtro:
            case Tipo::comparacion: b.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER; break;
            case Tipo::lectura:
            case Tipo::escritura:
                // Storage buffers belong to the compute check here, so these bindings replace the
                // vertex and fragment visibility set above with compute alone.
                b.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
                b.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
                break;
        }
        enlaces.push_back(b);
    }
    auto info = estructura<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    info.bindingCount = static_cast<std::uint32_t>(enlaces.size());
    info.pBindings = enlaces.data();
    VkDescriptorSetLayout d = VK_NULL_HANDLE;
    if (vkCreateDescriptorSetLayout(e.dispositivo, &info, nullptr, &d) == VK_SUCCESS) e.disposiciones.push_back(d);
    auto tub = estructura<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    tub.setLayoutCount = 1;
    tub.pSetLayouts = &d;
    VkPipelineLayout p = VK_NULL_HANDLE;
    if (vkCreatePipelineLayout(e.dispositivo, &tub, nullptr, &p) == VK_SUCCESS) e.disposiciones_tuberia.push_back(p);
    return d;
}

// One resource of a bind group, in binding order.
struct Recurso {
    VkDescriptorType tipo;
    VkBuffer bufer = VK_NULL_HANDLE;
    VkImageView vista = VK_NULL_HANDLE;
    // The layout the image will be in when a shader samples it. It has to match the final layout
    // of the pass that wrote the image.
    VkImageLayout disposicion = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    VkSampler muestreador = VK_NULL_HANDLE;
};

// The three small builders fill just the handles that apply and leave the rest null; enlazar tells
// the kinds apart by which handle is set.
Recurso de_bufer(VkBuffer b, VkDescriptorType t) { return {t, b, VK_NULL_HANDLE, {}, VK_NULL_HANDLE}; }
// The default suits colour targets. Depth images need the read-only depth layout passed
// explicitly, because their passes end in that one.
Recurso de_vista(VkImageView v, VkImageLayout d = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) {
    return {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_NULL_HANDLE, v, d, VK_NULL_HANDLE};
}
Recurso de_muestreador(VkSampler s) { return {VK_DESCRIPTOR_TYPE_SAMPLER, VK_NULL_HANDLE, VK_NULL_HANDLE, {}, s}; }

// Allocates a set and writes the resources to bindings 0, 1, 2 and so on, in list order, so the
// list must mirror the one given to disposicion for d. Returns a null set when the pool cannot
// supply one.
VkDescriptorSet enlazar(EscenaGpu& e, VkDescriptorSetLayout d, std::initializer_list<Recurso> recursos) {
    auto info = estructura<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    info.descriptorPool = e.reserva;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &d;
    VkDescriptorSet g = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(e.dispositivo, &info, &g) != VK_SUCCESS) return g;
    // Sized up front because each write keeps a pointer into these vectors until
    // vkUpdateDescriptorSets reads them. Growing them with push_back could move the elements and
    // leave those pointers dangling.
    std::vector<VkDescriptorBufferInfo> bufs(recursos.size());
    std::vector<VkDescriptorImageInfo> imgs(recursos.size());
    std::vector<VkWriteDescriptorSet> escrituras;
    std::uint32_t i = 0;
    for (const auto& r : recursos) {
        auto w = estructura<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        w.dstSet = g;
        w.dstBinding = i;
        w.descriptorCount = 1;
        w.descriptorType = r.tipo;
        if (r.bufer) {
            bufs[i] = {r.bufer, 0, VK_WHOLE_SIZE};
            w.pBufferInfo = &bufs[i];
        } else {
            // One structure serves images and samplers: a view leaves the sampler null, and a
            // sampler leaves the view null with an undefined layout.
            imgs[i] = {r.muestreador, r.vista, r.vista ? r.disposicion : VK_IMAGE_LAYOUT_UNDEFINED};
            w.pImageInfo = &imgs[i];
        }
        escrituras.push_back(w);
        ++i;
    }
    vkUpdateDescriptorSets(e.dispositivo, static_cast<std::uint32_t>(escrituras.size()), escrituras.data(), 0, nullptr);
    return g;
}

// Tolerates null handles, so it also fits buffers that were never made, such as the timestamp
// buffers on a queue without timestamps.
void destruir_bufer(VkDevice d, Bufer& b) {
    if (b.bufer) vkDestroyBuffer(d, b.bufer, nullptr);
    if (b.memoria) vkFreeMemory(d, b.memoria, nullptr);
}

// The view goes before the image it refers to, and the memory last. Like destruir_bufer, it leaves
// the handles in place, so it must not run twice on the same object.
void destruir_imagen(VkDevice d, Imagen& im) {
    if (im.vista) vkDestroyImageView(d, im.vista, nullptr);
    if (im.imagen) vkDestroyImage(d, im.imagen, nullptr);
    if (im.memoria) vkFreeMemory(d, im.memoria, nullptr);
}

// Sets both dynamic rectangles. For a height of 720 the viewport starts at y 720 with height -720,
// so clip y +1 lands on row 0 and -1 on row 720. The scissor is not flipped and covers the full
// target.
void fijar_vista(VkCommandBuffer cmd, Tamano t) {
    // A flipped viewport keeps clip space y pointing up, as the scene's matrices and the
    // full-screen triangle expect; the winding stays counter-clockwise for front faces.
    const VkViewport v{0.0f, static_cast<float>(t.alto), static_cast<float>(t.ancho), -static_cast<float>(t.alto),
                       0.0f, 1.0f};
    const VkRect2D r{{0, 0}, {t.ancho, t.alto}};
    vkCmdSetViewport(cmd, 0, 1, &v);
    vkCmdSetScissor(cmd, 0, 1, &r);
}

}  // namespace

EscenaGpu::~EscenaGpu() {
    // The presentation thread ends with its channel and takes its swapchain with it.
    avance.cerrar();
    // There is no thread to join when the scene has no window or when crear failed before starting
    // it, and joining then would throw. The join comes before any Vulkan object is destroyed,
    // since the thread works on this same scene.
    if (presentador.joinable()) presentador.join();
    const VkDevice d = dispositivo;
    if (d) {
        // Frames may still be running on the card, and destroying objects that pending commands
        // use is not allowed.
        vkDeviceWaitIdle(d);
        // This list is a fixed table, so it can hold nulls: the window pipeline without a surface,
        // or entries not reached when crear stopped early.
        for (auto p : tuberias)
            if (p) vkDestroyPipeline(d, p, nullptr);
        for (auto m : marcos) vkDestroyFramebuffer(d, m, nullptr);
        for (auto p : pasadas) vkDestroyRenderPass(d, p, nullptr);
        for (auto p : disposiciones_tuberia) vkDestroyPipelineLayout(d, p, nullptr);
        for (auto l : disposiciones) vkDestroyDescriptorSetLayout(d, l, nullptr);
        for (auto m : modulos) vkDestroyShaderModule(d, m, nullptr);
        // Destroying the pool also frees the descriptor sets taken from it, so the grupo_ handles
        // need no release of their own. The same goes for the command buffers and their pool
        // further down.
        if (reserva) vkDestroyDescriptorPool(d, reserva, nullptr);
        if (lineal) vkDestroySampler(d, lineal, nullptr);
        if (cmp) vkDestroySampler(d, cmp, nullptr);
        for (auto* im : {&sombra, &hdr, &profundidad, &final, &oclusion}) destruir_imagen(d, *im);
        for (auto& im : resplandor) destruir_imagen(d, im);
        for (auto* b : {&uniforme, &uniforme_ventana, &malla, &instancias, &tabla, &errores, &resolver, &lectura_errores})
            destruir_bufer(d, *b);
        for (auto& b : lectura_marcas) destruir_bufer(d, b);
        if (consultas) vkDestroyQueryPool(d, consultas, nullptr);
        if (linea_tiempo) vkDestroySemaphore(d, linea_tiempo, nullptr);
        if (comandos) vkDestroyCommandPool(d, comandos, nullptr);
        vkDestroyDevice(d, nullptr);
    }
    // The surface belongs to the instance and not to the device, so it is released between the
    // two, even when no device was ever created.
    if (superficie) vkDestroySurfaceKHR(instancia, superficie, nullptr);
    if (instancia) vkDestroyInstance(instancia, nullptr);
}

// Returns a complete scene or an error text. With no ventana it runs without a surface: no
// swapchain extension, window pass, window pipeline or presentation thread. aceptar_cpu allows a
// software adapter to be chosen.
nucleo::Resultado<std::unique_ptr<EscenaGpu>> crear(const Opciones& opciones, const VentanaEscena* ventana,
                                                    bool aceptar_cpu) {
    // This build reaches the card through Vulkan only: a Direct3D 12 request has no adapter.
    if (opciones.dx12) return nucleo::fallo("sin_dx12");
    const std::string sin = "sin_vulkan";
    auto e = std::make_unique<EscenaGpu>();
    // Vulkan rejects images with a zero extent, so a requested side of 0 becomes 1.
    e->render = {std::max(opciones.ancho, 1u), std::max(opciones.alto, 1u)};

    // 1-2. Instance with the window's extensions, and the surface.
    auto aplicacion = estructura<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    aplicacion.pApplicationName = "kestrun";
    // Version 1.2 is the floor for the whole scene: timeline semaphores and the driver-properties
    // query used below are part of its core. Adapters that report less are skipped in the loop.
    aplicacion.apiVersion = VK_API_VERSION_1_2;
    std::vector<const char*> extensiones;
    if (ventana)
        for (const auto& x : ventana->extensiones) extensiones.push_back(x.c_str());
    auto info = estructura<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    info.pApplicationInfo = &aplicacion;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensiones.size());
    info.ppEnabledExtensionNames = extensiones.data();
    if (vkCreateInstance(&info, nullptr, &e->instancia) != VK_SUCCESS) return nucleo::fallo(sin);
    if (ventana) {
        // Created before an adapter is chosen, because the choice depends on which queue families
        // can present to this surface.
        e->superficie = ventana->crear_superficie ? ventana->crear_superficie(e->instancia) : VK_NULL_HANDLE;
        if (!e->superficie) return nucleo::fallo(sin);
    }

    // 3-4. The most powerful adapter that can draw (and present on the surface); software only
    // when asked for.
    std::uint32_t n = 0;
    vkEnumeratePhysicalDevices(e->instancia, &n, nullptr);
    std::vector<VkPhysicalDevice> fisicos(n);
    if (n) vkEnumeratePhysicalDevices(e->instancia, &n, fisicos.data());
    // Below the lowest rank, so that a software adapter, ranked 0, can still be accepted when it
    // is allowed.
    int mejor = -1;
    bool software = false;
    for (auto d : fisicos) {
        VkPhysicalDeviceProperties p;
        vkGetPhysicalDeviceProperties(d, &p);
        if (p.apiVersion < VK_API_VERSION_1_2) continue;
        if (p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU && !aceptar_cpu) {
            // Remembered so that, if nothing is chosen, the error can say that a software adapter
            // was turned down instead of reporting no Vulkan at all.
            software = true;
            continue;
        }
        std::uint32_t nf = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(d, &nf, nullptr);
        std::vector<VkQueueFamilyProperties> familias(nf);
        vkGetPhysicalDeviceQueueFamilyProperties(d, &nf, familias.data());
        std::optional<std::uint32_t> familia;
        // Takes the first family that does graphics and compute, and presents when there is a
        // surface. One family must do it all because dibujar records the check dispatch and the
        // draws in a single command buffer for a single queue.
        for (std::uint32_t i = 0; i < nf && !familia; ++i) {
            const auto f = familias[i].queueFlags;
            if (!(f & VK_QUEUE_GRAPHICS_BIT) || !(f & VK_QUEUE_COMPUTE_BIT)) continue;
            VkBool32 presenta = VK_TRUE;
            if (e->superficie) vkGetPhysicalDeviceSurfaceSupportKHR(d, i, e->superficie, &presenta);
            if (presenta) familia = i;
        }
        // Strictly better ranks replace the current choice, so among equals the first one listed
        // stays. With integrated (3), dedicated (4), dedicated (4), the second adapter is kept.
        if (!familia || rango(p.deviceType) <= mejor) continue;
        mejor = rango(p.deviceType);
        e->fisico = d;
        e->familia = *familia;
    }
    if (!e->fisico) return nucleo::fallo(software ? std::string(kSoloSoftware) : sin);
    auto driver = estructura<VkPhysicalDeviceDriverProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES);
    auto propiedades = estructura<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    propiedades.pNext = &driver;
    vkGetPhysicalDeviceProperties2(e->fisico, &propiedades);
    const auto& basicas = propiedades.properties;
    e->nombre = basicas.deviceName;
    const std::string nombre_driver = driver.driverName, info_driver = driver.driverInfo;
    // Joins the two texts with a space only when both are present, so that a driver that fills in
    // just one leaves no stray blank.
    e->driver = nombre_driver.empty() ? info_driver
                : info_driver.empty() ? nombre_driver
                                      : nombre_driver + " " + info_driver;
    e->tipo = texto_tipo(basicas.deviceType);
    vkGetPhysicalDeviceMemoryProperties(e->fisico, &e->memorias);

    // 5. Device, with timestamps when the queue can write them.
    std::uint32_t nf = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(e->fisico, &nf, nullptr);
    std::vector<VkQueueFamilyProperties> familias(nf);
    vkGetPhysicalDeviceQueueFamilyProperties(e->fisico, &nf, familias.data());
    // Both are needed: the device-wide limit, and valid timestamp bits in the chosen family. When
    // false, no query pool or timestamp buffers are made and dibujar skips its timing commands.
    e->marcas = basicas.limits.timestampComputeAndGraphics && familias[e->familia].timestampValidBits > 0;
    // Nanoseconds per timestamp tick, the factor that turns a difference between two query values
    // into time.
    e->periodo_ns = basicas.limits.timestampPeriod;
    const float prioridad = 1.0f;
    auto cola = estructura<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    cola.queueFamilyIndex = e->familia;
    cola.queueCount = 1;
    cola.pQueuePriorities = &prioridad;
    auto v12 = estructura<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
    // Features are off unless asked for, and the per-frame semaphore created at the end of this
    // function is a timeline one.
    v12.timelineSemaphore = VK_TRUE;
    const char* ext_dispositivo[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    auto dinfo = estructura<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    dinfo.pNext = &v12;
    dinfo.queueCreateInfoCount = 1;
    dinfo.pQueueCreateInfos = &cola;
    dinfo.enabledExtensionCount = e->superficie ? 1 : 0;
    dinfo.ppEnabledExtensionNames = ext_dispositivo;
    if (const auto r = vkCreateDevice(e->fisico, &dinfo, nullptr, &e->dispositivo); r != VK_SUCCESS)
        return nucleo::fallo(fmt::format("dispositivo: VkResult {}", static_cast<int>(r)));
    vkGetDeviceQueue(e->dispositivo, e->familia, 0, &e->cola);

    // 6. The surface's format, present mode and size.
    if (e->superficie) {
        std::uint32_t nfo = 0;
        std::vector<VkSurfaceFormatKHR> formatos;
        // The usual pair of calls, first the count and then the data. A failure in either leaves
        // the list empty, and elegir_formato decides what that means; without a result the scene
        // is refused. The present modes below are read the same way.
        if (vkGetPhysicalDeviceSurfaceFormatsKHR(e->fisico, e->superficie, &nfo, nullptr) == VK_SUCCESS) {
            formatos.resize(nfo);
            if (vkGetPhysicalDeviceSurfaceFormatsKHR(e->fisico, e->superficie, &nfo, formatos.data()) != VK_SUCCESS)
                formatos.clear();
        }
        const auto formato = elegir_formato(formatos);
        if (!formato) return nucleo::fallo("sin_formato");
        e->formato_superficie = *formato;
        std::uint32_t nm = 0;
        std::vector<VkPresentModeKHR> modos;
        if (vkGetPhysicalDeviceSurfacePresentModesKHR(e->fisico, e->superficie, &nm, nullptr) == VK_SUCCESS) {
            modos.resize(nm);
            if (vkGetPhysicalDeviceSurfacePresentModesKHR(e->fisico, e->superficie, &nm, modos.data()) != VK_SUCCESS)
                modos.clear();
        }
        e->modo_presentacion = elegir_modo(modos);
        e->modo = std::string(nombre_modo(e->modo_presentacion));
        const auto t = ventana->tamano ? ventana->tamano() : Tamano{};
        e->ventana = tamano_superficie(t.ancho, t.alto);
    }

    auto pool = estructura<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // Lets one command buffer be reset by itself, which dibujar does when it reuses a slot;
    // otherwise only the whole pool could be reset, including buffers still in flight.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = e->familia;
    if (vkCreateCommandPool(e->dispositivo, &pool, nullptr, &e->comandos) != VK_SUCCESS)
        return nucleo::fallo("dispositivo: sin comandos");

    // Everything its methods read from the scene is set by this point: device, memory table, queue
    // and command pool.
    Constructor c(*e);
    const auto memoria = [] { return nucleo::fallo("dispositivo: sin memoria"); };

    // 8-9. Buffers.
    const auto u0 = uniformes(0.0f, e->render.ancho, e->render.alto);
    const auto malla_gemas = malla_gema();
    // The shortest runs draw a sixteenth of the field: the software card's vertex stage takes a
    // fresh block for every gem it draws, and that, not the pixels, is most of a frame there.
    const auto gemas = bench::ejecucion_breve() ? una_gema_de_cada(colocar_gemas(), 16) : colocar_gemas();
    // Eight floats describe one gem, the 32-byte instance stride in tuberia, so 8000 floats would
    // mean 1000 instances. dibujar passes this as the instance count.
    e->gemas = static_cast<std::uint32_t>(gemas.size() / 8);
    const auto tabla = tabla_comprobar();
    const std::uint32_t cero = 0;
    const std::array<float, 4> ventana_cero{};
    // Element counts are multiplied by 4 to get bytes. The chain stops at the first failure, and
    // buffers already made remain in the scene for its destructor.
    if (!c.bufer_con(e->uniforme, u0.data(), u0.size() * 4, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT) ||
        !c.bufer_con(e->uniforme_ventana, ventana_cero.data(), 16, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT) ||
        !c.bufer_con(e->malla, malla_gemas.flotantes.data(), malla_gemas.flotantes.size() * 4,
                     VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) ||
        !c.bufer_con(e->instancias, gemas.data(), std::max<std::size_t>(gemas.size(), 8) * 4,
                     VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) ||
        !c.bufer_con(e->tabla, tabla.data(), tabla.size() * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT) ||
        !c.bufer_con(e->errores, &cero, 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT))
        return memoria();

    // 10-11. Timestamps, read-backs, textures and samplers.
    if (e->marcas) {
        auto q = estructura<VkQueryPoolCreateInfo>(VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO);
        q.queryType = VK_QUERY_TYPE_TIMESTAMP;
        // Two queries, start and end, for each of four slots. dibujar uses 2 * hueco and the one
        // after it.
        q.queryCount = 8;
        if (vkCreateQueryPool(e->dispositivo, &q, nullptr, &e->consultas) != VK_SUCCESS) return memoria();
        // Four slots 256 bytes apart, 4 x 256 = 1024. Each uses the first 16 bytes of its part for
        // two 64-bit timestamps, which is also the size of each read-back buffer below.
        if (!c.bufer(e->resolver, 1024, VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT, false))
            return memoria();
        for (auto& b : e->lectura_marcas)
            if (!c.bufer(b, 16, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true)) return memoria();
    }
    if (!c.bufer(e->lectura_errores, 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true)) return memoria();
    const Tamano r = e->render;
    // The shadow map's 2048 is repeated in its framebuffer, render area and viewport, so a change
    // of size has to be made in all of them.
    if (!c.imagen(e->sombra, {2048, 2048}, VK_FORMAT_D32_SFLOAT, true) ||
        !c.imagen(e->hdr, r, VK_FORMAT_R16G16B16A16_SFLOAT, false) ||
        !c.imagen(e->profundidad, r, VK_FORMAT_D32_SFLOAT, true) ||
        !c.imagen(e->final, r, VK_FORMAT_R8G8B8A8_SRGB, false) || !c.imagen(e->oclusion, r, VK_FORMAT_R8_UNORM, false))
        return memoria();
    // Array index i holds bloom level i + 1, so resplandor[0] is level 1. dibujar counts levels
    // from 1 and subtracts 1 to reach these entries.
    for (std::uint32_t i = 0; i < 5; ++i)
        if (!c.imagen(e->resplandor[i], nivel_resplandor(r, i + 1), VK_FORMAT_R16G16B16A16_SFLOAT, false))
            return memoria();
    auto m = estructura<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    m.magFilter = VK_FILTER_LINEAR;
    m.minFilter = VK_FILTER_LINEAR;
    m.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    m.addressModeU = m.addressModeV = m.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    m.minLod = 0.0f;
    m.maxLod = 32.0f;
    if (vkCreateSampler(e->dispositivo, &m, nullptr, &e->lineal) != VK_SUCCESS) return memoria();
    // The same description is reused with comparison turned on: cmp returns the outcome of a depth
    // test where lineal returns a filtered value. The shadow map is bound together with this one.
    m.compareEnable = VK_TRUE;
    m.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    if (vkCreateSampler(e->dispositivo, &m, nullptr, &e->cmp) != VK_SUCCESS) return memoria();

    // 12. Layouts, bind groups, passes and the 14 pipelines.
    using T = Tipo;
    // The order of these seven calls matters: each appends a pipeline layout, and the dt[0] to
    // dt[6] used below refer to them by that position.
    const auto d_uniforme = disposicion(*e, {T::uniforme});
    const auto d_escena = disposicion(*e, {T::uniforme, T::profundidad, T::comparacion});
    const auto d_post = disposicion(*e, {T::textura, T::filtro});
    const auto d_tono = disposicion(*e, {T::textura, T::filtro, T::textura, T::textura});
    const auto d_prof = disposicion(*e, {T::profundidad});
    const auto d_ventana = disposicion(*e, {T::textura, T::filtro, T::uniforme});
    const auto d_comprobar = disposicion(*e, {T::lectura, T::escritura});
    // If one creation had failed, later layouts would have moved down a place and pipelines would
    // pick up the wrong one, so anything but seven ends the setup.
    if (e->disposiciones_tuberia.size() != 7) return memoria();
    const auto& dt = e->disposiciones_tuberia;

    // Room to spare: the sets below number 12 of 16 and take 3 uniform buffers, 12 images, 9
    // samplers and 2 storage buffers. A new set must still fit both the set limit and the limit
    // for each type.
    const VkDescriptorPoolSize tamanos[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 8},
                                            {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 16},
                                            {VK_DESCRIPTOR_TYPE_SAMPLER, 16},
                                            {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 4}};
    auto pinfo = estructura<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    pinfo.maxSets = 16;
    pinfo.poolSizeCount = 4;
    pinfo.pPoolSizes = tamanos;
    if (vkCreateDescriptorPool(e->dispositivo, &pinfo, nullptr, &e->reserva) != VK_SUCCESS) return memoria();
    constexpr auto kUni = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    constexpr auto kAlm = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    constexpr auto kProfLectura = VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    e->grupo_uniforme = enlazar(*e, d_uniforme, {de_bufer(e->uniforme.bufer, kUni)});
    e->grupo_escena = enlazar(*e, d_escena, {de_bufer(e->uniforme.bufer, kUni), de_vista(e->sombra.vista, kProfLectura),
                                             de_muestreador(e->cmp)});
    e->grupo_comprobar = enlazar(*e, d_comprobar, {de_bufer(e->tabla.bufer, kAlm), de_bufer(e->errores.bufer, kAlm)});
    // Source 0 is the full scene image and source i is bloom level i. With this numbering a pass
    // that reads level i binds grupo_origen[i].
    e->grupo_origen[0] = enlazar(*e, d_post, {de_vista(e->hdr.vista), de_muestreador(e->lineal)});
    for (std::size_t i = 1; i <= 5; ++i)
        e->grupo_origen[i] = enlazar(*e, d_post, {de_vista(e->resplandor[i - 1].vista), de_muestreador(e->lineal)});
    e->grupo_tono = enlazar(*e, d_tono, {de_vista(e->hdr.vista), de_muestreador(e->lineal),
                                         de_vista(e->resplandor[0].vista), de_vista(e->oclusion.vista)});
    e->grupo_oclusion = enlazar(*e, d_prof, {de_vista(e->profundidad.vista, kProfLectura)});
    e->grupo_ventana = enlazar(*e, d_ventana, {de_vista(e->final.vista), de_muestreador(e->lineal),
                                               de_bufer(e->uniforme_ventana.bufer, kUni)});

    constexpr auto kLectura = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    e->pasada_sombra = c.pasada(std::nullopt, false, true, kLectura);
    e->pasada_escena = c.pasada(VK_FORMAT_R16G16B16A16_SFLOAT, true, true, kLectura);
    // limpiar_hdr and cargar_hdr differ only in load operation and initial layout. Vulkan treats
    // such passes as compatible, so a framebuffer or pipeline made for one can be used with the
    // other, as the upsampling in dibujar does.
    e->limpiar_hdr = c.pasada(VK_FORMAT_R16G16B16A16_SFLOAT, true, false, kLectura);
    e->cargar_hdr = c.pasada(VK_FORMAT_R16G16B16A16_SFLOAT, false, false, kLectura);
    e->limpiar_r8 = c.pasada(VK_FORMAT_R8_UNORM, true, false, kLectura);
    e->limpiar_srgb = c.pasada(VK_FORMAT_R8G8B8A8_SRGB, true, false, kLectura);
    if (e->superficie)
        e->limpiar_superficie =
            c.pasada(e->formato_superficie.format, true, false, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    e->marco_sombra = c.marco(e->pasada_sombra, {e->sombra.vista}, {2048, 2048});
    e->marco_escena = c.marco(e->pasada_escena, {e->hdr.vista, e->profundidad.vista}, r);
    for (std::size_t i = 0; i < 5; ++i)
        e->marco_resplandor[i] = c.marco(e->limpiar_hdr, {e->resplandor[i].vista}, e->resplandor[i].tamano);
    e->marco_oclusion = c.marco(e->limpiar_r8, {e->oclusion.vista}, r);
    e->marco_final = c.marco(e->limpiar_srgb, {e->final.vista}, r);

    using E = Etapa;
    using D = Constructor::Descripcion;
    const auto menor = VK_COMPARE_OP_LESS;
    auto& t = e->tuberias;
    auto& dd = e->disposicion_de;
    // The pipeline layout for each entry of the table, in the order of the Tuberia indices.
    // dibujar binds descriptor sets through it, so each entry must be the same layout that its
    // pipeline is created with below.
    dd = {dt[0], dt[0], dt[1], dt[1], dt[1], dt[0], dt[0], dt[2], dt[2], dt[2], dt[4], dt[3], dt[5], dt[6]};
    t[Tuberia::sombra_terreno] = c.tuberia(D{E::vs_sombra_terreno, {}, dt[0], false, e->pasada_sombra, false, true, menor, true, true});
    t[Tuberia::sombra_gema] = c.tuberia(D{E::vs_sombra_gema, {}, dt[0], true, e->pasada_sombra, false, true, menor, true, true});
    t[Tuberia::terreno] = c.tuberia(D{E::vs_terreno, E::fs_terreno, dt[1], false, e->pasada_escena, false, true, menor, true});
    // The one entry that drops back faces, so the gem mesh has to be wound counter-clockwise as
    // seen from outside.
    t[Tuberia::gema] = c.tuberia(D{E::vs_gema, E::fs_gema, dt[1], true, e->pasada_escena, false, true, menor, true, false, true});
    t[Tuberia::agua] = c.tuberia(D{E::vs_agua, E::fs_agua, dt[1], false, e->pasada_escena, false, true, menor, true});
    // Less-or-equal lets fragments at exactly the cleared depth of 1.0 through, which a plain less
    // would reject. Nothing is written to depth.
    t[Tuberia::cielo] = c.tuberia(
        D{E::vs_cielo, E::fs_cielo, dt[0], false, e->pasada_escena, false, false, VK_COMPARE_OP_LESS_OR_EQUAL, true});
    // Additive and without depth writes: sparks add up over one another whatever their order, yet
    // solid geometry in front still hides them.
    t[Tuberia::chispa] = c.tuberia(D{E::vs_chispa, E::fs_chispa, dt[0], false, e->pasada_escena, true, false, menor, true});
    t[Tuberia::umbral] = c.tuberia(D{E::vs_pantalla, E::fs_umbral, dt[2], false, e->limpiar_hdr});
    t[Tuberia::reducir] = c.tuberia(D{E::vs_pantalla, E::fs_reducir, dt[2], false, e->limpiar_hdr});
    // Created against limpiar_hdr but drawn inside cargar_hdr, which is allowed because the two
    // are compatible. Additive blending puts the smaller level on top of the loaded one.
    t[Tuberia::ampliar] = c.tuberia(D{E::vs_pantalla, E::fs_ampliar, dt[2], false, e->limpiar_hdr, true});
    t[Tuberia::ambiente] = c.tuberia(D{E::vs_pantalla, E::fs_ambiente, dt[4], false, e->limpiar_r8});
    t[Tuberia::tono] = c.tuberia(D{E::vs_pantalla, E::fs_tono, dt[3], false, e->limpiar_srgb});
    if (e->superficie) t[Tuberia::ventana] = c.tuberia(D{E::vs_pantalla, E::fs_ventana, dt[5], false, e->limpiar_superficie});
    {
        auto etapa = estructura<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
        etapa.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        etapa.module = c.modulo(E::cs_comprobar);
        etapa.pName = "main";
        auto info_c = estructura<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
        info_c.stage = etapa;
        info_c.layout = dt[6];
        if (etapa.module)
            avisar("vkCreateComputePipelines", vkCreateComputePipelines(e->dispositivo, VK_NULL_HANDLE, 1, &info_c,
                                                                        nullptr, &t[Tuberia::comprobar]));
    }
    // A single check for the whole table. The window entry is the one allowed to be empty, and
    // only when there is no surface.
    for (std::size_t i = 0; i < kTuberias; ++i)
        if (!t[i] && !(i == Tuberia::ventana && !e->superficie)) return nucleo::fallo("dispositivo: sin tuberías");

    // The frame's command buffers and the timeline its submissions signal.
    auto asignar = estructura<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    asignar.commandPool = e->comandos;
    asignar.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    // One per frame slot, the same four that the query pool and the resolve buffer are sized for.
    asignar.commandBufferCount = 4;
    if (vkAllocateCommandBuffers(e->dispositivo, &asignar, e->grabaciones.data()) != VK_SUCCESS) return memoria();
    auto tipo_sem = estructura<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
    tipo_sem.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    auto sem = estructura<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    sem.pNext = &tipo_sem;
    if (vkCreateSemaphore(e->dispositivo, &sem, nullptr, &e->linea_tiempo) != VK_SUCCESS) return memoria();

    // 13. The thread that shows the image in the window.
    if (e->superficie) {
        // Started last, when the rest of the scene is ready for it. The raw pointer stays valid
        // after the return, since moving the unique_ptr does not move the object, and the
        // destructor joins the thread before the memory goes. A failed start is caught and becomes
        // an ordinary error.
        try {
            e->presentador = std::thread([p = e.get()] { presentar(*p); });
        } catch (const std::system_error&) {
            return nucleo::fallo("dispositivo: sin hilo de presentación");
        }
    }
    return e;
}

// Runs one complete render pass that draws a full-screen triangle with one pipeline and one
// descriptor set. limpiar must agree with how pasada was created: true for a clearing pass, which
// needs a clear value, and false for a loading one.
void pasada_pantalla(VkCommandBuffer cmd, VkRenderPass pasada, VkFramebuffer marco, Tamano tamano,
                     VkPipeline tuberia, VkPipelineLayout disposicion, VkDescriptorSet grupo, bool limpiar) {
    const VkClearValue negro{.color = {{0.0f, 0.0f, 0.0f, 1.0f}}};
    auto inicio = estructura<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    inicio.renderPass = pasada;
    inicio.framebuffer = marco;
    inicio.renderArea = {{0, 0}, {tamano.ancho, tamano.alto}};
    inicio.clearValueCount = limpiar ? 1 : 0;
    inicio.pClearValues = &negro;
    vkCmdBeginRenderPass(cmd, &inicio, VK_SUBPASS_CONTENTS_INLINE);
    fijar_vista(cmd, tamano);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, tuberia);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, disposicion, 0, 1, &grupo, 0, nullptr);
    vkCmdDraw(cmd, 3, 1, 0, 0);
    vkCmdEndRenderPass(cmd);
}

// Blocks with no time limit until the timeline reaches envio; a value already passed returns at
// once. False means that the wait itself failed, for example on a lost device.
bool esperar(EscenaGpu& e, std::uint64_t envio) {
    auto espera = estructura<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
    espera.semaphoreCount = 1;
    espera.pSemaphores = &e.linea_tiempo;
    espera.pValues = &envio;
    return vkWaitSemaphores(e.dispositivo, &espera, UINT64_MAX) == VK_SUCCESS;
}

// Records and submits one frame without waiting for it to finish. The result carries the timeline
// value to pass to esperar, whether timestamps were taken, and the slot whose read-back buffer
// will hold them. avance is offered to the presentation thread only when tick is set.
EnvioFotograma dibujar(EscenaGpu& e, float t, bool tick, float avance) {
    const std::uint32_t hueco = e.huecos.siguiente();
    // The slot's previous frame has normally been collected already; its command buffer is
    // rewritten only once the card is done with it.
    if (e.envio_de_hueco[hueco]) esperar(e, e.envio_de_hueco[hueco]);
    const VkCommandBuffer cmd = e.grabaciones[hueco];
    vkResetCommandBuffer(cmd, 0);
    auto inicio = estructura<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    inicio.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd, &inicio);

    // The uniform block goes in with the frame's own commands, so a frame still in flight keeps
    // reading its own time.
    const auto u = uniformes(t, e.render.ancho, e.render.alto);
    // All frames share one uniform buffer. This barrier holds the update back until earlier
    // submissions have finished reading it, and the one after the update makes the new values
    // visible to every stage of this frame.
    auto antes = estructura<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    antes.srcAccessMask = VK_ACCESS_UNIFORM_READ_BIT;
    antes.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &antes, 0,
                         nullptr, 0, nullptr);
    // This command is not allowed inside a render pass, so it has to come before the shadow pass
    // begins.
    vkCmdUpdateBuffer(cmd, e.uniforme.bufer, 0, u.size() * 4, u.data());
    auto despues = estructura<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    despues.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    despues.dstAccessMask = VK_ACCESS_UNIFORM_READ_BIT;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &despues, 0,
                         nullptr, 0, nullptr);

    // Check pass.
    if (e.marcas) {
        // Queries must be reset before they are written again, and outside a render pass. Slot 2
        // uses queries 4 and 5.
        vkCmdResetQueryPool(cmd, e.consultas, 2 * hueco, 2);
        vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, e.consultas, 2 * hueco);
    }
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, e.tuberias[Tuberia::comprobar]);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, e.disposicion_de[Tuberia::comprobar], 0, 1,
                            &e.grupo_comprobar, 0, nullptr);
    // One workgroup for every 64 table entries, by integer division.
    vkCmdDispatch(cmd, kEntradasTabla / 64, 1, 1);

    // Shadow pass.
    const VkClearValue uno{.depthStencil = {1.0f, 0}};
    auto sombra = estructura<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    sombra.renderPass = e.pasada_sombra;
    sombra.framebuffer = e.marco_sombra;
    sombra.renderArea = {{0, 0}, {2048, 2048}};
    sombra.clearValueCount = 1;
    sombra.pClearValues = &uno;
    vkCmdBeginRenderPass(cmd, &sombra, VK_SUBPASS_CONTENTS_INLINE);
    fijar_vista(cmd, {2048, 2048});
    const VkDeviceSize ceros[2] = {0, 0};
    // The order follows the binding numbers in tuberia: mesh at 0, instances at 1.
    const VkBuffer gemas[2] = {e.malla.bufer, e.instancias.bufer};
    // Both shadow pipelines use the same pipeline layout, so this single binding serves the two
    // draws.
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.disposicion_de[Tuberia::sombra_terreno], 0, 1,
                            &e.grupo_uniforme, 0, nullptr);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.tuberias[Tuberia::sombra_terreno]);
    vkCmdDraw(cmd, kVerticesTerreno, 1, 0, 0);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.tuberias[Tuberia::sombra_gema]);
    vkCmdBindVertexBuffers(cmd, 0, 2, gemas, ceros);
    vkCmdDraw(cmd, e.vertices_gema, e.gemas, 0, 0);
    vkCmdEndRenderPass(cmd);

    // Scene pass.
    const VkClearValue limpios[2] = {{.color = {{0.0f, 0.0f, 0.0f, 1.0f}}}, {.depthStencil = {1.0f, 0}}};
    auto escena = estructura<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    escena.renderPass = e.pasada_escena;
    escena.framebuffer = e.marco_escena;
    escena.renderArea = {{0, 0}, {e.render.ancho, e.render.alto}};
    escena.clearValueCount = 2;
    escena.pClearValues = limpios;
    vkCmdBeginRenderPass(cmd, &escena, VK_SUBPASS_CONTENTS_INLINE);
    fijar_vista(cmd, e.render);
    // Terrain, gems and water share one layout, so the scene set with the shadow map is bound once
    // for the three.
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.disposicion_de[Tuberia::terreno], 0, 1, &e.grupo_escena, 0,
                            nullptr);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.tuberias[Tuberia::terreno]);
    vkCmdDraw(cmd, kVerticesTerreno, 1, 0, 0);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.tuberias[Tuberia::gema]);
    vkCmdBindVertexBuffers(cmd, 0, 2, gemas, ceros);
    vkCmdDraw(cmd, e.vertices_gema, e.gemas, 0, 0);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.tuberias[Tuberia::agua]);
    vkCmdDraw(cmd, 6, 1, 0, 0);
    // The sky and sparks use the layout that holds the uniform block alone, so set 0 has to be
    // bound again for it.
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.disposicion_de[Tuberia::cielo], 0, 1, &e.grupo_uniforme, 0,
                            nullptr);
    // Drawn after the solid geometry, so the depth test discards sky pixels that are already
    // covered. The sparks come last because they add to the finished colour behind them.
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.tuberias[Tuberia::cielo]);
    vkCmdDraw(cmd, 3, 1, 0, 0);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, e.tuberias[Tuberia::chispa]);
    vkCmdDraw(cmd, 6, kInstanciasChispas, 0, 0);
    vkCmdEndRenderPass(cmd);

    // Bloom down, then up onto the larger levels, occlusion and the tone curve.
    const auto nivel = [&](std::size_t i) { return e.resplandor[i - 1].tamano; };
    // Reads the scene image, source 0, and writes level 1. The loop below then fills levels 2 to
    // 5, each from the level before it.
    pasada_pantalla(cmd, e.limpiar_hdr, e.marco_resplandor[0], nivel(1), e.tuberias[Tuberia::umbral], e.disposicion_de[Tuberia::umbral],
                    e.grupo_origen[0], true);
    for (std::size_t i = 2; i <= 5; ++i)
        pasada_pantalla(cmd, e.limpiar_hdr, e.marco_resplandor[i - 1], nivel(i), e.tuberias[Tuberia::reducir],
                        e.disposicion_de[Tuberia::reducir], e.grupo_origen[i - 1], true);
    // Goes back up by adding level i + 1 onto level i: 5 onto 4, then 4 onto 3, ending with 2 onto
    // 1. The loading pass is essential, since a clear would throw away the downsampled image. The
    // unsigned counter stops at 0 and never goes below it.
    for (std::size_t i = 4; i >= 1; --i)
        pasada_pantalla(cmd, e.cargar_hdr, e.marco_resplandor[i - 1], nivel(i), e.tuberias[Tuberia::ampliar],
                        e.disposicion_de[Tuberia::ampliar], e.grupo_origen[i + 1], false);
    // Must come before the tone pass, which samples this image together with bloom level 1 and the
    // scene colour.
    pasada_pantalla(cmd, e.limpiar_r8, e.marco_oclusion, e.render, e.tuberias[Tuberia::ambiente], e.disposicion_de[Tuberia::ambiente],
                    e.grupo_oclusion, true);
    pasada_pantalla(cmd, e.limpiar_srgb, e.marco_final, e.render, e.tuberias[Tuberia::tono], e.disposicion_de[Tuberia::tono],
                    e.grupo_tono, true);

    if (e.marcas) {
        vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, e.consultas, 2 * hueco + 1);
        // Copies both 64-bit values 8 bytes apart, to offset 256 * hueco, which is 512 for slot 2.
        // The wait flag makes the card hold the copy until the timestamps are available.
        vkCmdCopyQueryPoolResults(cmd, e.consultas, 2 * hueco, 2, e.resolver.bufer, 256 * hueco, 8,
                                  VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
        // The next copy reads what this one wrote, and two transfers in the same command buffer
        // are not ordered without a barrier.
        auto b = estructura<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &b, 0, nullptr,
                             0, nullptr);
        const VkBufferCopy region{256 * hueco, 0, 16};
        vkCmdCopyBuffer(cmd, e.resolver.bufer, e.lectura_marcas[hueco].bufer, 1, &region);
    }
    avisar("vkEndCommandBuffer", vkEndCommandBuffer(cmd));

    // Values grow by one with each frame, as a timeline semaphore requires. The slot remembers its
    // value so that its next user knows what to wait for.
    const std::uint64_t valor = ++e.ultimo_envio;
    auto linea = estructura<VkTimelineSemaphoreSubmitInfo>(VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO);
    linea.signalSemaphoreValueCount = 1;
    linea.pSignalSemaphoreValues = &valor;
    auto envio = estructura<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    envio.pNext = &linea;
    envio.commandBufferCount = 1;
    envio.pCommandBuffers = &cmd;
    envio.signalSemaphoreCount = 1;
    envio.pSignalSemaphores = &e.linea_tiempo;
    avisar("vkQueueSubmit", vkQueueSubmit(e.cola, 1, &envio, VK_NULL_HANDLE));
    e.envio_de_hueco[hueco] = valor;
    // A presentation still busy with the previous value simply misses this one.
    if (tick) e.avance.ofrecer(avance);
    return {valor, e.marcas, hueco};
}

// Copies the four-byte counter into host-visible memory and reads it. It stalls until the queue is
// idle, so the count takes in every frame submitted before the call.
std::uint32_t leer_errores(EscenaGpu& e) {
    Constructor c(e);
    const bool copiado = c.una_vez([&](VkCommandBuffer cmd) {
        auto b = estructura<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        // Makes the compute shader's writes from earlier submissions visible to the copy; the
        // source stage covers all commands submitted before this one on the queue.
        b.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &b, 0,
                             nullptr, 0, nullptr);
        const VkBufferCopy region{0, 0, 4};
        vkCmdCopyBuffer(cmd, e.errores.bufer, e.lectura_errores.bufer, 1, &region);
    });
    // Stays 0 when the copy or the mapping fails, so a result of 0 includes that case.
    std::uint32_t n = 0;
    void* p = nullptr;
    if (copiado && vkMapMemory(e.dispositivo, e.lectura_errores.memoria, 0, 4, 0, &p) == VK_SUCCESS) {
        std::memcpy(&n, p, 4);
        vkUnmapMemory(e.dispositivo, e.lectura_errores.memoria);
    }
    return n;
}

}  // namespace bench_gpu::escena
