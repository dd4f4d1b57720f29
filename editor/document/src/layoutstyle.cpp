/*
 * Restyles a label document after a style document. A group of functions first finds the style
 * file for a sheet, by theme, paper format or default key, and then by searching folders.
 * CLayoutStyle owns the loaded style; its Apply method pairs each style object with label objects
 * of the same kind, then moves, replaces or merges them, or copies the style object as a
 * placeholder. The helper methods depend on the document, the areas and the pending undo step that
 * Apply sets, so they work just within it. Further functions choose the text objects for pasted
 * text and fill a style with sample content for display.
 */
#include "vx/document/layoutstyle.h"

#include "vx/base/inifile.h"
#include "vx/base/file.h"
#include "vx/base/profile.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/bkgrobj.h"
#include "vx/objects/grpobj.h"
#include "vx/document/vxobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

CRect Normalised(const RECT& r)
{
    CRect n(r);
    n.NormalizeRect();
    return n;
}

// Looks at the part after the last dot and lowers A to Z, so "a.LBX" is accepted and a name
// without a dot is not.
bool IsLabelFileName(const std::u16string& name)
{
    const auto dot = name.rfind(u'.');
    if (dot == std::u16string::npos)
        return false;
    std::u16string ext = name.substr(dot + 1);
    for (auto& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return ext == u"lbx" || ext == u"lbl" || ext == u"mbl";
}

// Either lock is enough. A fixed style object is not matched with label content and is copied with
// its own content instead.
bool IsFixed(const CVxObj* obj)
{
    return (obj->m_lock & (VX_LOCK_TEXT | VX_LOCK_STYLE)) != 0;
}

// Kinds other than the five listed become 0, which MatchLabelObjects takes as no match possible.
int KindOf(CVxObj* obj)
{
    const int k = int(obj->QueryState(VxQuery::StyleKind));
    return (k == VX_STYLE_KIND_TABLE || k == VX_STYLE_KIND_FRAME || k == VX_STYLE_KIND_PICTURE ||
            k == VX_STYLE_KIND_ARRANGED || k == VX_STYLE_KIND_TEXT)
               ? k
               : 0;
}

// s belongs to the class of l: it is of that class or of one derived from it.
bool BelongsTo(CVxObj* s, CVxObj* l)
{
    return s->IsKindOf(l->GetRuntimeClass()) != FALSE;
}

void ClearLinksDeep(CVxObjList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CVxObj* obj = list.GetNextObj(pos);
        obj->ClearLink();
        // Groups are entered recursively, so that links of nested objects are cleared as well.
        if (auto* group = dynamic_cast<CGrpObj*>(obj))
            ClearLinksDeep(group->m_objects);
    }
}

// Full-width character cells of a text object; 0 for other kinds.
long long CellCount(CVxObj* obj)
{
    auto* text = dynamic_cast<CTextObj*>(obj);
    if (!text)
        return 0;
    int columns = 0, rows = 0;
    text->GetCharCellCapacity(columns, rows);
    // Negative counts become 0 before the multiplication, so two of them cannot give a positive
    // size.
    return (long long)std::max(columns, 0) * std::max(rows, 0);
}

} // namespace

VxLayoutStyleEnv& LayoutStyleEnv()
{
    static VxLayoutStyleEnv env;
    return env;
}

// ---- style choice per paper ------------------------------------------------------------

BOOL IsBkgrThemeShown(const CLayoutSheet& paper)
{
    return SheetProfile().showTheme && paper.IsTapeMedia();
}

// Picks the name at the position given by GetPrinterClass from a list separated by bars. The name
// becomes part of the profile section and the ini section, so changed names make stored choices
// unreachable.
CString GetMediaFamilyName(const CLayoutSheet& paper)
{
    CString names;
    if (!vx::LoadString(names, 5490) || names.IsEmpty())
        names = u"Label|Stamp|Roll|Paper|RDRoll";
    int index = paper.GetPrinterClass();
    int start = 0;
    // Skips one bar for each step of the index: class 2 passes two bars and lands on "Roll". If
    // the list has too few names, the result is empty.
    while (index-- > 0) {
        const int bar = names.Find(u'|', start);
        if (bar < 0)
            return CString();
        start = bar + 1;
    }
    const int end = names.Find(u'|', start);
    return end < 0 ? names.Mid(start) : names.Mid(start, end - start);
}

namespace {

CString IniPath()
{
    const CString& shared = LayoutStyleEnv().sharedFolder;
    if (shared.IsEmpty())
        return CString();
    // Trailing separators are removed so that GetFolderPart works on the last folder name. The
    // length check keeps a path made of a single separator.
    CString folder = shared;
    while (folder.GetLength() > 1 && (folder.Right(1) == u"/" || folder.Right(1) == u"\\"))
        folder = folder.Left(folder.GetLength() - 1);
    return BuildPath(GetFolderPart(folder), u"LayoutStyle.ini", nullptr, FALSE);
}

// The number sign keeps theme keys apart from format keys, so theme 3 is "#3" and format 3 is "3".
// SelectLayoutStyleFile must build the same keys to find a saved choice.
CString ChoiceKey(const CLayoutSheet& paper)
{
    CString key;
    if (IsBkgrThemeShown(paper) && paper.m_theme != 0)
        key.Format(u"#%d", paper.m_theme);
    else
        key.Format(u"%d", int(paper.m_format));
    return key;
}

} // namespace

// A choice saved in the profile wins if its file still exists; otherwise the ini file is asked for
// the same key. The path built from the ini is not checked here, which GetLayoutStyleFileForSheet
// does later. An empty result means that neither source has an entry.
void GetLayoutStyleFileForKey(CString& out, LPCTSTR key, const CLayoutSheet& paper)
{
    out.Empty();
    const CString family = GetMediaFamilyName(paper);
    CString section;
    section.Format(u"%s\\%s\\%s", u"Settings", u"LayoutStyle", family.GetString());
    const CString chosen(vx::CurrentProfile().GetProfileStringW(section, key, u"").c_str());
    if (!chosen.IsEmpty() && FileExists(chosen)) {
        out = chosen;
        return;
    }
    const CString ini = IniPath();
    if (ini.IsEmpty() || !FileExists(ini))
        return;
    WCHAR buffer[261] = {};
    GetPrivateProfileStringW(family, key, u"", buffer, 261, ini);
    if (buffer[0])
        out = BuildPath(LayoutStyleEnv().sharedFolder, buffer, nullptr, FALSE);
}

// Goes from the special to the general: the theme if one is shown, then the paper format, then the
// key "default". The first entry found ends the search.
void SelectLayoutStyleFile(CString& out, const CLayoutSheet& paper)
{
    out.Empty();
    CString key;
    if (IsBkgrThemeShown(paper) && paper.m_theme != 0) {
        key.Format(u"#%d", paper.m_theme);
        GetLayoutStyleFileForKey(out, key, paper);
        if (!out.IsEmpty())
            return;
    }
    key.Format(u"%d", int(paper.m_format));
    GetLayoutStyleFileForKey(out, key, paper);
    if (!out.IsEmpty())
        return;
    GetLayoutStyleFileForKey(out, u"default", paper);
}

CString FindFirstLabelFile(LPCTSTR folder)
{
    if (!folder || !*folder)
        return CString();
    std::vector<std::u16string> names;
    std::error_code ec;
    // With the error code overload a folder that cannot be opened gives an empty range, so the
    // function returns an empty string instead of throwing at this point.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(std::u16string(folder)), ec)) {
        std::error_code fe;
        if (!entry.is_regular_file(fe))
            continue;
        const std::u16string name = entry.path().filename().u16string();
        if (IsLabelFileName(name))
            names.push_back(name);
    }
    if (names.empty())
        return CString();
    CStringArray sorted;
    for (const auto& n : names)
        sorted.Add(CString(n.c_str()));
    // Directory order is not defined, so the names are sorted to make "first" mean the same file
    // on each call, whatever the case of the letters.
    SortStringArrayNoCase(sorted);
    return BuildPath(folder, sorted[0], nullptr, FALSE);
}

void GetLayoutStyleFileForSheet(CString& out, const CLayoutSheet& paper)
{
    SelectLayoutStyleFile(out, paper);
    if (!out.IsEmpty()) {
        // The entry may name a folder, which stands for its first label file. If it names a file
        // that is gone, the first label file beside it takes its place.
        if (vx::IsExistingFolder(out.View()))
            out = FindFirstLabelFile(out);
        else if (!FileExists(out))
            out = FindFirstLabelFile(GetFolderPart(out));
    }
    // Last resort is the first label file of the shared folder; if there is none either, out ends
    // up empty.
    if (out.IsEmpty() || !FileExists(out))
        out = FindFirstLabelFile(LayoutStyleEnv().sharedFolder);
}

void SaveLayoutStyleChoice(const CLayoutSheet& paper, LPCTSTR path)
{
    CString section;
    section.Format(u"%s\\%s\\%s", u"Settings", u"LayoutStyle", GetMediaFamilyName(paper).GetString());
    // A null path stores an empty string, which GetLayoutStyleFileForKey treats as no choice, so
    // the ini entry applies again.
    vx::CurrentProfile().WriteProfileStringW(section, ChoiceKey(paper), path ? path : u"");
}

// ---- arrangement -----------------------------------------------------------------------

int CollectObjectsSortedByPosition(CVxObjList* source, CVxObjList& out, BOOL rowsFirst, CVxObj* reference,
                                   BOOL includeAll)
{
    if (!source)
        return 0;
    // Without a reference object the kind is not compared and objects of different kinds are taken
    // together.
    const INT_PTR kind = reference ? reference->QueryState(VxQuery::StyleKind) : 0;
    int taken = 0;
    // Orders by top and then left, or by left and then top if rowsFirst is off. Corners are
    // compared on normalised rectangles, so an object drawn backwards sorts by its real upper left
    // corner.
    auto greater = [&](CVxObj* a, CVxObj* b) {
        const CRect ra = Normalised(a->m_rect), rb = Normalised(b->m_rect);
        if (rowsFirst)
            return ra.top != rb.top ? ra.top > rb.top : ra.left > rb.left;
        return ra.left != rb.left ? ra.left > rb.left : ra.top > rb.top;
    };
    for (POSITION pos = source->GetHeadPosition(); pos;) {
        CVxObj* obj = source->GetNextObj(pos);
        if (reference && obj->QueryState(VxQuery::StyleKind) != kind)
            continue;
        if (!includeAll && obj->PlaceholderKind())
            continue;
        // Insertion before the first greater entry keeps objects at the same position in their
        // source order. The list out is not emptied first, so entries already in it must be sorted
        // the same way.
        POSITION at = out.GetHeadPosition();
        while (at && !greater(out.GetObjAt(at), obj))
            out.GetNext(at);
        if (at)
            out.InsertBefore(at, reinterpret_cast<CObject*>(obj));
        else
            out.AddTail(reinterpret_cast<CObject*>(obj));
        ++taken;
    }
    return taken;
}

// Computes a new rectangle for each object without moving any. The objects are first laid out at
// their own size in lines, in list order, and the resulting block is then mapped onto the target.
// The caller applies the rectangles in out.
void FitObjectsToRect(CVxObjList* list, const RECT& target, std::map<CVxObj*, RECT>& out, BOOL keepAspect,
                      CVxObj* anchor)
{
    out.clear();
    if (!list)
        return;
    const CRect t = Normalised(target);
    // A target taller than wide is filled in rows, any other in columns. For a 100 by 300 target
    // and objects of 50 by 20 and 40 by 30, the cell is 50 by 30; the second object does not fit
    // beside the first and starts a new row at y 20.
    const bool rows = t.Width() < t.Height();
    RECT cell{0, 0, 0, 0};
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        const CRect r = Normalised(obj->m_rect);
        out[obj] = r;
        cell.right = std::max<LONG>(cell.right, r.Width());
        cell.bottom = std::max<LONG>(cell.bottom, r.Height());
    }
    if (out.empty())
        return;
    // With the aspect kept, the line limit follows the proportions of the target instead of just
    // the largest object.
    if (keepAspect) {
        RECT covering;
        FitRectAspectAnchored(cell, t, covering, 1);
        cell = covering;
    }
    const CRect c(cell);
    int x = 0, y = 0, lineMax = 0;
    CRect bounds;
    bool first = true;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        auto it = out.find(obj);
        if (it == out.end())
            continue;
        CRect r(it->second);
        const int w = r.Width(), h = r.Height();
        // The test for x > 0 lets the first object of a row stay even if it is wider than the
        // cell; otherwise it would start an empty row.
        if (rows && x > 0 && x + w > c.Width()) {
            y += lineMax;
            x = 0;
            lineMax = 0;
        } else if (!rows && y > 0 && y + h > c.Height()) {
            x += lineMax;
            y = 0;
            lineMax = 0;
        }
        r = CRect(x, y, x + w, y + h);
        it->second = r;
        bounds = first ? r : (bounds | r);
        first = false;
        if (rows) {
            x += w;
            lineMax = std::max(lineMax, h);
        } else {
            y += h;
            lineMax = std::max(lineMax, w);
        }
    }
    CPoint offset(0, 0);
    RECT block = bounds;
    if (keepAspect) {
        // The anchor moves the finished block inside the target, and its offset is added after the
        // mapping. Without an anchor the offset stays 0.
        if (anchor) {
            RECT inside;
            FitRectAspectAnchored(t, bounds, inside, 0);
            const CRect placed = AlignRectByAnchor(t, inside, anchor->m_anchor);
            offset = CPoint(placed.left - t.left, placed.top - t.top);
        }
        FitRectAspectAnchored(bounds, t, block, 1);
    }
    for (auto& [obj, r] : out) {
        MapRectToFrame(t, block, r);
        OffsetRect(&r, offset.x, offset.y);
    }
}

// ---- CLayoutStyle ----------------------------------------------------------------------

CLayoutStyle::CLayoutStyle() = default;

CLayoutStyle::~CLayoutStyle()
{
    // The style document is owned here. The objects in m_used also sit in the label document, so
    // just the list is emptied.
    delete m_style;
    m_used.RemoveAll();
}

// Takes ownership of the style and deletes the one before. The early return matters: for the same
// pointer, the delete would destroy the document that is about to be kept. Null is allowed and
// leaves no style.
void CLayoutStyle::SetStyleDocument(CVxDoc* style)
{
    if (style == m_style)
        return;
    delete m_style;
    m_style = style;
    // The printable areas are matched, as the label area is: a style made for another paper
    // lands inside the label's margins, never in the part its printer cannot reach.
    if (m_style)
        m_style->CalcSheetRect(nullptr, &m_styleArea, TRUE);
}

// The previous style goes before the new one is read, so a failed load leaves none and Apply then
// returns 0.
BOOL CLayoutStyle::LoadStyleDocument(LPCTSTR path)
{
    delete m_style;
    // Cleared because SetStyleDocument deletes whatever m_style points to, which would be a second
    // delete.
    m_style = nullptr;
    auto* style = new CVeDoc;
    // An MFC document deletes itself when its last view closes; this one belongs to CLayoutStyle
    // and must not.
    style->m_bAutoDelete = FALSE;
    if (!path || !style->OnOpenDocument(path)) {
        delete style;
        return FALSE;
    }
    SetStyleDocument(style);
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, 761, 0);
    return TRUE;
}

// Maps the style object's rectangle from the style area to the label area. On an auto-length sheet
// it may then grow to the size of the objects it is to hold; with a null or empty list the mapped
// rectangle is returned as it is.
RECT CLayoutStyle::FrameTargetRect(CVxObj* s, CVxObjList* objects)
{
    RECT r = Normalised(s->m_rect);
    MapRectToFrame(m_labelArea, m_styleArea, r);
    CLayoutPage* page = m_document->GetActivePage();
    if (!objects || objects->IsEmpty() || !page->m_sheet.m_autoLength)
        return r;
    const CRect own = Normalised(s->m_rect), area(m_styleArea);
    RECT e;
    m_document->GetObjectListRect(e, objects);
    const CRect extent(e);
    RECT label;
    m_document->CalcSheetRect(&label, nullptr, TRUE);
    // Growth is limited to frames that touch the right or bottom edge of the style area, as others
    // could run into their neighbours. With left 20, an extent of 150 and the label ending at 160,
    // the right side becomes 160, not 170.
    if (own.right >= area.right && r.right - r.left < extent.Width())
        r.right = std::min<LONG>(r.left + extent.Width(), label.right);
    if (own.bottom >= area.bottom && r.bottom - r.top < extent.Height())
        r.bottom = std::min<LONG>(r.top + extent.Height(), label.bottom);
    return r;
}

// Clones a style object into the label document at its mapped place. Null is returned if cloning
// fails, before the document has been changed, so callers can leave the label object alone.
CVxObj* CLayoutStyle::CopyStyleObject(CVxObj* s, CVxObj* before, ZPos z, BOOL marked)
{
    const RECT target = FrameTargetRect(s, nullptr);
    CVxObj* copy = s->Clone();
    if (!copy)
        return nullptr;
    if (!IsFixed(s))
        copy->PasteData(nullptr, 0, 0);
    copy->SetInsertMark(marked ? 1 : 0);
    m_document->BeginPendingUndoStep(&m_pending);
    // A given neighbour decides the position and z is ignored. Without one, Bottom passes -1 and
    // both Top and Keep pass 0.
    if (before)
        m_document->AddObject(copy, FALSE, before);
    else
        m_document->AddObject(copy, FALSE, z == Bottom ? -1 : 0);
    m_used.AddTail(reinterpret_cast<CObject*>(copy));
    copy->SetMergeField(nullptr, VX_FIELDS_TEXT);
    copy->m_objectName = s->m_objectName;
    copy->m_templateMerge = s->m_templateMerge;
    copy->FitToRect(target, 3, 0);
    return copy;
}

// Finds the label objects that fill the style object s and returns their kind, or 0 if there are
// none. The argument last says that no later style object could take the same content: an earlier
// one gets at most one object, the last one gets all that remain.
int CLayoutStyle::MatchLabelObjects(CVxObj* s, bool last, CVxObjList& candidates, CVxObjList& out)
{
    out.RemoveAll();
    if (IsFixed(s))
        return 0;
    const int k = KindOf(s);
    if (!k)
        return 0;
    auto used = [&](CVxObj* o) { return m_used.FindObj(o) != nullptr; };
    // Before the general search by kind, an object with the same attribute or name is preferred.
    // Style objects that have neither skip this match.
    if (!last) {
        for (POSITION pos = candidates.GetHeadPosition(); pos;) {
            CVxObj* l = candidates.GetNextObj(pos);
            if (!used(l) && (s->m_attributeId || !s->m_objectName.IsEmpty()) &&
                l->MatchesAttribute(s->m_attributeId, s->m_objectName) && BelongsTo(s, l)) {
                out.AddTail(reinterpret_cast<CObject*>(l));
                return k;
            }
        }
    }
    CVxObjList accepted;
    for (POSITION pos = candidates.GetHeadPosition(); pos;) {
        CVxObj* l = candidates.GetNextObj(pos);
        // An object with an attribute id is passed over by all but the last style object, so it
        // remains for the one that carries its attribute.
        if (used(l) || KindOf(l) != k || (!last && l->m_attributeId))
            continue;
        // Pictures match by kind alone, whatever their class; other kinds also need the class
        // relation.
        if (k != VX_STYLE_KIND_PICTURE && !BelongsTo(s, l))
            continue;
        // A text far larger than a placeholder that is not the last waits for a bigger one.
        if (k == VX_STYLE_KIND_TEXT && !last && !l->m_mergeField && CellCount(l) / 2 > CellCount(s))
            continue;
        accepted.AddTail(reinterpret_cast<CObject*>(l));
        if (!last)
            break;
    }
    // Sorted by rows, so that merged text and arranged objects follow the order in which they are
    // read on the label.
    CollectObjectsSortedByPosition(&accepted, out, TRUE, nullptr, TRUE);
    return out.IsEmpty() ? 0 : k;
}

// Keeps the label's own objects and gives them the place of the style object, so their content is
// not touched.
void CLayoutStyle::ArrangeIntoFrame(CVxObj* s, CVxObjList& objects, ZPos z)
{
    const RECT target = FrameTargetRect(s, &objects);
    std::map<CVxObj*, RECT> placed;
    FitObjectsToRect(&objects, target, placed, s->QueryState(VxQuery::KeepsAspect) ? TRUE : FALSE, s);
    CVxObjList* list = m_document->GetObjectList();
    if (z != Keep && !list->IsEmpty()) {
        m_document->BeginPendingUndoStep(&m_pending);
        m_document->DetachObjects(&objects);
        // The list is tested again because detaching may have emptied it, and then there is no
        // neighbour to insert beside.
        if (z == Bottom)
            m_document->InsertObjectsBefore(&objects, list->IsEmpty() ? nullptr : list->GetObjAt(list->GetHeadPosition()), VX_UNDO_REINSERTED);
        else
            m_document->InsertObjectsAfter(&objects, list->IsEmpty() ? nullptr : list->GetObjAt(list->GetTailPosition()), VX_UNDO_REINSERTED);
    }
    for (POSITION pos = objects.GetHeadPosition(); pos;) {
        CVxObj* obj = objects.GetNextObj(pos);
        auto it = placed.find(obj);
        if (it == placed.end())
            continue;
        // Recorded before SetRect, so that undo gets the rectangle from before the move.
        m_document->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &m_pending);
        obj->SetRect(it->second);
    }
}

// The copy is inserted before the label object and so takes its place in the stacking order. The
// old object is removed after the copy has succeeded, otherwise its content would be lost.
void CLayoutStyle::ReplaceWithStyleCopy(CVxObj* s, CVxObj* l)
{
    if (!CopyStyleObject(s, l, Keep, FALSE))
        return;
    m_document->RecordUndoInPendingStep(l, VX_UNDO_REMOVED, &m_pending);
    m_document->RemoveObject(l, FALSE);
}

void CLayoutStyle::TakeOverText(CVxObj* s, CVxObj* l)
{
    CVxObj* copy = CopyStyleObject(s, l, Keep, FALSE);
    if (!copy)
        return;
    // A bound object hands over its field and insert mark rather than its text, so the copy stays
    // bound to the data.
    if (l->m_mergeField) {
        copy->SetMergeField(l->m_mergeField, VX_FIELDS_TEXT);
        copy->SetInsertMark(l->m_insertMark);
    } else {
        CString text;
        l->GetText(text);
        copy->SetText(text);
    }
    m_document->RecordUndoInPendingStep(l, VX_UNDO_REMOVED, &m_pending);
    m_document->RemoveObject(l, FALSE);
}

void CLayoutStyle::MergeTextInto(CVxObj* s, CVxObjList& objects)
{
    if (objects.IsEmpty())
        return;
    // Measured before the loop, while the label objects still exist, because their extent can
    // enlarge the target on an auto-length sheet.
    const RECT target = FrameTargetRect(s, &objects);
    CVxObj* copy = CopyStyleObject(s, objects.GetObjAt(objects.GetHeadPosition()), Keep, FALSE);
    if (!copy)
        return;
    CString merged;
    int appended = 0;
    for (POSITION pos = objects.GetHeadPosition(); pos;) {
        CVxObj* l = objects.GetNextObj(pos);
        // Text that is locked stays on the label as its own object and does not enter the merged
        // text.
        if (l->m_lock & VX_LOCK_TEXT)
            continue;
        // If a bound object comes before any plain text, the copy takes over its field and the
        // function ends; the remaining objects stay on the label.
        if (l->m_mergeField) {
            if (appended)
                continue; // a bound object met later stays where it is
            copy->SetText(GetMergeFieldName(l->m_mergeField));
            copy->SetMergeField(l->m_mergeField, VX_FIELDS_TEXT);
            copy->SetInsertMark(l->m_insertMark);
            m_document->RecordUndoInPendingStep(l, VX_UNDO_REMOVED, &m_pending);
            m_document->RemoveObject(l, FALSE);
            return;
        }
        CString text;
        l->GetText(text);
        // The break goes between texts, not after the last one: "A" and "B" give "A", a line break
        // and "B".
        if (appended)
            merged += u"\r\n";
        merged += text;
        ++appended;
        m_document->RecordUndoInPendingStep(l, VX_UNDO_REMOVED, &m_pending);
        m_document->RemoveObject(l, FALSE);
    }
    if (appended) {
        copy->SetText(merged);
        // Style and fit are applied again after SetText, so that they hold for the merged text and
        // not for the content the copy had when it was created.
        copy->CopyStyleFrom(s, 1024);
        copy->FitToRect(target, 3, 0);
    }
}

// Adds the style's user field names to the document and rewrites the ids in the objects from style
// positions to document positions. If the document has A, B and the style has B, C, then B is
// found at 1 and C is appended at 2, so id 0 becomes 1 and id 1 becomes 2.
void CLayoutStyle::RenumberUserFields()
{
    CStringList& names = m_document->m_userFields;
    const CStringList& styleNames = m_style->m_userFields;
    CVxObjList* list = m_document->GetObjectList();
    // Without this list an object could be renumbered twice: in the example above, the one changed
    // from 0 to 1 would match again in the next round and end up at 2.
    std::vector<CVxObj*> handled;
    auto isHandled = [&](CVxObj* o) { return std::find(handled.begin(), handled.end(), o) != handled.end(); };
    const int styleCount = int(styleNames.GetCount());
    int appended = 0;
    const int labelCount = int(names.GetCount());
    int i = 0;
    for (POSITION sp = styleNames.GetHeadPosition(); sp; ++i) {
        const CString name = styleNames.GetNext(sp);
        int j = 0;
        POSITION found = nullptr;
        for (POSITION lp = names.GetHeadPosition(); lp; ++j) {
            POSITION here = lp;
            if (names.GetNext(lp) == name) {
                found = here;
                break;
            }
        }
        const int newIndex = found ? j : labelCount + appended;
        if (!found) {
            names.AddTail(name);
            ++appended;
        }
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            CVxObj* obj = list->GetNextObj(pos);
            if (isHandled(obj) || TemplateMergeKind(obj->m_templateMerge) != VX_TM_USERDEF)
                continue;
            const int n = TemplateMergeId(obj->m_templateMerge);
            if (found && n >= styleCount) {
                obj->m_templateMerge = SetTemplateMergeId(obj->m_templateMerge, 0);
                handled.push_back(obj);
            } else if (n == i) {
                obj->m_templateMerge = SetTemplateMergeId(obj->m_templateMerge, newIndex);
                handled.push_back(obj);
            }
        }
    }
}

// Returns 0 with nothing changed if the document, the style or one of the active pages is missing,
// otherwise 1. The order matters: the paper is settled before the areas are measured, the objects
// are placed after that, and user fields are renumbered once all copies are in the document.
int CLayoutStyle::Apply(CVxDoc* doc, BOOL copyPaper)
{
    if (!doc || !m_style || !doc->GetActivePage() || !m_style->GetActivePage())
        return 0;
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, VX_ID_SELECT_TOOL, 0);
    m_document = doc;
    CLayoutPage* page = doc->GetActivePage();
    CLayoutPage* stylePage = m_style->GetActivePage();
    m_pending = VX_UNDO_STEP_LAYOUT_STYLE;
    doc->BeginPendingUndoStep(&m_pending);
    // The paper goes into the undo step before any of the changes below touch the sheet.
    if (CUndoManager* undo = GetActiveUndoManager(doc))
        undo->AddToCurrentStep(doc, &page->m_sheet, VX_UNDO_PAPER);
    if (copyPaper)
        page->m_sheet.ApplySetting(VX_SHEET_COPY, reinterpret_cast<INT_PTR>(&stylePage->m_sheet), FALSE);
    m_used.RemoveAll();

    // Empty placeholders, objects left by an earlier style and empty ones go; the rest are
    // candidates.
    std::vector<CVxObj*> drop;
    for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
        CVxObj* obj = page->m_objects.GetNextObj(pos);
        if (obj->PlaceholderKind() || obj->QueryState(VxQuery::EmptyRect) || obj->m_insertMark)
            drop.push_back(obj);
    }
    // Removal is a second pass, because taking objects out during the walk would upset the
    // position in the list.
    for (CVxObj* obj : drop) {
        doc->RecordUndo(obj, VX_UNDO_REMOVED, 0);
        doc->RemoveObject(obj, FALSE);
    }
    if (m_applyOrientation && page->m_sheet.m_orientation != stylePage->m_sheet.m_orientation)
        page->m_sheet.ApplySetting(VX_SHEET_ORIENTATION, stylePage->m_sheet.m_orientation, FALSE);
    // The paper may have changed above, so the cached rectangle is dropped before the sheet is
    // measured again.
    doc->m_cachedSheetRect = RECT{};

    RECT r{};
    doc->CalcSheetRect(nullptr, &r, FALSE);
    RECT fitted;
    FitRectAspectAnchored(r, m_styleArea, fitted, 0);
    RECT area{};
    if (!doc->CalcSheetRect(nullptr, &area, TRUE))
        area = fitted;
    else if (page->m_sheet.m_autoLength) {
        // An auto-length sheet may be too short at this moment for the style. The fitted style
        // area is used if it is larger in either direction, so the layout is not squeezed into the
        // current length.
        const CRect a(area), f(fitted);
        if (f.Width() > a.Width() || f.Height() > a.Height())
            area = fitted;
    }
    m_labelArea = area;
    doc->SetTextDirection(m_style->m_textDirection);

    CVxObjList candidates;
    CollectObjectsSortedByPosition(&page->m_objects, candidates, TRUE, nullptr, TRUE);
    ClearLinksDeep(stylePage->m_objects);

    // An indexed copy of the list, needed to look ahead from each style object to those after it.
    std::vector<CVxObj*> styleObjects;
    for (POSITION pos = stylePage->m_objects.GetHeadPosition(); pos;)
        styleObjects.push_back(stylePage->m_objects.GetNextObj(pos));
    for (size_t i = 0; i < styleObjects.size(); ++i) {
        CVxObj* s = styleObjects[i];
        // Insertion fields take no label content; they are copied on top and skip the matching.
        if (s->IsInsertionField()) {
            if (CVxObj* copy = CopyStyleObject(s, nullptr, Top, TRUE))
                copy->CanBeInsertionField(TRUE);
            continue;
        }
        const int kind = KindOf(s);
        // Looks for a later style object that could take the same content, by the same rules as
        // MatchLabelObjects: pictures by kind, others by kind and class. If there is one, this
        // object must leave something for it.
        bool last = true;
        for (size_t j = i + 1; j < styleObjects.size() && last; ++j) {
            CVxObj* later = styleObjects[j];
            if (kind == VX_STYLE_KIND_PICTURE ? KindOf(later) == VX_STYLE_KIND_PICTURE
                                              : (KindOf(later) == kind && BelongsTo(s, later)))
                last = false;
        }
        // The first style object goes to the bottom and the last to the top; those between leave
        // the stacking as it is. If the style has a single object, Bottom wins.
        const ZPos z = i == 0 ? Bottom : (i + 1 == styleObjects.size() ? Top : Keep);
        CVxObjList matched;
        const int k = MatchLabelObjects(s, last, candidates, matched);
        switch (k) {
        case VX_STYLE_KIND_TABLE:
        case VX_STYLE_KIND_PICTURE:
            ArrangeIntoFrame(s, matched, z);
            break;
        case VX_STYLE_KIND_FRAME:
            ReplaceWithStyleCopy(s, matched.GetObjAt(matched.GetHeadPosition()));
            break;
        case VX_STYLE_KIND_ARRANGED:
            TakeOverText(s, matched.GetObjAt(matched.GetHeadPosition()));
            break;
        case VX_STYLE_KIND_TEXT:
            MergeTextInto(s, matched);
            break;
        default:
            // No label content fits, so the style object itself is copied as a marked placeholder.
            // The mark lets the next Apply remove it again.
            CopyStyleObject(s, nullptr, i == 0 ? Bottom : Top, TRUE);
            break;
        }
        // All matched objects count as used, including those a branch left in place, so that no
        // later style object picks them up.
        for (POSITION pos = matched.GetHeadPosition(); pos;)
            m_used.AddTail(matched.GetNext(pos));
    }
    m_used.RemoveAll();
    CopyObjectFrom(&page->m_background, &stylePage->m_background);
    // The copied background has to be tied to this document again after its content came from the
    // style's page.
    page->m_background.SetDocument(doc);
    doc->UpdateLinkStates(&page->m_objects, FALSE);
    RenumberUserFields();
    doc->RefreshViews();
    // The two top bits make this a one-way update: the sheet's values go to the printer, nothing
    // is read back into the sheet, and on continuous media the auto-length choice is remembered.
    page->m_sheet.UpdateFromPrinter(0xC000061E);
    return 1;
}

// ---- pasted text and display of styles ---------------------------------------------------

BOOL SelectPasteTextTargetsForText(LPCTSTR text, CVxObjList* candidates, CVxObjList& out)
{
    // At most 513 characters are weighed; a line break counts when text follows it.
    int characters = 0, breaks = 0, pendingBreaks = 0;
    for (int i = 0; text && text[i] && i < 513; ++i) {
        ++characters;
        const char16_t c = text[i];
        if (c == u'\n' || c == u'\r') {
            // A carriage return and line feed pair counts as one break, and breaks at the end stay
            // pending. The text "a", pair, "b", pair has 6 characters but just 1 break.
            if (!(c == u'\n' && i > 0 && text[i - 1] == u'\r'))
                ++pendingBreaks;
        } else {
            breaks += pendingBreaks;
            pendingBreaks = 0;
        }
    }
    // FALSE means that there is no text. With text the result is TRUE, even if no candidate was
    // suitable and out stayed empty.
    if (characters == 0)
        return FALSE;
    CVxObj* smallestFit = nullptr;
    CVxObj* largest = nullptr;
    long long smallestCap = 0, largestCap = -1;
    for (POSITION pos = candidates ? candidates->GetHeadPosition() : nullptr; pos;) {
        CVxObj* obj = candidates->GetNextObj(pos);
        if ((obj->PlaceholderKind() & 0xFFFF) != 1)
            continue;
        auto* textObj = dynamic_cast<CTextObj*>(obj);
        if (!textObj)
            continue;
        int columns = 0, rows = 0;
        textObj->GetCharCellCapacity(columns, rows);
        // A full-width cell holds two half-width characters, so 10 columns by 2 rows have room for
        // 40.
        const long long capacity = (long long)std::max(columns, 0) * std::max(rows, 0) * 2;
        if (characters <= capacity && breaks <= rows) {
            // Objects that the text fills to at least an eighth are all offered: with room for 40,
            // that is 5 to 40 characters. Of the roomier ones, just the smallest is remembered, as
            // a fallback.
            if (characters >= capacity / 8)
                out.AddTail(reinterpret_cast<CObject*>(obj));
            else if (!smallestFit || capacity < smallestCap) {
                smallestFit = obj;
                smallestCap = capacity;
            }
        } else if (capacity > largestCap) {
            // The text does not fit here. The largest such object is kept for the case that
            // nothing fits; starting from -1 allows even one without room.
            largest = obj;
            largestCap = capacity;
        }
    }
    if (out.IsEmpty()) {
        if (smallestFit)
            out.AddTail(reinterpret_cast<CObject*>(smallestFit));
        else if (largest)
            out.AddTail(reinterpret_cast<CObject*>(largest));
    }
    return TRUE;
}

BOOL SelectPasteTextTargets(const COleDataObject* data, CVxObjList* candidates, CVxObjList& out)
{
    std::vector<BYTE> bytes;
    if (!data || !data->GetBytes(CF_UNICODETEXT, bytes) || bytes.size() < 2)
        return FALSE;
    // The block is UTF-16; whatever follows a terminating zero is not text.
    std::u16string text(bytes.size() / 2, u'\0');
    // Puts the low byte first. An odd byte at the end is left out, because the length was halved
    // with rounding down.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return SelectPasteTextTargetsForText(text.c_str(), candidates, out);
}

int PrepareStyleForDisplay(CVxDoc* style)
{
    CVxObjList* list = style ? style->GetObjectList() : nullptr;
    if (!list)
        return 1;
    std::vector<CVxObj*> objects;
    // Copied to a vector first, since OLE objects are removed from the list inside the loop.
    for (POSITION pos = list->GetHeadPosition(); pos;)
        objects.push_back(list->GetNextObj(pos));
    for (CVxObj* obj : objects) {
        if (obj->IsKindOf(RUNTIME_CLASS(CVxOleObj))) {
            style->RemoveObject(obj, TRUE);
            continue;
        }
        if (IsFixed(obj))
            continue;
        if (obj->QueryState(VxQuery::StyleKind) == VX_STYLE_KIND_PICTURE) {
            obj->PasteData(nullptr, 0, 0);
        } else if (obj->QueryState(VxQuery::TextEditable)) {
            // Sample text is the template merge text, else the display name, else the type name.
            // In the merge text a backslash followed by n stands for a line break and is replaced
            // by a real one.
            CString text = obj->GetTemplateMergeText();
            text.Replace(u"\\n", u"\r\n");
            if (text.IsEmpty())
                text = obj->GetDisplayName();
            if (text.IsEmpty())
                text = obj->GetTypeNameString();
            obj->SetText(text);
        }
    }
    return 1;
}
