// The compressed-buffer library: one block of bytes in a self-describing zlib container
// ("ZLCWSF01", NUL, the uncompressed length, a zlib stream). Every buffer handed out is the
// library's and goes back through ImgImportFree.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 1 success, -1 no memory, -2 bad arguments or not a container, -3 zlib error.
int ZlibCompress(const void* data, unsigned length, void** out, int* outLength);
int ZlibUnCompress(const void* container, unsigned length, void** out, int* outLength);
void ImgImportFree(void* buffer);

typedef int (*ZlibCompressFn)(const void*, unsigned, void**, int*);
typedef int (*ZlibUnCompressFn)(const void*, unsigned, void**, int*);
typedef void (*ImgImportFreeFn)(void*);

#ifdef __cplusplus
}
#endif
