// The image page: every handler writes the working copy at once; the sheet's shared pages edit
// the same copy, and the picture takes it back after OK.
#include "vx/objects/imagepage.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/bitmappanel.h"
#include "vx/objects/clipartindex.h"
#include "vx/objects/monodlg.h"
#include "vx/objects/photodlg.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cmath>

namespace {

enum : int {
    kCrop = 20121,
    kCropLabel = 20122,
    kShapes = 20123,
    kCropArea = 20124,
    kTransparent = 20126,
    kColourSample = 20127,
    kHint = 20128,
    kEffectGroup = 20129,
    kEffects = 20130,
    kDetails = 20131,
    kBrightness = 20134,
    kBrightnessLabel = 20136,
    kContrast = 20139,
    kContrastLabel = 20141,
    kFileName = 20143,
    kPreview = 20144,
    kReset = 20145,
    kAddToClipArt = 20146,
};

// The order of the entries in the effect list. 36211 comes first here and in the one-bit list, and
// Reset relies on that when it selects entry 0.
constexpr int kEffectOrder[] = {36211, 36213, 36212, 36215, 36214, 36216, 36217};
constexpr int kMonochrome = 36212;
constexpr int kWatermark = 36216;
constexpr int kPhoto = 36217;

// The second line of a string resource (the whole text when it has one line).
CString SecondLine(UINT id)
{
    const CString s = vx::LoadStringOrEmpty(id);
    const int nl = s.Find(u'\n');
    if (nl < 0)
        return s;
    const int end = s.Find(u'\n', nl + 1);
    return end < 0 ? s.Mid(nl + 1) : s.Mid(nl + 1, end - nl - 1);
}

CSliderCtrl* Slider(const CWnd* page, int id) { return DYNAMIC_DOWNCAST(CSliderCtrl, page->GetDlgItem(id)); }

void Enable(CWnd* page, int id, BOOL on)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->EnableWindow(on);
}

} // namespace

IMPLEMENT_DYNAMIC(CImagePropertyDlg, CPropertyPageHelp)

BEGIN_MESSAGE_MAP(CImagePropertyDlg, CPropertyPageHelp)
    ON_WM_HSCROLL()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CImagePropertyDlg::CImagePropertyDlg(CBitmapObj* obj, CDrawDlg* drawPage, CColorDlg* colorPage, CPosDlg* posPage)
    : CPropertyPageHelp(20100), m_drawPage(drawPage), m_colorPage(colorPage), m_posPage(posPage)
{
    if (obj)
        m_copy.CopyFrom(obj);
    m_metafile = m_copy.IsMetafile() ? TRUE : FALSE;
    m_oneBit = m_copy.IsMonochromeBitmap();
    // A metafile is not cropped: UpdateEnabling disables the crop controls and Reset returns
    // early, so this page doesn't turn trimming on again.
    if (m_metafile) {
        m_copy.m_trimming = 0;
        m_copy.m_ropMode = 13;
    }
}

CString CImagePropertyDlg::ShortFileName(const CString& sourceName)
{
    int cut = -1;
    for (int i = 0; i < sourceName.GetLength(); ++i)
        if (sourceName[i] == u'/' || sourceName[i] == u'\\')
            cut = i;
    const CString name = sourceName.Mid(cut + 1);
    if (name.GetLength() <= 18)
        return name;
    const int dot = name.ReverseFind(u'.');
    const CString extension = dot < 0 ? CString() : name.Mid(dot + 1);
    return name.Left(14) + u"..." + extension;
}

// out must have room for seven ids, the full list; a one-bit picture gets just two. Returns how
// many were written.
int CImagePropertyDlg::EffectIds(BOOL oneBit, int* out)
{
    if (oneBit) {
        out[0] = 36211;
        out[1] = 36215;
        return 2;
    }
    std::copy(std::begin(kEffectOrder), std::end(kEffectOrder), out);
    return int(std::size(kEffectOrder));
}

BOOL CImagePropertyDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    if (auto* shapes = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kShapes))) {
        const CString labels = vx::LoadStringOrEmpty(20616);
        // Labels are separated by bars and empty ones are skipped, so "a||b" adds two entries. The
        // position in this list is what m_trimShape stores.
        for (int start = 0; start < labels.GetLength();) {
            int bar = labels.Find(u'|', start);
            if (bar < 0)
                bar = labels.GetLength();
            if (bar > start)
                shapes->AddString(labels.Mid(start, bar - start));
            start = bar + 1;
        }
        shapes->SetCurSel(std::clamp(m_copy.m_trimShape, 0, 7));
    }
    if (auto* effects = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kEffects))) {
        int ids[7];
        const int n = EffectIds(m_oneBit, ids);
        for (int i = 0; i < n; ++i) {
            const int at = effects->AddString(SecondLine(UINT(ids[i])));
            // The id goes with the entry because positions differ between the two lists: 36215 is
            // entry 1 for a one-bit picture and entry 3 otherwise. OnCommand reads it back from
            // here.
            effects->SetItemData(at, DWORD_PTR(ids[i]));
            if (ids[i] == m_copy.m_effect)
                effects->SetCurSel(at);
        }
    }
    for (int id : {int(kBrightness), int(kContrast)})
        if (CSliderCtrl* s = Slider(this, id))
            s->SetRange(0, 100);
    CheckDlgButton(kCrop, m_copy.m_trimming ? 1 : 0);
    CheckDlgButton(kTransparent, m_copy.m_transparent ? 1 : 0);
    SetDlgItemText(kHint, vx::LoadStringOrEmpty(20614));
    CString source;
    m_copy.GetOriginalName(source);
    SetDlgItemText(kFileName, ShortFileName(source));
    const CString folder = vx::ClipArtFolderSetting();
    if (folder.IsEmpty())
        if (CWnd* add = GetDlgItem(kAddToClipArt))
            add->ShowWindow(SW_HIDE);
    ShowAdjustments();
    UpdateEnabling();
    return TRUE;
}

void CImagePropertyDlg::ShowAdjustments()
{
    const int values[] = {m_copy.m_brightness, m_copy.m_contrast};
    const int sliders[] = {kBrightness, kContrast};
    const int labels[] = {kBrightnessLabel, kContrastLabel};
    for (int i = 0; i < 2; ++i) {
        if (CSliderCtrl* s = Slider(this, sliders[i]))
            s->SetPos(values[i]);
        CString text;
        text.Format(u"%d%%", values[i]);
        SetDlgItemText(labels[i], text);
    }
}

// Derives the state of the controls from m_copy, so it must run after the copy has been changed.
// For a metafile it disables all the controls it handles.
void CImagePropertyDlg::UpdateEnabling()
{
    const BOOL crop = m_copy.m_trimming ? TRUE : FALSE;
    for (int id : {int(kCropLabel), int(kShapes), int(kCropArea)})
        Enable(this, id, crop && !m_metafile);
    Enable(this, kCrop, !m_metafile);
    Enable(this, kTransparent, !m_metafile);
    Enable(this, kColourSample, m_copy.m_transparent && !m_metafile);
    Enable(this, kHint, m_copy.m_transparent && !m_metafile);
    const int effect = m_copy.m_effect;
    // These two effects have dialogs of their own, opened by OpenDetails, in place of the
    // brightness and contrast sliders.
    const BOOL details = effect == kMonochrome || effect == kPhoto;
    const BOOL adjust = !details && !m_oneBit && !m_metafile;
    for (int id : {int(kEffectGroup), int(kEffects)})
        Enable(this, id, !m_metafile);
    Enable(this, kDetails, details && !m_metafile);
    for (int id : {int(kBrightness), int(kBrightnessLabel), int(kContrast), int(kContrastLabel)})
        Enable(this, id, adjust);
    Enable(this, kReset, !m_metafile);
}

// Called after a change to the effect, its options or the tone. The crop handlers call it only
// under the photo effect.
void CImagePropertyDlg::DropProcessed() { m_copy.FreeEffectImage(); }

void CImagePropertyDlg::Refresh()
{
    if (CWnd* preview = GetDlgItem(kPreview)) {
        // The preview is drawn by this page's OnPaint, so its rectangle is brought into the page's
        // client coordinates and invalidated there. No erase is asked for, as OnPaint fills the
        // area itself.
        RECT r;
        preview->GetWindowRect(&r);
        ScreenToClient(&r);
        InvalidateRect(&r, FALSE);
    }
}

// Common end of an effect choice and a slider move: either one switches transparency off. The flag
// is cleared before UpdateEnabling, which disables the colour sample and the hint by it.
void CImagePropertyDlg::AdjustmentsChanged()
{
    m_copy.m_transparent = 0;
    CheckDlgButton(kTransparent, 0);
    DropProcessed();
    ShowAdjustments();
    UpdateEnabling();
    Refresh();
}

// A new effect overwrites the slider values: the watermark starts from brightness 95 and contrast
// 10, the others from 50 and 50, the values Reset also restores.
void CImagePropertyDlg::ChooseEffect(int effect)
{
    m_copy.m_effect = effect;
    const bool watermark = effect == kWatermark;
    m_copy.m_brightness = watermark ? 95 : 50;
    m_copy.m_contrast = watermark ? 10 : 50;
    AdjustmentsChanged();
}

// Puts back the crop switch, shape, transparency, effect and tone. The frame and crop rectangles,
// the monochrome options and the photo index aren't touched, so a frame resized by
// ApplyCropToFrame keeps its size.
void CImagePropertyDlg::Reset()
{
    if (m_metafile)
        return;
    m_copy.m_trimming = 0;
    m_copy.m_trimShape = 0;
    m_copy.m_transparent = 0;
    m_copy.m_effect = 36211;
    m_copy.m_brightness = 50;
    m_copy.m_contrast = 50;
    CheckDlgButton(kCrop, 0);
    CheckDlgButton(kTransparent, 0);
    if (auto* effects = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kEffects)))
        effects->SetCurSel(0);
    if (auto* shapes = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kShapes)))
        shapes->SetCurSel(0);
    DropProcessed();
    ShowAdjustments();
    UpdateEnabling();
    // Brightness and contrast come back even for a picture whose effect had locked them.
    if (!m_oneBit)
        for (int id : {int(kBrightness), int(kBrightnessLabel), int(kContrast), int(kContrastLabel)})
            Enable(this, id, TRUE);
    Refresh();
}

void CImagePropertyDlg::OpenDetails()
{
    if (m_copy.m_effect == kPhoto) {
        CImagePhotoDlg chooser(this, &m_copy);
        chooser.m_choice = m_copy.m_photoIndex;
        // A negative choice is ignored even after OK, so the old index stays.
        if (chooser.DoModal() == IDOK && chooser.m_choice >= 0) {
            m_copy.m_photoIndex = chooser.m_choice;
            DropProcessed();
            Refresh();
        }
        return;
    }
    if (m_copy.m_effect != kMonochrome)
        return;
    CBitmapPanel* panel = GetBitmapPanel();
    CMonoChromeDlg dlg(this, m_copy.m_image.data(), m_copy.m_image.size());
    dlg.m_settings = m_copy.m_mono;
    // After Cancel the old options are used again, so the panel below takes on this picture's
    // options in either case.
    const MonoOptions result = dlg.DoModal() == IDOK ? dlg.m_settings : m_copy.m_mono;
    m_copy.m_mono = result;
    if (panel) {
        panel->m_monoMethod = result.operationKind;
        panel->m_monoDither = result.ditherKind;
        panel->m_monoThreshold = result.threshold;
        panel->m_monoGamma = result.gamma;
        panel->m_monoEdge = result.ditherEdge;
        panel->m_ratioRed = result.weightRed;
        panel->m_ratioGreen = result.weightGreen;
        panel->m_ratioBlue = result.weightBlue;
    }
    DropProcessed();
    Refresh();
}

void CImagePropertyDlg::OpenCropArea()
{
    CImageClip dlg(this, &m_copy);
    if (dlg.DoModal() != IDOK || !dlg.m_changed)
        return;
    ApplyCropToFrame();
    if (m_copy.m_effect == kPhoto)
        DropProcessed();
    Refresh();
}

// Maps the crop rectangle from image units to frame units and makes it the new frame. Take a 200
// by 100 image whose whole and old frame are both (0,0)-(400,200): the crop (0,0)-(100,100) gives
// (0,0)-(200,200), and the shift by 100 that keeps the centre makes it (100,0)-(300,200) and the
// whole (100,0)-(500,200).
void CImagePropertyDlg::ApplyCropToFrame()
{
    const SIZE image = m_copy.GetNaturalSize();
    if (image.cx <= 0 || image.cy <= 0)
        return;
    CRect whole(m_copy.m_orgRect);
    const RECT& crop = m_copy.m_trimRect;
    // The scale comes from m_orgRect, the extent of the whole picture, and not from m_rect, so
    // that a second crop isn't reduced by the first one again. The early return above keeps these
    // divisions from dividing by zero.
    const double sx = double(whole.Width()) / image.cx, sy = double(whole.Height()) / image.cy;
    CRect part(whole.left + int(std::lround(crop.left * sx)), whole.top + int(std::lround(crop.top * sy)),
               whole.left + int(std::lround(crop.right * sx)), whole.top + int(std::lround(crop.bottom * sy)));
    // The new frame keeps the centre of the old one; the whole picture moves with it.
    CRect old(m_copy.m_rect);
    const CPoint shift = old.CenterPoint() - part.CenterPoint();
    part.OffsetRect(shift);
    whole.OffsetRect(shift);
    m_copy.m_rect = part;
    m_copy.m_orgRect = whole;
}

BOOL CImagePropertyDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const UINT code = HIWORD(wParam);
    switch (id) {
    case kCrop:
        if (code != BN_CLICKED)
            break;
        m_copy.m_trimming = IsDlgButtonChecked(kCrop) ? 1 : 0;
        // Without cropping the shape goes back to the first entry, in copy and list alike; m_rect
        // and m_trimRect stay as they are.
        if (!m_copy.m_trimming) {
            m_copy.m_trimShape = 0;
            if (auto* shapes = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kShapes)))
                shapes->SetCurSel(0);
        }
        if (m_copy.m_effect == kPhoto)
            DropProcessed();
        UpdateEnabling();
        Refresh();
        return TRUE;
    case kShapes:
        if (code != CBN_SELCHANGE)
            break;
        if (auto* shapes = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kShapes)); shapes && shapes->GetCurSel() >= 0)
            m_copy.m_trimShape = shapes->GetCurSel();
        Refresh();
        return TRUE;
    case kCropArea:
        if (code == BN_CLICKED)
            OpenCropArea();
        return TRUE;
    case kTransparent:
        if (code != BN_CLICKED)
            break;
        m_copy.m_transparent = IsDlgButtonChecked(kTransparent) ? 1 : 0;
        UpdateEnabling();
        Refresh();
        return TRUE;
    case kEffects:
        if (code != CBN_SELCHANGE)
            break;
        if (auto* effects = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kEffects)); effects && effects->GetCurSel() >= 0)
            ChooseEffect(int(effects->GetItemData(effects->GetCurSel())));
        return TRUE;
    case kDetails:
        if (code == BN_CLICKED)
            OpenDetails();
        return TRUE;
    case kReset:
        if (code == BN_CLICKED)
            Reset();
        return TRUE;
    default:
        break;
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

void CImagePropertyDlg::OnHScroll(UINT, UINT, CWnd* bar)
{
    auto* slider = DYNAMIC_DOWNCAST(CSliderCtrl, bar);
    if (!slider)
        return;
    const int id = slider->GetDlgCtrlID();
    if (id != kBrightness && id != kContrast)
        return;
    // Both sliders are read whichever one moved, so the copy matches the page before
    // ShowAdjustments writes both values back.
    if (CSliderCtrl* s = Slider(this, kBrightness))
        m_copy.m_brightness = s->GetPos();
    if (CSliderCtrl* s = Slider(this, kContrast))
        m_copy.m_contrast = s->GetPos();
    AdjustmentsChanged();
}

void CImagePropertyDlg::OnPaint()
{
    // Constructed before any early return, because an area left unvalidated would bring the paint
    // message again and again.
    CPaintDC dc(GetWidget());
    CWnd* preview = GetDlgItem(kPreview);
    if (!preview)
        return;
    CRect area;
    preview->GetWindowRect(&area);
    ScreenToClient(&area);
    CBrush face;
    if (face.CreateSolidBrush(VxGetSysColor(15) /* the dialog face */))
        dc.FillRect(&area, &face);
    // Normalised so that a frame with swapped edges still gives positive sizes; the empty test
    // then keeps the scale below from dividing by zero.
    CRect frame(m_copy.m_rect);
    frame.NormalizeRect();
    if (frame.IsRectEmpty() || area.IsRectEmpty())
        return;
    // The frame scaled to fit and centred, never left of or above the preview's origin.
    const double scale = std::min(double(area.Width()) / frame.Width(), double(area.Height()) / frame.Height());
    // A 400 by 400 frame in a 200 by 100 area has scale 0.25, so it is drawn 100 by 100 and starts
    // 50 from the left.
    const int w = int(frame.Width() * scale), h = int(frame.Height() * scale);
    const int x = std::max(area.left, area.left + (area.Width() - w) / 2);
    const int y = std::max(area.top, area.top + (area.Height() - h) / 2);
    const int saved = dc.SaveDC();
    // Clipped so that the picture can't spill over neighbouring controls; RestoreDC takes the clip
    // off again.
    dc.IntersectClipRect(&area);
    m_copy.DrawImage(&dc, RECT{x, y, x + w, y + h}, 0);
    dc.RestoreDC(saved);
}
