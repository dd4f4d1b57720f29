// A text object's clipboard data: the text-style block, the native text of the selection (its
// characters with their fonts and inner objects) and the plain text forms.
#include "vx/base/codepage.h"
#include "vx/document/lblfile.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/clipboard.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Puts a text object's data on the clipboard and names the format a paste should take.
// RenderClipboard drives the copy: it caches the style block even when nothing is selected, then,
// for a selection, the Unicode, ANSI and native forms. WriteNativeText walks the runs by character
// index and writes records in a fixed field order, which ReadNativeChars in the editing code reads
// back, so writer and reader have to change together.
CVxString* RunOf(const CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

// Stores the low byte first whatever the machine's own order: 300 (0x12C) becomes 2C 01 00 00, the
// order in which PasteTextStyle puts the words together again.
void PutInt(BYTE* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = BYTE(v >> (8 * i));
}

} // namespace

UINT NativeTextClipboardFormat()
{
    // The static registers the name on the first call and keeps the id for later ones.
    static const UINT format = RegisterClipboardFormatW(VX_NATIVE_TEXT_FORMAT_NAME);
    return format;
}

UINT TextAttributesClipboardFormat()
{
    static const UINT format = RegisterClipboardFormatW(VX_TEXT_ATTRIBUTES_FORMAT_NAME);
    return format;
}

void CTextObj::FillAttributeBlock(BYTE* block) const
{
    // The caller passes an uninitialised array, so bytes that no field below fills go out as zero.
    std::memset(block, 0, VX_TEXT_ATTRIBUTES_SIZE);
    const int head[12] = {m_control, m_shrink, m_autoLF, m_aspectNormal, m_clipFrame, m_avoidImage,
                          m_vertical, m_horizontalAlignment, m_verticalAlignment, m_inLineAlignment,
                          m_charSpace, m_lineSpace};
    // Twelve words take bytes 0 to 47, the font starts at 48, and the eight words of pen, brush
    // and back colour take 368 to 399. PasteTextStyle reads the same offsets.
    for (int i = 0; i < 12; ++i)
        PutInt(block + 4 * i, std::uint32_t(head[i]));
    m_font.CopyToBlock(block + 48);
    const std::uint32_t tail[8] = {m_logPen.lopnStyle, std::uint32_t(m_logPen.lopnWidth.x),
                                   std::uint32_t(m_logPen.lopnWidth.y), m_logPen.lopnColor,
                                   m_logBrush.lbStyle, m_logBrush.lbColor, std::uint32_t(m_logBrush.lbHatch),
                                   m_backColor};
    for (int i = 0; i < 8; ++i)
        PutInt(block + 368 + 4 * i, tail[i]);
}

BOOL CTextObj::WriteNativeText(CFile* file, int from, int to, int version)
{
    CArchiveVersionScope scope;
    SetArchiveVersion(DWORD(version));
    from = std::clamp(from, 0, m_textLength);
    // With the clamped start as lower bound a reversed range becomes empty: 8 to 5 gives 8 to 8
    // and a count of 0, not a negative one.
    to = std::clamp(to, from, m_textLength);
    CArchive ar(file, CArchive::store, 4096);
    ar.m_pDocument = m_document;
    try {
        // The count precedes the records, so the loop below has to write exactly this many.
        ar << int(to - from);
        int start = 0;
        BYTE font[CVxFontInfo::kBlockSize];
        for (POSITION pos = m_runs.GetHeadPosition(); pos && start < to;) {
            const CVxString* run = RunOf(m_runs, pos);
            m_runs.GetNext(pos);
            const int n = int(run->GetSize());
            // k counts inside the run, start is the run's first index in the text. For 5 to 8 over
            // runs of 4 and 6 characters the first run gives nothing and the second, with start 4,
            // gives k = 1 to 3.
            for (int k = std::max(from - start, 0); k < n && start + k < to; ++k) {
                run->m_font.CopyToBlock(font);
                ar.Write(font, UINT(sizeof font));
                // The reader takes the first of these three words as the text colour and skips the
                // other two, which still have to be there to keep the record's length.
                ar << std::uint32_t(run->m_font.m_textColor) << std::uint32_t(run->m_font.m_textColor);
                ar << std::uint32_t(run->GetBackColor());
                ar << std::uint16_t(run->GetAt(k));
                const bool inner = run->GetAt(k) == VX_INNER_OBJECT_CHAR && run->m_pInner;
                ar << int(inner ? 1 : 0);
                if (inner)
                    ar.WriteObject(run->m_pInner);
            }
            start += n;
        }
        ar.Close();
    } catch (...) {
        ar.Abort();
        throw;
    }
    return TRUE;
}

BOOL CTextObj::RenderClipboard(COleDataSource* source)
{
    if (!source)
        return FALSE;
    BYTE block[VX_TEXT_ATTRIBUTES_SIZE];
    FillAttributeBlock(block);
    source->CacheData(TextAttributesClipboardFormat(), block, sizeof block);
    LoadSelection();
    // The style block is already cached here, so FALSE means that there was no text to copy, not
    // that the source stayed empty.
    if (m_selStart == m_selEnd)
        return FALSE;
    const int a = std::min(m_selStart, m_selEnd), b = std::max(m_selStart, m_selEnd);
    // The selected text with CR LF line ends, as GetText gives a selection.
    int record[3] = {a, b, m_caretPos};
    int* const link = m_selectionLink;
    // The link points to a local array while GetText runs, so the old one has to be back before
    // this method returns.
    m_selectionLink = record;
    CString text;
    GetText(text, 1);
    m_selectionLink = link;
    std::u16string wide(text.GetString());
    source->CacheData(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    const std::string ansi = vx::ToAnsi(wide);
    source->CacheData(CF_TEXT, ansi.c_str(), ansi.size() + 1);
    CMemFile file(4096);
    WriteNativeText(&file, a, b, VX_NATIVE_TEXT_VERSION);
    const auto size = std::size_t(file.GetLength());
    // Detach hands the file's buffer over, so it is freed here and not by the file.
    BYTE* bytes = file.Detach();
    source->CacheData(NativeTextClipboardFormat(), bytes, size);
    free(bytes);
    return TRUE;
}

BOOL CTextObj::CacheClipboardData(void* source, UINT) { return RenderClipboard(static_cast<COleDataSource*>(source)); }

UINT CTextObj::PickClipboardFormat(UINT format, COleDataObject* data)
{
    const UINT native = NativeTextClipboardFormat(), style = TextAttributesClipboardFormat();
    // A format named by the caller is passed through without asking whether the data holds it.
    // Availability is tested just for format 0, richest form first.
    if (format == CF_DIB || format == CF_BITMAP || format == CF_UNICODETEXT || format == CF_TEXT || format == native ||
        format == style)
        return format;
    if (format != 0 || !data)
        return 0;
    for (UINT f : {native, UINT(CF_UNICODETEXT), UINT(CF_TEXT), style})
        if (data->IsDataAvailable(f))
            return f;
    return 0;
}
