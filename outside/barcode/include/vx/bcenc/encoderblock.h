// The parameter and result block of the one-dimensional encoder, in the layout the barcode
// object keeps it (5134 bytes, little-endian), and the control-parameter record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::bcenc {

// Protocol codes the encoder answers for (the barcode object's numbering).
enum Protocol : int {
    kCode39 = 0,
    kItf = 1,
    kUpcA = 2,
    kUpcE = 3,
    kEan13 = 4,
    kEan8 = 5,
    kCodabar = 6,
    kCode128 = 7,
    kGs1_128 = 8,
    kPostnet = 9,
    kLaserBarcode = 10,
    kIsbn2 = 11,
    kIsbn5 = 12,
};

// Bit of `status` with which the drawing asks for the guard-bar pattern (for POSTNET: all bars).
constexpr uint16_t kGuardPatternBit = 0x80;

struct EncoderBlock {
    uint16_t status;          // in: the protocol code, with kGuardPatternBit for the guard pass
    uint16_t sizeClass;       // in: 0, 1 or 2; a narrow module is sizeClass + 2 units
    uint16_t checkDigitFlag;  // in: append the symbology's optional check digit
    uint16_t ratio;           // in: narrow to wide 0 "1:3", 1 "1:2.5", 2 "1:2"
    char text[512];           // in: the data, zero-terminated
    uint16_t textLength;      // in: its length in bytes, at most 511
    uint8_t pattern[4096];    // out: one bit per unit, bit 0 of byte 0 first, 1 a bar
    uint16_t patternBits;     // out: the number of units
    char readable[512];       // out: the human-readable characters, zero-terminated
    uint16_t readableLength;  // out: their number
};

static_assert(sizeof(EncoderBlock) == 5134);
static_assert(offsetof(EncoderBlock, text) == 8);
static_assert(offsetof(EncoderBlock, textLength) == 520);
static_assert(offsetof(EncoderBlock, pattern) == 522);
static_assert(offsetof(EncoderBlock, patternBits) == 4618);
static_assert(offsetof(EncoderBlock, readable) == 4620);
static_assert(offsetof(EncoderBlock, readableLength) == 5132);

constexpr int kMaxPatternBits = static_cast<int>(sizeof(EncoderBlock::pattern)) * 8;
constexpr int kMaxTextLength = static_cast<int>(sizeof(EncoderBlock::text)) - 1;

// The record of GetControlParam: fields 0 to 8 are show states (5 show, 0 hide), 9 and 10
// enable states that the caller presets.
struct ControlParams {
    int32_t field[11];
};

constexpr int32_t kShow = 5;
constexpr int32_t kHide = 0;

// Fields of ControlParams.
enum ControlField : int {
    kFieldLength = 0,        // automatic length and count
    kFieldCheckDigit = 1,    // optional check digit
    kFieldRatio = 2,         // narrow-to-wide ratio
    kFieldReadable = 3,      // human-readable text on or off
    kFieldAlignment = 4,     // its alignment
    kFieldWidth = 5,         // narrow-bar width
    kFieldControlCodes = 6,  // control and function codes may be entered
    kFieldStartStop = 7,     // Codabar start/stop choice
    kFieldExtra = 8,
};

} // namespace vx::bcenc
