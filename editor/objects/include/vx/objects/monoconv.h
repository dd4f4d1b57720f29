// Conversion of pictures to one bit per pixel, and the 30-byte record of its settings that
// picture objects keep (stored byte for byte in label archives).
#pragma once
#include "vx/base/types.h"

#include <cstddef>
#include <cstdint>

class CImageExchangingProgress;

#pragma pack(push, 1)
struct MonoOptions {
    std::int32_t operationKind = 0;   // 0 dither, 1 error diffusion, 2 edge, 3 binary
    std::int32_t reverse = 0;         // swaps the two output colours
    std::int32_t ditherKind = 1;      // 0 standard, 1 mesh, 2 swirl
    std::uint16_t threshold = 128;    // binary
    std::int32_t gamma = 100;         // percent; 100 none
    std::int32_t ditherEdge = 0;      // sharpen before the dither
    // Applied in the pixel's byte order: the defaults weigh blue 30 and red 11, as files
    // without weights always printed.
    std::uint8_t weightBlue = 30;
    std::uint8_t weightGreen = 59;
    std::uint8_t weightRed = 11;
    std::uint8_t proportionReversed = 0;
    std::uint32_t reserved = 0;
};
#pragma pack(pop)
static_assert(sizeof(MonoOptions) == 30);

constexpr int MONO_DITHER = 0;
constexpr int MONO_ERRORDIFFUSION = 1;
constexpr int MONO_EDGE = 2;
constexpr int MONO_BINARY = 3;

class CMonoConverter {
public:
    CMonoConverter() = default;
    explicit CMonoConverter(CImageExchangingProgress* progress) : m_progress(progress) {}

    // Method 0, invert 0, matrix 1, threshold 128, gamma 100, no sharpen, weights 30, 59, 11.
    static void InitOptions(MonoOptions* options);
    // Everything but the threshold.
    static BOOL OptionsEqual(const MonoOptions& a, const MonoOptions& b);
    // Copies the record into the options every conversion reads.
    void SetOptions(const MonoOptions& options, CImageExchangingProgress* progress = nullptr);
    static const MonoOptions& Options();

    // A new (new[]) one-bit BMP image of a plain 4-, 8-, 16-, 24- or 32-bit BMP image (16 and 32
    // bits are made 24 first, 32 over white); null for a compressed or one-bit source, weights
    // summing to 0, or a buffer that does not hold. size receives the result's length.
    BYTE* ConvertDib(const BYTE* bmp, std::size_t size, std::size_t* outSize = nullptr);

private:
    CImageExchangingProgress* m_progress = nullptr;
};
