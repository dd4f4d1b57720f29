// The local transfer driver libSendcore.so: transfer files to and from a printer of the family
// on a USB or serial port, over the port library. Exported with C names; 0 is success, every
// other answer an error code (the list below; 6 also answers a file-list count query).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VX_SENDCORE_API __attribute__((visibility("default")))

// Percentage of the current file done; answers 0 when the user asks to cancel.
typedef int (*TRProgressProc)(int percent);

enum TRResult {
    TR_OK = 0,
    TR_COUNT_ONLY = 6,      // TRGetFileList(Ex) with no buffer: the count was set
    TR_CANCELLED = 8,       // the progress callback asked to stop
    TR_NOT_OPEN = 20,       // no printer initialised, or the port library did not take it
    TR_NOT_WRITTEN = 21,    // the command was not written whole
    TR_NO_ANSWER = 22,      // no or a short answer within the time-out
    TR_REFUSED = 23,        // the printer refused the command
    TR_BAD_ARGUMENT = 24,   // a header length not 64 or 128, a buffer too small, a null pointer
    TR_BAD_ANSWER = 25,     // an answer the command does not allow (a count beyond the buffer)
    TR_PORT_LOCKED = 26,    // the port's lock was not had in time
    TR_NO_PORT_LIBRARY = 27 // libvxport.so missing or incomplete
};

VX_SENDCORE_API int TRInitPrinter(const char* printer, char* port); // port: 260 bytes
VX_SENDCORE_API int TRCheckSupportPrinter(const char* printer);
VX_SENDCORE_API int TRCheckSupportPrinter2(const char* printer, const char* registryKey);
VX_SENDCORE_API int TRCheckSupportNetwork(const char* printer, const char* registryKey);
VX_SENDCORE_API int TRCmdInit(uint32_t timeoutMs);
VX_SENDCORE_API int TRGetStatus(void* status, uint32_t timeoutMs); // 32 bytes
VX_SENDCORE_API int TRGetFileList(void* buffer, uint32_t* count, uint32_t timeoutMs);
VX_SENDCORE_API int TRGetFileListEx(void* buffer, uint32_t* count, uint32_t timeoutMs);
VX_SENDCORE_API int TRSendFile(const void* header, uint32_t headerLength, const void* body, uint32_t length,
                               uint32_t timeoutMs);
VX_SENDCORE_API int TRReceiveFile(const void* header, uint32_t headerLength, void* body, uint32_t length,
                                  uint32_t timeoutMs);
VX_SENDCORE_API int TRSendFileEx(const void* header, uint32_t headerLength, const void* body, uint32_t* length,
                                 void* status, uint32_t timeoutMs, TRProgressProc progress);
VX_SENDCORE_API int TRReceiveFileEx(const void* header, uint32_t headerLength, void* body, uint32_t* length,
                                    void* status, uint32_t timeoutMs, TRProgressProc progress);
VX_SENDCORE_API int TRDeleteFile(const void* header, uint32_t timeoutMs);
VX_SENDCORE_API int TRCmdModeChange(uint32_t timeoutMs);

#ifdef __cplusplus
}
#endif
