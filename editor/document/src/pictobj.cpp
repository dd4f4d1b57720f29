/*
 * Implements the common base of picture objects: frame, angle, source name, text alignment, styles
 * and state queries. It also reads older records, in which the picture bytes sit inside the
 * object's own record. Serialize passes these to ReadLegacyRecord, which has DecodeLegacyPicture
 * fill m_legacyImage. A later ConvertLegacy query then builds an object of a more specific class,
 * hands it that data and puts it in place of this one. The free functions serve picture type
 * detection, the shared palette, rectangle mapping and the file filter.
 */
#include "vx/document/pictobj.h"

#include "vx/base/file.h"
#include "vx/document/dibhelp.h"
#include "vx/document/filehelpers.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/picturebudget.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/bmp.h"
#include "vx/object/archive.h"
#include "vx/document/frameservices.h"
#include "vx/document/docview.h"
#include "vx/ui/view.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/res.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

IMPLEMENT_DYNCREATE(CImagePanel, CVxPanel)
IMPLEMENT_SERIAL(CImageObj, CVxObj, VERSIONABLE_SCHEMA | 2)

BEGIN_MESSAGE_MAP(CImageObj, CVxObj)
    ON_UPDATE_COMMAND_UI_RANGE(36200, 36204, OnUpdateImageCommand)
    ON_UPDATE_COMMAND_UI_RANGE(36211, 36217, OnUpdateImageCommand)
END_MESSAGE_MAP()

const char16_t* const kVxAlignInText = u"NONE,LEFT,RIGHT,TOP,MIDDLE,CENTER,BOTTOM,TEXTTOP,ABSMIDDLE,BASELINE,ABSBOTTOM";

namespace {

// The largest picture an older record may carry; bigger counts are damage.
constexpr std::size_t kMaxLegacyPictureBytes = 256u * 1024 * 1024;

// The static inside the function is built at first use, so a factory can be registered during
// start-up whatever the order of static initialisation.
vx::LegacyPictureFactory& Factory()
{
    static vx::LegacyPictureFactory f;
    return f;
}

// The class is found by its registered name, so its header is not needed here. The derivation
// check is what makes the static_cast valid; an unknown name gives null.
CImageObj* MakeByName(const char* name)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName(name);
    if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CImageObj)))
        return nullptr;
    return static_cast<CImageObj*>(cls->CreateObject());
}

bool IsKindByName(const CObject* obj, const char* name)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName(name);
    return cls && obj->IsKindOf(cls);
}

DWORD ReadDword(CArchive& ar)
{
    DWORD v = 0;
    ar >> v;
    return v;
}
WORD ReadWord(CArchive& ar)
{
    WORD v = 0;
    ar >> v;
    return v;
}
// The four values are read one by one, since their order in the file is left, top, right, bottom.
RECT ReadRect(CArchive& ar)
{
    RECT r{};
    LONG v[4];
    for (LONG& x : v)
        x = LONG(ReadDword(ar));
    r = RECT{v[0], v[1], v[2], v[3]};
    return r;
}

// A short read throws, so callers can use the whole buffer without checking a count.
void ReadExactly(CArchive& ar, BYTE* buf, std::size_t n)
{
    if (ar.Read(buf, UINT(n)) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile);
}

// The compressed-buffer library, loaded from the program folder once.
struct ImageInLibrary {
    // uncompress stays null unless release was found too, because a buffer from the one can only
    // be given back through the other. Testing uncompress is therefore enough.
    int (*uncompress)(const void*, unsigned, void**, int*) = nullptr;
    void (*release)(void*) = nullptr;
    ImageInLibrary()
    {
        const std::string path = vx::ProgramFolder() + "/libVxImageIn.so";
        // The handle is not closed, so the function pointers stay valid as long as the program
        // runs.
        if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            uncompress = reinterpret_cast<decltype(uncompress)>(dlsym(h, "ZlibUnCompress"));
            release = reinterpret_cast<decltype(release)>(dlsym(h, "ImgImportFree"));
            if (!uncompress || !release)
                uncompress = nullptr;
        }
    }
};

// Loaded at the first compressed picture; a failed load is kept as well and not tried again.
const ImageInLibrary& ImageIn()
{
    static const ImageInLibrary lib;
    return lib;
}

// At least one byte is allocated, so an empty vector still gives a pointer and null means only
// that memory ran out. The caller owns the result and frees it with delete[].
BYTE* CopyBytes(const std::vector<BYTE>& v)
{
    BYTE* p = new (std::nothrow) BYTE[std::max<std::size_t>(v.size(), 1)]();
    if (p && !v.empty())
        std::memcpy(p, v.data(), v.size());
    return p;
}

} // namespace

namespace vx {

// Set this before the first ConvertLegacy query. An empty factory brings back the lookup by class
// name.
void SetLegacyPictureFactory(LegacyPictureFactory factory)
{
    Factory() = std::move(factory);
}

// Recognises a picture by its leading bytes and returns a type number, or -1 for null, too short
// or unknown data. DecodeLegacyPicture treats 4, the JPEG signature, in its own way.
int DetectImageTypeFromBytes(const BYTE* d, std::size_t n)
{
    auto starts = [&](std::initializer_list<int> sig) {
        // The length is tested first, so no byte beyond n is read.
        if (n < sig.size())
            return false;
        std::size_t i = 0;
        for (int b : sig)
            if (d[i++] != BYTE(b))
                return false;
        return true;
    };
    if (!d)
        return -1;
    if (starts({'B', 'M'}))
        return 0;
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}))
        return 1;
    if (starts({0, 0, 1, 0}))
        return 2;
    if (starts({'G', 'I', 'F', '8'}))
        return 3;
    if (starts({0xFF, 0xD8, 0xFF}))
        return 4;
    if (starts({0xD7, 0xCD, 0xC6, 0x9A}) || starts({1, 0, 9, 0}) || starts({2, 0, 9, 0}))
        return 6;
    // The first four bytes are too common to decide alone, so the " EMF" mark at offsets 40 to 43
    // is checked too, which needs at least 44 bytes.
    if (n >= 44 && starts({1, 0, 0, 0}) && d[40] == ' ' && d[41] == 'E' && d[42] == 'M' && d[43] == 'F')
        return 7;
    if (starts({0x89, 'P', 'N', 'G'}))
        return 9;
    return -1;
}

} // namespace vx

// Builds the shared palette at first call: 6 * 6 * 6 = 216 colours in steps of 51, then 8 extra
// ones, 224 in all. A cube colour sits at index 36r + 6g + b, so r=1, g=2, b=3 is entry 51 with
// the colour (51, 102, 153).
CPalette& GetPicturePalette()
{
    static CPalette palette;
    if (!palette.GetSafeHandle()) {
        std::vector<PALETTEENTRY> entries;
        entries.reserve(224);
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    entries.push_back(PALETTEENTRY{BYTE(51 * r), BYTE(51 * g), BYTE(51 * b), 0});
        const BYTE extra[8][3] = {{0, 0, 128}, {0, 128, 0}, {0, 128, 128}, {128, 0, 0},
                                  {128, 0, 128}, {128, 128, 0}, {128, 128, 128}, {192, 192, 192}};
        for (const auto& e : extra)
            entries.push_back(PALETTEENTRY{e[0], e[1], e[2], 0});
        palette.CreatePalette(entries.data(), int(entries.size()));
    }
    return palette;
}

// ---- construction -----------------------------------------------------------------------

CImageObj::CImageObj()
{
    GetPicturePalette();
}

CImageObj::CImageObj(const RECT& r, int) : CVxObj(r)
{
    GetPicturePalette();
}

CImageObj::~CImageObj()
{
    FreeLegacyImage();
}

// Pointers and sizes are cleared after the delete, so calling it again does no harm;
// ReadLegacyRecord and the destructor both do.
void CImageObj::FreeLegacyImage()
{
    delete[] m_legacyImage.dib;
    delete[] m_legacyImage.fileData;
    m_legacyImage.dib = nullptr;
    m_legacyImage.dibSize = 0;
    m_legacyImage.fileData = nullptr;
    m_legacyImage.fileDataSize = 0;
}

// The legacy picture is not copied here. Its buffers belong to one object, and a plain copy of the
// pointers would free them twice.
CImageObj& CImageObj::operator=(const CImageObj& src)
{
    if (&src == this)
        return *this;
    m_angle = src.m_angle;
    m_originalName = src.m_originalName;
    CVxObj::operator=(src);
    return *this;
}

CVxObj* CImageObj::Clone()
{
    auto* o = new CImageObj;
    *o = *this;
    return o;
}

// Takes nothing at this level. A class that wants the data has to copy it, because ConvertLegacy
// deletes the source object straight afterwards.
int CImageObj::TakeLegacyImage(const VxLegacyImage&)
{
    return 0;
}

// ---- geometry ---------------------------------------------------------------------------

BOOL CImageObj::MoveBy(int dx, int dy)
{
    OffsetRect(&m_rect, dx, dy);
    return TRUE;
}

BOOL CImageObj::SetRect(const RECT& rect)
{
    m_rect = rect;
    return TRUE;
}

BOOL CImageObj::MoveHandleTo(int n, CPoint point, int)
{
    CalcHandleMove(n, point.x, point.y, m_rect);
    return TRUE;
}

// Turns two opposite corners by the difference between the new and the old angle. A quarter turn
// can leave the first corner right of the second, so the rectangle is normalised before it is
// stored. FALSE means the angle was already set.
BOOL CImageObj::SetAngle(int angle)
{
    if (angle == m_angle)
        return FALSE;
    POINT corners[2] = {{m_rect.left, m_rect.top}, {m_rect.right, m_rect.bottom}};
    RotatePointAround(m_rect, corners, 2, angle - m_angle);
    CRect r(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    r.NormalizeRect();
    m_rect = r;
    m_angle = angle;
    return TRUE;
}

BOOL CImageObj::FitToRect(const RECT& rect, int mode, int a, int b)
{
    // Mode 2 is handled as mode 1, and a and b are dropped.
    if (mode == 2)
        return CVxObj::FitToRect(rect, 1, 0, 0);
    return CVxObj::FitToRect(rect, mode, a, b);
}

// The document is told of the change in either case. With a view only that window area is
// repainted; without one, all views of the document are updated.
void CImageObj::Invalidate(CVxView* handle)
{
    if (m_document)
        m_document->NoteChangedObject(this);
    if (IVxDocView* view = vx::DocView(handle)) {
        RECT r = m_rect;
        view->DocToClientRect(r);
        // The margins add up: a pen width of 4 gives 2, plus 6 in an active label view, so 8 on
        // each side.
        const int half = m_logPen.lopnWidth.x / 2;
        InflateRect(&r, half, half);
        const int more = view->IsActiveLabelView() ? 6 : 1;
        InflateRect(&r, more, more);
        view->GetViewWindow()->InvalidateRect(&r, FALSE);
    } else if (m_document) {
        m_document->UpdateAllViews(nullptr, 1, this);
    }
}

// ---- style and panel --------------------------------------------------------------------

CVxPanel* CImageObj::GetPanel()
{
    // The panel is created and registered on first use, so later calls find the same one.
    if (CVxPanel* p = vx::FindPanelExact(RUNTIME_CLASS(CImagePanel)))
        return p;
    auto* p = new CImagePanel;
    p->LoadDefaults();
    vx::AddPanel(p);
    return p;
}

UINT CImageObj::HasStyle(UINT)
{
    return 0;
}

BOOL CImageObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    // As a signed number, a mask with the top bit set is negative. 0x80000001 is thus ignored,
    // while 7 and the all-ones mask go to the base class.
    if (mask == UINT(-1) || int(mask) >= 0)
        CVxObj::CopyStyleFrom(src, mask);
    return TRUE;
}

BOOL CImageObj::LoadStyleFromPanel(UINT mask, int parts, CVxPanel* panel)
{
    // The base class loads its part in any case; for the full mask with an image panel the result
    // is TRUE whatever it returned.
    const BOOL base = CVxObj::LoadStyleFromPanel(mask, parts, panel);
    CVxPanel* used = panel ? panel : GetPanel();
    if (mask == UINT(-1) && used && used->IsKindOf(RUNTIME_CLASS(CImagePanel)))
        return TRUE;
    return base;
}

BOOL CImageObj::SaveStyleToPanel(UINT mask, int parts, CVxPanel* panel)
{
    BOOL base = 0;
    // The mask 0x80000000 alone skips the base class, yet still gives TRUE when the panel is an
    // image panel.
    if (mask != 0x80000000u)
        base = CVxObj::SaveStyleToPanel(mask, parts, panel);
    CVxPanel* used = panel ? panel : GetPanel();
    if ((mask == UINT(-1) || mask == 0x80000000u) && used && used->IsKindOf(RUNTIME_CLASS(CImagePanel)))
        return TRUE;
    return base;
}

void CImageObj::OnUpdateImageCommand(CCmdUI* cmdUI)
{
    if (cmdUI)
        cmdUI->Enable(FALSE);
}

// ---- state ------------------------------------------------------------------------------

INT_PTR CImageObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::PasteFormat:
    case VxQuery::PastePicture:
    case VxQuery::DrawRect:
    case VxQuery::FieldTypes:
    case VxQuery::EmptyRect:
    case VxQuery::CellAtPoint:
    case VxQuery::PlaceholderKind:
    case VxQuery::AcceptsPaste:
    case VxQuery::Fillable:
        return 0;
    case VxQuery::IsPicture:
    case VxQuery::KeepsAspect:
    case VxQuery::AnchorEditable:
        return 1;
    case VxQuery::StyleKind:
        return 85;
    case VxQuery::SourceName:
        if (out)
            *static_cast<CString*>(out) = m_originalName;
        return 1;
    // arg is the address of the caller's pointer to this object. The result is 1 in each case, so
    // the caller learns of a conversion only by its pointer having changed.
    case VxQuery::ConvertLegacy: {
        auto** slot = reinterpret_cast<CVxObj**>(arg);
        if (!slot || *slot != this || !m_legacyImage.loaded)
            return 1;
        const int kind = m_legacyImage.kind;
        CImageObj* made = nullptr;
        // A registered factory has the last word: if it returns null, the lookup by name is not
        // tried.
        if (Factory())
            made = Factory()(kind);
        else
            made = MakeByName(kind == 2 ? "CClipartObj" : "CBitmapObj");
        if (!made)
            return 1;
        *made = *this;
        // The assignment above leaves the legacy data behind, so it is handed over separately,
        // before this object and its buffers go.
        made->TakeLegacyImage(m_legacyImage);
        *slot = made;
        // The object must have come from new, and no member may be touched after this line.
        delete this;
        return 1;
    }
    default:
        return CVxObj::QueryState(code, arg, out);
    }
}

BOOL CImageObj::EditProperties()
{
    return 0;
}

BOOL CImageObj::PasteData(void*, UINT, int)
{
    return 0;
}

void CImageObj::ApplyMergeRecord(CDBMerge*, BOOL) {}

// Returns the former value; nothing is repainted here.
int CImageObj::SetAlignInText(int value)
{
    const int old = m_alignInText;
    m_alignInText = value;
    return old;
}

void CImageObj::GetPrinterResolution(SIZE& out)
{
    // 360 applies when there is no page or its resolution is not positive. Otherwise the smaller
    // axis serves for both: 600 by 300 gives 300 by 300.
    out = SIZE{360, 360};
    CVxDoc* doc = m_document;
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return;
    const CSize r = page->m_sheet.GetPrinterResolution();
    const int v = std::min(r.cx, r.cy);
    if (v > 0)
        out = SIZE{v, v};
}

// ---- files ------------------------------------------------------------------------------

void CImageObj::Serialize(CArchive& ar)
{
    // The base record asks for the schema too: it is given back for it.
    const UINT schema = ar.IsLoading() ? ar.GetObjectSchema() : 0;
    // GetObjectSchema resets the stored number when it is read, so without this line the base
    // class would see -1.
    if (ar.IsLoading())
        ar.SetObjectSchema(schema);
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        // Word, name and alignment are read back in this same order by the VX_SCHEMA_PICTURE_KINDS
        // branch below.
        ar << WORD(1);
        ar << m_originalName;
        ar << DWORD(m_alignInText);
        return;
    }
    const int s = int(schema);
    // Schemas -1 to 2 are older records and VX_SCHEMA_PICTURE_KINDS is the short one; others
    // throw, naming the file if there is one.
    if (s < -1 || (s > 2 && s != int(VX_SCHEMA_PICTURE_KINDS))) {
        CString name;
        if (CFile* f = ar.GetFile())
            name = f->GetFilePath();
        AfxThrowArchiveException(CArchiveException::badSchema, name);
    }
    if (s == int(VX_SCHEMA_PICTURE_KINDS)) {
        ReadWord(ar);
        ar >> m_originalName;
        m_alignInText = int(ReadDword(ar));
        return;
    }
    // Records up to schema 1 get half the pen width, in whole numbers: 20 becomes 10 and 5 becomes
    // 2.
    if (s <= 1) {
        m_logPen.lopnWidth.x /= 2;
        m_logPen.lopnWidth.y /= 2;
    }
    ReadLegacyRecord(ar, s);
}

// The reads follow the record's layout, so each value must be taken, even unused ones, or all
// later fields shift.
void CImageObj::ReadLegacyRecord(CArchive& ar, int s)
{
    VxLegacyImage& b = m_legacyImage;
    FreeLegacyImage();
    ReadWord(ar);
    b.unused1 = ReadDword(ar);
    b.unused2 = ReadDword(ar);
    b.transparentColor = ReadDword(ar);
    b.trimming = ReadWord(ar);
    b.trimShape = ReadDword(ar);
    if (ReadWord(ar) == 0)
        m_logPen.lopnStyle = 5;
    m_logBrush.lbStyle = 1;
    b.orgRect = ReadRect(ar);
    b.unusedRect = ReadRect(ar);
    b.trimRect = ReadRect(ar);
    b.kind = int(ReadDword(ar));
    const std::size_t n = ReadDword(ar);
    if (n > kMaxLegacyPictureBytes)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    // Read in chunks: a damaged count costs no more memory than the file really holds.
    std::vector<BYTE> data;
    // A count of 150000 is read as 65536, 65536 and 18928 bytes; ReadExactly throws as soon as the
    // file ends early.
    for (std::size_t got = 0; got < n;) {
        const std::size_t chunk = std::min<std::size_t>(n - got, 1u << 16);
        data.resize(got + chunk);
        ReadExactly(ar, data.data() + got, chunk);
        got += chunk;
    }
    // The name has to be read before decoding, which may open that file to learn the picture type.
    ar >> m_originalName;
    DecodeLegacyPicture(data);
    b.unused3 = ReadDword(ar);
    BYTE skipped[8];
    ReadExactly(ar, skipped, sizeof skipped);
    // Bit 0 is the transparent flag and bits 4 to 7 hold the photo index: 0x31 gives index 3 and
    // transparent 1.
    const DWORD f = ReadDword(ar);
    b.photoIndex = int((f >> 4) & 15);
    b.transparent = int(f & 1);
    if (s >= 1)
        m_alignInText = int(ReadDword(ar));
    if (s >= 2) {
        b.effect = int(ReadDword(ar));
        b.brightness = int(ReadDword(ar));
        b.contrast = int(ReadDword(ar));
        ReadExactly(ar, b.monoSettings, sizeof b.monoSettings);
    } else {
        // Records before schema 2 lack these settings, so fixed values are used, also in place of
        // the index and flag just read.
        b.photoIndex = 4;
        b.transparent = 0;
        b.effect = m_ropMode == 4 ? VX_IMAGE_EFFECT_INVERT : VX_IMAGE_EFFECT_NONE;
        b.brightness = 50;
        b.contrast = 50;
    }
    // Set last, so an exception part-way through the record does not mark it as ready for
    // ConvertLegacy.
    b.loaded = 1;
}

void CImageObj::DecodeLegacyPicture(std::vector<BYTE>& data)
{
    VxLegacyImage& b = m_legacyImage;
    if (data.size() >= 8 && std::memcmp(data.data(), "ZLCWSF01", 8) == 0) {
        const ImageInLibrary& lib = ImageIn();
        void* out = nullptr;
        int outSize = 0;
        // A missing library or a failed unpacking is not an error here: the object stays without
        // picture data and the rest of the record is still read.
        if (!lib.uncompress || lib.uncompress(data.data(), unsigned(data.size()), &out, &outSize) != 1 || !out ||
            outSize < 0) {
            if (out && lib.release)
                lib.release(out);
            return; // no picture data
        }
        std::vector<BYTE> bytes(static_cast<BYTE*>(out), static_cast<BYTE*>(out) + outSize);
        lib.release(out);
        int type = vx::DetectImageTypeFromBytes(bytes.data(), bytes.size());
        // If the bytes do not tell the type, the original file, when it can still be read, is
        // asked instead.
        if (type < 0 && !m_originalName.IsEmpty()) {
            DWORD fileSize = 0;
            if (BYTE* file = CFileLoader(m_originalName).ReadAll(&fileSize)) {
                type = vx::DetectImageTypeFromBytes(file, fileSize);
                delete[] file;
            }
        }
        // JPEG bytes are kept as a file; everything else, including an unknown type, goes into
        // dib.
        if (type == 4) {
            b.fileData = CopyBytes(bytes);
            b.fileDataSize = b.fileData ? DWORD(bytes.size()) : 0;
        } else {
            b.dib = CopyBytes(bytes);
            b.dibSize = b.dib ? bytes.size() : 0;
        }
    } else {
        b.dib = CopyBytes(data);
        b.dibSize = b.dib ? data.size() : 0;
    }
    if (b.fileData) {
        // The JPEG is decoded in memory (no temporary file) into a BMP image, within the picture
        // budget of the label being read.
        vx::Dib dib;
        // Loading is limited to what is left of the budget, and the decoded size is then charged
        // to it. If either fails, fileData stays and no bitmap is made.
        if (vx::LoadImageMemory(b.fileData, b.fileDataSize, dib, vx::PictureBytesLeft()) &&
            vx::ChargePictureBytes(vx::PictureCost(dib.Width(), dib.Height()))) {
            const std::vector<BYTE> bmp = dib.ToBmpFile();
            BYTE* image = CopyBytes(bmp);
            std::size_t size = image ? bmp.size() : 0;
            // Kind 0 makes the lookup by name in ConvertLegacy choose CBitmapObj.
            b.kind = 0;
            if (image && m_angle != 0) {
                std::size_t turnedSize = 0;
                // If the turn gives null, the unturned image is kept.
                if (BYTE* turned = RotateDibBy90(image, size, m_angle, 0, &turnedSize)) {
                    image = turned;
                    size = turnedSize;
                }
            }
            delete[] b.dib;
            b.dib = image;
            b.dibSize = image ? size : 0;
        }
    }
}

BOOL CImageObj::XmlExchange(CLbxFile*, vx::XmlElement element, BOOL storing)
{
    if (!element)
        return FALSE;
    if (storing) {
        const bool imageKind = IsKindByName(this, "CBitmapObj");
        CString name = m_originalName;
        // A bitmap without a merge field is stored by file name only, so "/pics/logo.png" becomes
        // "logo.png". Names starting with "http" stay whole.
        if (imageKind && !m_mergeField && name.Left(4) != u"http")
            name = GetFileNamePart(m_originalName);
        XmlSetAttrString(u"originalName", name, element);
        XmlSetAttrEnum(u"alignInText", m_alignInText, kVxAlignInText, element);
        return TRUE;
    }
    // A missing attribute gives an empty name or alignment 1.
    m_originalName = XmlGetAttrString(u"originalName", element, CString());
    m_alignInText = XmlGetAttrEnum(u"alignInText", element, kVxAlignInText, 1);
    return TRUE;
}

// ---- free functions ---------------------------------------------------------------------

void CalcImageRect(RECT& out, const RECT& a, const RECT& b, const RECT& c)
{
    // Maps c from the space of a into that of b. With a = (0,0,100,50), b = (10,10,210,110) and c
    // = (25,10,75,40) both scales are 2 and out is (60,30,160,90). If a has no width or height,
    // out is simply a, which avoids dividing by zero. Don't pass a or b as out: they are still
    // read while out is being written.
    const int aw = a.right - a.left, ah = a.bottom - a.top;
    if (aw == 0 || ah == 0) {
        out = a;
        return;
    }
    const double sx = double(b.right - b.left) / aw, sy = double(b.bottom - b.top) / ah;
    auto t = [](double v) { return int(std::trunc(v)); };
    out.left = b.left + t((c.left - a.left) * sx + 0.5);
    out.right = b.left + t((c.right - a.left) * sx + 0.5);
    out.top = b.top + t((c.top - a.top) * sy + 0.5);
    out.bottom = b.top + t((c.bottom - a.top) * sy + 0.5);
}

void BuildImageFileFilter(CString& out)
{
    out = vx::LoadStringOrEmpty(20604);
    // Nothing is put between the strings, so each resource has to bring its own separators; only
    // the closing bar is added.
    for (UINT id = 20605; id <= 20611; ++id)
        out += vx::LoadStringOrEmpty(id);
    out += u"|";
}
