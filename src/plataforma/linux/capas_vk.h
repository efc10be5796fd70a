// The overlays' pictures drawn over a Vulkan game's swapchain images just before they are shown.
// The layer (fotogramas_vk.c) keeps one of these per device and calls it from the game's own
// calls; everything it needs is made once, never inside a frame, and any failure turns the
// overlay off for the device with one line in the log.
#pragma once

#define VK_NO_PROTOTYPES
#include <vulkan/vk_layer.h>
#include <vulkan/vulkan.h>

struct capas_vk;

struct capas_vk* capas_vk_crear(VkPhysicalDevice fisico, VkInstance instancia, PFN_vkGetInstanceProcAddr gipa,
                                VkDevice dispositivo, PFN_vkGetDeviceProcAddr gdpa,
                                PFN_vkSetDeviceLoaderData cargar);
// Before the device goes.
void capas_vk_destruir(struct capas_vk* c);
void capas_vk_cola(struct capas_vk* c, VkQueue cola, uint32_t familia);
void capas_vk_cadena(struct capas_vk* c, const VkSwapchainCreateInfoKHR* info, VkSwapchainKHR cadena);
void capas_vk_sin_cadena(struct capas_vk* c, VkSwapchainKHR cadena);
// Presents through `presentar`, with the pictures drawn first when some are shown for us.
VkResult capas_vk_presentar(struct capas_vk* c, VkQueue cola, const VkPresentInfoKHR* info,
                            PFN_vkQueuePresentKHR presentar);
