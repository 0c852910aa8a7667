#pragma once
#include <cstdint>

// The calls of the JPEG-2000 codec module "j2k-codec.dll", shared by the module and the image readers. The
// module exports them under their plain names; callers look them up by the decorated names.
extern "C" {

// How the codec reads its stream: seek to an offset from the start (1 on success), read up to size bytes
// (the count delivered), and a close that the caller's stream does not need.
struct J2KStreamCallbacks
{
    int (*mSeek)(void* userData, uint64_t offset);
    uint32_t (*mRead)(void* buffer, uint32_t size, void* userData);
    void (*mClose)(void* userData);
};

enum J2KResult : int
{
    J2K_OK = 0,
    J2K_ERR_ARGUMENT = 1,
    J2K_ERR_READ = 2,
    J2K_ERR_FORMAT = 3,
    J2K_ERR_TOO_LARGE = 4,
    J2K_ERR_DECODE = 5,
    J2K_ERR_OPTIONS = 6,
    J2K_ERR_MEMORY = 7,
};

// Versions are 0xMMmmpp00; readers need at least 0x120000.
using J2KGetVersionFn = int (*)();
using J2KOpenCustomFn = void* (*)(const J2KStreamCallbacks* callbacks, void* userData);
using J2KOpenFileFn = void* (*)(const char* path);
using J2KCloseFn = void (*)(void* handle);
// Width, height and number of components of the full picture; 0 on success.
using J2KGetInfoFn = int (*)(void* handle, int* width, int* height, int* components);
// The picture's size at resolution level (0 = full size, each level halves); 0 on success.
using J2KGetResolutionDimensionsFn = int (*)(void* handle, int resolution, int* width, int* height);
// Decodes into *buffer (*size bytes, rows *pitch bytes apart); options "bpp=4,rl=0" give 32-bit ARGB words
// at full size. 0 on success.
using J2KDecodeFn = int (*)(void* handle, unsigned char** buffer, int* size, const char* options, int* pitch);
using J2KGetLastErrorFn = int (*)();
using J2KGetErrorStrFn = const char* (*)(int code);

} // extern "C"
