/* The seam between the kernel driver's C side, which speaks to the kernel through the DDK
   headers (they compile as C only), and the shared C++ deletion logic. Plain types only. */
#ifndef NOX_DRIVER_WINDOWS_KERNEL_CALLS_H
#define NOX_DRIVER_WINDOWS_KERNEL_CALLS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kernel services, implemented by the C side. Statuses are NTSTATUS values. */
int32_t BcQueryListValue(const uint16_t* name, uint8_t* buffer, uint32_t size, uint32_t* length, uint32_t* type);
int32_t BcDeleteListValue(const uint16_t* name);
/* Opens the file at `root` (an object-manager folder, separator included) followed by the
   components of `rest`, each opened relative to the one before; no reparse point is crossed. */
int32_t BcOpenForDelete(const uint16_t* root, size_t root_length, const uint16_t* rest, size_t rest_length,
                        uintptr_t* file);
int32_t BcSetNormalAttributes(uintptr_t file);
int32_t BcSetDeleteDisposition(uintptr_t file);
void BcCloseFile(uintptr_t file);
void* BcAllocate(size_t size);
void BcFree(void* block);
uintptr_t BcAcquireListLock(int list);
void BcReleaseListLock(int list, uintptr_t state);

/* The deletion logic, implemented by the C++ side. */
int BcIsSupportedKernel(uint32_t major, uint32_t minor);
/* Makes the cleaner and reads the list; 0 when no memory was left for the cleaner. */
int BcStartCleaner(void);
void BcStopCleaner(void);
void BcRunPass(void);
void BcImageLoaded(const uint16_t* name, size_t length, int system_space);

#ifdef __cplusplus
}
#endif

#endif
