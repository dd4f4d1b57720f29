// The input page's checks at OK for the codes the symbol engine or the postal library makes:
// each makes the symbol once with the settings the sheet holds, so that data the barcode
// could not show never leaves the sheet.
#include "vx/barcode/bcd2dpages.h"
#include "vx/barcode/bcd2dsettings.h"
#include "vx/barcode/bcddata.h"
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdmaxipages.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdpanel.h"
#include "vx/barcode/bcdpostal.h"
#include "vx/barcode/bcdsheet.h"
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/bcenc/symbolengine.h"

#include "bcdengine.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vx::bcenc::SymbolEngine;

constexpr char kFnc1 = char(209);

// The text as the engine takes it: ANSI bytes, each "[NUL]" one zero byte.
std::string EngineBytes(const CString& text)
{
    return vx::bcdengine::NulMarkersToBytes(vx::ToAnsi(text.View()));
}

// The characters of the bytes from `from` on; a double-byte character counts once.
int CountCharacters(const std::string& bytes, std::size_t from)
{
    const UINT codePage = vx::GetAnsiCodePage();
    int n = 0;
    // A lead byte that is the last byte counts as one character, so the step never passes the end.
    // A double-byte character followed by "A" is three bytes and counts as 2.
    for (std::size_t p = from; p < bytes.size(); ++n)
        p += p + 1 < bytes.size() && vx::IsLeadByte(codePage, static_cast<unsigned char>(bytes[p])) ? 2 : 1;
    return n;
}

// Symbols 1 to count of the series all have a size.
bool EncodesAll(SymbolEngine& engine, int count)
{
    engine.SetSymbolCount(count);
    for (int i = 1; i <= count; ++i) {
        // The index has to be set before Encode, and the engine is left on the last symbol tried.
        engine.SetSymbolIndex(i);
        engine.Encode();
        if (engine.Width() <= 0)
            return false;
    }
    return true;
}

// The first and the last symbol of the series have a size.
bool EncodesEnds(SymbolEngine& engine, int count)
{
    engine.SetSymbolCount(count);
    // Symbols in between are not tried. With a count of 1 both passes take symbol 1.
    for (const int index : {1, count}) {
        engine.SetSymbolIndex(index);
        engine.Encode();
        if (engine.Width() <= 0)
            return false;
    }
    return true;
}

} // namespace

// The control's text wins over the stored one while the page has a window, so unsaved typing is
// what gets checked.
CString CBcdInputDlg::FieldText(int id, const CString& stored) const
{
    if (m_hWnd)
        if (CWnd* w = GetDlgItem(id)) {
            CString s;
            w->GetWindowText(s);
            return s;
        }
    return stored;
}

// Returns 0 when the data passes and a message number when it does not. The span markers are taken
// out first, since they are no part of the encoded data. Protocols without a case here pass
// unchecked.
UINT CBcdInputDlg::CheckSymbolData(int protocol, const CString& text)
{
    if (!sheet || !sheet->barcode)
        return 0;
    const CString bare = StripSpanMarkers(text);
    switch (protocol) {
    case BCD_RSS: return CheckRssData(bare);
    case BCD_POSTAL: return CheckPostalData(bare);
    case 782: return CheckPdf417Data(bare);
    case 783:
    case 785: return CheckQrData(protocol, bare);
    case 784: return CheckDataMatrixData(bare);
    case 787: return CheckMaxiCodeData(bare);
    default: return 0;
    }
}

UINT CBcdInputDlg::CheckRssData(const CString& text)
{
    const RssSettings rs = CurrentRss();
    // The check box, when there is one, overrides the stored choice.
    bool prefix = add01 != 0;
    if (m_hWnd)
        if (auto* box = DYNAMIC_DOWNCAST(CButton, GetDlgItem(15166)))
            prefix = box->GetCheck() == BST_CHECKED;
    const CString typed = prefix ? CString(u"01") + text : text;
    // The added "01" counts towards the length: with a fixed length of 16 and the box checked, 14
    // typed characters fit.
    const int count = typed.GetLength();
    if (rs.lengthAuto ? !sheet->CheckDataLength(BCD_RSS, count, rs.model) : count != rs.length)
        return 15852;
    std::string data;
    for (const char c : vx::ToAnsi(typed.View())) {
        // FNC1 is one character in the field but two, "@1", for the engine. The length was taken
        // before this step, so it counts as one.
        if (c == kFnc1)
            data += "@1";
        else
            data += c;
    }
    SymbolEngine engine;
    vx::bcdengine::SetRssLayout(engine, rs);
    engine.SetData(data);
    engine.Encode();
    return engine.Width() > 0 ? 0 : 15856;
}

UINT CBcdInputDlg::CheckPostalData(const CString& text)
{
    // Without the dictionary only data that begins with its postal code can be made into
    // bars; an address has to be looked up first.
    const std::string narrow = vx::ToAnsi(text.View());
    // A hyphen at index 3 marks the written form of eight characters, three digits, hyphen and
    // four digits; otherwise the code is the first seven.
    const std::size_t n = narrow.size() >= 8 && narrow[3] == '-' ? 8 : 7;
    if (!IsPostalCodeDbAvailable() &&
        (narrow.size() < 7 || vx::postal::ClassifyPostalCode(std::string_view(narrow).substr(0, n)) != 7))
        return 15858;
    std::string code;
    unsigned message = 0;
    // The builder's own message is passed on if it set one; 15856 stands in for a failure without
    // a message.
    if (!vx::postal::BuildCustomerBarcodeData(narrow, code, message))
        return message ? message : 15856;
    // The members change on success alone, so refused data leaves the previous customer code in
    // place.
    postalCustomerCode = code;
    postalCustomerCodeLength = int(code.size());
    return 0;
}

UINT CBcdInputDlg::CheckPdf417Data(const CString& text)
{
    // The settings page's values are preferred to the barcode's, so the check follows choices that
    // are still being edited. The cast gives null when the sheet has no such page.
    const auto* page = dynamic_cast<const CBcdPdf417Dlg*>(sheet->pdf417Page);
    const Pdf417Settings& p = page ? page->settings : sheet->barcode->m_pdf417;
    const std::string bytes = EngineBytes(text);
    if (bytes.empty())
        return 15852;
    SymbolEngine engine;
    vx::bcdengine::SetPdf417Layout(engine, p);
    engine.SetData(bytes);
    // A series is tested by its first and last symbol, not by up to 99 encodings. Without a series
    // the count is 1.
    return EncodesEnds(engine, p.joint ? std::clamp(p.jointCount, 1, 99) : 1) ? 0 : 15852;
}

UINT CBcdInputDlg::CheckQrData(int protocol, const CString& text)
{
    const auto* page = dynamic_cast<const CBcdQrcodeDlg*>(sheet->qrPage);
    const QrCodeSettings& q = page ? page->settings : sheet->barcode->m_qr;
    // Micro QR comes either from its own protocol number or from the model setting. It takes no
    // part in a series, which is why the tests of q.joint below also look at micro.
    const bool micro = protocol == 785 || q.model == BCD_QR_MODEL_MICRO;
    std::string bytes = EngineBytes(text);
    // The removal comes before the emptiness test: "- -" with blanks and hyphens removed leaves
    // nothing and is refused with 15856.
    if (q.removeChars)
        vx::bcdengine::RemoveCharacters(bytes, 0, q.removeKinds, q.removeString);
    if (CountCharacters(bytes, 0) == 0)
        return 15856;
    // An automatic series takes as many symbols as the data needs.
    if (q.joint && q.jointAuto && !micro)
        return 0;
    SymbolEngine engine;
    engine.SetCodeKind(SymbolEngine::kQr);
    // The settings count the models from 0 and the engine from 1, so 0 becomes 1 and 1 becomes 2.
    engine.SetQrModel(micro ? SymbolEngine::kMicroQr : std::clamp(q.model, 0, 1) + 1);
    engine.SetQrErrorLevel(std::clamp(q.eccLevel, 0, 3));
    engine.SetQrVersion(q.versionAuto ? 0 : q.version);
    engine.SetQrCodePage(q.codePage);
    engine.SetData(bytes);
    return EncodesAll(engine, q.joint && !micro ? std::clamp(q.jointCount, 1, 16) : 1) ? 0 : 15852;
}

UINT CBcdInputDlg::CheckDataMatrixData(const CString& text)
{
    const auto* page = dynamic_cast<const CBcdDataMatrixDlg*>(sheet->dataMatrixPage);
    const CBcdDataMatrixData& d = page ? page->settings : sheet->barcode->m_dataMatrix;
    std::string bytes = EngineBytes(text);
    // The value returned is where the user's data starts in the bytes. Removal and counting begin
    // there, so the prefix keeps its characters and a prefix alone still counts as empty data.
    const std::size_t prefix = std::size_t(CBcdDataMatrixDlg::PrefixData(d, bytes));
    if (d.removeChars)
        vx::bcdengine::RemoveCharacters(bytes, prefix, d.removeKinds, d.removeString);
    if (CountCharacters(bytes, prefix) == 0)
        return 15856;
    // With an automatic count there is no fixed number of symbols to test against, so data that is
    // not empty passes.
    if (d.joint && d.jointAuto)
        return 0;
    SymbolEngine engine;
    engine.SetCodeKind(SymbolEngine::kDataMatrix);
    engine.SetDataMatrixShape(std::clamp(d.model, 0, 1) + 1);
    engine.SetData(bytes);
    const int count = d.joint ? std::clamp(d.jointCount, 1, 16) : 1;
    if (!EncodesAll(engine, count))
        return 15852;
    // A first symbol that would hold the escape character alone cannot be read.
    engine.SetSymbolIndex(1);
    // EncodesAll left the engine on the last symbol, so the first is made again before its data
    // range is read.
    engine.Encode();
    // The range is half open and indexes the bytes given to SetData. An empty or reversed one
    // gives an empty string instead of a substr call with a bad position.
    const int n = engine.DataEnd() - engine.DataStart();
    const std::string first = n > 0 ? bytes.substr(std::size_t(engine.DataStart()), std::size_t(n)) : std::string();
    return first == "@" || first == "@@" ? 15852 : 0;
}

UINT CBcdInputDlg::CheckMaxiCodeData(const CString& text)
{
    const auto* page = dynamic_cast<const CBcdMaxiDlg*>(sheet->maxiCodePage);
    const MaxiCodeSettings& m = page ? page->settings : sheet->barcode->m_maxi;
    CString data = text;
    // Models 0 and 1 carry a header in front of the text, joined by commas: postal code 12345,
    // country 840, class 001 and text ABC make "12345,840,001,ABC". The other models encode the
    // text as typed.
    if (m.model == 0 || m.model == 1)
        data = FieldText(15160, postalCode) + u"," + FieldText(15161, countryCode) + u"," +
               FieldText(15164, serviceClass) + u"," + text;
    SymbolEngine engine;
    engine.SetCodeKind(SymbolEngine::kMaxiCode);
    engine.SetMaxiCodeMode(std::clamp(m.model, 0, 3) + 1);
    engine.SetData(EngineBytes(data));
    return EncodesEnds(engine, m.joint ? std::clamp(m.jointCount, 1, 8) : 1) ? 0 : 15856;
}

namespace {

// The ranges are the Unicode blocks Hebrew, Arabic, Arabic Supplement and the two Arabic
// Presentation Forms. Whole blocks are tested, so their digits and marks count as well as letters.
bool IsRightToLeftLetter(char16_t c)
{
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// The bytes of a linear code that its encoder keeps while typing (markers included).
std::string FilterLinearBytes(int protocol, const std::string& bytes, int startStop)
{
    const vx::bcenc::LinearEncoder encoder;
    // A protocol the encoder does not know is passed through unfiltered.
    if (!encoder.CheckProtocol(protocol))
        return bytes;
    std::string data = bytes;
    const bool wrapped = protocol == BCD_CODABAR && startStop >= 1 && startStop <= 4;
    if (wrapped) {
        // The fixed start/stop letter stands at both ends: typed ones have no place.
        std::erase_if(data, [](char c) { return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'); });
        // The setting 1 to 4 stands for the letters A to D, so 2 gives "B".
        const char letter = char('A' + startStop - 1);
        // The encoder is shown the complete code and the letters are taken off again below. With
        // setting 2, "a12b" loses its letters, is checked as "B12B" and comes back as "12" if the
        // encoder keeps it whole.
        data = letter + data + letter;
    }
    std::string out;
    encoder.CheckData(protocol, data, out, 1, 0);
    // A result shorter than two characters has no pair of letters to take off and counts as empty.
    if (wrapped)
        out = out.size() >= 2 ? out.substr(1, out.size() - 2) : std::string();
    return out;
}

} // namespace

// Works in two stages: the characters the protocol cannot take are dropped, then the span markers
// are checked against what is left. The order matters, because the first stage can empty a span
// whose markers must then go too. `spans` receives the number of pairs kept.
CString CBcdInputDlg::FilterText(int protocol, const CString& text, int startStop, int rssKind, int rssAdd01,
                                 const CString& open, const CString& close, int& spans)
{
    std::u16string filtered;
    if (protocol & 0x100) {
        std::u16string kept;
        for (const char16_t c : text.View())
            if (!IsRightToLeftLetter(c))
                kept += c;
        // What the code page cannot hold does not survive the trip; the kinds' own filters keep
        // the rest as it is.
        filtered = vx::FromAnsi(vx::ToAnsi(kept));
    } else {
        std::string bytes;
        // Wider characters are dropped before the cast; cut to their low byte, U+0141 would turn
        // into "A".
        for (const char16_t c : text.View())
            if (c < 0x100)
                bytes += char(c);
        std::string out;
        if (protocol == BCD_RSS)
            RssSettings::FilterData(bytes, out, rssKind, rssAdd01);
        else
            out = FilterLinearBytes(protocol, bytes, startStop);
        // Without the step through unsigned char a byte such as 209 could be sign-extended to
        // U+FFD1.
        for (const char c : out)
            filtered += char16_t(static_cast<unsigned char>(c));
    }

    // Markers stay only in pairs around at least one character.
    enum Kind { kChar, kOpen, kClose };
    // One character or one whole marker, with its position in the filtered text, so that the
    // pairing below can step over markers as units.
    struct Item {
        Kind kind;
        std::size_t at;
    };
    std::vector<Item> items;
    const std::u16string_view o = open.View(), cl = close.View();
    for (std::size_t i = 0; i < filtered.size();) {
        if (!o.empty() && filtered.compare(i, o.size(), o) == 0) {
            items.push_back({kOpen, i});
            i += o.size();
        } else if (!cl.empty() && filtered.compare(i, cl.size(), cl) == 0) {
            items.push_back({kClose, i});
            i += cl.size();
        } else {
            items.push_back({kChar, i++});
        }
    }
    std::u16string rebuilt;
    spans = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& it = items[k];
        if (it.kind == kChar) {
            rebuilt += filtered[it.at];
            continue;
        }
        bool keep = false;
        if (it.kind == kOpen) {
            std::size_t j = k + 1;
            while (j < items.size() && items[j].kind == kChar)
                ++j;
            // An opening marker stays when a run of at least one character leads straight to a
            // closing one. In "<<ab>>c<<>>" the second pair is empty and goes, which leaves
            // "<<ab>>c" and one span.
            keep = j < items.size() && items[j].kind == kClose && j > k + 1;
            if (keep)
                rebuilt += o;
        } else {
            std::size_t j = k;
            while (j > 0 && items[j - 1].kind == kChar)
                --j;
            // The same test backwards from the closing marker. The two must agree, or a marker
            // would be left without its partner; the span is counted here, once per pair.
            keep = j > 0 && items[j - 1].kind == kOpen && j < k;
            if (keep) {
                rebuilt += cl;
                ++spans;
            }
        }
    }
    return CString(rebuilt);
}

void CBcdInputDlg::FilterDataField()
{
    // `filtering` is set while this method writes the text itself, so a change notice from that
    // write returns here at once.
    if (filtering || !sheet || sheet->dataLocked || !m_hWnd)
        return;
    auto* edit = DYNAMIC_DOWNCAST(CEdit, GetDlgItem(15153));
    if (!edit)
        return;
    CString text;
    edit->GetWindowText(text);
    int start = 0, end = 0;
    edit->GetSel(start, end);
    const int p = Protocol();
    bool add = add01 != 0;
    if (auto* box = DYNAMIC_DOWNCAST(CButton, GetDlgItem(15166)))
        add = box->GetCheck() == BST_CHECKED;
    const int rssKind = CurrentRss().model;
    // spanCount is updated by this call even when the text comes back unchanged.
    const CString out = FilterText(p, text, startStop, rssKind, add ? 1 : 0, spanOpenMarker, spanCloseMarker, spanCount);
    if (out == text) {
        // The spans may have changed all the same.
        ApplyFieldLimit();
        return;
    }
    // What was taken out lay in front of the caret: the caret goes back by as much.
    const int removed = text.GetLength() - out.GetLength();
    // With six characters of which one is removed, a caret at 4 goes to 3. The clamp covers a
    // caret nearer the start than the number removed.
    const int caret = std::clamp(end - removed, 0, out.GetLength());
    filtering = true;
    edit->SetWindowText(out);
    edit->SetSel(caret, caret);
    filtering = false;
    ApplyFieldLimit();
}

void CBcdInputDlg::UpdateDataLimit(int p)
{
    // The new limit must be stored first, because ApplyFieldLimit reads it from the member.
    dataLimit = DataLimitFor(p);
    ApplyFieldLimit();
}

// The limit counts data characters without span markers; ApplyFieldLimit adds the room for those.
int CBcdInputDlg::DataLimitFor(int p) const
{
    switch (p) {
    case 782: return 5000;
    case 783:
    case 785: return 113424;
    case 784: return 49856;
    case BCD_POSTAL: return 99;
    case 787: return 1128;
    case BCD_RSS: {
        const RssSettings rs = CurrentRss();
        // An automatic length allows the most the model takes, 74 for models 5 and 6 and 15 for
        // the others; a fixed length is itself the limit.
        return rs.lengthAuto ? (rs.model == 5 || rs.model == 6 ? 74 : 15) : rs.length;
    }
    default: {
        const CBcdSetupDlg* setup = sheet ? sheet->setupPage : nullptr;
        int lo = 0, hi = 0;
        GetProtocolLimits(p, &lo, &hi);
        const int highest = setup && setup->maxCount > 0 ? setup->maxCount : hi;
        if (!setup)
            return hi;
        // With automatic lengths, or EAN-128 whose parentheses are removed, the set count is no
        // bound on what may be typed, so the highest count applies.
        if (setup->autoLengths || (p == BCD_EAN128 && setup->removeParentheses))
            return highest;
        return setup->CurrentCount();
    }
    }
}

void CBcdInputDlg::ApplyFieldLimit()
{
    if (!dataEdit.m_hWnd || dataLimit <= 0)
        return;
    // The field counts the markers as text, so each span adds both of its own: a limit of 20 with
    // three spans and two-character markers becomes 20 + 3 * 2 * 2 = 32.
    int limit = dataLimit + spanCount * 2 * spanOpenMarker.GetLength();
    // Codabar's fixed start and stop letters are not typed but take two places of the code.
    if (Protocol() == BCD_CODABAR && startStop != 0)
        limit -= 2;
    // A limit of 0 would mean the largest possible text to a Windows edit control, not an empty
    // one.
    limit = std::max(limit, 1);
    if (UINT(limit) == dataEdit.GetLimitText())
        return;
    // A new limit puts the text in again: the selection is kept.
    int s = 0, e = 0;
    dataEdit.GetSel(s, e);
    dataEdit.LimitText(limit);
    dataEdit.SetSel(s, e);
}

// The data field's span markers and numbering.

namespace {

// The media record's flag that allows numbered spans.
constexpr DWORD kMediaNumbering = 0x40;
// Number areas a barcode holds.
constexpr int kMaxSpans = 250;

// The barcode's own document decides, and the active one when the barcode has none. Without a
// document, page or barcode-independent fallback the answer is no.
bool NumberingAllowed(const CBcdSheet* sheet)
{
    const CVxDoc* doc = sheet && sheet->barcode ? sheet->barcode->m_document : nullptr;
    if (!doc && sheet)
        doc = vx::GetActiveVxDoc();
    const CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    return page && (page->m_sheet.GetMediaFlags() & kMediaNumbering) != 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CBcdInputEdit, CEdit)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

bool CBcdInputEdit::MarkerAt(const CString& text, int i) const
{
    // Negative positions are answered here, so callers may pass s - 1 or s - 2 without a test of
    // their own.
    if (!page || i < 0)
        return false;
    const int n = page->spanOpenMarker.GetLength();
    // An empty marker would match at any position, hence n > 0.
    return n > 0 && i + n <= text.GetLength() &&
           (text.Mid(i, n) == page->spanOpenMarker || text.Mid(i, page->spanCloseMarker.GetLength()) == page->spanCloseMarker);
}

void CBcdInputEdit::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    (void)repeat;
    (void)flags;
    // The marker beside the caret is selected first, and the key's default action then deletes the
    // selection. With a selection already there the key acts on it unchanged.
    if (page && page->spanOpenMarker.GetLength() == 2 && (key == VK_BACK || key == VK_DELETE)) {
        CString text;
        GetWindowText(text);
        int s = 0, e = 0;
        GetSel(s, e);
        // A marker goes whole: half of one would leave a stray character.
        if (s == e && key == VK_BACK && MarkerAt(text, s - 2))
            SetSel(s - 2, s);
        else if (s == e && key == VK_DELETE && MarkerAt(text, s))
            SetSel(s, s + 2);
    }
    Default();
}

void CBcdInputEdit::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    (void)repeat;
    (void)flags;
    Default();
    // The caret has moved once the key is released.
    if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN || key == VK_END || key == VK_HOME)
        OnCaretMoved(key);
}

void CBcdInputEdit::OnLButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    (void)point;
    // The default action runs first, so that OnCaretMoved reads the selection the click has made.
    Default();
    OnCaretMoved(0);
}

// Brings everything that depends on the selection up to date: it moves the ends out of markers,
// remembers the selection, names the character before the caret and sets the numbering button.
// Code that changes the text itself has to call it, with key 0, since no key or mouse event
// follows.
void CBcdInputEdit::OnCaretMoved(UINT key)
{
    if (!page || !m_hWnd)
        return;
    CString text;
    GetWindowText(text);
    int s = 0, e = 0;
    GetSel(s, e);
    const CString& open = page->spanOpenMarker;
    const CString& close = page->spanCloseMarker;
    const int L = open.GetLength();
    const bool leftward = key == 0 || key == VK_LEFT || key == VK_UP;
    if (L == 2) {
        // A marker that starts one before the caret has the caret in its middle. With a marker at
        // 4 and 5 the caret at 5 goes to 4 when moving left and to 6 when moving right, so it
        // cannot get stuck.
        if (s == e && MarkerAt(text, s - 1)) {
            s = e = leftward ? s - 1 : s + 1;
            SetSel(s, e);
        } else if (s != e && (MarkerAt(text, s - 1) || MarkerAt(text, e - 1))) {
            // A selection that cuts through a marker grows outwards at that end to take it whole.
            if (MarkerAt(text, s - 1))
                --s;
            if (MarkerAt(text, e - 1))
                ++e;
            SetSel(s, e);
        }
    }
    // ToggleNumbering falls back on these once the field's own selection is gone.
    selStart = s;
    selEnd = e;
    page->ShowControlCodeName(text, e);

    auto* button = DYNAMIC_DOWNCAST(CButton, page->GetDlgItem(15154));
    bool enabled = false, pressed = false;
    if (s != e && NumberingAllowed(page->sheet)) {
        auto isOpen = [&](int i) { return i >= 0 && i + L <= text.GetLength() && text.Mid(i, L) == open; };
        auto isClose = [&](int i) { return i >= 0 && i + L <= text.GetLength() && text.Mid(i, L) == close; };
        int openAt = -1, closeAt = -1;
        // Tries the positions from one marker length before the selection up to its start, so the
        // marker is found whether it lies just outside or just inside. With s = 4 and L = 2 that
        // is 2, 3 and 4.
        for (int i = std::max(s - L, 0); i <= s && openAt < 0; ++i)
            if (isOpen(i))
                openAt = i;
        for (int i = std::max(e - L, 0); i <= e && closeAt < 0; ++i)
            if (isClose(i))
                closeAt = i;
        const bool oneSpan = openAt >= 0 && closeAt >= 0 && closeAt > openAt;
        // No marker within the selection but the span's own at its ends.
        bool markerInside = false;
        // Starts one later than the search above: a marker that ends exactly where the selection
        // starts does not overlap it.
        for (int i = std::max(s - L + 1, 0); i < e && !markerInside; ++i) {
            if (!MarkerAt(text, i))
                continue;
            const bool ownEnd = oneSpan && (i == openAt || i == closeAt);
            markerInside = !ownEnd;
        }
        // Nor may the selection (its span with it) lie inside another span.
        const int before = oneSpan ? openAt : s;
        const int after = oneSpan ? closeAt + L : e;
        // The last marker before the selection decides: an opening one that is not closed again
        // means the selection starts within a span.
        bool openBefore = false;
        for (int i = 0; i < before;) {
            if (isOpen(i)) {
                openBefore = true;
                i += L;
            } else if (isClose(i)) {
                openBefore = false;
                i += L;
            } else {
                ++i;
            }
        }
        // The same question to the right, where the first marker found decides: a closing one
        // belongs to a span around the selection, an opening one starts a new span.
        bool closeAfter = false;
        for (int i = after; i < text.GetLength(); ++i) {
            if (isOpen(i))
                break;
            if (isClose(i)) {
                closeAfter = true;
                break;
            }
        }
        // An existing span can still be switched off when the barcode already holds the most it
        // may; the limit holds back new ones.
        enabled = (oneSpan || page->spanCount < kMaxSpans) && !markerInside && !openBefore && !closeAfter;
        pressed = enabled && oneSpan;
    }
    if (button) {
        button->SetCheck(pressed ? BST_CHECKED : BST_UNCHECKED);
        button->EnableWindow(enabled ? TRUE : FALSE);
    }
    if (page->sheet)
        page->sheet->UpdateOkButton(1);
}

void CBcdInputEdit::ToggleNumbering(bool on)
{
    if (!page || !m_hWnd)
        return;
    CString text;
    GetWindowText(text);
    int s = 0, e = 0;
    GetSel(s, e);
    // The button took the focus: the selection is the one the field last had.
    if (s == e) {
        s = std::min(selStart, text.GetLength());
        e = std::min(selEnd, text.GetLength());
    }
    const CString& open = page->spanOpenMarker;
    const CString& close = page->spanCloseMarker;
    const int L = open.GetLength();
    if (on) {
        // The closing marker goes in first, because inserting the opening one would shift e. With
        // "23" selected in "12345" the text becomes "1<<23>>45" and the selection runs from 1 to
        // 7, markers included.
        text.Insert(e, close);
        text.Insert(s, open);
        e += 2 * L;
        ++page->spanCount;
    } else {
        for (int i = std::max(s - L, 0); i <= s; ++i)
            if (text.Mid(i, L) == open) {
                text.Delete(i, L);
                // The text in front of e has become shorter, so e moves back before the closing
                // marker is looked for around it. From "1<<23>>45" with 1 to 7 selected, e becomes
                // 5, the marker is found at 3 and "23" is left selected.
                e -= L;
                s = i;
                break;
            }
        for (int i = std::max(e - L, 0); i <= e; ++i)
            if (text.Mid(i, L) == close) {
                text.Delete(i, L);
                e = i;
                break;
            }
        --page->spanCount;
    }
    caretTracking = 0;
    // Uses the spanCount just changed, so the limit has room for a new pair before the longer text
    // is set.
    page->ApplyFieldLimit();
    SetWindowText(text);
    caretTracking = 1;
    SetFocus();
    SetSel(s, e);
    selStart = s;
    selEnd = e;
}

void CBcdInputDlg::OnNumbering()
{
    auto* button = DYNAMIC_DOWNCAST(CButton, GetDlgItem(15154));
    if (!button || !dataEdit.m_hWnd)
        return;
    // The button's present check state says which way to go: checked puts the markers in,
    // unchecked takes them out.
    dataEdit.ToggleNumbering(button->GetCheck() == BST_CHECKED);
    // Setting the text from code gives no key or mouse event, so the button and the OK state are
    // refreshed here.
    dataEdit.OnCaretMoved(0);
}

// Replaces the field's window when the protocol needs another style or size, and keeps the text
// and the control id. Multi-line style cannot be switched on an existing Windows edit control,
// hence the new window.
void CBcdInputEdit::Recreate(CBcdInputDlg* owner, int protocol)
{
    page = owner;
    if (!owner || !owner->m_hWnd || !m_hWnd)
        return;
    // The style and positions are taken once, from the field as first seen. Later sizes start from
    // these, so repeated changes of protocol do not add up.
    if (!haveTemplate) {
        templateStyle = GetStyle();
        templateExStyle = GetExStyle();
        GetWindowRect(&templateRect);
        owner->ScreenToClient(&templateRect);
        if (CWnd* search = owner->GetDlgItem(15157)) {
            search->GetWindowRect(&searchRect);
            owner->ScreenToClient(&searchRect);
        }
        haveTemplate = true;
    }
    CRect unit(0, 0, 0, 10);
    owner->MapDialogRect(&unit);
    // The pixel height of ten dialog units, the measure of one line: at 20 pixels, five lines make
    // a field 100 high.
    const int U = unit.Height();
    auto lines = [&](int n) {
        CRect r = templateRect;
        r.bottom = r.top + n * U;
        return r;
    };
    // The field is always shown: the style first seen may come from a page that was not
    // shown yet, and a field made again without WS_VISIBLE stays hidden.
    DWORD style = templateStyle | WS_VISIBLE;
    CRect rect = templateRect;
    const bool locked = owner->sheet && owner->sheet->dataLocked;
    if (protocol & 0x200) {
        style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
        rect = lines(protocol == 787 ? 3 : 5);
    } else if (protocol == BCD_POSTAL && !locked) {
        rect = lines(1);
        if (CWnd* search = owner->GetDlgItem(15157))
            search->MoveWindow(&searchRect);
    }
    CRect now;
    GetWindowRect(&now);
    owner->ScreenToClient(&now);
    // Returning here when nothing differs spares the text, selection and undo state of the field.
    if (GetStyle() == style && now == rect)
        return;
    CString text;
    GetWindowText(text);
    DestroyWindow();
    CreateEx(templateExStyle, u"Edit", text, style, rect, owner, 15153);
    // The order of the windows is also the tab order of a dialog, so the new field is put back
    // directly behind its label.
    if (CWnd* label = owner->GetDlgItem(15152))
        SetWindowPos(label, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Made in a mirrored page the field would read right to left.
    owner->OnDataAlignRtl();
}

// The control-code palette.

namespace {

constexpr int kCodeButtons = 37;
constexpr int kDelButton = 32;
constexpr int kFnc1Button = 33;

// The data field's character limit of a linear code: the setup page's count.
int SetupLimit(const CBcdSheet* sheet)
{
    // Without a setup page the result is -1, which InsertBarcodeCode takes as no limit.
    const CBcdSetupDlg* setup = sheet ? sheet->setupPage : nullptr;
    if (!setup)
        return -1;
    if (setup->autoLengths) {
        int lo = 0, hi = 0;
        GetProtocolLimits(sheet->protocolPage ? sheet->protocolPage->protocol : 0, &lo, &hi);
        return hi;
    }
    return setup->CurrentCount();
}

} // namespace

CBcdCtlDlg::CBcdCtlDlg(CBcdInputDlg* owner) : CDBJointCtlDlg(owner), page(owner) {}

// The name of a code is its button's caption; without a window, or for an index out of range, it
// is empty.
CString CBcdCtlDlg::Label(int i) const
{
    CString label;
    if (m_hWnd && i >= 0 && i < kCodeButtons)
        GetDlgItemText(int(IDC_JOINT_CODE_FIRST) + i, label);
    return label;
}

BOOL CBcdCtlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_JOINT_CODE_FIRST && id < IDC_JOINT_CODE_FIRST + kCodeButtons) {
        const int i = int(id - IDC_JOINT_CODE_FIRST);
        // Button 32 stands for 127 in either mode; the others count up from codeBase. Button 5
        // gives 5 for two-dimensional codes and 176 + 5 = 181 for linear ones.
        InsertBarcodeCode(i == kDelButton ? 127 : codeBase + i);
        return TRUE;
    }
    return CDBJointCtlDlg::OnCommand(wParam, lParam);
}

void CBcdCtlDlg::InsertBarcodeCode(int code)
{
    if (!page || !page->dataEdit.m_hWnd)
        return;
    CBcdInputEdit& edit = page->dataEdit;
    CString text;
    edit.GetWindowText(text);
    const int protocol = page->sheet && page->sheet->protocolPage ? page->sheet->protocolPage->protocol : 0;
    // Protocols with the 0x200 bit skip this test. For the rest the markers are left out of the
    // count, as they are no data.
    if (!(protocol & 0x200)) {
        const int limit = SetupLimit(page->sheet);
        if (limit >= 0 && page->StripSpanMarkers(text).GetLength() >= limit)
            return;
    }
    // A zero character would end the string early in many text calls, so it is written as the
    // five-character marker that EngineBytes turns back into one byte.
    const CString insertion = code == 0 ? CString(u"[NUL]") : CString(char16_t(code));
    int s = 0, e = 0;
    edit.GetSel(s, e);
    // The selection is forced into the text and into order, because Delete and Insert below rely
    // on it.
    s = std::clamp(s, 0, text.GetLength());
    e = std::clamp(e, s, text.GetLength());
    text.Delete(s, e - s);
    text.Insert(s, insertion);
    edit.SetWindowText(text);
    const int caret = s + insertion.GetLength();
    edit.SetSel(caret, caret);
    edit.OnCaretMoved(0);
    page->ShowControlCodeName(text, caret);
}

void CBcdCtlDlg::OnOK()
{
    // The palette is hidden, not destroyed, so the same window can be shown again by its button.
    ShowWindow(SW_HIDE);
    if (page) {
        page->HideControlCodes();
        if (page->dataEdit.m_hWnd)
            page->dataEdit.SetFocus();
    }
}

void CBcdCtlDlg::OnCancel() { OnOK(); }

void CBcdInputDlg::ShowControlCodes(int p)
{
    const bool oneDimensional = !(p & 0x100);
    // Linear codes keep their control characters in a block that starts at 176, two-dimensional
    // ones at their plain values from 0. The palette and ShowControlCodeName must use the same
    // base.
    const int base = oneDimensional ? 176 : 0;
    vx::bcenc::ControlParams rec{};
    const bool offered = (oneDimensional && vx::bcenc::LinearEncoder().GetControlParam(p, rec) &&
                          rec.field[vx::bcenc::kFieldControlCodes] == vx::bcenc::kShow) ||
                         p == 782 || p == 783 || p == 784 || p == 787;
    if (controlCodeDialog && controlCodeDialog->m_hWnd) {
        controlCodeDialog->codeBase = base;
        // Buttons 33 to 36 belong to the linear block and have no meaning with base 0.
        for (int i = kFnc1Button; i < kCodeButtons; ++i)
            if (CWnd* b = controlCodeDialog->GetDlgItem(int(IDC_JOINT_CODE_FIRST) + i))
                b->ShowWindow(base == 176 ? SW_SHOW : SW_HIDE);
        if (CWnd* nul = controlCodeDialog->GetDlgItem(int(IDC_JOINT_CODE_FIRST)))
            nul->ShowWindow(p == 787 ? SW_HIDE : SW_SHOW);
    }
    // Locked data cannot be edited, so the button and the name go away even for a protocol that
    // has control codes.
    const bool shown = offered && !(sheet && sheet->dataLocked);
    if (CWnd* button = GetDlgItem(15155)) {
        button->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        button->EnableWindow(shown ? TRUE : FALSE);
    }
    if (CWnd* name = GetDlgItem(15156))
        name->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    if (!shown)
        HideControlCodes();
}

void CBcdInputDlg::HideControlCodes()
{
    if (controlCodeDialog && controlCodeDialog->m_hWnd)
        controlCodeDialog->ShowWindow(SW_HIDE);
    // The check is cleared along with the window; otherwise the next click would uncheck the
    // button and show nothing.
    if (auto* button = DYNAMIC_DOWNCAST(CButton, GetDlgItem(15155)))
        button->SetCheck(BST_UNCHECKED);
}

void CBcdInputDlg::OnControlCodeButton()
{
    auto* button = DYNAMIC_DOWNCAST(CButton, GetDlgItem(15155));
    if (!button || !controlCodeDialog || !controlCodeDialog->m_hWnd)
        return;
    if (button->GetCheck() == BST_CHECKED) {
        if (controlCodeDialogUnplaced && dataEdit.m_hWnd) {
            // Under the data field the first time it shows.
            CRect field;
            dataEdit.GetWindowRect(&field);
            controlCodeDialog->SetWindowPos(nullptr, field.left, field.bottom, 0, 0,
                                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            controlCodeDialogUnplaced = 0;
        }
        controlCodeDialog->ShowWindow(SW_SHOW);
    } else {
        controlCodeDialog->ShowWindow(SW_HIDE);
        if (dataEdit.m_hWnd)
            dataEdit.SetFocus();
    }
}

BOOL CBcdInputDlg::OnKillActive()
{
    // The palette is a window of its own and is not hidden with the page.
    HideControlCodes();
    return CPropertyPageHelp::OnKillActive();
}

void CBcdInputDlg::ShowControlCodeName(const CString& text, int caret)
{
    const int p = Protocol();
    CString name;
    const bool named = p == 7 || p == 8 || p == BCD_RSS || p == 782 || p == 783 || p == 784 || p == 787;
    if (named && caret >= 1 && caret <= text.GetLength() && controlCodeDialog) {
        // The character just before the caret is the one named; at position 0 there is none and
        // the name stays empty.
        const int c = text[caret - 1];
        const int base = controlCodeDialog->codeBase;
        if (c == 127)
            name = controlCodeDialog->Label(kDelButton);
        else if (c >= base && c <= base + 31)
            name = controlCodeDialog->Label(c - base);
        else if (base != 0 && c >= base + kFnc1Button && c <= base + 36)
            name = controlCodeDialog->Label(c - base);
        else if (base == 0 && vx::bcd::IsInNulMarker(vx::ToAnsi(text.Left(caret).View()), caret - 1))
            name = controlCodeDialog->Label(0);
    }
    controlCodeText.Format(vx::LoadStringOrEmpty(15846).GetString(), name.GetString());
    if (m_hWnd)
        SetDlgItemText(15156, controlCodeText);
}

// DataBar's FNC1 and the MaxiCode header.

int CBcdInputDlg::MaxiModeIndex() const
{
    if (const auto* page = sheet ? dynamic_cast<const CBcdMaxiDlg*>(sheet->maxiCodePage) : nullptr)
        return page->settings.model;
    // Without a sheet or barcode the answer is 2, a model without the header fields.
    return sheet && sheet->barcode ? sheet->barcode->m_maxi.model : 2;
}

RssSettings CBcdInputDlg::CurrentRss() const
{
    // The DataBar page's choices as typed there; the object's without the page.
    const auto* page = sheet ? dynamic_cast<const CBcdRssDlg*>(sheet->rssPage) : nullptr;
    RssSettings rs = page ? page->settings : sheet && sheet->barcode ? sheet->barcode->m_rss : RssSettings{};
    // These three are read from the page's controls, since its settings may lag behind what is
    // shown there.
    if (page) {
        rs.model = page->CurrentKind();
        rs.lengthAuto = page->CurrentLengthAuto();
        rs.length = page->CurrentCount();
    }
    return rs;
}

void CBcdInputDlg::OnFnc1()
{
    if (!dataEdit.m_hWnd)
        return;
    CString text;
    dataEdit.GetWindowText(text);
    int s = 0, e = 0;
    dataEdit.GetSel(s, e);
    s = std::clamp(s, 0, text.GetLength());
    e = std::clamp(e, s, text.GetLength());
    const RssSettings rs = CurrentRss();
    int lo = 0, hi = 0;
    RssSettings::GetLengthLimits(rs.model, lo, hi);
    const int allowed = rs.lengthAuto ? hi : rs.length;
    // Counts what is left once the selection is replaced: with 15 allowed and 15 typed, selecting
    // one leaves 14 and the insertion goes ahead.
    if (StripSpanMarkers(text.Left(s) + text.Mid(e)).GetLength() >= allowed)
        return;
    text.Delete(s, e - s);
    text.Insert(s, CString(char16_t(209)));
    dataEdit.SetWindowText(text);
    dataEdit.SetSel(s + 1, s + 1);
    dataEdit.OnCaretMoved(0);
    if (sheet)
        sheet->UpdateOkButton(1);
}

void CBcdInputDlg::ReplaceFieldText(int id, const CString& text)
{
    auto* edit = DYNAMIC_DOWNCAST(CEdit, GetDlgItem(id));
    if (!edit)
        return;
    int s = 0, e = 0;
    edit->GetSel(s, e);
    edit->SetWindowText(text);
    // The caret keeps its place, or goes to the end when the new text is shorter than that.
    const int caret = std::min(e, text.GetLength());
    edit->SetSel(caret, caret);
}

void CBcdInputDlg::OnPostalCodeChanged()
{
    CString text;
    GetDlgItemText(15160, text);
    // Model 1 takes letters as well as digits, turned to capitals and cut to six: "ab-12cd9"
    // becomes "AB12CD". The other models keep digits alone.
    const bool letters = MaxiModeIndex() == 1;
    CString kept;
    for (int i = 0; i < text.GetLength(); ++i) {
        char16_t c = text[i];
        if (letters && c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if ((c >= u'0' && c <= u'9') || (letters && c >= u'A' && c <= u'Z'))
            kept += c;
    }
    if (letters && kept.GetLength() >= 7)
        kept = kept.Left(6);
    // Writing back only a changed text ends the round: filtered text passes the filter unaltered,
    // so a further change notice does nothing.
    if (kept != text)
        ReplaceFieldText(15160, kept);
}

// Keeps the ASCII digits of the given header field and writes back only when something was
// dropped, as for the postal code.
void CBcdInputDlg::OnHeaderDigitsChanged(int id)
{
    CString text;
    GetDlgItemText(id, text);
    CString kept;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] >= u'0' && text[i] <= u'9')
            kept += text[i];
    if (kept != text)
        ReplaceFieldText(id, kept);
}
