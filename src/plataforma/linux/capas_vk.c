// Drawing the overlays' pictures over a Vulkan game's swapchain image: at each present with a
// picture shown for this process, one render pass on the present's queue loads the image, blends
// a textured quad per picture over it and hands the present a semaphore of ours that waits on
// the game's. A new picture is copied into a staging buffer and from there into a small device
// image in the same command buffer. Nothing is allocated in a frame but what a larger picture
// needs once.
#include "capas_vk.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "capas_imagen.h"
#include "sombreadores/capa.frag.h"
#include "sombreadores/capa.vert.h"

// A queue past this count is not recorded, so its family stays unknown and its presents go out
// undrawn.
#define MAX_COLAS 32
#define MAX_CADENAS 8
// The per-image arrays have this length; `preparar_cadena` refuses a swapchain with more images.
#define MAX_IMAGENES 16

// One picture's place on the GPU. Slot j follows entry j of what `capas_atender` returns. `leer`
// fills `subida` from the shared mapping, and `grabar` records the copy into `imagen` and the
// draw.
struct textura {
    const void* mapa;
    // Handed to `capas_empezar` as the last sequence seen. 0 means nothing read yet: the
    // application starts its pictures at 2.
    uint32_t secuencia;
    int valida;     // a picture shown for us is in the device image (or waiting in `subida`)
    int pendiente;  // `subida` holds pixels not yet copied into the image
    int iniciada;   // the image has been given its layout once
    struct capas_vista vista;
    // The size allocated, which may exceed the picture's own in `vista`; `grabar` divides one by
    // the other for the texture coordinates.
    uint32_t cap_ancho, cap_alto;
    VkImage imagen;
    VkDeviceMemory memoria;
    VkImageView vista_imagen;
    VkBuffer subida;
    VkDeviceMemory memoria_subida;
    // `memoria_subida` stays mapped here for as long as the buffer lives.
    void* escrito;
    VkDescriptorSet conjunto;
    VkFence ultimo;  // the last submit that read `subida`
};

// A swapchain of the game and what is needed to draw on it. Fences, semaphores and command buffers
// are kept per image, because several images can be in flight at once.
struct cadena {
    VkSwapchainKHR manejador;
    VkFormat formato;
    VkExtent2D tam;
    int dibujable;  // the images can be drawn to
    int lista;      // its objects were made
    // The queue family the command pool was made for; the buffers can be submitted to queues of
    // that family alone.
    uint32_t familia;
    uint32_t n;
    VkImage imagenes[MAX_IMAGENES];
    VkImageView vistas[MAX_IMAGENES];
    VkFramebuffer marcos[MAX_IMAGENES];
    VkCommandBuffer ordenes[MAX_IMAGENES];
    VkFence vallas[MAX_IMAGENES];
    VkSemaphore senales[MAX_IMAGENES];
    // Set once the fence at the same index was submitted, cleared once it was waited for. Waiting
    // on a fence that was never submitted would not return.
    int en_vuelo[MAX_IMAGENES];
    VkRenderPass pase;
    VkPipeline tuberia;
    VkCommandPool grupo;
};

// Members carry Vulkan's names without the "vk", since the CARGAR macro builds both the member and
// the looked-up string from one word.
struct funciones {
    PFN_vkGetSwapchainImagesKHR GetSwapchainImagesKHR;
    PFN_vkCreateImageView CreateImageView;
    PFN_vkDestroyImageView DestroyImageView;
    PFN_vkCreateImage CreateImage;
    PFN_vkDestroyImage DestroyImage;
    PFN_vkCreateBuffer CreateBuffer;
    PFN_vkDestroyBuffer DestroyBuffer;
    PFN_vkGetImageMemoryRequirements GetImageMemoryRequirements;
    PFN_vkGetBufferMemoryRequirements GetBufferMemoryRequirements;
    PFN_vkAllocateMemory AllocateMemory;
    PFN_vkFreeMemory FreeMemory;
    PFN_vkBindImageMemory BindImageMemory;
    PFN_vkBindBufferMemory BindBufferMemory;
    PFN_vkMapMemory MapMemory;
    PFN_vkCreateRenderPass CreateRenderPass;
    PFN_vkDestroyRenderPass DestroyRenderPass;
    PFN_vkCreateFramebuffer CreateFramebuffer;
    PFN_vkDestroyFramebuffer DestroyFramebuffer;
    PFN_vkCreateShaderModule CreateShaderModule;
    PFN_vkDestroyShaderModule DestroyShaderModule;
    PFN_vkCreateGraphicsPipelines CreateGraphicsPipelines;
    PFN_vkDestroyPipeline DestroyPipeline;
    PFN_vkCreatePipelineLayout CreatePipelineLayout;
    PFN_vkDestroyPipelineLayout DestroyPipelineLayout;
    PFN_vkCreateDescriptorSetLayout CreateDescriptorSetLayout;
    PFN_vkDestroyDescriptorSetLayout DestroyDescriptorSetLayout;
    PFN_vkCreateDescriptorPool CreateDescriptorPool;
    PFN_vkDestroyDescriptorPool DestroyDescriptorPool;
    PFN_vkAllocateDescriptorSets AllocateDescriptorSets;
    PFN_vkUpdateDescriptorSets UpdateDescriptorSets;
    PFN_vkCreateSampler CreateSampler;
    PFN_vkDestroySampler DestroySampler;
    PFN_vkCreateCommandPool CreateCommandPool;
    PFN_vkDestroyCommandPool DestroyCommandPool;
    PFN_vkAllocateCommandBuffers AllocateCommandBuffers;
    PFN_vkBeginCommandBuffer BeginCommandBuffer;
    PFN_vkEndCommandBuffer EndCommandBuffer;
    PFN_vkCmdPipelineBarrier CmdPipelineBarrier;
    PFN_vkCmdCopyBufferToImage CmdCopyBufferToImage;
    PFN_vkCmdBeginRenderPass CmdBeginRenderPass;
    PFN_vkCmdEndRenderPass CmdEndRenderPass;
    PFN_vkCmdBindPipeline CmdBindPipeline;
    PFN_vkCmdBindDescriptorSets CmdBindDescriptorSets;
    PFN_vkCmdPushConstants CmdPushConstants;
    PFN_vkCmdSetViewport CmdSetViewport;
    PFN_vkCmdSetScissor CmdSetScissor;
    PFN_vkCmdDraw CmdDraw;
    PFN_vkCreateFence CreateFence;
    PFN_vkDestroyFence DestroyFence;
    PFN_vkWaitForFences WaitForFences;
    PFN_vkResetFences ResetFences;
    PFN_vkCreateSemaphore CreateSemaphore;
    PFN_vkDestroySemaphore DestroySemaphore;
    PFN_vkQueueSubmit QueueSubmit;
    PFN_vkDeviceWaitIdle DeviceWaitIdle;
};

// The overlay's state for one device. `m` guards the lists of queues and swapchains and the
// textures, because games may create, present and destroy from different threads.
struct capas_vk {
    pthread_mutex_t m;
    // Once set it stays set: presents then go straight through, and what was made waits for
    // `capas_vk_destruir`.
    int apagada;
    VkDevice d;
    PFN_vkSetDeviceLoaderData cargar;
    struct funciones f;
    VkPhysicalDeviceMemoryProperties memoria;
    uint32_t n_familias;
    VkQueueFlags familias[32];
    struct {
        VkQueue cola;
        uint32_t familia;
    } colas[MAX_COLAS];
    unsigned n_colas;
    struct cadena* cadenas[MAX_CADENAS];
    struct textura texturas[CAPAS_MAXIMO];
    int srgb;  // the textures' format follows the first swapchain drawn
    int formato_elegido;
    VkSampler muestreo;
    VkDescriptorSetLayout forma;
    VkPipelineLayout forma_tuberia;
    VkDescriptorPool reserva;
    VkShaderModule vert, frag;
};

// The first reason is the one logged; later calls return early, so a failure that repeats does not
// fill the game's standard error.
static void apagar(struct capas_vk* c, const char* que) {
    if (c->apagada) return;
    c->apagada = 1;
    char linea[160];
    snprintf(linea, sizeof linea, "la capa de Vulkan deja de dibujar en este juego: %s", que);
    capas_decir(linea);
}

// Returns NULL only when out of memory. With a function missing it returns a switched-off object,
// which the other entry points accept like any other.
struct capas_vk* capas_vk_crear(VkPhysicalDevice fisico, VkInstance instancia, PFN_vkGetInstanceProcAddr gipa,
                                VkDevice dispositivo, PFN_vkGetDeviceProcAddr gdpa,
                                PFN_vkSetDeviceLoaderData cargar) {
    struct capas_vk* c = calloc(1, sizeof *c);
    if (!c) return NULL;
    pthread_mutex_init(&c->m, NULL);
    c->d = dispositivo;
    c->cargar = cargar;
    PFN_vkGetPhysicalDeviceMemoryProperties memoria =
        (PFN_vkGetPhysicalDeviceMemoryProperties)gipa(instancia, "vkGetPhysicalDeviceMemoryProperties");
    PFN_vkGetPhysicalDeviceQueueFamilyProperties familias =
        (PFN_vkGetPhysicalDeviceQueueFamilyProperties)gipa(instancia, "vkGetPhysicalDeviceQueueFamilyProperties");
    // Gathered over all the lookups instead of stopping at the first: a single missing function is
    // enough to turn the overlay off.
    int falta = !memoria || !familias || !cargar;
#define CARGAR(nombre)                                                              \
    c->f.nombre = (PFN_vk##nombre)gdpa(dispositivo, "vk" #nombre);                  \
    if (!c->f.nombre) falta = 1;
    CARGAR(GetSwapchainImagesKHR)
    CARGAR(CreateImageView) CARGAR(DestroyImageView) CARGAR(CreateImage) CARGAR(DestroyImage)
    CARGAR(CreateBuffer) CARGAR(DestroyBuffer) CARGAR(GetImageMemoryRequirements)
    CARGAR(GetBufferMemoryRequirements) CARGAR(AllocateMemory) CARGAR(FreeMemory) CARGAR(BindImageMemory)
    CARGAR(BindBufferMemory) CARGAR(MapMemory) CARGAR(CreateRenderPass) CARGAR(DestroyRenderPass)
    CARGAR(CreateFramebuffer) CARGAR(DestroyFramebuffer) CARGAR(CreateShaderModule) CARGAR(DestroyShaderModule)
    CARGAR(CreateGraphicsPipelines) CARGAR(DestroyPipeline) CARGAR(CreatePipelineLayout)
    CARGAR(DestroyPipelineLayout) CARGAR(CreateDescriptorSetLayout) CARGAR(DestroyDescriptorSetLayout)
    CARGAR(CreateDescriptorPool) CARGAR(DestroyDescriptorPool) CARGAR(AllocateDescriptorSets)
    CARGAR(UpdateDescriptorSets) CARGAR(CreateSampler) CARGAR(DestroySampler) CARGAR(CreateCommandPool)
    CARGAR(DestroyCommandPool) CARGAR(AllocateCommandBuffers) CARGAR(BeginCommandBuffer) CARGAR(EndCommandBuffer)
    CARGAR(CmdPipelineBarrier) CARGAR(CmdCopyBufferToImage) CARGAR(CmdBeginRenderPass) CARGAR(CmdEndRenderPass)
    CARGAR(CmdBindPipeline) CARGAR(CmdBindDescriptorSets) CARGAR(CmdPushConstants) CARGAR(CmdSetViewport)
    CARGAR(CmdSetScissor) CARGAR(CmdDraw) CARGAR(CreateFence) CARGAR(DestroyFence) CARGAR(WaitForFences)
    CARGAR(ResetFences) CARGAR(CreateSemaphore) CARGAR(DestroySemaphore) CARGAR(QueueSubmit)
    CARGAR(DeviceWaitIdle)
#undef CARGAR
    if (falta) {
        // Leaves before `memoria` or `familias` is called, as either may be the missing one.
        apagar(c, "faltan funciones del controlador");
        return c;
    }
    memoria(fisico, &c->memoria);
    uint32_t n = 0;
    familias(fisico, &n, NULL);
    VkQueueFamilyProperties p[32];
    // The array holds 32 families; the second call takes `n` as its capacity and writes back how
    // many it filled.
    if (n > 32) n = 32;
    familias(fisico, &n, p);
    c->n_familias = n;
    for (uint32_t i = 0; i < n; ++i) c->familias[i] = p[i].queueFlags;
    return c;
}

// Records which family a queue came from, because a present names the queue alone. Games may ask
// for the same queue many times, so a known one is not added again.
void capas_vk_cola(struct capas_vk* c, VkQueue cola, uint32_t familia) {
    if (!c) return;
    pthread_mutex_lock(&c->m);
    for (unsigned i = 0; i < c->n_colas; ++i)
        if (c->colas[i].cola == cola) {
            pthread_mutex_unlock(&c->m);
            return;
        }
    if (c->n_colas < MAX_COLAS) {
        c->colas[c->n_colas].cola = cola;
        c->colas[c->n_colas].familia = familia;
        ++c->n_colas;
    }
    pthread_mutex_unlock(&c->m);
}

// Notes a new swapchain and makes no Vulkan object yet: the queue family is known at the first
// present with a picture to draw, when `preparar_cadena` does the rest.
void capas_vk_cadena(struct capas_vk* c, const VkSwapchainCreateInfoKHR* info, VkSwapchainKHR manejador) {
    if (!c) return;
    struct cadena* k = calloc(1, sizeof *k);
    if (!k) return;
    k->manejador = manejador;
    k->formato = info->imageFormat;
    // One layer is required because the views made later are plain 2D ones over a single layer.
    k->tam = info->imageExtent;
    // Without it the images cannot be drawn to: the game's frames go out as they are.
    k->dibujable = (info->imageUsage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) && info->imageArrayLayers == 1;
    pthread_mutex_lock(&c->m);
    int puesta = 0;
    for (int i = 0; i < MAX_CADENAS && !puesta; ++i)
        if (!c->cadenas[i]) {
            c->cadenas[i] = k;
            puesta = 1;
        }
    pthread_mutex_unlock(&c->m);
    // With all MAX_CADENAS places taken the swapchain is forgotten, and `capas_vk_presentar` finds
    // no match and leaves its frames alone.
    if (!puesta) free(k);
}

// Waits for our own submits on this swapchain, not for the game's. Called with `m` held.
static void esperar(struct capas_vk* c, struct cadena* k) {
    for (uint32_t i = 0; i < k->n; ++i)
        if (k->en_vuelo[i]) {
            c->f.WaitForFences(c->d, 1, &k->vallas[i], VK_TRUE, UINT64_MAX);
            k->en_vuelo[i] = 0;
        }
}

// Called with `m` held. The swapchain's images are not destroyed, as they belong to the swapchain;
// a record never prepared is simply freed.
static void deshacer_cadena(struct capas_vk* c, struct cadena* k) {
    if (k->lista) {
        // Must come first: a submitted command buffer may still be using the framebuffers and the
        // pipeline. The checks for null below cover a `preparar_cadena` that stopped halfway.
        esperar(c, k);
        for (uint32_t i = 0; i < k->n; ++i) {
            if (k->marcos[i]) c->f.DestroyFramebuffer(c->d, k->marcos[i], NULL);
            if (k->vistas[i]) c->f.DestroyImageView(c->d, k->vistas[i], NULL);
            if (k->vallas[i]) c->f.DestroyFence(c->d, k->vallas[i], NULL);
            if (k->senales[i]) c->f.DestroySemaphore(c->d, k->senales[i], NULL);
        }
        // The textures may name a fence of this swapchain as their last reader: it is done now.
        for (int t = 0; t < (int)CAPAS_MAXIMO; ++t)
            for (uint32_t i = 0; i < k->n; ++i)
                if (c->texturas[t].ultimo == k->vallas[i]) c->texturas[t].ultimo = VK_NULL_HANDLE;
        // Destroying the pool frees the command buffers taken from it.
        if (k->grupo) c->f.DestroyCommandPool(c->d, k->grupo, NULL);
        if (k->tuberia) c->f.DestroyPipeline(c->d, k->tuberia, NULL);
        if (k->pase) c->f.DestroyRenderPass(c->d, k->pase, NULL);
    }
    free(k);
}

// Has to run while the swapchain still exists, because our views and framebuffers refer to its
// images.
void capas_vk_sin_cadena(struct capas_vk* c, VkSwapchainKHR manejador) {
    if (!c) return;
    pthread_mutex_lock(&c->m);
    for (int i = 0; i < MAX_CADENAS; ++i)
        if (c->cadenas[i] && c->cadenas[i]->manejador == manejador) {
            deshacer_cadena(c, c->cadenas[i]);
            c->cadenas[i] = NULL;
        }
    pthread_mutex_unlock(&c->m);
}

// The GPU must be done with the texture before this. Objects go before the memory they are bound
// to, and clearing the handles makes a second call harmless. `conjunto` stays, as it belongs to
// the pool and `dar_espacio` points it at the next image.
static void deshacer_textura(struct capas_vk* c, struct textura* t) {
    if (t->vista_imagen) c->f.DestroyImageView(c->d, t->vista_imagen, NULL);
    if (t->imagen) c->f.DestroyImage(c->d, t->imagen, NULL);
    if (t->memoria) c->f.FreeMemory(c->d, t->memoria, NULL);
    if (t->subida) c->f.DestroyBuffer(c->d, t->subida, NULL);
    if (t->memoria_subida) c->f.FreeMemory(c->d, t->memoria_subida, NULL);
    t->vista_imagen = VK_NULL_HANDLE;
    t->imagen = VK_NULL_HANDLE;
    t->memoria = VK_NULL_HANDLE;
    t->subida = VK_NULL_HANDLE;
    t->memoria_subida = VK_NULL_HANDLE;
    // Freeing the memory above also ended its mapping.
    t->escrito = NULL;
    t->cap_ancho = t->cap_alto = 0;
    // The next image starts with no layout, so `grabar` must treat it as new.
    t->iniciada = 0;
}

void capas_vk_destruir(struct capas_vk* c) {
    if (!c) return;
    pthread_mutex_lock(&c->m);
    // The pointer is checked because `capas_vk_crear` may have returned an object with functions
    // missing.
    if (c->f.DeviceWaitIdle) c->f.DeviceWaitIdle(c->d);
    // Before the textures: `deshacer_cadena` clears their references to its fences.
    for (int i = 0; i < MAX_CADENAS; ++i)
        if (c->cadenas[i]) deshacer_cadena(c, c->cadenas[i]);
    // If some function was missing nothing was ever created, so the handles below are null and
    // their destroy functions are not called.
    if (c->f.DestroyImage) {
        for (int t = 0; t < (int)CAPAS_MAXIMO; ++t) deshacer_textura(c, &c->texturas[t]);
        if (c->reserva) c->f.DestroyDescriptorPool(c->d, c->reserva, NULL);
        if (c->forma_tuberia) c->f.DestroyPipelineLayout(c->d, c->forma_tuberia, NULL);
        if (c->forma) c->f.DestroyDescriptorSetLayout(c->d, c->forma, NULL);
        if (c->muestreo) c->f.DestroySampler(c->d, c->muestreo, NULL);
        if (c->vert) c->f.DestroyShaderModule(c->d, c->vert, NULL);
        if (c->frag) c->f.DestroyShaderModule(c->d, c->frag, NULL);
    }
    pthread_mutex_unlock(&c->m);
    pthread_mutex_destroy(&c->m);
    free(c);
}

// The first memory type that the resource allows (bit i of `bits`) and that has every property
// wanted. With `bits` 0b1010, types 1 and 3 are tried in that order. `quiero` 0 takes the first
// one allowed; -1 means none fits.
static int tipo_memoria(struct capas_vk* c, uint32_t bits, VkMemoryPropertyFlags quiero) {
    for (uint32_t i = 0; i < c->memoria.memoryTypeCount; ++i)
        if ((bits & (1u << i)) && (c->memoria.memoryTypes[i].propertyFlags & quiero) == quiero) return (int)i;
    return -1;
}

// What every swapchain of the device shares: the sampler, the descriptor layout and sets, the
// pipeline layout and the two programs.
static int preparar_comunes(struct capas_vk* c) {
    // The fragment program is made last, so having it means that the rest exists. A failure before
    // it makes the caller turn the overlay off, and a half-made set is not built over.
    if (c->frag) return 1;
    VkSamplerCreateInfo s = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    // At equal sizes each texel falls on one pixel, and text stays sharp; scaled, it takes the
    // nearest texel without blending neighbours.
    s.magFilter = s.minFilter = VK_FILTER_NEAREST;
    s.addressModeU = s.addressModeV = s.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    if (c->f.CreateSampler(c->d, &s, NULL, &c->muestreo) != VK_SUCCESS) return 0;
    // The sampler is fixed in the layout itself, so it must live as long as the layout does.
    VkDescriptorSetLayoutBinding b = {0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                      &c->muestreo};
    VkDescriptorSetLayoutCreateInfo fl = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    fl.bindingCount = 1;
    fl.pBindings = &b;
    if (c->f.CreateDescriptorSetLayout(c->d, &fl, NULL, &c->forma) != VK_SUCCESS) return 0;
    // 32 bytes: the eight floats of `lugar` that `grabar` pushes for each picture.
    VkPushConstantRange pc = {VK_SHADER_STAGE_VERTEX_BIT, 0, 32};
    VkPipelineLayoutCreateInfo pl = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pl.setLayoutCount = 1;
    pl.pSetLayouts = &c->forma;
    pl.pushConstantRangeCount = 1;
    pl.pPushConstantRanges = &pc;
    if (c->f.CreatePipelineLayout(c->d, &pl, NULL, &c->forma_tuberia) != VK_SUCCESS) return 0;
    // One set per picture slot, allocated once and kept for the life of the device object.
    VkDescriptorPoolSize tam = {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, CAPAS_MAXIMO};
    VkDescriptorPoolCreateInfo r = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    r.maxSets = CAPAS_MAXIMO;
    r.poolSizeCount = 1;
    r.pPoolSizes = &tam;
    if (c->f.CreateDescriptorPool(c->d, &r, NULL, &c->reserva) != VK_SUCCESS) return 0;
    VkDescriptorSetLayout formas[CAPAS_MAXIMO];
    VkDescriptorSet conjuntos[CAPAS_MAXIMO];
    // The allocation wants a layout for each set, even when they are all the same one.
    for (unsigned i = 0; i < CAPAS_MAXIMO; ++i) formas[i] = c->forma;
    VkDescriptorSetAllocateInfo a = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    a.descriptorPool = c->reserva;
    a.descriptorSetCount = CAPAS_MAXIMO;
    a.pSetLayouts = formas;
    if (c->f.AllocateDescriptorSets(c->d, &a, conjuntos) != VK_SUCCESS) return 0;
    for (unsigned i = 0; i < CAPAS_MAXIMO; ++i) c->texturas[i].conjunto = conjuntos[i];
    VkShaderModuleCreateInfo m = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    m.codeSize = sizeof kSpirvCapaVert;
    m.pCode = kSpirvCapaVert;
    if (c->f.CreateShaderModule(c->d, &m, NULL, &c->vert) != VK_SUCCESS) return 0;
    m.codeSize = sizeof kSpirvCapaFrag;
    m.pCode = kSpirvCapaFrag;
    if (c->f.CreateShaderModule(c->d, &m, NULL, &c->frag) != VK_SUCCESS) return 0;
    return 1;
}

// An sRGB swapchain encodes what is written to it, so the texture must then be sRGB too and be
// decoded when sampled. An opaque byte of 128 is read as about 0.216 and written back as 128; from
// a UNORM texture it would come out lighter.
static int es_srgb(VkFormat f) {
    return f == VK_FORMAT_B8G8R8A8_SRGB || f == VK_FORMAT_R8G8B8A8_SRGB || f == VK_FORMAT_A8B8G8R8_SRGB_PACK32;
}

static int preparar_cadena(struct capas_vk* c, struct cadena* k, uint32_t familia) {
    // Already prepared: good for the same family alone, because of the command pool. On 0 the
    // caller stops drawing to this swapchain for good.
    if (k->lista) return k->familia == familia;
    // Set before anything is made, so that `deshacer_cadena` also cleans up after a failure
    // partway.
    k->lista = 1;
    k->familia = familia;
    uint32_t n = 0;
    // The count is checked before the second call, which writes into an array of MAX_IMAGENES.
    if (c->f.GetSwapchainImagesKHR(c->d, k->manejador, &n, NULL) != VK_SUCCESS || n == 0 || n > MAX_IMAGENES) return 0;
    if (c->f.GetSwapchainImagesKHR(c->d, k->manejador, &n, k->imagenes) != VK_SUCCESS) return 0;
    k->n = n;

    VkAttachmentDescription ad = {0};
    ad.format = k->formato;
    ad.samples = VK_SAMPLE_COUNT_1_BIT;
    // Loading keeps the game's frame under the pictures; clearing or not caring would lose it.
    ad.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    ad.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    ad.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    ad.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // The game hands the image over ready to present, and it must go on to the present in that
    // same layout.
    ad.initialLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    ad.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    VkAttachmentReference ref = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription sp = {0};
    sp.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    sp.colorAttachmentCount = 1;
    sp.pColorAttachments = &ref;
    // The first dependency makes the pass wait for earlier colour output and for the copies into
    // the textures, so the fragment shader reads finished pixels. The second makes our colour
    // writes available at the end of the pass.
    VkSubpassDependency dep[2] = {
        {VK_SUBPASS_EXTERNAL, 0, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
         VK_ACCESS_TRANSFER_WRITE_BIT,
         VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_SHADER_READ_BIT, 0},
        {0, VK_SUBPASS_EXTERNAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT,
         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, 0, 0}};
    VkRenderPassCreateInfo rp = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    rp.attachmentCount = 1;
    rp.pAttachments = &ad;
    rp.subpassCount = 1;
    rp.pSubpasses = &sp;
    rp.dependencyCount = 2;
    rp.pDependencies = dep;
    if (c->f.CreateRenderPass(c->d, &rp, NULL, &k->pase) != VK_SUCCESS) return 0;

    VkPipelineShaderStageCreateInfo etapas[2] = {
        {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, NULL, 0, VK_SHADER_STAGE_VERTEX_BIT, c->vert, "main", NULL},
        {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, NULL, 0, VK_SHADER_STAGE_FRAGMENT_BIT, c->frag, "main",
         NULL}};
    // No vertex buffers: the four corners have to come from the vertex index and the pushed
    // constants.
    VkPipelineVertexInputStateCreateInfo vi = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo ia = {VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    // The counts are needed here, while the values are left out because both states are dynamic.
    VkPipelineViewportStateCreateInfo vp = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    vp.viewportCount = 1;
    vp.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rs = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rs.polygonMode = VK_POLYGON_MODE_FILL;
    rs.cullMode = VK_CULL_MODE_NONE;
    rs.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo ms = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    // Premultiplied over what the game drew; the image's own alpha stays as the game left it.
    VkPipelineColorBlendAttachmentState mezcla = {VK_TRUE,
                                                  VK_BLEND_FACTOR_ONE,
                                                  VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
                                                  VK_BLEND_OP_ADD,
                                                  VK_BLEND_FACTOR_ZERO,
                                                  VK_BLEND_FACTOR_ONE,
                                                  VK_BLEND_OP_ADD,
                                                  VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                                      VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT};
    VkPipelineColorBlendStateCreateInfo cb = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    cb.attachmentCount = 1;
    // For example, a premultiplied 0.5 with alpha 0.5 over a game pixel of 0.8 gives 0.5 + 0.5 ×
    // 0.8 = 0.9.
    cb.pAttachments = &mezcla;
    // The scissor follows the pictures and changes from frame to frame, which a fixed one could
    // not do without a new pipeline.
    VkDynamicState din[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo ds = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    ds.dynamicStateCount = 2;
    ds.pDynamicStates = din;
    VkGraphicsPipelineCreateInfo gp = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    gp.stageCount = 2;
    gp.pStages = etapas;
    gp.pVertexInputState = &vi;
    gp.pInputAssemblyState = &ia;
    gp.pViewportState = &vp;
    gp.pRasterizationState = &rs;
    gp.pMultisampleState = &ms;
    gp.pColorBlendState = &cb;
    gp.pDynamicState = &ds;
    gp.layout = c->forma_tuberia;
    gp.renderPass = k->pase;
    if (c->f.CreateGraphicsPipelines(c->d, VK_NULL_HANDLE, 1, &gp, NULL, &k->tuberia) != VK_SUCCESS) return 0;

    VkCommandPoolCreateInfo g = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Lets `vkBeginCommandBuffer` reset one buffer by itself; without the flag the whole pool
    // would have to be reset, with other images still in flight.
    g.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    g.queueFamilyIndex = familia;
    if (c->f.CreateCommandPool(c->d, &g, NULL, &k->grupo) != VK_SUCCESS) return 0;
    VkCommandBufferAllocateInfo ca = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    ca.commandPool = k->grupo;
    ca.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ca.commandBufferCount = n;
    if (c->f.AllocateCommandBuffers(c->d, &ca, k->ordenes) != VK_SUCCESS) return 0;
    // View, framebuffer, fence and semaphore for each image, at the index the present names.
    for (uint32_t i = 0; i < n; ++i) {
        // Command buffers are dispatchable: the loader's table goes in as for the game's own.
        if (c->cargar(c->d, k->ordenes[i]) != VK_SUCCESS) return 0;
        VkImageViewCreateInfo iv = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        iv.image = k->imagenes[i];
        iv.viewType = VK_IMAGE_VIEW_TYPE_2D;
        iv.format = k->formato;
        iv.subresourceRange.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        iv.subresourceRange.levelCount = 1;
        iv.subresourceRange.layerCount = 1;
        if (c->f.CreateImageView(c->d, &iv, NULL, &k->vistas[i]) != VK_SUCCESS) return 0;
        VkFramebufferCreateInfo fb = {VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        fb.renderPass = k->pase;
        fb.attachmentCount = 1;
        fb.pAttachments = &k->vistas[i];
        fb.width = k->tam.width;
        fb.height = k->tam.height;
        fb.layers = 1;
        if (c->f.CreateFramebuffer(c->d, &fb, NULL, &k->marcos[i]) != VK_SUCCESS) return 0;
        // Created unsignalled, which is why `en_vuelo` decides whether there is anything to wait
        // for.
        VkFenceCreateInfo fi = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        if (c->f.CreateFence(c->d, &fi, NULL, &k->vallas[i]) != VK_SUCCESS) return 0;
        VkSemaphoreCreateInfo si = {VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        if (c->f.CreateSemaphore(c->d, &si, NULL, &k->senales[i]) != VK_SUCCESS) return 0;
    }
    return 1;
}

// Room for a picture of `ancho` × `alto`: made larger in steps of 128, so a HUD whose text grows
// by a digit does not make it again.
static int dar_espacio(struct capas_vk* c, struct textura* t, uint32_t ancho, uint32_t alto) {
    // What fits is reused as it is: room of 256 × 128 serves a picture of 200 × 100 with no new
    // objects.
    if (ancho <= t->cap_ancho && alto <= t->cap_alto) return 1;
    // Frames in flight may still sample the old image or copy from the old buffer, so both must be
    // idle before they are destroyed. This happens when a picture outgrows its room, not at each
    // frame.
    c->f.DeviceWaitIdle(c->d);
    for (int i = 0; i < MAX_CADENAS; ++i)
        if (c->cadenas[i]) memset(c->cadenas[i]->en_vuelo, 0, sizeof c->cadenas[i]->en_vuelo);
    // The buffer that this fence protected is about to go, and its work is finished.
    t->ultimo = VK_NULL_HANDLE;
    deshacer_textura(c, t);
    // Rounds up to a multiple of 128: 130 becomes 256, 128 stays 128 and 4096 stays 4096. Both
    // sides are taken from the new picture, so 100 × 200 replacing room of 512 × 128 gets 128 ×
    // 256.
    const uint32_t ca = (ancho + 127u) & ~127u, cl = (alto + 127u) & ~127u;
    VkImageCreateInfo ii = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ii.imageType = VK_IMAGE_TYPE_2D;
    // Pixels are 0xAARRGGBB words, which on a little-endian machine lie in memory as B, G, R, A.
    ii.format = c->srgb ? VK_FORMAT_B8G8R8A8_SRGB : VK_FORMAT_B8G8R8A8_UNORM;
    ii.extent.width = ca;
    ii.extent.height = cl;
    ii.extent.depth = 1;
    ii.mipLevels = 1;
    ii.arrayLayers = 1;
    ii.samples = VK_SAMPLE_COUNT_1_BIT;
    ii.tiling = VK_IMAGE_TILING_OPTIMAL;
    ii.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    ii.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (c->f.CreateImage(c->d, &ii, NULL, &t->imagen) != VK_SUCCESS) return 0;
    VkMemoryRequirements r;
    c->f.GetImageMemoryRequirements(c->d, t->imagen, &r);
    int tipo = tipo_memoria(c, r.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Device-local memory is a preference for the image: any type it allows will do.
    if (tipo < 0) tipo = tipo_memoria(c, r.memoryTypeBits, 0);
    VkMemoryAllocateInfo ma = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ma.allocationSize = r.size;
    ma.memoryTypeIndex = (uint32_t)tipo;
    // `tipo` is tested first, so the index cast from -1 never reaches the driver.
    if (tipo < 0 || c->f.AllocateMemory(c->d, &ma, NULL, &t->memoria) != VK_SUCCESS) return 0;
    if (c->f.BindImageMemory(c->d, t->imagen, t->memoria, 0) != VK_SUCCESS) return 0;
    VkImageViewCreateInfo iv = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    iv.image = t->imagen;
    iv.viewType = VK_IMAGE_VIEW_TYPE_2D;
    iv.format = ii.format;
    iv.subresourceRange.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    iv.subresourceRange.levelCount = 1;
    iv.subresourceRange.layerCount = 1;
    if (c->f.CreateImageView(c->d, &iv, NULL, &t->vista_imagen) != VK_SUCCESS) return 0;

    VkBufferCreateInfo bi = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // As large as the whole room, so any picture that fits the image fits here too: 256 × 128
    // takes 131072 bytes.
    bi.size = (VkDeviceSize)ca * cl * 4u;
    bi.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    if (c->f.CreateBuffer(c->d, &bi, NULL, &t->subida) != VK_SUCCESS) return 0;
    c->f.GetBufferMemoryRequirements(c->d, t->subida, &r);
    // Coherent memory is required, not preferred: `leer` writes through the mapping and nothing
    // flushes it.
    tipo = tipo_memoria(c, r.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    ma.allocationSize = r.size;
    ma.memoryTypeIndex = (uint32_t)tipo;
    if (tipo < 0 || c->f.AllocateMemory(c->d, &ma, NULL, &t->memoria_subida) != VK_SUCCESS) return 0;
    if (c->f.BindBufferMemory(c->d, t->subida, t->memoria_subida, 0) != VK_SUCCESS) return 0;
    if (c->f.MapMemory(c->d, t->memoria_subida, 0, VK_WHOLE_SIZE, 0, &t->escrito) != VK_SUCCESS) return 0;
    VkDescriptorImageInfo di = {c->muestreo, t->vista_imagen, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet w = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = t->conjunto;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w.pImageInfo = &di;
    // A set must not be changed while a submitted command buffer uses it; the wait for the idle
    // device above covers that.
    c->f.UpdateDescriptorSets(c->d, 1, &w, 0, NULL);
    // Recorded last: after a failure above the room still counts as zero.
    t->cap_ancho = ca;
    t->cap_alto = cl;
    return 1;
}

// Takes what changed in one picture; 0 on a failure that turns the overlay off.
static int leer(struct capas_vk* c, struct textura* t, struct capas_mapa m, uint32_t yo) {
    // Another mapping has come into this slot, such as after the application was restarted: its
    // sequence has nothing to do with the old one, so reading starts afresh.
    if (t->mapa != m.mapa) {
        t->mapa = m.mapa;
        t->secuencia = 0;
        t->valida = t->pendiente = 0;
    }
    struct capas_vista v;
    const int r = capas_empezar(m.mapa, m.largo, t->secuencia, &v);
    // Nothing new, or a write under way: what is already in the texture goes on being drawn, so
    // the overlay does not flicker while the application writes.
    if (r == CAPAS_IGUAL || r == CAPAS_OCUPADA) return 1;
    if (r == CAPAS_INVALIDA) {
        t->valida = t->pendiente = 0;
        return 1;
    }
    // A pid of 0 addresses the picture to any process.
    if (!v.visible || (v.pid != 0 && v.pid != yo)) {
        // Taken as hidden only if the header held. Otherwise the sequence is left alone and the
        // next frame reads it again.
        if (capas_terminar(m.mapa, &v)) {
            t->secuencia = v.secuencia;
            t->valida = t->pendiente = 0;
        }
        return 1;
    }
    // Before the copy, since it may replace the buffer that `escrito` points into.
    if (!dar_espacio(c, t, v.ancho, v.alto)) return 0;
    // The copy still being read by the GPU is not written over.
    if (t->ultimo) c->f.WaitForFences(c->d, 1, &t->ultimo, VK_TRUE, UINT64_MAX);
    // Rows are packed at the picture's own width, not the buffer's; the copy in `grabar` reads
    // them the same way.
    memcpy(t->escrito, capas_pixeles(m.mapa), (size_t)v.ancho * v.alto * 4u);
    if (!capas_terminar(m.mapa, &v)) {
        // Torn: what `subida` held before is gone too.
        if (t->pendiente) t->valida = 0;
        t->pendiente = 0;
        // The sequence was not stored, so the next frame tries again. A picture already in the
        // device image is still drawn, with its old `vista`.
        return 1;
    }
    // Updated once the pixels are known to be whole, so that place, size and contents belong to
    // the same write.
    t->vista = v;
    t->secuencia = v.secuencia;
    t->valida = t->pendiente = 1;
    return 1;
}

// Records the frame's commands for image i: copies of the new pictures, then one pass that draws
// the shown ones. The caller has waited for the buffer's previous submit, since beginning it again
// resets it.
static void grabar(struct capas_vk* c, struct cadena* k, uint32_t i, unsigned n) {
    VkCommandBuffer o = k->ordenes[i];
    VkCommandBufferBeginInfo bi = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    c->f.BeginCommandBuffer(o, &bi);
    for (unsigned j = 0; j < n; ++j) {
        struct textura* t = &c->texturas[j];
        // An unchanged picture costs no copy; its image is already in the layout for reading.
        if (!t->pendiente) continue;
        VkImageMemoryBarrier b = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        // Earlier frames only read the image, so there is no write to make available: waiting for
        // their fragment stage is enough.
        b.srcAccessMask = 0;
        b.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        // A new image has no contents to keep, and UNDEFINED is the one layout it can be taken
        // from.
        b.oldLayout = t->iniciada ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_UNDEFINED;
        b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = t->imagen;
        b.subresourceRange.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        b.subresourceRange.levelCount = 1;
        b.subresourceRange.layerCount = 1;
        c->f.CmdPipelineBarrier(o, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, NULL,
                                0, NULL, 1, &b);
        // The row length left at 0 means tightly packed rows, as `leer` wrote them.
        VkBufferImageCopy copia = {0};
        copia.imageSubresource.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        copia.imageSubresource.layerCount = 1;
        copia.imageExtent.width = t->vista.ancho;
        copia.imageExtent.height = t->vista.alto;
        copia.imageExtent.depth = 1;
        c->f.CmdCopyBufferToImage(o, t->subida, t->imagen, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copia);
        // The way back: the copy must be finished and visible before the fragment shader samples
        // the image.
        b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
        b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        b.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        c->f.CmdPipelineBarrier(o, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, NULL,
                                0, NULL, 1, &b);
        t->iniciada = 1;
        t->pendiente = 0;
        // `leer` waits for this fence before it writes into `subida` again.
        t->ultimo = k->vallas[i];
    }
    // Only the pictures' part of the image is loaded and stored: a software driver pays for
    // every pixel of the render area.
    int64_t x0 = k->tam.width, y0 = k->tam.height, x1 = 0, y1 = 0;
    // Joins the rectangles of the pictures in swapchain pixels. The limits start inside out, so
    // the first picture sets all four.
    for (unsigned j = 0; j < n; ++j) {
        const struct textura* t = &c->texturas[j];
        // A slot can be valid with an image that holds nothing: its room was just remade and the
        // copy then turned out torn. It is left out until a whole one arrives.
        if (!t->valida || !t->iniciada) continue;
        const struct capas_vista* v = &t->vista;
        // In 64 bits, as the product may pass 32. On a surface 1280 wide and a swapchain 1920
        // wide, x 80 becomes 120.
        const int64_t ax = (int64_t)v->x * k->tam.width / v->ancho_superficie;
        const int64_t ay = (int64_t)v->y * k->tam.height / v->alto_superficie;
        // The division rounds down, so one pixel is added to keep the last column: 80 + 100 gives
        // 270, and 271 as the limit.
        const int64_t bx = ((int64_t)v->x + v->ancho) * k->tam.width / v->ancho_superficie + 1;
        const int64_t by = ((int64_t)v->y + v->alto) * k->tam.height / v->alto_superficie + 1;
        if (ax < x0) x0 = ax;
        if (ay < y0) y0 = ay;
        if (bx > x1) x1 = bx;
        if (by > y1) y1 = by;
    }
    // A picture may hang over the edge of the window, but the render area has to lie within the
    // framebuffer.
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > (int64_t)k->tam.width) x1 = k->tam.width;
    if (y1 > (int64_t)k->tam.height) y1 = k->tam.height;
    VkRect2D area = {{0, 0}, {0, 0}};
    if (x1 > x0 && y1 > y0) area = (VkRect2D){{(int32_t)x0, (int32_t)y0}, {(uint32_t)(x1 - x0), (uint32_t)(y1 - y0)}};
    VkRenderPassBeginInfo rp = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    rp.renderPass = k->pase;
    rp.framebuffer = k->marcos[i];
    rp.renderArea = area;
    c->f.CmdBeginRenderPass(o, &rp, VK_SUBPASS_CONTENTS_INLINE);
    c->f.CmdBindPipeline(o, VK_PIPELINE_BIND_POINT_GRAPHICS, k->tuberia);
    // The viewport covers the whole image, because the corners below are worked out for all of it;
    // the scissor does the limiting.
    VkViewport vp = {0, 0, (float)k->tam.width, (float)k->tam.height, 0, 1};
    VkRect2D tijera = area;
    c->f.CmdSetViewport(o, 0, 1, &vp);
    c->f.CmdSetScissor(o, 0, 1, &tijera);
    for (unsigned j = 0; j < n; ++j) {
        struct textura* t = &c->texturas[j];
        if (!t->valida || !t->iniciada) continue;
        const struct capas_vista* v = &t->vista;
        // The position is the window's; the swapchain may be of another size: scaled to it.
        const float aw = (float)v->ancho_superficie, ah = (float)v->alto_superficie;
        // Left, top, right and bottom from -1 to 1, then the part of the texture in use. On a
        // surface 1280 wide, x 80 gives 2 × 80 / 1280 - 1 = -0.875, which is pixel 120 of 1920. A
        // picture 100 wide in room of 128 uses 0.78125 of it. Vulkan's y grows downwards, so
        // nothing is flipped; the last two values fill the 32 bytes.
        const float lugar[8] = {2.0f * (float)v->x / aw - 1.0f,
                                2.0f * (float)v->y / ah - 1.0f,
                                2.0f * ((float)v->x + (float)v->ancho) / aw - 1.0f,
                                2.0f * ((float)v->y + (float)v->alto) / ah - 1.0f,
                                (float)v->ancho / (float)t->cap_ancho,
                                (float)v->alto / (float)t->cap_alto,
                                0.0f,
                                0.0f};
        c->f.CmdBindDescriptorSets(o, VK_PIPELINE_BIND_POINT_GRAPHICS, c->forma_tuberia, 0, 1, &t->conjunto, 0, NULL);
        c->f.CmdPushConstants(o, c->forma_tuberia, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof lugar, lugar);
        // Four vertices of a strip make the quad.
        c->f.CmdDraw(o, 4, 1, 0, 0);
    }
    c->f.CmdEndRenderPass(o);
    c->f.EndCommandBuffer(o);
}

// Monotonic, so a change of the system's clock does not upset the intervals `capas_atender`
// measures.
static uint64_t ahora_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

// Draws before the game's present and then calls `presentar`. Every way out makes that call:
// whatever fails here, the game's frame is still shown.
VkResult capas_vk_presentar(struct capas_vk* c, VkQueue cola, const VkPresentInfoKHR* info,
                            PFN_vkQueuePresentKHR presentar) {
    if (!c || c->apagada || info->swapchainCount == 0) return presentar(cola, info);
    struct capas_mapa mapas[CAPAS_MAXIMO];
    // A result other than 0 leaves the hand-over locked until `capas_fin`, so from here on each
    // path must reach `sin_dibujo`.
    const unsigned n = capas_atender(ahora_ns(), mapas);
    if (n == 0) return presentar(cola, info);
    // Taken after the hand-over's lock; code that needs both must keep this order or two threads
    // could block each other.
    pthread_mutex_lock(&c->m);
    // A copy, since the game's structure is constant. Until a submit succeeds it still says what
    // the game said, semaphores included.
    VkPresentInfoKHR propia = *info;
    VkSemaphore senal = VK_NULL_HANDLE;
    // A queue that was never recorded keeps this value, which fails the comparison with
    // `n_familias` below.
    uint32_t familia = UINT32_MAX;
    for (unsigned i = 0; i < c->n_colas; ++i)
        if (c->colas[i].cola == cola) familia = c->colas[i].familia;
    // One swapchain is drawn to, the first the pictures can go into; the present then waits on
    // our semaphore alone, which comes after every one the game gave.
    struct cadena* k = NULL;
    uint32_t indice = 0;
    for (uint32_t s = 0; s < info->swapchainCount && !k; ++s)
        for (int j = 0; j < MAX_CADENAS; ++j)
            if (c->cadenas[j] && c->cadenas[j]->manejador == info->pSwapchains[s] && c->cadenas[j]->dibujable) {
                k = c->cadenas[j];
                indice = info->pImageIndices[s];
                break;
            }
    // A render pass needs a graphics queue; a game presenting from a compute or transfer queue is
    // left alone.
    const int grafica = familia < c->n_familias && (c->familias[familia] & VK_QUEUE_GRAPHICS_BIT);
    // `apagada` is looked at again now that the lock is held. 64 is the length of `etapas`:
    // dropping semaphores beyond it would let us draw before the game has finished.
    if (!k || !grafica || c->apagada || info->waitSemaphoreCount > 64) goto sin_dibujo;
    // Chosen once, before `leer` creates the first texture, because the format goes into the
    // image.
    if (!c->formato_elegido) {
        c->formato_elegido = 1;
        c->srgb = es_srgb(k->formato);
    }
    if (!preparar_comunes(c)) {
        apagar(c, "no se pudieron crear sus objetos");
        goto sin_dibujo;
    }
    const uint32_t yo = (uint32_t)getpid();
    int alguna = 0;
    // Each picture is read even when an earlier one is already valid, so that all of them stay up
    // to date.
    for (unsigned j = 0; j < n; ++j) {
        if (!leer(c, &c->texturas[j], mapas[j], yo)) {
            apagar(c, "sin memoria para la imagen");
            goto sin_dibujo;
        }
        alguna |= c->texturas[j].valida;
    }
    // Slots without a mapping this time must not go on showing their last picture.
    for (unsigned j = n; j < CAPAS_MAXIMO; ++j) c->texturas[j].valida = c->texturas[j].pendiente = 0;
    if (!alguna) goto sin_dibujo;
    // After the reading, so a game with no picture to show never pays for these objects.
    if (!preparar_cadena(c, k, familia)) {
        k->dibujable = 0;  // drawn no more; the game's frames go out as they are
        goto sin_dibujo;
    }
    if (indice >= k->n) goto sin_dibujo;
    // The image has come round again: its command buffer and fence cannot be reused until the
    // previous submit is done.
    if (k->en_vuelo[indice]) {
        c->f.WaitForFences(c->d, 1, &k->vallas[indice], VK_TRUE, UINT64_MAX);
        k->en_vuelo[indice] = 0;
    }
    // Reset just before the recording and the submit, with no way out in between that would leave
    // a fence nobody signals.
    c->f.ResetFences(c->d, 1, &k->vallas[indice]);
    grabar(c, k, indice, n);
    VkPipelineStageFlags etapas[64];
    const uint32_t esperas = info->waitSemaphoreCount < 64 ? info->waitSemaphoreCount : 64;
    // None of our commands may start before the game's semaphores are signalled, since the pass
    // loads what the game drew.
    for (uint32_t s = 0; s < esperas; ++s) etapas[s] = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    VkSubmitInfo si = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    si.waitSemaphoreCount = esperas;
    si.pWaitSemaphores = info->pWaitSemaphores;
    si.pWaitDstStageMask = etapas;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &k->ordenes[indice];
    si.signalSemaphoreCount = 1;
    si.pSignalSemaphores = &k->senales[indice];
    // The fence goes with the submit: it tells later frames when the command buffer, and any
    // `subida` it reads, are free.
    if (c->f.QueueSubmit(cola, 1, &si, k->vallas[indice]) != VK_SUCCESS) {
        apagar(c, "el envío a la cola falló");
        goto sin_dibujo;
    }
    k->en_vuelo[indice] = 1;
    // Only after a successful submit: a present waiting on a semaphore that nothing signals would
    // hang.
    senal = k->senales[indice];
    // The game's semaphores were used up by our submit and cannot be waited on twice, so the
    // present waits on ours in their place.
    propia.waitSemaphoreCount = 1;
    propia.pWaitSemaphores = &senal;
sin_dibujo:
    // Both locks are released before the real present, which may block for as long as the display
    // takes.
    pthread_mutex_unlock(&c->m);
    capas_fin();
    return presentar(cola, &propia);
}
