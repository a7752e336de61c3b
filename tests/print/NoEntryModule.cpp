// A shared library that loads fine but exports no ShowPrint: an outdated or foreign module.
#include <stdint.h>

extern "C" __attribute__((visibility("default"))) int32_t ShowPreview(void)
{
    return 1;
}
