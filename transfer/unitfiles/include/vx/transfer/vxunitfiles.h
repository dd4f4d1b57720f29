// A network printer's readiness, transfer status and file list over SNMP. Exported by
// libvxunitfiles.so. One query runs at a time per process; a query that finds another one
// running answers 0 at once.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VX_UNITFILES_API __attribute__((visibility("default")))

VX_UNITFILES_API int Open(void);  // 1 ready for queries
VX_UNITFILES_API void Close(void);
VX_UNITFILES_API int DllMain(void* module, uint32_t reason, void* reserved); // kept in the export set; 1
// The printer's files: record i of buffer (count records of 128 bytes) receives the i-th answer.
VX_UNITFILES_API int GetFileList(const char* address, void* buffer, int count);
// Any object, named by its numbers; out receives 128 bytes (the value, zero-filled behind it).
VX_UNITFILES_API int GetTransferStatus(const char* address, const uint32_t* oid, int length, void* out);
VX_UNITFILES_API int IsReady(const char* address); // 1 when both readiness objects are 0

#ifdef __cplusplus
}
#endif
