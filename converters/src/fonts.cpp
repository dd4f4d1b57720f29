// The installed-font table that the template conversion maps faces against: every family
// with Western (ANSI) coverage (Japanese in LcxFV9 and LcxVX440), its classic family bits and
// its face name.
#include "lcx/library.h"

#include "vx/base/codepage.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace lcx {
namespace {

constexpr size_t kMaxFonts = 200;
enum : std::uint8_t { kDontCare = 0x00, kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kScript = 0x40, kDecorative = 0x50 };

// The family bits as the classic font system derives them from the font's own tables.
std::uint8_t FamilyBits(FT_Library ft, const std::string& file, int index)
{
    FT_Face face = nullptr;
    if (FT_New_Face(ft, file.c_str(), index, &face) != 0)
        return kDontCare;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    const bool fixed = (post && post->isFixedPitch) || (os2 && os2->panose[3] == 9) || FT_IS_FIXED_WIDTH(face);
    std::uint8_t family = kDontCare;
    if (fixed) {
        family = kModern;
    } else if (os2) {
        switch (os2->sFamilyClass >> 8) {
        case 1: case 2: case 3: case 4: case 5: case 7: family = kRoman; break;
        case 8: family = kSwiss; break;
        case 10: family = kScript; break;
        case 9: case 12: family = kDecorative; break;
        default:
            switch (os2->panose[0]) {
            case 2: family = os2->panose[1] >= 11 && os2->panose[1] <= 13 ? kSwiss : kRoman; break;
            case 3: family = kScript; break;
            case 4: case 5: family = kDecorative; break;
            default: break;
            }
        }
    }
    FT_Done_Face(face);
    return family;
}

// Western coverage: the letters of the ANSI character set's lower half and a few accented ones.
// Japanese coverage (the builds that list the Shift-JIS character set): fontconfig's own
// judgement that the font covers the language.
bool Covers(FcPattern* p, bool japanese)
{
    if (japanese) {
        FcLangSet* langs = nullptr;
        return FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch && langs &&
               FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
    }
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs)
        return false;
    for (FcChar32 c : {FcChar32('A'), FcChar32('z'), FcChar32('0'), FcChar32(0xE9)})
        if (!FcCharSetHasChar(cs, c))
            return false;
    return true;
}

} // namespace

void Library::EnumerateFonts()
{
    fonts_.clear();
    // The default configuration, loaded once and brought up to date when fonts were added.
    if (!FcInit())
        return;
    FcInitBringUptoDate();
    FcConfig* config = FcConfigGetCurrent();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_CHARSET, FC_LANG, nullptr);
    const bool japanese = model_->name == "LcxFV9" || model_->name == "LcxVX440";
    FcFontSet* set = FcFontList(config, pattern, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pattern);
    // Families in name order, each once, with one of its files.
    std::map<std::string, std::pair<std::string, int>> families;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch ||
            FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !Covers(p, japanese))
            continue;
        FcPatternGetInteger(p, FC_INDEX, 0, &index);
        families.emplace(reinterpret_cast<const char*>(family), std::make_pair(std::string(reinterpret_cast<const char*>(file)), index));
    }
    if (set)
        FcFontSetDestroy(set);

    FT_Library ft = nullptr;
    if (FT_Init_FreeType(&ft) != 0)
        return;
    for (const auto& [name, where] : families) {
        if (fonts_.size() >= kMaxFonts)
            break;
        FontFace f;
        f.family = FamilyBits(ft, where.first, where.second);
        const std::string bytes = vx::WideToMultiByte(ansiPage_, vx::FromUtf8(name));
        size_t n = 0;
        while (n < bytes.size()) {
            const size_t step = vx::IsLeadByte(ansiPage_, std::uint8_t(bytes[n])) && n + 1 < bytes.size() ? 2 : 1;
            if (n + step > sizeof f.face - 1)
                break;
            n += step;
        }
        std::memcpy(f.face, bytes.data(), n);
        fonts_.push_back(f);
    }
    FT_Done_FreeType(ft);
}

} // namespace lcx
