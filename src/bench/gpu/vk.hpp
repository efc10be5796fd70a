#pragma once
// A Vulkan create-info record, zeroed, with its structure type set.
#include <vulkan/vulkan.h>

namespace bench_gpu::vk {

template <class T>
T estructura(VkStructureType tipo) {
    T x{};
    x.sType = tipo;
    return x;
}

}  // namespace bench_gpu::vk
