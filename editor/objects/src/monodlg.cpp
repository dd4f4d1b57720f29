// The monochrome dialog: weights that always add up to 100, slider steps of 5 (threshold) and
// 20 (gamma), and a preview converted by the same converter the picture prints with.
#include "vx/objects/monodlg.h"

#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/objects/dibutil.h"
#include "vx/ui/commctl.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <memory>

namespace {

// The radio buttons are addressed as first id plus m_method (0 to 3) or m_pattern (0 to 2), so
// these ids must stay consecutive and in the order of the option values.
enum : int {
    kMethodFirst = 20192, // smoothing, error diffusion, edge, binary
    kMethodLast = 20195,
    kSmoothGroup = 20196,
    kPatternFirst = 20197, // normal, screen, whirl
    kPatternLast = 20199,
    kDarker = 20200,
    kPreviewModeLabel = 20202,
    kPreviewArea = 20203,
    kRedLabel = 20206,
    kRed = 20207,
    kGreenLabel = 20209,
    kGreen = 20210,
    kBlueLabel = 20212,
    kBlue = 20213,
    kBinaryGroup = 20214,
    kBinary = 20215,
    kBinaryLow = 20216,
    kBinaryHigh = 20217,
    kGamma = 20219,
    kDefaults = 20190,
};

// Gives null when the control is missing or is not a slider; the callers test for that.
CSliderCtrl* Slider(const CWnd* dlg, int id) { return DYNAMIC_DOWNCAST(CSliderCtrl, dlg->GetDlgItem(id)); }

UINT PreviewModeString(int mode) { return mode == 0 ? 20620 : mode == 1 ? 20619 : 20621; }

// The two others share 100 - moved in the proportion they had when the drag began.
void Share(int moved, int start1, int start2, int& out1, int& out2)
{
    // Integer division rounds the first share down and the second takes what is left, so the three
    // add up to exactly 100. With shares of 30 and 11 and the moved one at 69, rest is 31 and they
    // become 22 and 9. If both started at 0 the rest is halved.
    const int rest = 100 - moved;
    out1 = start1 + start2 == 0 ? rest / 2 : rest * start1 / (start1 + start2);
    out2 = rest - out1;
}

} // namespace

IMPLEMENT_DYNAMIC(CMonoChromeDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CMonoChromeDlg, CDialogHelp)
    ON_WM_HSCROLL()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CMonoChromeDlg::CMonoChromeDlg(CWnd* parent, const BYTE* bmp, std::size_t size)
    : CDialogHelp(20102, parent), m_bmp(bmp), m_bmpSize(size)
{
}

// Direction 1 fills the members from the record; any other value writes them back. Going through
// slider steps rounds down: a threshold of 128 becomes step 25 and returns as 125, while a gamma
// of 100 is step 5 and returns unchanged.
void CMonoChromeDlg::ExchangeSettings(MonoOptions& record, int direction)
{
    if (direction == 1) {
        m_method = record.operationKind;
        m_pattern = record.ditherKind;
        m_thresholdStep = record.threshold / 5;
        m_gammaStep = record.gamma / 20;
        m_darker = record.ditherEdge ? TRUE : FALSE;
        m_blue = record.weightBlue;
        m_green = record.weightGreen;
        m_red = record.weightRed;
        return;
    }
    record.operationKind = m_method;
    record.reverse = 0;
    record.ditherKind = m_pattern;
    record.threshold = std::uint16_t(m_thresholdStep * 5);
    record.gamma = m_gammaStep * 20;
    record.ditherEdge = m_darker ? 1 : 0;
    record.weightRed = std::uint8_t(m_red);
    record.weightGreen = std::uint8_t(m_green);
    // Blue is taken as the remainder, so the stored weights add up to 100 whatever m_blue holds.
    record.weightBlue = std::uint8_t(100 - m_red - m_green);
}

BOOL CMonoChromeDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    ExchangeSettings(m_settings, 1);
    // The ranges have to be set before ShowValues positions the sliders. 51 steps of 5 reach
    // threshold 255, and 1 to 40 steps of 20 give gamma 20 to 800, the top of what the converter
    // accepts.
    for (int id : {kRed, kGreen, kBlue})
        if (CSliderCtrl* s = Slider(this, id))
            s->SetRange(0, 100);
    if (CSliderCtrl* s = Slider(this, kBinary))
        s->SetRange(0, 51);
    if (CSliderCtrl* s = Slider(this, kGamma))
        s->SetRange(1, 40);
    if (m_method >= 0 && m_method <= 3)
        CheckRadioButton(kMethodFirst, kMethodLast, kMethodFirst + m_method);
    if (m_pattern >= 0 && m_pattern <= 2)
        CheckRadioButton(kPatternFirst, kPatternLast, kPatternFirst + m_pattern);
    CheckDlgButton(kDarker, m_darker ? 1 : 0);
    m_start[0] = m_red;
    m_start[1] = m_green;
    m_start[2] = m_blue;
    ShowValues();
    UpdateEnabling();
    // The preview rectangle must be known before MakePreviewSource, which makes its picture in
    // exactly that size.
    if (CWnd* area = GetDlgItem(kPreviewArea)) {
        area->GetWindowRect(&m_previewRect);
        ScreenToClient(&m_previewRect);
    }
    SetDlgItemText(kPreviewModeLabel, vx::LoadStringOrEmpty(PreviewModeString(m_previewMode)));
    MakePreviewSource();
    RefreshPreview();
    return TRUE;
}

// Takes everything but the weights from the controls; those are kept up to date by OnWeightMoved.
// If no button of a group is checked, the member keeps its value.
void CMonoChromeDlg::ReadControls()
{
    for (int i = 0; i <= 3; ++i)
        if (IsDlgButtonChecked(kMethodFirst + i))
            m_method = i;
    for (int i = 0; i <= 2; ++i)
        if (IsDlgButtonChecked(kPatternFirst + i))
            m_pattern = i;
    m_darker = IsDlgButtonChecked(kDarker) ? TRUE : FALSE;
    if (CSliderCtrl* s = Slider(this, kBinary))
        m_thresholdStep = s->GetPos();
    if (CSliderCtrl* s = Slider(this, kGamma))
        m_gammaStep = s->GetPos();
}

void CMonoChromeDlg::ShowValues()
{
    const int weights[] = {m_red, m_green, m_blue};
    const int sliders[] = {kRed, kGreen, kBlue};
    const int labels[] = {kRedLabel, kGreenLabel, kBlueLabel};
    for (int i = 0; i < 3; ++i) {
        if (CSliderCtrl* s = Slider(this, sliders[i]))
            s->SetPos(weights[i]);
        CString text;
        text.Format(u"%d%%", weights[i]);
        SetDlgItemText(labels[i], text);
    }
    if (CSliderCtrl* s = Slider(this, kBinary))
        s->SetPos(m_thresholdStep);
    if (CSliderCtrl* s = Slider(this, kGamma))
        s->SetPos(m_gammaStep);
}

void CMonoChromeDlg::UpdateEnabling()
{
    const BOOL smoothing = m_method == 0;
    const BOOL binary = m_method == 3;
    // The casts give the list one element type: kPatternFirst + 1 is an int while the bare names
    // are enumerators.
    for (int id : {int(kSmoothGroup), int(kPatternFirst), kPatternFirst + 1, int(kPatternLast), int(kDarker)})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(smoothing);
    for (int id : {kBinaryGroup, kBinary, kBinaryLow, kBinaryHigh})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(binary);
}

void CMonoChromeDlg::OnWeightMoved(int slider, int value)
{
    // A different slider starts a new drag: the others' proportion is taken afresh.
    if (slider != m_dragSlider) {
        m_dragSlider = slider;
        m_start[0] = m_red;
        m_start[1] = m_green;
        m_start[2] = m_blue;
    }
    // The shares are worked out from m_start and not from the current values, so rounding does not
    // pile up during a drag. With 30, 59 and 11, blue pulled to 100 leaves red and green at 0, and
    // pulled back to 11 it gives them 30 and 59 again.
    value = std::clamp(value, 0, 100);
    if (slider == kRed) {
        m_red = value;
        Share(value, m_start[1], m_start[2], m_green, m_blue);
    } else if (slider == kGreen) {
        m_green = value;
        Share(value, m_start[0], m_start[2], m_red, m_blue);
    } else {
        m_blue = value;
        Share(value, m_start[0], m_start[1], m_red, m_green);
    }
}

void CMonoChromeDlg::OnHScroll(UINT, UINT, CWnd* bar)
{
    auto* slider = DYNAMIC_DOWNCAST(CSliderCtrl, bar);
    if (!slider)
        return;
    const int id = slider->GetDlgCtrlID();
    if (id == kRed || id == kGreen || id == kBlue)
        OnWeightMoved(id, slider->GetPos());
    if (CSliderCtrl* s = Slider(this, kBinary))
        m_thresholdStep = s->GetPos();
    if (CSliderCtrl* s = Slider(this, kGamma))
        m_gammaStep = s->GetPos();
    // Moving one weight changes the other two, so all sliders and labels are written again before
    // the preview is converted.
    ShowValues();
    RefreshPreview();
}

BOOL CMonoChromeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    if (id == kDefaults) {
        RestoreDefaults();
        return TRUE;
    }
    const bool ours = (id >= kMethodFirst && id <= kMethodLast) || (id >= kPatternFirst && id <= kPatternLast) ||
                      id == kDarker;
    if (ours && HIWORD(wParam) == BN_CLICKED) {
        const int before = m_method;
        ReadControls();
        // Clicking error diffusion while it is already chosen changes nothing in the preview, so
        // the conversion is skipped.
        if (!(before == 1 && m_method == 1)) {
            UpdateEnabling();
            RefreshPreview();
        }
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

void CMonoChromeDlg::RestoreDefaults()
{
    m_method = 3;
    m_pattern = 1;
    m_thresholdStep = 128 / 5;
    m_gammaStep = 100 / 20;
    m_darker = FALSE;
    m_red = 30;
    m_green = 59;
    m_blue = 11;
    // The controls have to show the defaults before RefreshPreview runs, because it calls
    // ReadControls and would otherwise take the old choices back from them.
    CheckRadioButton(kMethodFirst, kMethodLast, kMethodFirst + m_method);
    CheckRadioButton(kPatternFirst, kPatternLast, kPatternFirst + m_pattern);
    CheckDlgButton(kDarker, 0);
    ShowValues();
    UpdateEnabling();
    RefreshPreview();
}

void CMonoChromeDlg::OnOK()
{
    // m_settings changes here and not while previewing, so closing the dialog by another way
    // leaves the caller's settings as they were.
    ReadControls();
    ExchangeSettings(m_settings, 0);
    CDialogHelp::OnOK();
}

void CMonoChromeDlg::MakePreviewSource()
{
    // Cleared first, so that an unreadable picture or an empty area leaves no source and
    // RefreshPreview then shows nothing.
    m_previewSource.clear();
    const int w = m_previewRect.right - m_previewRect.left;
    const int h = m_previewRect.bottom - m_previewRect.top;
    vx::Dib source;
    if (w <= 0 || h <= 0 || !m_bmp || source.ReadBmpFile(m_bmp, m_bmpSize) != vx::DibError::None)
        return;
    const QImage picture = source.ToImage();
    if (picture.isNull())
        return;
    QImage area(w, h, QImage::Format_RGB32);
    area.fill(Qt::white);
    QPainter p(&area);
    const int pw = picture.width(), ph = picture.height();
    // A picture that already fits is not enlarged but takes the other branch. One of 400 x 200 in
    // an area of 100 x 100 is scaled by 0.25 to 100 x 50 and placed 25 down; the minimum of 1
    // keeps very thin pictures visible.
    if (m_previewMode == 2 && (pw > w || ph > h)) {
        // The whole picture shrunk to fit, keeping its proportions.
        const double scale = std::min(double(w) / pw, double(h) / ph);
        const int sw = std::max(1, int(pw * scale)), sh = std::max(1, int(ph * scale));
        p.drawImage(QRect((w - sw) / 2, (h - sh) / 2, sw, sh), picture);
    } else {
        // Pixel for pixel: a smaller picture is centred, a larger one shows its top left or the
        // part around its centre.
        int sx = 0, sy = 0;
        if (m_previewMode == 1) {
            sx = std::max(0, (pw - w) / 2);
            sy = std::max(0, (ph - h) / 2);
        }
        const int dx = pw < w ? (w - pw) / 2 : 0;
        const int dy = ph < h ? (h - ph) / 2 : 0;
        p.drawImage(QPoint(dx, dy), picture, QRect(sx, sy, std::min(pw, w), std::min(ph, h)));
    }
    p.end();
    m_previewSource = vx::Dib::FromImage(area, 24).ToBmpFile();
}

void CMonoChromeDlg::RefreshPreview()
{
    m_previewResult.clear();
    if (!m_previewSource.empty()) {
        // Starting from m_settings carries over the fields this dialog does not edit, and working
        // on a copy keeps m_settings unchanged until OK.
        MonoOptions o = m_settings;
        ReadControls();
        ExchangeSettings(o, 0);
        CMonoConverter converter;
        // The converter's options are shared by the whole program, so they are copied here and put
        // back after the conversion. A reference instead of a copy would show the preview's own
        // options by then.
        const MonoOptions kept = CMonoConverter::Options();
        converter.SetOptions(o);
        std::size_t size = 0;
        std::unique_ptr<BYTE[]> out(converter.ConvertDib(m_previewSource.data(), m_previewSource.size(), &size));
        converter.SetOptions(kept);
        if (out)
            m_previewResult.assign(out.get(), out.get() + size);
    }
    InvalidateRect(&m_previewRect, FALSE);
}

void CMonoChromeDlg::OnLButtonDblClk(UINT, CPoint point)
{
    if (!PtInRect(&m_previewRect, point))
        return;
    m_previewMode = (m_previewMode + 1) % 3;
    SetDlgItemText(kPreviewModeLabel, vx::LoadStringOrEmpty(PreviewModeString(m_previewMode)));
    // The mode decides which pixels are shown, so the source is rebuilt before it is converted.
    MakePreviewSource();
    RefreshPreview();
}

void CMonoChromeDlg::OnPaint()
{
    CPaintDC dc(GetWidget());
    if (m_previewResult.empty())
        return;
    // Our device contexts are never mirrored, so the preview needs no layout switch.
    DrawDibInBands(&dc, m_previewRect, m_previewResult.data(), m_previewResult.size(), nullptr);
}
