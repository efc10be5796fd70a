/*
 * Shows the run's progress in the window from a thread apart from the one that renders the frames.
 * CanalAvance carries at most one progress value at a time; presentar sleeps in recibir, and each
 * value it takes leads to at most one presented image. Window size changes arrive through
 * tamano_ventana under its own lock, and cerrojo_dispositivo guards the queue and the idle waits
 * shared with the main thread. Closing the channel ends the loop, after which presentar waits for
 * the card and frees what it created.
 */
#include "bench/gpu/presentacion.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "bench/gpu/escena.hpp"
#include "bench/gpu/medida.hpp"
#include "bench/gpu/vk.hpp"
#include "nucleo/diag.hpp"

namespace bench_gpu {

// Hands over a progress value without blocking. False means the value was dropped because the lock
// was taken, the channel was closed or an earlier value was still unread, so the receiver gets the
// older value and not the newest.
bool CanalAvance::ofrecer(float avance) {
    {
        std::unique_lock l(cerrojo_, std::try_to_lock);
        // The receiver holds the lock only for a moment; a sender that finds it taken drops the
        // value rather than wait.
        if (!l.owns_lock() || cerrado_ || valor_) return false;
        valor_ = avance;
    }
    // Notified after the lock is released, so the woken receiver does not run straight into a held
    // lock.
    hay_.notify_one();
    return true;
}

// Blocks until there is a value or the channel closes. The predicate covers spurious wake-ups and
// a value offered before the wait began.
std::optional<float> CanalAvance::recibir() {
    std::unique_lock l(cerrojo_);
    hay_.wait(l, [&] { return cerrado_ || valor_; });
    // Closing wins over a value still waiting: that value is discarded and the receiver stops at
    // once.
    if (cerrado_) return std::nullopt;
    const float v = *valor_;
    // Emptying the slot is what lets the next ofrecer succeed.
    valor_.reset();
    return v;
}

void CanalAvance::cerrar() {
    {
        std::lock_guard l(cerrojo_);
        // Set under the lock so that a receiver between testing its predicate and falling asleep
        // cannot miss the notification.
        cerrado_ = true;
    }
    hay_.notify_all();
}

namespace {

using vk::estructura;

// The surface's swapchain and what is drawn into it.
struct Cadena {
    VkSwapchainKHR cadena = VK_NULL_HANDLE;
    // vistas and marcos run parallel to the swapchain's images: the index from
    // vkAcquireNextImageKHR selects the framebuffer.
    std::vector<VkImageView> vistas;
    std::vector<VkFramebuffer> marcos;
    escena::Tamano tamano;
};

// Frees the framebuffers before the views they refer to, and leaves the swapchain itself to the
// caller. The card must have finished with them, which both callers ensure by waiting for idle.
void soltar(VkDevice d, Cadena& c) {
    for (auto m : c.marcos) vkDestroyFramebuffer(d, m, nullptr);
    for (auto v : c.vistas) vkDestroyImageView(d, v, nullptr);
    c.marcos.clear();
    c.vistas.clear();
}

// Configures the surface again at the wanted size once the card has finished everything
// submitted, so no frame of the main thread runs in between.
bool reconfigurar_superficie(escena::EscenaGpu& e, Cadena& c, escena::Tamano quiere) {
    std::lock_guard l(e.cerrojo_dispositivo);
    // Vulkan requires that no other thread uses the device's queues during this wait, hence the
    // lock taken above. Once it returns, the old views and framebuffers can be destroyed.
    vkDeviceWaitIdle(e.dispositivo);
    VkSurfaceCapabilitiesKHR cap{};
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(e.fisico, e.superficie, &cap) != VK_SUCCESS) return false;
    VkExtent2D extension{quiere.ancho, quiere.alto};
    // A current width of 0xFFFFFFFF means the surface takes its size from the swapchain, so the
    // wanted size applies; otherwise the surface dictates it.
    if (cap.currentExtent.width != 0xFFFFFFFFu) extension = cap.currentExtent;
    extension.width = std::clamp(extension.width, cap.minImageExtent.width, cap.maxImageExtent.width);
    extension.height = std::clamp(extension.height, cap.minImageExtent.height, cap.maxImageExtent.height);
    // A minimised window has nothing to show.
    if (extension.width == 0 || extension.height == 0) return false;
    // One image more than the minimum, and at least three, lowers the chance of waiting for a free
    // one. A maximum of 0 means no limit: a minimum of 2 gives 3, while a minimum and maximum of 3
    // give 4, cut back to 3.
    std::uint32_t imagenes = std::max(cap.minImageCount + 1, 3u);
    if (cap.maxImageCount) imagenes = std::min(imagenes, cap.maxImageCount);
    VkCompositeAlphaFlagBitsKHR alfa = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // Takes the first supported mode in this order, with opaque preferred so the desktop does not
    // show through.
    for (auto b : {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
                   VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR})
        if (cap.supportedCompositeAlpha & b) {
            alfa = b;
            break;
        }
    auto info = estructura<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
    info.surface = e.superficie;
    info.minImageCount = imagenes;
    info.imageFormat = e.formato_superficie.format;
    info.imageColorSpace = e.formato_superficie.colorSpace;
    info.imageExtent = extension;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = cap.currentTransform;
    info.compositeAlpha = alfa;
    info.presentMode = e.modo_presentacion;
    info.clipped = VK_TRUE;
    info.oldSwapchain = c.cadena;
    VkSwapchainKHR nueva = VK_NULL_HANDLE;
    const auto r = vkCreateSwapchainKHR(e.dispositivo, &info, nullptr, &nueva);
    // The old chain goes whether or not the new one was created, since passing it as oldSwapchain
    // retires it even on failure. Clearing the handle keeps a later attempt from passing or
    // destroying it again. The returns further up leave the old chain untouched.
    soltar(e.dispositivo, c);
    if (c.cadena) vkDestroySwapchainKHR(e.dispositivo, c.cadena, nullptr);
    c.cadena = VK_NULL_HANDLE;
    if (r != VK_SUCCESS) {
        nucleo::diag("vulkan", "vkCreateSwapchainKHR: VkResult {}", static_cast<int>(r));
        return false;
    }
    c.cadena = nueva;
    c.tamano = {extension.width, extension.height};
    std::uint32_t n = 0;
    vkGetSwapchainImagesKHR(e.dispositivo, nueva, &n, nullptr);
    // The driver may create more images than minImageCount asked for, so the count is queried and
    // not assumed.
    std::vector<VkImage> fotos(n);
    vkGetSwapchainImagesKHR(e.dispositivo, nueva, &n, fotos.data());
    for (auto im : fotos) {
        auto vista = estructura<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
        vista.image = im;
        vista.viewType = VK_IMAGE_VIEW_TYPE_2D;
        vista.format = e.formato_superficie.format;
        vista.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView v = VK_NULL_HANDLE;
        vkCreateImageView(e.dispositivo, &vista, nullptr, &v);
        c.vistas.push_back(v);
        auto marco = estructura<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
        marco.renderPass = e.limpiar_superficie;
        marco.attachmentCount = 1;
        marco.pAttachments = &v;
        marco.width = extension.width;
        marco.height = extension.height;
        marco.layers = 1;
        VkFramebuffer m = VK_NULL_HANDLE;
        vkCreateFramebuffer(e.dispositivo, &marco, nullptr, &m);
        c.marcos.push_back(m);
    }
    return true;
}

}  // namespace

// Body of the presenting thread; returns when the channel closes or the device is lost. The caller
// must keep the scene and its device alive until then.
void presentar(escena::EscenaGpu& e) {
    const VkDevice d = e.dispositivo;
    // Its own command pool: a pool is never shared between threads.
    VkCommandPool pool = VK_NULL_HANDLE;
    auto pinfo = estructura<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // Lets the single command buffer be reset on its own for each image.
    pinfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pinfo.queueFamilyIndex = e.familia;
    vkCreateCommandPool(d, &pinfo, nullptr, &pool);
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    auto asignar = estructura<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    asignar.commandPool = pool;
    asignar.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    asignar.commandBufferCount = 1;
    vkAllocateCommandBuffers(d, &asignar, &cmd);
    auto sinfo = estructura<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    VkSemaphore adquirida = VK_NULL_HANDLE;
    vkCreateSemaphore(d, &sinfo, nullptr, &adquirida);
    // One "drawn" semaphore per image index, kept for the thread's life: the presentation engine
    // may still hold one after a reconfiguration.
    std::vector<VkSemaphore> dibujadas;
    auto finfo = estructura<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    // Starts signalled because the first pass waits on the fence before anything has been
    // submitted.
    finfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    VkFence valla = VK_NULL_HANDLE;
    vkCreateFence(d, &finfo, nullptr, &valla);

    Cadena c;
    escena::Tamano quiere = e.ventana;
    bool pendiente = true;  // the surface needs configuring
    while (const auto avance = e.avance.recibir()) {
        {
            std::lock_guard l(e.cerrojo_tamano);
            // The flag is cleared under the same lock that guards the size, so a resize arriving
            // later sets it again and is picked up with the next progress value.
            if (e.tamano_ventana.cambiado) {
                quiere = {e.tamano_ventana.ancho, e.tamano_ventana.alto};
                e.tamano_ventana.cambiado = false;
                pendiente = true;
            }
        }
        if (pendiente) {
            // On failure, for example while the window is minimised, this value is dropped and
            // pendiente stays true, so the next value tries again.
            if (!reconfigurar_superficie(e, c, quiere)) continue;
            pendiente = false;
        }
        // The previous image's work is done before its command buffer is written again.
        vkWaitForFences(d, 1, &valla, VK_TRUE, UINT64_MAX);
        std::uint32_t indice = 0;
        // Waits at most one second for an image. The one semaphore can be reused because the fence
        // wait above shows that the submission which last waited on it has finished.
        const auto r = vkAcquireNextImageKHR(d, c.cadena, 1'000'000'000ull, adquirida, VK_NULL_HANDLE, &indice);
        if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_ERROR_SURFACE_LOST_KHR) {
            pendiente = !reconfigurar_superficie(e, c, quiere);
            continue;
        }
        // A timeout or another error yields no image, so the value is dropped. A suboptimal result
        // does deliver an image and signals the semaphore, so it must go on to be drawn and
        // presented.
        if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) continue;
        // Grows the list until it covers this index, since images need not be handed out in order
        // and a new chain may hold more.
        while (dibujadas.size() <= indice) {
            VkSemaphore s = VK_NULL_HANDLE;
            vkCreateSemaphore(d, &sinfo, nullptr, &s);
            dibujadas.push_back(s);
        }

        const auto escala = escala_ajuste(c.tamano.ancho, c.tamano.alto, e.render.ancho, e.render.alto);
        const std::array<float, 4> ventana{escala[0], escala[1], *avance, 0.0f};
        vkResetCommandBuffer(cmd, 0);
        auto inicio = estructura<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        inicio.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cmd, &inicio);
        // Recorded ahead of the render pass, because Vulkan forbids buffer updates inside one.
        vkCmdUpdateBuffer(cmd, e.uniforme_ventana.bufer, 0, sizeof ventana, ventana.data());
        auto b = estructura<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_UNIFORM_READ_BIT;
        // Without this barrier the fragment shader could read the previous scale and progress, as
        // command order alone does not make the transfer's write visible to it.
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 1, &b, 0,
                             nullptr, 0, nullptr);
        escena::pasada_pantalla(cmd, e.limpiar_superficie, c.marcos[indice], c.tamano,
                                e.tuberias[escena::Tuberia::ventana], e.disposicion_de[escena::Tuberia::ventana],
                                e.grupo_ventana, true);
        vkEndCommandBuffer(cmd);

        // Only the colour output waits for the acquired image; earlier pipeline stages may start
        // before it is available.
        const VkPipelineStageFlags etapa = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        auto envio = estructura<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        envio.waitSemaphoreCount = 1;
        envio.pWaitSemaphores = &adquirida;
        envio.pWaitDstStageMask = &etapa;
        envio.commandBufferCount = 1;
        envio.pCommandBuffers = &cmd;
        envio.signalSemaphoreCount = 1;
        envio.pSignalSemaphores = &dibujadas[indice];
        auto muestra = estructura<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
        muestra.waitSemaphoreCount = 1;
        muestra.pWaitSemaphores = &dibujadas[indice];
        muestra.swapchainCount = 1;
        muestra.pSwapchains = &c.cadena;
        muestra.pImageIndices = &indice;
        VkResult presentado;
        {
            // The queue is shared with the main thread's frames.
            std::lock_guard l(e.cerrojo_dispositivo);
            // Reset right before the submission and not after the wait: the continue branches in
            // between submit nothing, and a fence reset there would leave the next wait blocked
            // for ever.
            vkResetFences(d, 1, &valla);
            presentado = vkQueueSubmit(e.cola, 1, &envio, valla);
            // Presents only after a successful submission, since otherwise nothing would signal
            // the semaphore that the presentation waits on.
            if (presentado == VK_SUCCESS) presentado = vkQueuePresentKHR(e.cola, &muestra);
        }
        // A lost device: the frame watchdog reports it; nothing more can be shown.
        if (presentado == VK_ERROR_DEVICE_LOST) break;
        // The chain no longer matches the surface, so it is rebuilt when the next value arrives.
        if (presentado == VK_ERROR_OUT_OF_DATE_KHR || presentado == VK_SUBOPTIMAL_KHR) pendiente = true;
    }

    {
        std::lock_guard l(e.cerrojo_dispositivo);
        // Everything below may still be in use by the card until this returns. The lock keeps the
        // main thread off the queue meanwhile.
        vkDeviceWaitIdle(d);
    }
    soltar(d, c);
    if (c.cadena) vkDestroySwapchainKHR(d, c.cadena, nullptr);
    for (auto s : dibujadas) vkDestroySemaphore(d, s, nullptr);
    vkDestroySemaphore(d, adquirida, nullptr);
    vkDestroyFence(d, valla, nullptr);
    // Destroying the pool also frees cmd, which therefore needs no call of its own.
    vkDestroyCommandPool(d, pool, nullptr);
}

}  // namespace bench_gpu
