/*
 * Moves one set of bitmap settings between the user profile, an archive and the option block the
 * one-bit converter takes. LoadDefaults and SaveDefaults use the same keys, so a saved value
 * becomes the next default. GetBitmapPanel returns the registered panel, or creates one and fills
 * it from the profile before registering it. Serialize keeps a separate binary form whose field
 * order is fixed.
 */
#include "vx/objects/bitmappanel.h"

#include "vx/base/profile.h"
#include "vx/object/archive.h"
#include "vx/document/frameservices.h"

IMPLEMENT_DYNCREATE(CBitmapPanel, CImagePanel)

namespace {
constexpr const char16_t* kSection = u"Objects\\Bitmap";

WORD ReadWord(CArchive& ar)
{
    WORD v = 0;
    ar >> v;
    return v;
}
} // namespace

void CBitmapPanel::LoadDefaults()
{
    CVxPanel::LoadDefaults();
    const auto& p = vx::CurrentProfile();
    auto get = [&](const char16_t* key, int def) { return int(p.GetProfileIntW(kSection, key, def)); };
    m_transparentColor = COLORREF(get(u"TransparentColor", 0xFFFFFF));
    m_trimming = get(u"ClipingFlag", 0);
    m_trimShape = get(u"ClipingShape", 0);
    m_effect = get(u"Effect", 36211);
    m_brightness = get(u"Brightness", 50);
    m_contrast = get(u"Contrast", 50);
    m_photoIndex = get(u"PhotoIndex", 4);
    m_monoMethod = get(u"MonoExchangeMethod", 3);
    m_monoDither = get(u"MonoDitherMethod", 1);
    m_monoThreshold = WORD(get(u"MonoNichi", 128));
    m_monoGamma = get(u"MonoGamma", 100);
    m_monoEdge = get(u"Monokyoucyou", 0);
    m_ratioRed = get(u"MonoRatioRed", 30);
    m_ratioGreen = get(u"MonoRatioGreen", 59);
    m_ratioBlue = get(u"MonoRatioBlue", 11);
}

void CBitmapPanel::SaveDefaults()
{
    const auto& p = vx::CurrentProfile();
    auto put = [&](const char16_t* key, int value) { p.WriteProfileInt(kSection, key, value); };
    put(u"TransparentColor", int(m_transparentColor));
    put(u"ClipingFlag", m_trimming);
    put(u"ClipingShape", m_trimShape);
    put(u"Effect", m_effect);
    put(u"Brightness", m_brightness);
    put(u"Contrast", m_contrast);
    put(u"PhotoIndex", m_photoIndex);
    put(u"MonoExchangeMethod", m_monoMethod);
    put(u"MonoDitherMethod", m_monoDither);
    put(u"MonoNichi", m_monoThreshold);
    put(u"MonoGamma", m_monoGamma);
    put(u"Monokyoucyou", m_monoEdge);
    put(u"MonoRatioRed", m_ratioRed);
    put(u"MonoRatioGreen", m_ratioGreen);
    put(u"MonoRatioBlue", m_ratioBlue);
}

// Both directions walk the same table, so its order is the archive layout and must not change. The
// null slot marks where m_monoThreshold belongs, as it is not reached through an int pointer. Each
// int is cut to 16 bits and comes back unsigned: 36211 survives, while -1 would return as 65535.
void CBitmapPanel::Serialize(CArchive& ar)
{
    int* const words[] = {&m_effect,     &m_brightness, &m_contrast, &m_photoIndex, &m_monoMethod,
                          &m_monoDither, nullptr,       &m_monoGamma, &m_monoEdge,  &m_ratioRed,
                          &m_ratioGreen, &m_ratioBlue};
    if (ar.IsStoring()) {
        // The colour needs four bytes, the rest two each: 8 bytes here and 12 words after them
        // make 32.
        ar << WORD(m_trimming) << WORD(m_trimShape) << DWORD(m_transparentColor);
        for (int* w : words)
            ar << WORD(w ? *w : m_monoThreshold);
        return;
    }
    m_trimming = ReadWord(ar);
    m_trimShape = ReadWord(ar);
    DWORD colour = 0;
    ar >> colour;
    m_transparentColor = colour;
    for (int* w : words) {
        const WORD v = ReadWord(ar);
        if (w)
            *w = v;
        else
            m_monoThreshold = v;
    }
}

MonoOptions CBitmapPanel::GetMonoOptions() const
{
    MonoOptions o;
    o.operationKind = m_monoMethod;
    o.reverse = 0;
    o.ditherKind = m_monoDither;
    o.threshold = m_monoThreshold;
    o.gamma = m_monoGamma;
    o.ditherEdge = m_monoEdge;
    // The weights narrow to 8 bits; the defaults 30, 59 and 11 add up to 100 and fit easily.
    o.weightRed = std::uint8_t(m_ratioRed);
    o.weightGreen = std::uint8_t(m_ratioGreen);
    o.weightBlue = std::uint8_t(m_ratioBlue);
    o.proportionReversed = 0;
    o.reserved = 0;
    return o;
}

CBitmapPanel* GetBitmapPanel()
{
    if (CVxPanel* p = vx::FindPanelExact(RUNTIME_CLASS(CBitmapPanel)))
        return static_cast<CBitmapPanel*>(p);
    auto* p = new CBitmapPanel;
    // Loading comes before AddPanel, so a registered panel already holds the profile's values.
    p->LoadDefaults();
    vx::AddPanel(p);
    return p;
}
