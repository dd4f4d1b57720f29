#include "vx/standins/graphicservices.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/dibhelp.h"
#include "vx/document/labelpicture.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/picturebudget.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/tdxexport.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/object/archive.h"
#include "vx/ui/res.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_SERIAL(CGrpObj, CVxObj, 0)
IMPLEMENT_SERIAL(CTableObj, CVxObj, 0)
IMPLEMENT_SERIAL(CBkgrObj, CVxObj, 0)

namespace {
void DeleteAll(CVxObjList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        list.GetNextObj(pos)->Delete();
    list.RemoveAll();
}
} // namespace

// ---- CGrpObj ---------------------------------------------------------------------------

CGrpObj::~CGrpObj()
{
    DeleteAll(m_objects);
}

CVxObj* CGrpObj::Clone()
{
    auto* g = new CGrpObj;
    static_cast<CVxObj&>(*g) = *this;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CVxObj* c = m_objects.GetNextObj(pos)->Clone();
        c->m_parentGroup = g;
        g->m_objects.AddTail(c);
    }
    return g;
}

void CGrpObj::SetDocument(CVxDoc* doc)
{
    CVxObj::SetDocument(doc);
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        m_objects.GetNextObj(pos)->SetDocument(doc);
}

INT_PTR CGrpObj::QueryState(int code, LPARAM arg, void* out)
{
    if (code == 6) {
        RecalcRect();
        return 1;
    }
    return CVxObj::QueryState(code, arg, out);
}

void CGrpObj::RecalcRect()
{
    CRect all;
    bool first = true;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        CRect r(m_objects.GetNextObj(pos)->m_rect);
        r.NormalizeRect();
        if (first)
            all = r;
        else
            all = CRect(std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                        std::max(all.bottom, r.bottom));
        first = false;
    }
    if (!first)
        m_rect = all;
}

void CGrpObj::AddMember(CVxObj* obj)
{
    if (!obj)
        return;
    obj->m_parentGroup = this;
    obj->SetDocument(m_document);
    m_objects.AddTail(obj);
    RecalcRect();
}

BOOL CGrpObj::BreakApart(CVxObjList* list)
{
    if (!list)
        return FALSE;
    POSITION at = list->FindObj(this);
    while (!m_objects.IsEmpty()) {
        CVxObj* child = reinterpret_cast<CVxObj*>(m_objects.RemoveTail());
        child->m_parentGroup = nullptr;
        CRect r(child->m_rect);
        r.NormalizeRect();
        if (r.IsRectEmpty()) {
            child->Delete();
            continue;
        }
        if (at)
            list->InsertAfter(at, child);
        else
            list->AddTail(child);
    }
    return TRUE;
}

void CGrpObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(2450);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

void CGrpObj::ExchangeWithCopy(CGrpObj* live, CUndoBuf* record)
{
    if (!live)
        return;
    CUndoManager* undo = m_document ? GetActiveUndoManager(m_document) : nullptr;
    POSITION a = live->m_objects.GetHeadPosition(), b = m_objects.GetHeadPosition();
    while (a && b && undo) {
        CVxObj* liveMember = live->m_objects.GetNextObj(a);
        CVxObj* copyMember = m_objects.GetNextObj(b);
        undo->ReplaceObjectInRecords(liveMember, copyMember, record);
    }
    CVxObjList temp;
    temp.AddTail(&live->m_objects);
    live->m_objects.RemoveAll();
    live->m_objects.AddTail(&m_objects);
    m_objects.RemoveAll();
    m_objects.AddTail(&temp);
    for (POSITION p = live->m_objects.GetHeadPosition(); p;)
        live->m_objects.GetNextObj(p)->m_parentGroup = live;
    for (POSITION p = m_objects.GetHeadPosition(); p;)
        m_objects.GetNextObj(p)->m_parentGroup = this;

    CVxObj base;
    base = *live;
    static_cast<CVxObj&>(*live) = *this;
    static_cast<CVxObj&>(*this) = base;
}

// ---- CTableObj -------------------------------------------------------------------------

CTableObj::~CTableObj()
{
    DeleteAll(m_cells);
}

CVxObj* CTableObj::Clone()
{
    auto* t = new CTableObj;
    static_cast<CVxObj&>(*t) = *this;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        t->m_cells.AddTail(m_cells.GetNextObj(pos)->Clone());
    return t;
}

void CTableObj::SetDocument(CVxDoc* doc)
{
    CVxObj::SetDocument(doc);
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNextObj(pos)->SetDocument(doc);
}

void CTableObj::SetLinkedText(LPCTSTR text, int linkId)
{
    m_receivedTexts.Add(CString(text ? text : u""));
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNextObj(pos)->SetLinkedText(text, linkId);
}

BYTE CTableObj::SetInsertMark(BYTE mark)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        m_cells.GetNextObj(pos)->SetInsertMark(mark);
    return CVxObj::SetInsertMark(mark);
}

void CTableObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(22350);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

void CTableObj::GetRangeRect(CVxObjList& out, void*)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        out.AddTail(m_cells.GetNext(pos));
}

void CTableObj::SetCellObject(int, CVxObj* obj)
{
    if (!obj)
        return;
    obj->SetDocument(m_document);
    m_cells.AddTail(obj);
}

// ---- CBkgrObj --------------------------------------------------------------------------

CBkgrObj::CBkgrObj()
{
    m_backColor = 0xFFFFFF;
}

CVxObj* CBkgrObj::Clone()
{
    auto* b = new CBkgrObj;
    *b = *this;
    return b;
}

BOOL CBkgrObj::EditProperties()
{
    CVxObjProperty sheet(17800u);
    return sheet.SetupPages(this, VX_PAGE_DRAW | VX_PAGE_COLOR) == IDOK;
}

void CopyObjectFrom(CVxObj* dst, CVxObj* src)
{
    if (!dst || !src || dst == src)
        return;
    *dst = *src;
    dst->CopyStyleFrom(src, UINT(-1));
}

// ---- CBitmapObj ------------------------------------------------------------------------

IMPLEMENT_SERIAL(CBitmapObj, CImageObj, VERSIONABLE_SCHEMA | VX_SCHEMA_PICTURE_KINDS)

namespace {

// More picture bytes than any label holds means a damaged record.
constexpr DWORD kMaxPictureRecordBytes = 256u * 1024 * 1024;

// The compressed-buffer library of the program folder, loaded once.
struct PictureCompression {
    int (*compress)(const void*, unsigned, void**, int*) = nullptr;
    int (*uncompress)(const void*, unsigned, void**, int*) = nullptr;
    void (*release)(void*) = nullptr;
    PictureCompression()
    {
        const std::string path = vx::ProgramFolder() + "/libVxImageIn.so";
        if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            compress = reinterpret_cast<decltype(compress)>(dlsym(h, "ZlibCompress"));
            uncompress = reinterpret_cast<decltype(uncompress)>(dlsym(h, "ZlibUnCompress"));
            release = reinterpret_cast<decltype(release)>(dlsym(h, "ImgImportFree"));
            if (!compress || !uncompress || !release)
                compress = uncompress = nullptr;
        }
    }
};

const PictureCompression& Compression()
{
    static const PictureCompression lib;
    return lib;
}

bool IsContainer(const std::vector<BYTE>& b) { return b.size() >= 8 && std::memcmp(b.data(), "ZLCWSF01", 8) == 0; }

// The picture in the compressed container; the plain bytes when the library is missing.
std::vector<BYTE> PackPicture(const std::vector<BYTE>& image)
{
    const PictureCompression& lib = Compression();
    if (image.empty() || !lib.compress)
        return image;
    void* out = nullptr;
    int outSize = 0;
    if (lib.compress(image.data(), unsigned(image.size()), &out, &outSize) != 1 || !out || outSize <= 0) {
        if (out)
            lib.release(out);
        return image;
    }
    std::vector<BYTE> packed(static_cast<BYTE*>(out), static_cast<BYTE*>(out) + outSize);
    lib.release(out);
    return packed;
}

// Any BMP image or packed DIB as a BMP image with a 40-byte header, within the picture budget
// of the label being read; empty when it does not hold or does not fit.
std::vector<BYTE> NormalisePicture(const BYTE* data, std::size_t size)
{
    return vx::ReadStoredPicture(data, size);
}

std::vector<BYTE> UnpackPicture(const std::vector<BYTE>& stored)
{
    if (!IsContainer(stored))
        return NormalisePicture(stored.data(), stored.size());
    const PictureCompression& lib = Compression();
    void* out = nullptr;
    int outSize = 0;
    if (!lib.uncompress || lib.uncompress(stored.data(), unsigned(stored.size()), &out, &outSize) != 1 || !out ||
        outSize <= 0) {
        if (out && lib.release)
            lib.release(out);
        return {};
    }
    std::vector<BYTE> image = NormalisePicture(static_cast<const BYTE*>(out), std::size_t(outSize));
    lib.release(out);
    return image;
}

void WriteRect(CArchive& ar, const RECT& r) { ar << int(r.left) << int(r.top) << int(r.right) << int(r.bottom); }

RECT ReadRect(CArchive& ar)
{
    int l = 0, t = 0, r = 0, b = 0;
    ar >> l >> t >> r >> b;
    return RECT{l, t, r, b};
}

} // namespace

CVxObj* CBitmapObj::Clone()
{
    auto* o = new CBitmapObj;
    static_cast<CImageObj&>(*o) = *this;
    o->m_image = m_image;
    o->m_orgRect = m_orgRect;
    o->m_storedRect = m_storedRect;
    return o;
}

void CBitmapObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    // Only pictures of our own form are kept (40-byte header, see NormalisePicture).
    if (m_image.size() > 54 && vx::CheckBmpImage(m_image.data(), m_image.size())) {
        DWORD offset = 0;
        std::memcpy(&offset, m_image.data() + 10, 4);
        std::vector<BYTE> info(m_image.begin() + 14, m_image.begin() + offset);
        const auto* header = reinterpret_cast<const BITMAPINFO*>(info.data());
        CRect r(m_rect);
        r.NormalizeRect();
        StretchDIBits(dc, r.left, r.top, r.Width(), r.Height(), 0, 0, int(header->bmiHeader.biWidth),
                      int(header->bmiHeader.biHeight), m_image.data() + offset, header, DIB_RGB_COLORS, SRCCOPY);
    }
    CVxObj::Draw(dc, flags);
}

INT_PTR CBitmapObj::QueryState(int code, LPARAM arg, void* out)
{
    if (code == 30)
        return (DWORD(arg) & TDX_IMAGE_FIELDS) ? TDX_KIND_IMAGE : TDX_KIND_NONE;
    return CImageObj::QueryState(code, arg, out);
}

void CBitmapObj::Serialize(CArchive& ar)
{
    const UINT schema = ar.IsLoading() ? ar.GetObjectSchema() : 0;
    if (ar.IsLoading())
        ar.SetObjectSchema(schema);
    CImageObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(1);
        WriteRect(ar, m_orgRect);
        WriteRect(ar, m_storedRect);
        const std::vector<BYTE> packed = PackPicture(m_image);
        ar << DWORD(packed.size());
        if (!packed.empty())
            ar.Write(packed.data(), UINT(packed.size()));
        return;
    }
    // An older picture record has no image record of ours after it.
    if (schema != VX_SCHEMA_PICTURE_KINDS)
        return;
    WORD version = 0;
    ar >> version;
    if (version != 1)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName.GetString());
    m_orgRect = ReadRect(ar);
    m_storedRect = ReadRect(ar);
    DWORD n = 0;
    ar >> n;
    if (n > kMaxPictureRecordBytes)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    // Read in chunks: a damaged count costs no more memory than the file really holds.
    std::vector<BYTE> stored;
    for (DWORD got = 0; got < n;) {
        const DWORD chunk = std::min<DWORD>(n - got, 1u << 16);
        stored.resize(got + chunk);
        if (ar.Read(stored.data() + got, chunk) != chunk)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
        got += chunk;
    }
    m_image = stored.empty() ? std::vector<BYTE>() : UnpackPicture(stored);
}

int CBitmapObj::TakeLegacyImage(const VxLegacyImage& block)
{
    m_orgRect = block.orgRect;
    if (block.dib && block.dibSize)
        m_image = NormalisePicture(block.dib, block.dibSize);
    return 1;
}

BOOL CBitmapObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    CImageObj::XmlExchange(file, element, storing);
    if (storing) {
        if (m_image.empty())
            return TRUE;
        const CString name = file->NextObjectName();
        const CString path = file->ResolveMemberPath(name);
        if (path.IsEmpty())
            return FALSE;
        const std::string bytes(m_image.begin(), m_image.end());
        if (!vx::WriteFileAtomically(vx::NativePath(path.Str()), bytes))
            return FALSE;
        XmlSetAttrString(u"fileName", name, element);
        file->AddFilePath(path);
        return TRUE;
    }
    m_image.clear();
    m_orgRect = m_rect;
    // A name that is not a plain member name never reaches outside the work folder.
    const CString path = file->ResolveMemberPath(XmlGetAttrString(u"fileName", element, CString()));
    std::string bytes;
    if (path.IsEmpty() || !vx::ReadWholeFile(path.Str(), bytes, kMaxPictureRecordBytes))
        return TRUE;
    m_image = NormalisePicture(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    return TRUE;
}

BOOL CBitmapObj::SetFromBitmap(CBitmap* bitmap, const RECT& rect, int convert)
{
    std::size_t size = 0;
    BYTE* image = CreateBmpFileImage(bitmap, &size);
    if (!image)
        return FALSE;
    std::vector<BYTE> taken(image, image + size);
    delete[] image;
    if (convert) {
        std::vector<BYTE> mono = vx::ConvertBmpImageTo1Bit(taken.data(), taken.size());
        if (mono.empty())
            return FALSE;
        taken.swap(mono);
    }
    bitmap->DeleteObject();
    m_image.swap(taken);
    m_rect = rect;
    m_orgRect = rect;
    return TRUE;
}

BOOL CBitmapObj::SaveImageToFile(LPCTSTR path, int convert)
{
    if (m_image.empty())
        return FALSE;
    if (!convert)
        return vx::WritePictureFile(path, m_image);
    return vx::WritePictureFile(path, vx::ConvertBmpImageTo1Bit(m_image.data(), m_image.size()));
}

// ---- dashed outlines ----

CDrawDashLine::CDrawDashLine(CDC* dc, BYTE lineEndBegin, BYTE lineEndEnd, UINT drawFlags, CVxDoc* doc)
    : m_lineEndBegin(lineEndBegin), m_lineEndEnd(lineEndEnd), m_flags(drawFlags), m_document(doc)
{
    CPen* pen = dc ? dc->GetCurrentPen() : nullptr;
    if (!pen || !pen->GetLogPen(&m_pen))
        return;
    m_hasPen = true;
    const int style = int(m_pen.lopnStyle & 0xF);
    if (style < PS_DASH || style > PS_DASHDOTDOT)
        return;
    SIZE two{2, 2};
    dc->DPtoLP(&two);
    const int unit = std::max({int(m_pen.lopnWidth.x), std::abs(int(two.cx)), 1});
    switch (style) {
    case PS_DASH:
        m_dashes = {3 * unit, unit};
        break;
    case PS_DOT:
        m_dashes = {unit, unit};
        break;
    case PS_DASHDOT:
        m_dashes = {3 * unit, unit, unit, unit};
        break;
    default:
        m_dashes = {3 * unit, unit, unit, unit, unit, unit};
        break;
    }
}

// Open figures are drawn solid with the selected pen; only the text runs draw them so far.
void CDrawDashLine::DrawLine(CDC* dc, POINT from, POINT to)
{
    const POINT points[2] = {from, to};
    DrawPolyline(dc, points, 2);
}

void CDrawDashLine::DrawPolyline(CDC* dc, const POINT* points, int count)
{
    if (!dc || !m_hasPen || int(m_pen.lopnStyle & 0xF) == PS_NULL || !points || count < 2)
        return;
    dc->Polyline(points, count);
}

void CDrawDashLine::DrawRect(CDC* dc, const RECT& rect)
{
    if (!dc || !m_hasPen || int(m_pen.lopnStyle & 0xF) == PS_NULL)
        return;
    const POINT corners[5] = {{rect.left, rect.top},
                              {rect.right, rect.top},
                              {rect.right, rect.bottom},
                              {rect.left, rect.bottom},
                              {rect.left, rect.top}};
    if (m_dashes.empty()) {
        dc->Polyline(corners, 5);
        return;
    }
    // The segments are drawn solid with the pen's width and colour; the pattern runs on
    // around the corners.
    CPen solid;
    if (!solid.CreatePen(PS_SOLID, int(m_pen.lopnWidth.x), m_pen.lopnColor))
        return;
    CPen* old = dc->SelectObject(&solid);
    std::size_t dash = 0;
    int left = m_dashes[0];
    for (int side = 0; side < 4; ++side) {
        const POINT a = corners[side], b = corners[side + 1];
        const int length = std::abs(int(b.x - a.x)) + std::abs(int(b.y - a.y));
        const int sx = b.x > a.x ? 1 : b.x < a.x ? -1 : 0;
        const int sy = b.y > a.y ? 1 : b.y < a.y ? -1 : 0;
        int at = 0;
        while (at < length) {
            const int step = std::min(left, length - at);
            if (dash % 2 == 0) {
                dc->MoveTo(int(a.x) + sx * at, int(a.y) + sy * at);
                dc->LineTo(int(a.x) + sx * (at + step), int(a.y) + sy * (at + step));
            }
            at += step;
            left -= step;
            if (left == 0) {
                dash = (dash + 1) % m_dashes.size();
                left = m_dashes[dash];
            }
        }
    }
    dc->SelectObject(old);
}

IMPLEMENT_DYNAMIC(CSymbolObj, CVxObj)

IMPLEMENT_DYNAMIC(CDateTimeObj, CFontObj)

CVxObj* CDateTimeObj::Clone()
{
    auto* o = new CDateTimeObj(m_rect);
    *o = *this;
    return o;
}

void CDateTimeObj::GetText(CString& text, int)
{
    text = m_text;
}

BOOL CDateTimeObj::SetText(LPCTSTR text, int flag)
{
    m_text = text ? text : u"";
    return CVxObj::SetText(text, flag);
}

INT_PTR CDateTimeObj::QueryState(int code, LPARAM arg, void* out)
{
    if (code == 30)
        return vx::TdxDateTimeKind(DWORD(arg), m_displayKind, m_field);
    return CFontObj::QueryState(code, arg, out);
}

void CDateTimeObj::GetTdxSection(CTdxDateTimeSection& out)
{
    GetText(out.text);
    out.faceName = m_font.GetFaceName();
    out.vertical = m_vertical;
    out.bold = m_font.IsBold();
    out.italic = m_font.IsItalic();
    out.size = m_font.m_size;
    out.effect = m_font.m_effect;
    out.alignment = m_alignment;
    out.verticalAlignment = m_verticalAlignment;
    out.field = m_field;
    out.charSpacing = m_charSpacing;
}

BOOL CDateTimeObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    const BOOL common = CFontObj::ExportTdx(enable, file, section, counters);
    if (!enable)
        return FALSE;
    CTdxDateTimeSection field;
    GetTdxSection(field);
    return vx::WriteTdxDateTimeKeys(file, section, field, m_angle) && common;
}
