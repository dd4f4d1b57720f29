// Raw transfer to a network printer on TCP port 9100 (or the port given after the address,
// "a.b.c.d:9101"): one printer address and one connection per process. Exported by
// libvxnetsend.so.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define VX_NET_API __attribute__((visibility("default")))

// Percentage of the file sent so far; answers 0 when the user asks to cancel.
typedef int (*VxSendProgress)(int percent);

VX_NET_API int GetIPByNodeName(const char* hostName, char* address); // address: 16 bytes
VX_NET_API int Get_VersionInfo(double* version);
VX_NET_API int LockPort(void);            // 0 connected, 1 no socket, 2 connection failed
VX_NET_API int VXFileInitNet(const char* address);
VX_NET_API int VXWriteFileNet(const void* buffer, int length, int* sent);
VX_NET_API int SendFileLk(const char* path, VxSendProgress progress); // 0 done, 1 cancelled, 3 failed
VX_NET_API int UnlockPort(void);
VX_NET_API int WinsockClose(void);
VX_NET_API int WinsockStart(void);

#ifdef __cplusplus
}
#endif
