// Drawing encoder results into images at a scale readers decode, and running the readers.
#pragma once

#include "vx/bcenc/encoderblock.h"
#include "vx/bcenc/symbolengine.h"

#include <QImage>

#include <string>

namespace bctest {

// A linear symbol from its block: `pixelsPerUnit` pixels a unit, a quiet zone of 40 units.
QImage DrawBars(const vx::bcenc::EncoderBlock& block, int pixelsPerUnit = 2, int height = 160);
// A matrix symbol: `module` pixels a cell, `quiet` cells around it.
QImage DrawMatrix(const vx::bcenc::SymbolEngine& engine, int module = 6, int quiet = 4);
// PDF417: rows `rowHeight` modules high.
QImage DrawPdf417(const vx::bcenc::SymbolEngine& engine, int module = 3, int rowHeight = 3);
// DataBar from its element stream: full rows 40 modules high, separator rows one.
QImage DrawRss(const vx::bcenc::SymbolEngine& engine, int module = 3);

// A private temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Saves the image as PNG in the folder and runs the reader command on it; the reader's
// standard output less one trailing newline, or "<failed>" when it exits non-zero.
std::string Decode(const TempFolder& folder, const QImage& image, const std::string& reader);

} // namespace bctest
