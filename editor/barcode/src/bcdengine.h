// What the symbol build and the input page's checks give the two-dimensional symbol engine: the
// bytes of the data and the PDF417 and DataBar settings.
#pragma once
#include "vx/barcode/bcd2dsettings.h"
#include "vx/barcode/bcddata.h"
#include "vx/base/codepage.h"
#include "vx/bcenc/symbolengine.h"

#include <algorithm>
#include <string>

namespace vx::bcdengine {

// Each "[NUL]" marker of two-dimensional data is one zero byte for the engine.
inline std::string NulMarkersToBytes(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, vx::bcd::kNulMarker.size(), vx::bcd::kNulMarker) == 0) {
            bytes += '\0';
            i += vx::bcd::kNulMarker.size();
        } else {
            bytes += text[i++];
        }
    }
    return bytes;
}

// Strips what the settings ask from position `from` on: the user's characters, commas, full
// stops, blanks, hyphens and CR LF pairs; double-byte characters are stepped over whole.
inline void RemoveCharacters(std::string& bytes, std::size_t from, int kinds, const CString& user)
{
    const std::string own = (kinds & BCD_REMOVE_USER) ? vx::ToAnsi(user.View()) : std::string();
    const UINT codePage = vx::GetAnsiCodePage();
    std::size_t p = from;
    while (p < bytes.size()) {
        if (!own.empty() && bytes.compare(p, own.size(), own) == 0) {
            bytes.erase(p, own.size());
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[p]);
        if (p + 1 < bytes.size() && vx::IsLeadByte(codePage, c)) {
            p += 2;
            continue;
        }
        if ((c == ',' && (kinds & BCD_REMOVE_COMMA)) || (c == '.' && (kinds & BCD_REMOVE_STOP)) ||
            (c == ' ' && (kinds & BCD_REMOVE_SPACE)) || (c == '-' && (kinds & BCD_REMOVE_HYPHEN))) {
            bytes.erase(p, 1);
            continue;
        }
        if ((kinds & BCD_REMOVE_LINEBREAK) && c == '\r' && p + 1 < bytes.size() && bytes[p + 1] == '\n') {
            bytes.erase(p, 2);
            continue;
        }
        ++p;
    }
}

// The kind, error level and layout of the settings.
inline void SetPdf417Layout(vx::bcenc::SymbolEngine& engine, const Pdf417Settings& p)
{
    using vx::bcenc::SymbolEngine;
    engine.SetCodeKind(SymbolEngine::kPdf417);
    engine.SetPdf417Kind(std::clamp(p.model, 0, 2) + 1);
    engine.SetPdf417ErrorLevel(std::clamp(p.eccLevel, 0, 9));
    if (p.rowsAuto && p.columnsAuto) {
        engine.SetPdf417Rows(0);
        engine.SetPdf417Columns(0);
        engine.SetPdf417Layout(5);
    } else {
        engine.SetPdf417Rows(p.model == 2 || p.rowsAuto ? 0 : p.rows);
        engine.SetPdf417Columns(p.columnsAuto ? 0 : p.columns);
    }
}

// The DataBar kind and segments of the settings.
inline void SetRssLayout(vx::bcenc::SymbolEngine& engine, const RssSettings& rs)
{
    engine.SetCodeKind(vx::bcenc::SymbolEngine::kRss);
    engine.SetRssKind(std::clamp(rs.model, 0, 6) + 1);
    engine.SetRssSegments(std::clamp(rs.segments, 2, 20));
}

} // namespace vx::bcdengine
