// Colour effects, brightness and contrast, and photo correction of packed BMP images.
#pragma once
#include "vx/base/types.h"

#include <cstddef>

struct MonoOptions;

constexpr int VX_EFFECT_NONE = 36211;
constexpr int VX_EFFECT_MONOCHROME = 36212;
constexpr int VX_EFFECT_GRAYSCALE = 36213;
constexpr int VX_EFFECT_SEPIA = 36214;
constexpr int VX_EFFECT_INVERT = 36215;
constexpr int VX_EFFECT_WATERMARK = 36216;
constexpr int VX_EFFECT_PHOTO = 36217;

struct PhotoParams {
    int midMethod = 1;  // 0 most frequent, 1 mean, 2 median, 3 half the span
    int target = 0;
    double highClip = 0;
    double lowClip = 0;
    int regionLeft = 25;
    int regionTop = 25;
    int regionWidth = 50;
    int regionHeight = 50;
    int sharpen = 0;
    int sharpenCentre = 32;
    int grayMode = 2;
    int toneOn = 1;
    int toneLift = 0;
    int regionMode = 0;
};

// Pixel functions on one blue, green, red triple.
void EffectGray(BYTE* bgr);
void EffectSepia(BYTE* bgr);
void EffectInvert(BYTE* bgr);
BYTE AdjustContrastByte(BYTE c, double exponent);
BYTE AdjustBrightnessByte(BYTE c, int offset);

// (percent x 128) / 50 - 128.
int BrightnessToOffset(int percent);
// percent x 0.02 up to 50, percent x 0.06 - 2 above.
double ContrastToExponent(int percent);

// Applies the effect's pixel function, the contrast and the brightness to every pixel of a 24-bit
// image (rows from width and bit count, bottom-up or top-down) or to the colour table of a
// palette image, in place. Images of 16 and 32 bits and buffers that do not hold are left alone.
void ApplyColorEffect(BYTE* bmp, std::size_t size, int effect, int brightnessOffset, double contrastExponent);

// Fills the preset 0..8; other indexes leave the record as it is and answer false.
bool InitPhotoParams(int preset, PhotoParams* params);
// A new 24-bit BMP image corrected by the parameters; null on failure. Frees the input (delete[])
// when asked, also on failure.
BYTE* PhotoCorrect(BYTE* bmp, std::size_t size, const PhotoParams& params, bool freeInput,
                   std::size_t* outSize = nullptr);
// A new 24-bit BMP image of the rectangle (pixels, y from the top) of the image.
BYTE* CropDibToBmp(const BYTE* bmp, std::size_t size, const RECT& rect, std::size_t* outSize = nullptr);
// Corrects the region (inflated by 1) with the preset and lays it back on a button-face
// background of the input's size; a new BMP image or null. Frees the input when asked.
BYTE* ApplyPhotoCorrection(BYTE* bmp, std::size_t size, const RECT& region, int preset, bool freeInput,
                           std::size_t* outSize = nullptr);
// A new one-bit BMP image with the options (null: the converter's defaults); a one-bit input is
// copied. Frees the input when asked.
BYTE* ConvertToMonochrome(BYTE* bmp, std::size_t size, bool freeInput, const MonoOptions* options,
                          std::size_t* outSize = nullptr);
