// The binary records of lbl files below the document: the common part of every object record,
// the background and group records, the paper, the cut lines and the page.
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxobject.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/object/archive.h"
#include "vx/merge/dbmerge.h"
#include "vx/document/cutline.h"

namespace {

CVxDoc* ArchiveDocument(CArchive& ar)
{
    // Gives null when the archive carries no document or one of another class, so callers test the
    // result.
    return DYNAMIC_DOWNCAST(CVxDoc, static_cast<CObject*>(ar.m_pDocument));
}

CDBMerge* ArchiveMerge(CArchive& ar)
{
    CVxDoc* doc = ArchiveDocument(ar);
    return doc ? doc->GetMergeBinding() : nullptr;
}

// The object name goes out in the system code page before archive version 80.
void WriteRecordString(CArchive& ar, const CString& s)
{
    if (GetArchiveVersion() >= 80)
        ar << s;
    else
        ar << CStringA(vx::ToAnsi(std::u16string_view(s.GetString(), size_t(s.GetLength()))).c_str());
}

void ReadExactly(CArchive& ar, BYTE* p, UINT n)
{
    // Read reports a short count instead of throwing, so a cut-off record is turned into an
    // exception here.
    if (ar.Read(p, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
}

// Lowest byte first, matching the order in which CVxObj::Serialize fills ext. The bytes 01 02 00
// 00 give 0x0201, or 513.
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

} // namespace

// Translates two id ranges between their numbers in the file and in memory. Loading turns 20001
// into 12810 and 20107 into 30507, and storing does the reverse. Both directions must be changed
// together. Other ids leave the word as it is.
DWORD RemapPresetId(DWORD word, BOOL loading)
{
    const int id = TemplateMergeId(word);
    if (loading) {
        if (id >= 20000 && id <= 20003)
            return SetTemplateMergeId(word, 12809 + (id - 20000));
        if (id >= 20100 && id <= 20107)
            return SetTemplateMergeId(word, 30500 + (id - 20100));
        return word;
    }
    if (id >= 12809 && id <= 12812)
        return SetTemplateMergeId(word, 20000 + (id - 12809));
    if (id >= 30500 && id <= 30507)
        return SetTemplateMergeId(word, 20100 + (id - 30500));
    return word;
}

void CVxObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << int(m_rect.left) << int(m_rect.top) << int(m_rect.right) << int(m_rect.bottom);
        ar << WORD(m_attributeId);
        ar << DWORD(m_logPen.lopnStyle) << int(m_logPen.lopnWidth.x) << int(m_logPen.lopnWidth.y)
           << DWORD(m_logPen.lopnColor);
        ar << DWORD(m_logBrush.lbStyle) << DWORD(m_logBrush.lbColor) << DWORD(m_logBrush.lbHatch);
        // Bit 31 announces the extension block.
        ar << DWORD((m_backColor & 0x00FFFFFF) | 0x80000000u);
        ar << WORD(m_ropMode) << WORD(m_angle);
        // The field is stored as its index plus 1, so 0 is free to mean no field: the first field
        // goes out as 1. A field the binding does not know gives -1 and is stored as 0.
        DWORD fieldNumber = 0;
        if (m_mergeField) {
            CDBMerge* merge = ArchiveMerge(ar);
            // The binding of the archive's document comes first, and the object's own document is
            // only the fallback.
            if (!merge && m_document)
                merge = m_document->GetMergeBinding();
            const int index = merge ? merge->GetFieldIndex(m_mergeField) : -1;
            if (index >= 0)
                fieldNumber = DWORD(index) + 1;
        }
        ar << fieldNumber;
        const DWORD merge = RemapPresetId(m_templateMerge, FALSE);
        const BYTE ext[6] = {BYTE(m_lock), m_anchor, BYTE(merge), BYTE(merge >> 8), BYTE(merge >> 16),
                             BYTE(merge >> 24)};
        ar << WORD(sizeof ext);
        ar.Write(ext, UINT(sizeof ext));
        WriteRecordString(ar, m_objectName);
        WriteRecordString(ar, CString());
        // The loading branch tests the same global version, so a record must be read at the
        // version it was written with or the following fields shift.
        if (GetArchiveVersion() >= 80)
            ar << DWORD(m_linkStatus) << DWORD(m_linkId) << DWORD(m_flip);
        return;
    }

    if (CVxDoc* doc = ArchiveDocument(ar))
        m_document = doc;
    int l = 0, t = 0, r = 0, b = 0;
    ar >> l >> t >> r >> b;
    m_rect = {l, t, r, b};
    WORD attribute = 0;
    ar >> attribute;
    DWORD penStyle = 0, penColor = 0, brushStyle = 0, brushColor = 0, brushHatch = 0, back = 0;
    int penX = 0, penY = 0;
    ar >> penStyle >> penX >> penY >> penColor;
    ar >> brushStyle >> brushColor >> brushHatch;
    ar >> back;
    WORD rop = 0, angle = 0;
    ar >> rop >> angle;
    DWORD fieldNumber = 0;
    ar >> fieldNumber;
    m_attributeId = attribute;
    m_logPen.lopnStyle = UINT(penStyle);
    m_logPen.lopnWidth.x = penX;
    m_logPen.lopnWidth.y = penY;
    m_logPen.lopnColor = COLORREF(penColor);
    m_logBrush.lbStyle = UINT(brushStyle);
    m_logBrush.lbColor = COLORREF(brushColor);
    m_logBrush.lbHatch = ULONG_PTR(brushHatch);
    m_ropMode = rop;
    m_angle = angle;
    // Takes the whole object, so it runs after pen, brush and raster mode have been set.
    LbxConvertRopOnRead(this);
    // Cleared first, so a record whose document has no binding ends up without a field.
    m_mergeField = nullptr;
    if (fieldNumber != 0) {
        CDBMerge* merge = ArchiveMerge(ar);
        // The limit keeps the index from turning negative in the cast to int.
        if (merge && fieldNumber <= 0x7FFFFFFF)
            m_mergeField = merge->GetFieldAt(int(fieldNumber - 1));
    }
    // A record without the extension block leaves the object unlocked.
    m_lock = 0;
    if (back & 0x80000000u) {
        WORD n = 0;
        ar >> n;
        BYTE ext[6] = {};
        // Shorter blocks are accepted too. With n = 1 only the lock is taken, and with n = 10 six
        // bytes are kept and four skipped.
        const UINT kept = n < sizeof ext ? n : UINT(sizeof ext);
        ReadExactly(ar, ext, kept);
        // A longer block from a later writer: the rest is not ours.
        for (UINT rest = n - kept; rest > 0;) {
            BYTE skip[64];
            const UINT step = rest < sizeof skip ? rest : UINT(sizeof skip);
            ReadExactly(ar, skip, step);
            rest -= step;
        }
        if (n > 0)
            m_lock = ext[0] & 7;
        // Anchors outside the grid would index past the handle tables.
        if (n > 1)
            m_anchor = ext[1] <= 9 ? ext[1] : 1;
        // The id is used only when all four of its bytes were present. Otherwise the object keeps
        // the value it had.
        if (n >= 6)
            m_templateMerge = RemapPresetId(Le32(ext + 2), TRUE);
        CString name, reserved;
        ar >> name >> reserved;
        m_objectName = name;
        if (GetArchiveVersion() >= 80) {
            DWORD status = 0, link = 0, flip = 0;
            ar >> status >> link >> flip;
            m_linkStatus = int(status & 3);
            // A link id has no meaning without a link status, so it is dropped when the status is
            // 0.
            m_linkId = m_linkStatus != 0 ? int(link) : 0;
            m_flip = int(flip & 3);
        }
    }
    // Removes the announcing bit along with the rest of the top byte, leaving the plain colour.
    m_backColor = back & 0x00FFFFFF;
    m_attributeId = NormaliseAttributeId(m_attributeId);
}

void CLayoutSheet::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Three switches packed as bits 1, 2 and 4: a turned sheet in monochrome gives 5.
        const WORD flags = WORD((m_orientation ? 1 : 0) | (m_autoLength ? 2 : 0) | (m_monochrome ? 4 : 0));
        ar << WORD(1) << DWORD(720) << WORD(m_mediaKind);
        ar << int(m_width) << int(m_height);
        ar << int(m_margins.left) << int(m_margins.top) << int(m_margins.right) << int(m_margins.bottom);
        ar << flags << DWORD(m_paperColor) << DWORD(m_inkColor);
        ar << WORD(m_split) << DWORD(m_format) << int(m_theme);
        ar << DWORD(0) << DWORD(0) << DWORD(0);
        ar << DWORD(GetPrinterId()) << GetPrinterName();
        return;
    }
    WORD version = 0;
    ar >> version;
    if (version > 1)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    DWORD resolution = 0;
    WORD kind = 0, flags = 0;
    int width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
    DWORD paper = 0, ink = 0;
    ar >> resolution >> kind >> width >> height >> left >> top >> right >> bottom >> flags >> paper >> ink;
    // These starting values stand for a version 0 record, which lacks the three fields.
    WORD split = 1;
    DWORD format = 0, reserved = 0;
    int theme = 0;
    if (version == 1) {
        ar >> split >> format >> theme;
        ar >> reserved >> reserved >> reserved;
    } else {
        // Version 0 has a single reserved field where version 1 has three.
        ar >> reserved;
    }
    DWORD printerId = 0;
    CString printerName;
    ar >> printerId >> printerName;
    // The members are set only after the last read, so a record that breaks off leaves the sheet
    // unchanged.
    m_mediaKind = kind;
    m_width = width;
    m_height = height;
    m_margins = {left, top, right, bottom};
    m_orientation = (flags & 1) ? 1 : 0;
    m_autoLength = (flags & 2) ? TRUE : FALSE;
    m_monochrome = (flags & 4) ? TRUE : FALSE;
    m_paperColor = COLORREF(paper);
    m_inkColor = COLORREF(ink);
    // The width is divided by the split: a stored 0 is read as one part.
    m_split = split > 0 ? split : 1;
    // Only the low 16 bits are kept, although the field is stored with 32.
    m_format = format & 0xFFFF;
    m_theme = theme;
    BindStoredPrinter(printerId, printerName, ArchiveDocument(ar));
}

void CCutline::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << int(m_interval);
        vx::Serialize(ar, m_positions);
    } else {
        int interval = 0;
        ar >> interval;
        // A negative interval from the file is read as 0.
        m_interval = interval > 0 ? interval : 0;
        m_positions.RemoveAll();
        vx::Serialize(ar, m_positions);
        if (CVxDoc* doc = ArchiveDocument(ar))
            m_document = doc;
    }
    // Runs after both directions, once the interval and the positions have their final values.
    CollectCuts();
}

void CLayoutPage::Serialize(CArchive& ar) { LblSerializePage(ar, *this); }
