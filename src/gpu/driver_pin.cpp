#include "gpu/driver_pin.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

namespace kr {

void keep_driver_loaded(VkDevice dev) {
#if defined(__SANITIZE_ADDRESS__)
    // A device command the loader hands out as the driver's own function.
    const PFN_vkVoidFunction f = vkGetDeviceProcAddr(dev, "vkCmdDispatch");
    Dl_info info{};
    if (f != nullptr && dladdr(reinterpret_cast<void*>(f), &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#else
    (void)dev;
#endif
}

}  // namespace kr
