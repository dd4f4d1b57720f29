// The input page's data field: its reading order, its fonts and a stored text that is longer
// than the protocol takes.
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdaddr.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/base/codepage.h"
#include "vx/gdi/gdiobj.h"

#include <QtCore/QEvent>
#include <QtGui/QFont>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <string>

namespace {

// The installed OCR-B face that shows linear data as it will be printed.
constexpr char16_t kOcrFace[] = u"OCR B";
constexpr int kOcrHeight = 18;

// The sign of the height is dropped because both kinds arrive here: CopyFieldFont stores a
// negative height, MakeOneDFont a positive one. A height of 0 leaves Qt's default size.
QFont ToQFont(const LOGFONTW& lf)
{
    std::u16string face;
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        face += char16_t(lf.lfFaceName[i]);
    QFont font(QString::fromUtf16(face.data(), qsizetype(face.size())));
    if (lf.lfHeight != 0)
        font.setPixelSize(std::abs(int(lf.lfHeight)));
    font.setBold(lf.lfWeight >= FW_BOLD);
    font.setItalic(lf.lfItalic != 0);
    return font;
}

} // namespace

// Reports a switch to right-to-left reading to the page as an edit notification. A change back to
// left to right, such as OnDataAlignRtl makes, fails the RightToLeft test and so does not start
// another round. The key press is consumed here; a layout change still goes on to CEdit.
BOOL CBcdInputEdit::TranslateWidgetEvent(QObject* watched, void* qevent)
{
    auto* e = static_cast<QEvent*>(qevent);
    if (watched == m_pWidget && page && page->m_hWnd) {
        bool switched = false;
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Direction_R) {
            // As the system's edit does: right-to-left reading, right aligned.
            ModifyStyleEx(0, WS_EX_RTLREADING | kWsExRight);
            m_pWidget->setLayoutDirection(Qt::RightToLeft);
            switched = true;
        } else if (e->type() == QEvent::LayoutDirectionChange && m_pWidget->layoutDirection() == Qt::RightToLeft) {
            switched = true;
        }
        if (switched) {
            page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(GetDlgCtrlID()), WORD(kEnAlignRtlEc))),
                              reinterpret_cast<LPARAM>(m_hWnd));
            if (e->type() == QEvent::KeyPress)
                return TRUE;
        }
    }
    return CEdit::TranslateWidgetEvent(watched, qevent);
}

void CBcdInputDlg::OnDataAlignRtl()
{
    if (!dataEdit.m_hWnd)
        return;
    // Barcode data is read left to right whatever the page's reading order; a text field's
    // layout order is its reading order here, so the mirroring goes too.
    dataEdit.ModifyStyleEx(WS_EX_RTLREADING | kWsExRight | kWsExLeftScrollBar | WS_EX_LAYOUTRTL, 0);
    if (QWidget* w = dataEdit.GetWidget(); w && w->layoutDirection() != Qt::LeftToRight)
        w->setLayoutDirection(Qt::LeftToRight);
}

void CBcdInputDlg::CopyFieldFont()
{
    QWidget* w = dataEdit.m_hWnd ? dataEdit.GetWidget() : nullptr;
    if (!w)
        return;
    const QFont font = w->font();
    LOGFONTW lf{};
    const std::u16string face = font.family().toStdU16String();
    for (std::size_t i = 0; i < face.size() && i + 1 < std::size(lf.lfFaceName); ++i)
        lf.lfFaceName[i] = WCHAR(face[i]);
    // A font set in points has no pixel size, so it is converted at 96 dpi and rounded: 9 points
    // give int(12.5) = 12 pixels.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    // A negative LOGFONT height means the height of the characters, not of the line cell.
    lf.lfHeight = -pixels;
    lf.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    editFont = std::make_unique<CFont>();
    editFont->CreateFontIndirect(&lf);
}

void CBcdInputDlg::MakeOneDFont()
{
    LOGFONTW lf{};
    lf.lfHeight = kOcrHeight;
    lf.lfWidth = 0;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    for (std::size_t i = 0; kOcrFace[i] && i + 1 < std::size(lf.lfFaceName); ++i)
        lf.lfFaceName[i] = WCHAR(kOcrFace[i]);
    oneDFont = std::make_unique<CFont>();
    oneDFont->CreateFontIndirect(&lf);
}

void CBcdInputDlg::ApplyDataFont()
{
    QWidget* w = dataEdit.m_hWnd ? dataEdit.GetWidget() : nullptr;
    if (!w)
        return;
    // Two-dimensional protocols carry the 0x100 bit. They and locked data are shown in the field's
    // own font, which CopyFieldFont must have saved before; without a saved font the widget stays
    // as it is.
    const bool linear = !(Protocol() & 0x100) && !(sheet && sheet->dataLocked);
    const CFont* font = linear ? oneDFont.get() : editFont.get();
    if (font)
        w->setFont(ToQFont(font->m_lf));
}

// Cuts the text to `limit` characters, markers not counted, and keeps whole the spans that close
// in time. With << and >> as markers and a limit of 3, "a<<b>>cde" has one such span, so keep is 3
// + 1 * 2 * 2 = 7 and the result is "a<<b>>c". Both markers must have the same length, since L
// serves for either.
CString CBcdInputDlg::CutToLimit(const CString& text, int limit, const CString& open, const CString& close, int& spans)
{
    const int L = open.GetLength();
    auto at = [&](int i, const CString& marker) { return L > 0 && text.Mid(i, L) == marker; };
    // The spans that close before the data passes the limit.
    spans = 0;
    int data = 0;
    for (int i = 0; i < text.GetLength();) {
        if (at(i, open)) {
            i += L;
        } else if (at(i, close)) {
            ++spans;
            i += L;
        } else {
            if (++data > limit)
                break;
            ++i;
        }
    }
    const int keep = limit + spans * 2 * L;
    if (text.GetLength() <= keep)
        return text;
    CString out;
    int opens = 0;
    for (int i = 0; i < text.GetLength() && out.GetLength() < keep;) {
        if (at(i, open)) {
            // The opening marker of a span that closes beyond the limit is dropped: "a<<bcde>>"
            // with a limit of 3 becomes "abc".
            if (++opens <= spans)
                out += open;
            i += L;
        } else if (at(i, close)) {
            out += close;
            i += L;
        } else {
            out += text[i++];
        }
    }
    // The loop tests the length before it appends, so a marker added last can run past keep.
    return out.Left(keep);
}

void CBcdInputDlg::CutStoredText()
{
    if (dataLimit <= 0)
        return;
    const CString stored = dataEdit.m_hWnd ? CurrentText() : dataText;
    int spans = 0;
    const CString cut = CutToLimit(stored, dataLimit, spanOpenMarker, spanCloseMarker, spans);
    // The count is stored even when nothing is cut, because ApplyFieldLimit adds the markers' room
    // from it.
    spanCount = spans;
    if (cut == stored)
        return;
    dataText = cut;
    if (dataEdit.m_hWnd)
        dataEdit.SetWindowText(cut);
}

void CBcdInputDlg::OnSearchAddress()
{
    if (!dataEdit.m_hWnd || !addressDialog || !addressDialog->IsDictionaryOpen())
        return;
    int s = 0, e = 0;
    dataEdit.GetSel(s, e);
    const std::string key = vx::ToAnsi(StripSpanMarkers(CurrentText()).View());
    // When the search fails or the dialog is cancelled, s and e still hold the old selection,
    // which is put back below. A chosen address replaces the whole text and the caret goes to its
    // end.
    if (addressDialog->Search(key, true) && addressDialog->DoModal() == IDOK) {
        dataEdit.SetWindowText(addressDialog->address);
        s = e = addressDialog->address.GetLength();
    }
    dataEdit.SetFocus();
    dataEdit.SetSel(s, e);
}
