// The one-dimensional barcode encoder: validates data per protocol and fills the encoder
// block with the bar pattern and the human-readable characters. Code 128 and GS1-128 are
// encoded here (explicit function codes, a leading FNC1, data as characters); the other
// symbologies take their bars from zint. Cheap to make (each thread keeps the modules of the
// last data it encoded, which the size classes and passes of one symbol share); every answer is a
// plain success or failure, never a write beyond the block or the output text.
#pragma once

#include "vx/bcenc/encoderblock.h"

#include <string>
#include <string_view>

namespace vx::bcenc {

class LinearEncoder {
public:
    // The interface version; callers require at least 220.
    static constexpr int kVersion = 220;

    int GetVersion() const { return kVersion; }

    // True for the protocols this encoder makes: 0 to 9, 11 and 12. The laser bar code (10)
    // and Micro QR (785) are not made here.
    bool CheckProtocol(int protocol) const;

    // The lowest and highest data length of a protocol; false (both 0) for one not made here.
    bool GetProtocolLimit(int protocol, int* minLength, int* maxLength) const;

    // Whether a data length is allowed (POSTNET: 5, 9 or 11 digits).
    bool CheckDataLength(int protocol, int length) const;

    // Validates data for a protocol. `out` receives the data as it will be encoded: characters
    // the protocol cannot hold are dropped and Code 39 and Codabar letters are upper-cased, so
    // `out` is never longer than `data`. With `checkFlag` set (typing on the input page) the
    // span markers 213 and 214 are kept. Returns true when nothing was dropped. `mode` is
    // reserved (0).
    bool CheckData(int protocol, std::string_view data, std::string& out, int checkFlag,
                   int mode = 0) const;

    // Encodes block.text for block.status at block.sizeClass and block.ratio into pattern,
    // patternBits, readable and readableLength. On failure those are cleared and the answer
    // is false: unknown protocol, data or length the protocol refuses, settings out of range
    // or a pattern longer than the block holds.
    bool GetBarcode(EncoderBlock& block) const;

    // Changes fields 0 to 8 of the preset record to the options of the protocol; false and
    // nothing changed for a protocol not made here.
    bool GetControlParam(int protocol, ControlParams& params) const;
};

} // namespace vx::bcenc
