// The port API: raw, exclusive access to the port of an installed printer (local, serial or
// USB). Exported by libvxsend.so and, with the same names, by libvxport.so. Results are 1 for
// success and 0 for failure; the out counts always tell how many bytes moved.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VX_PORT_API __attribute__((visibility("default")))

// A printer is named by its printer name (its port is then looked up through the spooler) or,
// with a null printer name, directly by its port: a device URI or a device path.
VX_PORT_API int VXWriteFile(const char* printer, const char* port, const void* buffer, uint32_t length,
                            uint32_t* written, uint32_t timeoutMs);
VX_PORT_API int VXReadFile(const char* printer, const char* port, void* buffer, uint32_t count, uint32_t* read,
                           uint32_t timeoutMs);
// Remembers the printer for the Ez forms; id receives 9 characters and a NUL (10 bytes).
VX_PORT_API int VXFileInit(const char* printer, char* id);
VX_PORT_API int VXWriteFileEz(const void* buffer, uint32_t length, uint32_t* written, uint32_t timeoutMs);
VX_PORT_API int VXReadFileEz(void* buffer, uint32_t count, uint32_t* read, uint32_t timeoutMs);
VX_PORT_API int VXResetPort(void);
VX_PORT_API int VXLockPort(const char* printer, const char* port, uint32_t timeoutMs);
VX_PORT_API int VXUnlockPort(void);

#ifdef __cplusplus
}
#endif
