/*
 * Implements the barcode object of a label: its data, its settings for each family of symbols, the
 * areas that count up, storage in label XML and the property sheet. m_bytes is the data itself and
 * m_data its escaped text, both set through SetData. Number areas are byte offsets into m_bytes,
 * so new data calls for clearing or rebuilding them. m_protocol chooses the settings record and
 * the escape form, and so has to be set before the data. Setting text, merging, counting, loading
 * and editing each end in BuildSymbol.
 */
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcd2dpages.h"
#include "vx/barcode/bcdmaxipages.h"
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdpages.h"
#include "vx/barcode/bcdsheet.h"

#include "vx/base/codepage.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/document/docprint.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vxdoc.h"
#include "vx/document/lbxcodec.h"
#include "vx/base/profile.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

#include <algorithm>

IMPLEMENT_SERIAL(CBcdObj, CVxObj, 0)

// The element table and the lbl archive make barcodes by class name, so every program of the
// editor links this object: its CMakeLists asks the linker for this symbol.
extern "C" void VxBarcodeLegacyKindLinked();
// The legacy object registers its reader in a static initialiser. Without this call a linker could
// leave it out of a static library, and old barcode records would find no reader.
extern "C" void VxBarcodeKindsLinked() { VxBarcodeLegacyKindLinked(); }

namespace {

// The print's question for the document: a barcode drawn at the narrowest width.
const bool kBarWidthTestInstalled = [] {
    vx::SetMinimumBarWidthTest([](CVxObj* obj) {
        auto* b = dynamic_cast<CBcdObj*>(obj);
        return b && b->UsesNarrowestBars();
    });
    return true;
}();

} // namespace

namespace {

const char16_t kProtocols[] = u"CODE39,ITF25,UPCA,UPCE,EAN13,EAN8,CODABAR,CODE128,EAN128,POSTNET,"
                              u"LASERBARCODE,ISBN2,ISBN5,NEWPOST=269,PDF417=782,QRCODE=783,"
                              u"DATAMATRIX=784,MICROQRCODE=785,RSS=18,MAXICODE=787";
const char16_t kRatios[] = u"1:3,1:2.5,1:2";
const char16_t kAlignments[] = u"CENTER,LEFT,RIGHT,JUST";
const char16_t kStartStop[] = u"manual,A,B,C,D";

// Narrow-bar width codes in tenths of a point.
int BarWidthTenths(int code) { return code <= 0 ? 6 : 4 * code + 4; }
// Reverse of BarWidthTenths, where codes 0 to 3 are 6, 8, 12 and 16 tenths. 12 and any width not
// listed give code 2.
int BarWidthCode(int tenths)
{
    switch (tenths) {
    case 6: return 0;
    case 8: return 1;
    case 16: return 3;
    default: return 2;
    }
}

} // namespace

std::array<std::pair<int, int>, CBcdObj::kMaxNumberAreas> CBcdObj::MakeFreeAreas()
{
    // A pair of -1 marks a free slot.
    std::array<std::pair<int, int>, kMaxNumberAreas> a;
    a.fill({-1, -1});
    return a;
}

CBcdObj::CBcdObj()
{
    InitDefaults();
}

CBcdObj::CBcdObj(const RECT& r) : CVxObj(r)
{
    InitDefaults();
}

// Both constructors end here. The rectangle is fitted last because its limit, m_settings.height,
// comes from the panel through LoadStyleFromPanel.
void CBcdObj::InitDefaults()
{
    m_dataVersion = 2;
    m_lock = 0;
    // The character classes of numbering as the resource library spells them.
    static const UINT kClassStrings[] = {14605, 14606, 14608, 14609, 14610, 14611, 14607};
    for (std::size_t i = 0; i < std::size(kClassStrings); ++i) {
        const CString text = vx::LoadStringOrEmpty(kClassStrings[i]);
        if (!text.IsEmpty())
            m_charClassBounds.text[i] = vx::ToAnsi(text.View());
    }
    LoadStyleFromPanel(UINT(-1), 0, nullptr);
    // BCD_NONE from the panel means that no kind has been picked. The flag must record this before
    // the protocol falls back to 0, or the information is lost.
    m_showProtocolPageFirst = m_protocol == BCD_NONE;
    if (m_protocol == BCD_NONE) {
        m_protocol = 0;
        m_settings.protocol = 0;
    }
    // The bars stand no higher than the panel's height, and within 128 to 720.
    const bool upright = m_angle == 90 || m_angle == 270;
    // The bar height is the rectangle's height, or its width when turned by 90 or 270 degrees. A
    // height of 1000 with a panel height of 300 gives 300, and an empty rectangle gives 128. The
    // reference writes the result straight into m_rect.
    LONG& end = upright ? m_rect.right : m_rect.bottom;
    const LONG start = upright ? m_rect.left : m_rect.top;
    const int across = std::clamp(std::min(int(end - start), m_settings.height), 128, 720);
    end = start + across;
}

void CBcdObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(15841);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

CVxPanel* CBcdObj::GetPanel() { return GetBcdPanel(); }

// The barcode settings are copied only for the full mask. Other masks go to the base alone, and so
// does a panel of another class, for which the cast yields null. No symbol is built here; that is
// left to the caller.
BOOL CBcdObj::LoadStyleFromPanel(UINT mask, int flags, CVxPanel* panel)
{
    const BOOL base = CVxObj::LoadStyleFromPanel(mask, flags, panel);
    auto* from = panel ? DYNAMIC_DOWNCAST(CBcdPanel, panel) : GetBcdPanel();
    if (mask != UINT(-1) || !from)
        return base;
    m_settings = from->settings;
    m_pdf417 = from->pdf417;
    m_qr = from->qr;
    m_rss = from->rss;
    m_maxi = from->maxi;
    m_dataMatrix = from->dataMatrix;
    m_protocol = m_settings.protocol;
    return TRUE;
}

BOOL CBcdObj::SaveStyleToPanel(UINT mask, int flags, CVxPanel* panel)
{
    BOOL base = FALSE;
    if (mask != 0x80000000u)
        base = CVxObj::SaveStyleToPanel(mask, flags, panel);
    auto* to = panel ? DYNAMIC_DOWNCAST(CBcdPanel, panel) : GetBcdPanel();
    if (mask != UINT(-1) || !to)
        return base;
    to->settings = m_settings;
    // m_protocol overrides the number inside m_settings, which EditProperties does not update when
    // another kind is chosen.
    to->settings.protocol = m_protocol;
    to->pdf417 = m_pdf417;
    to->qr = m_qr;
    to->rss = m_rss;
    to->maxi = m_maxi;
    to->dataMatrix = m_dataMatrix;
    return TRUE;
}

BOOL CBcdObj::SetAngle(int angle)
{
    if (!CVxObj::SetAngle(angle))
        return FALSE;
    // The edges may be in reverse order after the turn, while sizes are measured as right minus
    // left and bottom minus top.
    CRect r(m_rect);
    r.NormalizeRect();
    m_rect = r;
    return TRUE;
}

BOOL CBcdObj::CanBeInsertionField(BOOL mark)
{
    if (CVxObj::CanBeInsertionField(mark)) {
        const std::u16string address =
            vx::CurrentProfile().GetProfileStringW(u"Settings\\ReturnAddress", u"TextData", u"");
        // The address goes through SetText, so a kind that cannot hold it refuses it, and no
        // insertion mark is set then.
        if (!address.empty() && SetText(address.c_str()) && mark)
            SetInsertMark(1);
    }
    return FALSE;
}

void CBcdObj::RefuseWithoutBarcodePrinter(CVxDoc* doc)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (page && PrinterRefusesBarcodes(page->m_sheet.GetPrinter()))
        m_protocol = BCD_NONE;
}

bool CBcdObj::CheckDataLength(int protocol, int length, int rssKind)
{
    // The QR and Data Matrix checks take text rather than a length, so they get a dummy of that
    // many letters. A negative length gives empty text.
    const std::string sized(std::size_t(std::max(length, 0)), 'x');
    switch (protocol) {
    case BCD_RSS: return RssSettings::CheckLength(length, rssKind);
    case TDX_PDF417: return length >= 1 && length <= 5000;
    case TDX_QR: return QrCodeSettings::CheckDataText(sized, 1);
    case TDX_DATAMATRIX: return CBcdDataMatrixData::CheckDataText(sized, 1);
    case TDX_MAXICODE: return length > 0;
    case BCD_POSTAL: return length >= 1 && length <= 99;
    default: return vx::bcenc::LinearEncoder().CheckDataLength(protocol, length);
    }
}

CVxObj* CBcdObj::Clone()
{
    if (!CanUseBarcodes())
        return nullptr;
    auto* o = new CBcdObj(m_rect);
    *o = *this;
    // The copy makes its own symbol; an empty one keeps the status it was given.
    if (!o->m_bytes.empty())
        o->BuildSymbol();
    return o;
}

INT_PTR CBcdObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::HasNumbering:
        return IsProtocolAvailable(m_protocol) && m_numberAreaCount != 0 ? 1 : 0;
    case VxQuery::FieldTypes:
        return (m_lock & 1) ? 0 : VX_FIELDS_LONG_TEXT;
    case VxQuery::StyleKind:
        return 0xC5;
    case VxQuery::TdxKind:
        return vx::TdxBarcodeKind(DWORD(arg), m_protocol);
    case VxQuery::AnchorEditable:
    case VxQuery::CanBeLinkParent:
        return 1;
    case VxQuery::WorthStoringOld:
        // The old record holds a QR code's settings; it has none for RSS and MaxiCode.
        if (m_protocol == BCD_RSS || m_protocol == TDX_MAXICODE)
            return 0;
        return CVxObj::QueryState(VxQuery::WorthStoring, arg, out);
    default:
        return CVxObj::QueryState(code, arg, out);
    }
}

// The narrowest value depends on the record: PDF417 keeps 6, while RSS and the linear kinds keep
// code 0, which BarWidthTenths turns into 6 for the linear ones. The kinds listed first answer
// false whatever their settings.
bool CBcdObj::UsesNarrowestBars() const
{
    switch (m_protocol) {
    case 9:
    case BCD_POSTAL:
    case TDX_QR:
    case TDX_DATAMATRIX:
    case TDX_MICROQR:
    case TDX_MAXICODE:
        return false;
    case TDX_PDF417:
        return m_pdf417.moduleWidth == 6;
    case BCD_RSS:
        return m_rss.moduleWidth == 0;
    default:
        return m_settings.barWidth == 0;
    }
}

bool CBcdObj::IsProtocolAvailable(int protocol)
{
    return GetBcdPanel()->IsProtocolAvailable(protocol);
}

// Takes the bytes by value so that IncrementNumbering can hand over m_bytes itself. The escapes
// depend on m_protocol, which must be set first. Number areas and the symbol stay as they were, so
// the caller has to bring them into line.
void CBcdObj::SetData(std::string bytes)
{
    m_bytes = std::move(bytes);
    m_data = CString(vx::FromAnsi(vx::bcd::EncodeEscapes(m_bytes, vx::bcd::IsByteForm(m_protocol),
                                                         vx::GetAnsiCodePage())));
}

void CBcdObj::ClearNumberAreas()
{
    m_numberAreas = MakeFreeAreas();
    m_numberAreaCount = 0;
}

// Stores the range from begin up to, but not including, end without testing it against the data;
// the caller must do that. Returns false once the table is full.
bool CBcdObj::AddNumberArea(int begin, int end)
{
    if (m_numberAreaCount >= kMaxNumberAreas)
        return false;
    m_numberAreas[std::size_t(m_numberAreaCount++)] = {begin, end};
    return true;
}

void CBcdObj::GetText(CString& text, int)
{
    // A merge field returns its record's value. After a refused value m_mergedData is empty, and
    // the object's own bytes are returned.
    const std::string& bytes = m_mergeField && !m_mergedData.empty() ? m_mergedData : m_bytes;
    text = CString(vx::FromAnsi(bytes));
}

// Null counts as empty text. The check comes before any change, so refused text leaves data, areas
// and symbol alone. Accepted text clears the areas, whose offsets belong to the old bytes.
BOOL CBcdObj::SetText(LPCTSTR text, int)
{
    const std::u16string_view typed = text ? std::u16string_view(text) : std::u16string_view();
    const vx::bcd::TextRefusal why = vx::bcd::CheckTypedText(m_protocol, typed);
    if (why != vx::bcd::TextRefusal::None) {
        // Function codes come only from escapes and the control-code dialog.
        RtlAwareMessageBox(CString(vx::bcd::RefusalMessage(why)), MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetData(vx::bcd::TypedTextToData(m_protocol, typed));
    ClearNumberAreas();
    BuildSymbol();
    return TRUE;
}

// Number areas are dropped because each record brings its own text. A refused value leaves m_bytes
// as it was; without a field or a data source only the symbol is rebuilt.
void CBcdObj::ApplyMergeRecord(CDBMerge* merge, BOOL)
{
    if (m_mergeField && merge) {
        if (m_numberAreaCount > 0)
            ClearNumberAreas();
        FormatMergeFieldCaption(m_fieldCaption, m_mergeField);
        const bool byteForm = vx::bcd::IsByteForm(m_protocol);
        CString value;
        merge->GetFieldText(value, m_mergeField, byteForm ? 1 : 2, byteForm ? 1 : 0);
        const vx::bcd::TextRefusal why = vx::bcd::CheckTypedText(m_protocol, value.View());
        if (why != vx::bcd::TextRefusal::None) {
            RtlAwareMessageBox(CString(vx::bcd::RefusalMessage(why)), MB_ICONEXCLAMATION);
            m_mergedData.clear();
        } else {
            SetData(vx::bcd::TypedTextToData(m_protocol, value.View()));
            m_mergedData = m_bytes;
        }
    }
    BuildSymbol();
}

// Each unit of step is one pass over the areas, so 3 runs three passes forwards and -3 three
// backwards. A pass starts at an area's last byte and moves left like a carry: StepCharacter's
// result is the number of bytes to go back, and 0 ends the area.
void CBcdObj::IncrementNumbering(int step)
{
    if (step == 0)
        return;
    const int dir = step > 0 ? 1 : -1;
    const UINT codePage = vx::GetAnsiCodePage();
    for (int n = step > 0 ? step : -step; n > 0; --n) {
        for (int i = 0; i < m_numberAreaCount; ++i) {
            const auto [begin, end] = m_numberAreas[std::size_t(i)];
            // end is cut to the data's size, so an area reaching past it cannot index outside
            // m_bytes. The loop stops at begin, which keeps a carry from starting on bytes in
            // front of the area.
            for (int p = std::min(end, int(m_bytes.size())) - 1; p >= begin && p >= 0;) {
                const int r = vx::bcd::StepCharacter(m_bytes, p, dir, m_protocol, codePage, m_charClassBounds);
                if (r == 0)
                    break;
                p -= r;
            }
        }
    }
    SetData(std::move(m_bytes));
    BuildSymbol();
}

void CBcdObj::SettingsXmlExchange(vx::XmlElement style, BOOL storing)
{
    BarcodeSettings& s = m_settings;
    if (storing) {
        XmlSetAttrEnum(u"protocol", m_protocol, kProtocols, style);
        XmlSetAttrInt(u"lengths", s.lengths, style);
        XmlSetAttrBool(u"zeroFill", s.zeroFill != 0, style);
        // Version 0 data is written without a width, and reading it back gives the default of
        // 0.8pt, code 1.
        if (m_dataVersion > 0)
            XmlSetAttrString(u"barWidth", XmlFormatLength(BarWidthTenths(s.barWidth)), style);
        XmlSetAttrEnum(u"barRatio", s.barRatio, kRatios, style);
        XmlSetAttrBool(u"humanReadable", s.humanReadable != 0, style);
        XmlSetAttrEnum(u"humanReadableAlignment", s.humanReadableAlignment, kAlignments, style);
        XmlSetAttrBool(u"checkDigit", s.checkDigit != 0, style);
        XmlSetAttrBool(u"autoLengths", s.autoLengths != 0, style);
        XmlSetAttrBool(u"margin", s.margin != 0, style);
        XmlSetAttrBool(u"sameLengthBar", s.sameLengthBar != 0, style);
        XmlSetAttrBool(u"bearerBar", s.bearerBar != 0, style);
        if (m_protocol == BCD_CODABAR)
            XmlSetAttrEnum(u"startstopCode", s.startstopCode, kStartStop, style);
        if (m_protocol == BCD_EAN128)
            XmlSetAttrBool(u"removeParentheses", s.removeParentheses != 0, style);
        if (s.extprotocolNO >= 0)
            XmlSetAttrInt(u"extprotocolNO", s.extprotocolNO, style);
        return;
    }
    m_protocol = XmlGetAttrEnum(u"protocol", style, kProtocols, BCD_CODE39);
    s.protocol = m_protocol;
    s.lengths = int(std::clamp<long>(XmlGetAttrInt(u"lengths", style, 0), 0, 0x7FFFFFFF));
    s.zeroFill = XmlGetAttrBool(u"zeroFill", style, false);
    s.barWidth = BarWidthCode(XmlParseLength(XmlGetAttrString(u"barWidth", style, u"0.8pt")));
    // Keywords outside a list take the reader's default.
    auto keyword = [&](const char16_t* name, const char16_t* list, int last) {
        const int v = XmlGetAttrEnum(name, style, list, 0);
        return v < 0 || v > last ? 0 : v;
    };
    s.barRatio = keyword(u"barRatio", kRatios, 2);
    s.humanReadable = XmlGetAttrBool(u"humanReadable", style, false);
    s.humanReadableAlignment = keyword(u"humanReadableAlignment", kAlignments, 3);
    s.checkDigit = XmlGetAttrBool(u"checkDigit", style, true);
    s.autoLengths = XmlGetAttrBool(u"autoLengths", style, true);
    s.margin = XmlGetAttrBool(u"margin", style, true);
    s.sameLengthBar = XmlGetAttrBool(u"sameLengthBar", style, false);
    s.bearerBar = XmlGetAttrBool(u"bearerBar", style, true);
    s.startstopCode = keyword(u"startstopCode", kStartStop, 4);
    s.removeParentheses = XmlGetAttrBool(u"removeParentheses", style, true);
    s.extprotocolNO = int(XmlGetAttrInt(u"extprotocolNO", style, -1));
}

// On loading, m_bytes must already hold the file's data, because the areas are tested against its
// size. An object without areas writes no element, and loading that leaves the table empty.
void CBcdObj::NumberingXmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (storing) {
        if (m_numberAreaCount <= 0)
            return;
        vx::XmlElement numbering = file->CreateChildElement(u"vx:numbering", element);
        for (int i = 0; numbering && i < m_numberAreaCount; ++i)
            if (vx::XmlElement area = file->CreateChildElement(u"vx:numArea", numbering)) {
                XmlSetAttrInt(u"bgn", m_numberAreas[std::size_t(i)].first, area);
                XmlSetAttrInt(u"end", m_numberAreas[std::size_t(i)].second, area);
            }
        return;
    }
    ClearNumberAreas();
    vx::XmlElement numbering = XmlGetChildElement(element, u"vx:numbering", 0);
    if (!numbering)
        return;
    // Areas past the object's 250 are dropped; an area outside the data never counts.
    const long size = long(m_bytes.size());
    for (const vx::XmlElement& area : XmlGetChildElements(numbering, u"vx:numArea")) {
        const long bgn = XmlGetAttrInt(u"bgn", area, 0), end = XmlGetAttrInt(u"end", area, 0);
        // With five bytes of data, 2 to 5 is kept, while 3 to 6 and 4 to 4 are skipped.
        if (bgn < 0 || end > size || bgn >= end)
            continue;
        if (!AddNumberArea(int(bgn), int(end)))
            break;
    }
}

// m_protocol picks the record, so it must be known before this runs. Linear kinds have no record
// here and return before the symbol count is touched.
void CBcdObj::Settings2DXmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    switch (m_protocol) {
    case TDX_QR: m_qr.XmlExchange(file, element, storing); break;
    case TDX_DATAMATRIX: m_dataMatrix.XmlExchange(file, element, storing); break;
    case TDX_PDF417: m_pdf417.XmlExchange(file, element, storing); break;
    case TDX_MAXICODE: m_maxi.XmlExchange(file, element, storing); break;
    case BCD_RSS: m_rss.XmlExchange(file, element, storing); break;
    default: return;
    }
    if (!storing)
        m_symbolCount = 0;
}

// Both directions go through style, two-dimensional settings, data and number areas in that order.
// Loading depends on it: the style brings the protocol, which picks the record and the escape
// form, and the data's size bounds the areas.
BOOL CBcdObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    CVxObj::XmlExchange(file, element, storing);
    if (m_mergeField)
        m_settings.extprotocolNO = -1;
    const bool byteForm = vx::bcd::IsByteForm(m_protocol);
    if (storing) {
        SettingsXmlExchange(file->CreateChildElement(u"barcode:barcodeStyle", element), TRUE);
        Settings2DXmlExchange(file, element, TRUE);
        // Raised only after the style is written, because SettingsXmlExchange decides by the old
        // version whether to write the bar width.
        m_dataVersion = 2;
        const std::string escaped = vx::bcd::EncodeEscapes(m_bytes, byteForm, vx::GetAnsiCodePage());
        file->CreateTextElement(u"vx:data", CString(vx::FromAnsi(escaped)), element, CString(), false);
        NumberingXmlExchange(file, element, TRUE);
    } else {
        m_dataVersion = 2;
        SettingsXmlExchange(XmlGetChildElement(element, u"barcode:barcodeStyle", 0), FALSE);
        if (m_protocol == TDX_MICROQR) {
            // A Micro QR Code is a QR Code of the Micro model; 785 only names it on the pages.
            m_protocol = TDX_QR;
            // The protocol is already QR here, since Settings2DXmlExchange has no case for Micro
            // QR and would read nothing. The model is set afterwards so that the record just read
            // cannot override it.
            Settings2DXmlExchange(file, element, FALSE);
            m_qr.model = BCD_QR_MODEL_MICRO;
        } else {
            Settings2DXmlExchange(file, element, FALSE);
        }
            CString text;
        XmlGetChildText(u"vx:data", element, text, 0, false);
        // Files keep their bytes: escapes and code-page characters alike.
        SetData(vx::bcd::DecodeEscapes(vx::ToAnsi(text.View()), vx::bcd::IsByteForm(m_protocol)));
        NumberingXmlExchange(file, element, FALSE);
        // Comes after SetData, which needs the file's protocol for the escapes, and before
        // BuildSymbol, which then finds BCD_NONE if the printer refuses barcodes.
        RefuseWithoutBarcodePrinter(file ? file->GetOwner() : nullptr);
        BuildSymbol();
    }
    // The plug-in number can reach the file, but it is not kept in memory after either direction.
    if (m_settings.extprotocolNO >= 0)
        m_settings.extprotocolNO = -1;
    return TRUE;
}

// ---- the property sheet -------------------------------------------------------------------------

namespace {

constexpr int kMaxiHeaderModels = 1; // MaxiCode models 0 and 1 carry the postal header

bool HasMaxiHeader(int protocol, int model)
{
    return protocol == 787 && model >= 0 && model <= kMaxiHeaderModels;
}

// The page text of data bytes with the number areas between markers.
CString DataToPageText(int protocol, const std::string& bytes, const std::vector<std::pair<int, int>>& areas,
                       const CString& open, const CString& close)
{
    // One slot more than there are bytes, because an area may end just past the last one. The
    // slots count, so areas that share a position each get their marker.
    std::vector<int> opens(bytes.size() + 1, 0), closes(bytes.size() + 1, 0);
    for (const auto& [begin, end] : areas) {
        if (begin >= 0 && std::size_t(begin) <= bytes.size())
            ++opens[std::size_t(begin)];
        if (end >= 0 && std::size_t(end) <= bytes.size())
            ++closes[std::size_t(end)];
    }
    // The bit 0x100 is set in numbers such as 783 and 787, but not in 18. Kinds with it are
    // converted in runs, so that a double-byte character of the code page is not split; for the
    // others each byte becomes the character of the same value.
    const bool wide = (protocol & 0x100) != 0;
    CString text;
    std::string run;
    auto flush = [&] {
        if (!run.empty())
            text += CString(vx::FromAnsi(run));
        run.clear();
    };
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (closes[i] || opens[i])
            flush();
        // Closing markers go first: with brackets as markers, areas 0 to 3 and 3 to 5 turn "abcde"
        // into "[abc][de]". The other order would nest them.
        for (int n = 0; n < closes[i]; ++n)
            text += close;
        for (int n = 0; n < opens[i]; ++n)
            text += open;
        if (i == bytes.size())
            break;
        if (wide)
            run += bytes[i];
        else
            text += CString(char16_t(static_cast<unsigned char>(bytes[i])));
    }
    flush();
    return text;
}

} // namespace

// Fills one page per settings record, runs the sheet and, on OK, takes the pages back: data first,
// then settings, then what depends on a changed kind, then size. Returns FALSE if the kind is not
// available or the sheet is cancelled. Corrections made while filling, such as an unknown ratio
// becoming 0, stay in the object even after a cancel.
BOOL CBcdObj::EditProperties()
{
    if (!IsProtocolAvailable(m_protocol))
        return FALSE;
    CString caption;
    GetTypeName(caption);
    CBcdSheet sheet(caption.GetString());
    CBcdInputDlg input;
    CBcdProtocolDlg protocolPage;
    CBcdSetupDlg setup;
    CBcdQrcodeDlg qrPage;
    CBcdDataMatrixDlg dataMatrixPage;
    CBcdPdf417Dlg pdf417Page;
    CBcdRssDlg rssPage;
    CBcdMaxiDlg maxiPage;
    CBcdPages pages;
    pages.input = &input;
    pages.protocol = &protocolPage;
    pages.setup = &setup;
    pages.qr = &qrPage;
    pages.dataMatrix = &dataMatrixPage;
    pages.pdf417 = &pdf417Page;
    pages.rss = &rssPage;
    pages.maxiCode = &maxiPage;
    // Without the input plug-in no object keeps a plug-in protocol, bound or not.
    m_settings.extprotocolNO = -1;
    sheet.BindPages(this, pages);

    // Input page.
    const bool micro = m_protocol == TDX_QR && m_qr.model == BCD_QR_MODEL_MICRO;
    std::string data = m_bytes;
    std::vector<std::pair<int, int>> areas;
    for (int i = 0; i < m_numberAreaCount; ++i)
        areas.push_back(m_numberAreas[std::size_t(i)]);
    if (HasMaxiHeader(m_protocol, m_maxi.model)) {
        std::string parts[3];
        std::size_t at = 0;
        int found = 0;
        // The header is taken off only when all three commas are found; otherwise the page shows
        // the data whole. For "12345,840,001,HELLO" the three fields are filled, at ends as 14,
        // and an area 14 to 19 becomes 0 to 5.
        for (; found < 3; ++found) {
            const std::size_t comma = data.find(',', at);
            if (comma == std::string::npos)
                break;
            parts[found] = data.substr(at, comma - at);
            at = comma + 1;
        }
        if (found == 3) {
            input.postalCode = CString(vx::FromAnsi(parts[0]));
            input.countryCode = CString(vx::FromAnsi(parts[1]));
            input.serviceClass = CString(vx::FromAnsi(parts[2]));
            const int shift = int(at);
            data = data.substr(at);
            for (auto& [begin, end] : areas) {
                if (begin != -1)
                    begin -= shift;
                if (end != -1)
                    end -= shift;
            }
        }
    }
    if (m_protocol == BCD_RSS)
        input.add01 = m_rss.autoAdd01;
    input.UpdateProtocolTitle(micro ? 785 : m_protocol);
    input.SetSpanMarkers(m_protocol);
    input.controlCodeText.Format(vx::LoadStringOrEmpty(15846).GetString(), u"");
    input.spanCount = m_numberAreaCount;
    input.dataText = DataToPageText(m_protocol, data, areas, input.spanOpenMarker, input.spanCloseMarker);
    input.startStop = m_settings.startstopCode;

    // Protocol page.
    protocolPage.protocol = protocolPage.committedProtocol = m_protocol;
    protocolPage.pluginIndex = protocolPage.committedPluginIndex = m_settings.extprotocolNO;

    // Setup page.
    const int nameId = CBcdSheet::GetProtocolNameId(micro ? 785 : m_protocol);
    setup.title.Format(vx::LoadStringOrEmpty(15844).GetString(),
                       nameId > 0 ? vx::LoadStringOrEmpty(UINT(nameId)).GetString() : u"");
    setup.count = m_settings.lengths;
    const bool fine = IsFinePrintingAvailable();
    // Code 0 has index 3 with fine printing and shares index 2 with code 1 otherwise; codes 2 and
    // 3 are indexes 1 and 0. Without fine printing, OK therefore turns code 0 into 1.
    setup.widthIndex = m_settings.barWidth == 0 ? (fine ? 3 : 2) : std::clamp(3 - m_settings.barWidth, 0, 3);
    switch (m_settings.barRatio) {
    case 2: setup.ratioIndex = 0; break;
    case 1: setup.ratioIndex = 1; break;
    default: setup.ratioIndex = 2; m_settings.barRatio = 0; break;
    }
    switch (m_settings.humanReadableAlignment) {
    case 0: setup.alignIndex = 1; break;
    case 2: setup.alignIndex = 2; break;
    case 3: setup.alignIndex = 3; break;
    default: setup.alignIndex = 0; m_settings.humanReadableAlignment = 1; break;
    }
    setup.showCharacters = m_settings.humanReadable;
    setup.checkDigit = m_settings.checkDigit;
    setup.autoLengths = m_settings.autoLengths;
    setup.margin = m_settings.margin;
    setup.removeParentheses = m_settings.removeParentheses;
    setup.sameLengthBar = m_settings.sameLengthBar;
    setup.bearerBar = m_settings.bearerBar;
    setup.zeroFill = m_settings.zeroFill;

    // QR Code page.
    qrPage.settings = m_qr;
    qrPage.settings.jointCount = std::clamp(m_qr.jointCount, 2, 16);
    qrPage.settings.jointSpace = std::clamp(m_qr.jointSpace, 1, 99);
    qrPage.micro = micro ? 1 : 0;
    dataMatrixPage.settings = m_dataMatrix;
    dataMatrixPage.settings.jointCount = std::clamp(m_dataMatrix.jointCount, 2, 16);
    dataMatrixPage.settings.jointSpace = std::clamp(m_dataMatrix.jointSpace, 1, 99);
    pdf417Page.fine = fine ? 1 : 0;
    pdf417Page.settings = m_pdf417;
    pdf417Page.widthIndex = CBcdPdf417Dlg::WidthIndexOf(m_pdf417.moduleWidth, fine);
    pdf417Page.settings.jointCount = std::clamp(m_pdf417.jointCount, 2, 99);
    pdf417Page.settings.jointSpace = std::clamp(m_pdf417.jointSpace, 1, 99);
    rssPage.fine = fine ? 1 : 0;
    rssPage.settings = m_rss;
    rssPage.widthIndex = CBcdRssDlg::WidthIndexOf(m_rss.moduleWidth, fine);
    rssPage.alignIndex = CBcdRssDlg::AlignIndexOf(m_rss.textAlign);
    if (m_rss.textAlign != 0 && m_rss.textAlign != 2 && m_rss.textAlign != 3)
        m_rss.textAlign = 1;
    maxiPage.settings = m_maxi;
    // Only the page's copy is clamped. The page's exchange accepts just 2 to 8 and 1 to 99 once
    // joining is on, so a stored value outside these would otherwise be refused on an untouched
    // page.
    maxiPage.settings.jointCount = std::clamp(m_maxi.jointCount, 2, 8);
    maxiPage.settings.jointSpace = std::clamp(m_maxi.jointSpace, 1, 99);

    sheet.AddPage(&input);
    sheet.AddPage(&protocolPage);
    // The postal code starts with the setup page too; the sheet takes it out when it opens.
    CPropertyPage* settingsPage = sheet.SettingsPageFor(m_protocol);
    sheet.AddPage(settingsPage ? settingsPage : &setup);
    setup.SetCountLimits(m_protocol);
    protocolPage.UpdateSizeControls();
    if (sheet.SetupPages(this, VX_PAGE_POSITION) != IDOK)
        return FALSE;

    const int chosen = protocolPage.protocol;
    const bool changed = chosen != m_protocol;
    Invalidate(nullptr);

    // Input page out.
    if (m_mergeField) {
        ClearNumberAreas();
    } else {
        ClearNumberAreas();
        // The form follows the chosen kind, not the old one, because the bytes will be stored
        // under it.
        const bool wide = (chosen & 0x100) != 0;
        const CString& text = input.dataText;
        const CString& open = input.spanOpenMarker;
        const CString& close = input.spanCloseMarker;
        std::string bytes;
        std::u16string run;
        auto flush = [&] {
            if (!run.empty())
                bytes += vx::ToAnsi(run);
            run.clear();
        };
        // begin is -1 while no area is open. With brackets as markers, "A[12]B" gives the bytes
        // "A12B" and the area 1 to 3. A close without an open is dropped, an open without a close
        // makes no area, and a second open replaces the first.
        int begin = -1;
        for (int i = 0; i < text.GetLength();) {
            if (!open.IsEmpty() && text.Mid(i, open.GetLength()) == open) {
                // Pending characters must become bytes first: the area starts at the byte count so
                // far, and one character may take two bytes.
                flush();
                begin = int(bytes.size());
                i += open.GetLength();
                continue;
            }
            if (!close.IsEmpty() && text.Mid(i, close.GetLength()) == close) {
                flush();
                if (begin >= 0)
                    AddNumberArea(begin, int(bytes.size()));
                begin = -1;
                i += close.GetLength();
                continue;
            }
            if (wide)
                run += text[i];
            else
                bytes += char(text[i] & 0xFF);
            ++i;
        }
        flush();
        // The header follows the mode chosen on the MaxiCode page.
        if (HasMaxiHeader(chosen, chosen == TDX_MAXICODE ? maxiPage.settings.model : m_maxi.model)) {
            // The three commas are written even when the fields are empty, so the next edit can
            // split the header again. The areas then move right by the header's length, undoing
            // the shift made when the page was filled.
            const std::string header = vx::ToAnsi(input.postalCode.View()) + "," + vx::ToAnsi(input.countryCode.View()) +
                                       "," + vx::ToAnsi(input.serviceClass.View()) + ",";
            bytes = header + bytes;
            for (int i = 0; i < m_numberAreaCount; ++i) {
                auto& area = m_numberAreas[std::size_t(i)];
                if (area.first != -1)
                    area.first += int(header.size());
                if (area.second != -1)
                    area.second += int(header.size());
            }
        }
        // The protocol goes first because SetData escapes by it.
        m_protocol = chosen;
        SetData(std::move(bytes));
    }
    m_settings.startstopCode = input.startStop;
    if (chosen == BCD_RSS)
        m_rss.autoAdd01 = input.add01;

    // Setup page out.
    m_settings.lengths = setup.count;
    m_settings.barWidth = setup.widthIndex == 3 ? (fine ? 0 : 1) : 3 - std::clamp(setup.widthIndex, 0, 3);
    m_settings.barRatio = setup.ratioIndex == 0 ? 2 : setup.ratioIndex == 1 ? 1 : 0;
    m_settings.humanReadableAlignment =
        setup.alignIndex == 1 ? 0 : setup.alignIndex == 2 ? 2 : setup.alignIndex == 3 ? 3 : 1;
    m_settings.humanReadable = setup.showCharacters;
    m_settings.checkDigit = setup.checkDigit;
    m_settings.autoLengths = setup.autoLengths;
    m_settings.margin = setup.margin;
    m_settings.removeParentheses = setup.removeParentheses;
    m_settings.sameLengthBar = setup.sameLengthBar;
    m_settings.bearerBar = setup.bearerBar;
    m_settings.zeroFill = setup.zeroFill;

    // QR Code page out; the model the protocol list committed wins below.
    if (chosen == TDX_QR)
        m_qr = qrPage.settings;
    // Only the record of the chosen kind is taken back, so edits on the pages of other kinds are
    // dropped.
    if (chosen == TDX_DATAMATRIX)
        m_dataMatrix = dataMatrixPage.settings;
    if (chosen == TDX_PDF417) {
        m_pdf417 = pdf417Page.settings;
        m_pdf417.moduleWidth = CBcdPdf417Dlg::ModuleWidthOf(pdf417Page.widthIndex, fine);
    }
    if (chosen == BCD_RSS) {
        m_rss = rssPage.settings;
        // The page keeps width and alignment as button indexes, so the codes that came with its
        // settings are out of date until they are replaced here.
        m_rss.moduleWidth = CBcdRssDlg::ModuleWidthOf(rssPage.widthIndex, fine);
        m_rss.textAlign = CBcdRssDlg::TextAlignOf(rssPage.alignIndex);
        // The input page holds the last word on "01": the DataBar page writes through to it.
        m_rss.autoAdd01 = input.add01;
    }
    if (chosen == TDX_MAXICODE)
        m_maxi = maxiPage.settings;

    // Protocol page out.
    m_protocol = chosen;
    m_settings.extprotocolNO = protocolPage.pluginIndex;
    if (chosen == TDX_QR && protocolPage.qrModel >= 0)
        m_qr.model = protocolPage.qrModel;

    // Another kind may need the text in another form, so a bound object fetches it again: a merge
    // field from its record, a link child from its partner. If SetText refuses the partner's text,
    // the data from the input page stays.
    if (changed && m_document) {
        if (m_mergeField) {
            ApplyMergeRecord(m_document->GetMergeBinding(), m_document->IsFieldNameDisplay());
        } else if (m_linkStatus & VX_LINK_CHILD) {
            CLayoutPage* page = m_document->GetActivePage();
            if (CVxObj* partner = page ? m_document->FindLinkPartner(&page->m_objects, m_linkId, this) : nullptr) {
                CString text;
                partner->GetText(text);
                SetText(text);
            }
        }
    }
    if (!m_document) {
        // Without a document the result becomes the panel's style, from which InitDefaults sets up
        // later objects.
        SaveStyleToPanel(UINT(-1), 0, nullptr);
    } else if (sheet.m_posPage.m_changed & 1) {
        CRect r(m_rect);
        r.NormalizeRect();
        // The bar height is the rectangle's height at 0 and 180 degrees and its width otherwise.
        // It goes to the panel too, where it caps the height of new objects.
        const int across = (m_angle == 0 || m_angle == 180) ? r.Height() : r.Width();
        m_settings.height = across;
        GetBcdPanel()->settings.height = across;
        if (!changed) {
            // The top left corner stays in place while the size is fitted; a change of kind skips
            // this step.
            const SIZE size = ComputeFitSize(r.Width(), r.Height());
            m_rect = RECT{r.left, r.top, r.left + size.cx, r.top + size.cy};
        }
    }
    m_symbolCount = 0;
    BuildSymbol();
    return TRUE;
}
