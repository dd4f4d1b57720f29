// Paste and drop into the label view: choosing the format, the object, text, picture, HTML
// and file imports, and the objects built from pasted HTML.
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpanel.h"
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/pathnames.h"
#include "vx/document/fieldtypes.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/lblfile.h"
#include "vx/document/libreg.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/undo.h"
#include "vx/document/vxobj.h"
#include "vx/net/fetch.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/mergeclip.h"
#include "vx/merge/selectfielddlg.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/imgimport.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/clipformats.h"
#include "vx/view/htmlelement.h"
#include "vx/view/htmlimport.h"
#include "vx/view/pasteformat.h"
#include "vx/ui/cmdui.h"
#include "vx/view/tool.h"
#include "vx/view/toolfeedback.h"
#include "vx/view/urlloader.h"
#include "vx/view/vxview.h"
#include "vx/view/vxview_clip.h"
#include "vx/document/fieldtypes.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// An import pumps messages while pictures and style sheets arrive: a second paste or drop
// meanwhile must not start another one.
bool g_importRunning = false;

// The flag is set for as long as the scope lives, so an early return or an exception clears it
// too. The destructor writes false instead of the earlier value, which is why ImportFileAsData
// saves and restores the flag by hand around its nested call.
struct ImportScope {
    ImportScope() { g_importRunning = true; }
    ~ImportScope() { g_importRunning = false; }
};

constexpr UINT kIdUnknownFile = 20612;

// For lists that still own their objects, such as a failed or cancelled load. GetNextObj moves pos
// on before the object is deleted, and RemoveAll then drops the pointers that no longer lead
// anywhere.
void DeleteAll(CVxObjList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        delete list.GetNextObj(pos);
    list.RemoveAll();
}

// Query 23 tells placeholders apart, not text objects.
bool IsText(CVxObj* obj) { return DYNAMIC_DOWNCAST(CTextObj, obj) != nullptr; }

// The text and font of one text element, read run by run by a nested import.
CHtmlTextElement ReadTextElement(const CHtmlText& element, const std::u16string& sourceUrl)
{
    // The element's text is parsed again by a second importer that starts from the style sheet and
    // the state stored with the element. The source address is handed over as well, since relative
    // picture and link addresses are resolved against it.
    CHtmlTextElement out;
    const std::u16string text = element.m_text;
    CHtmlImport imp(text, 0, element.m_sheet);
    imp.SetSourceUrl(sourceUrl);
    imp.m_state = CHtmlAttribute(element.m_state);
    std::u16string all;
    bool font = false;
    // Next moves on by one run and its tag, and zero or less ends the walk. The guard stops after
    // a million steps, so text on which the importer makes no headway cannot hang the program.
    for (int guard = 0; imp.Next() > 0 && guard < 1000000; ++guard) {
        // The pictures and the link target come with the text; the pictures keep their places.
        auto tagged = [&] {
            // A picture is noted with the number of UTF-16 units gathered so far: after the run
            // "abc" it gets place 3. The first non-empty HREF becomes the link of the whole
            // element, and later links are passed over.
            const int code = imp.GetTagCode();
            if (code == VX_TAG_IMG) {
                CUrlLoader picture;
                picture.ReadImgTag(imp);
                if (!picture.m_address.empty())
                    out.pictures.push_back(CHtmlPicture{CString(picture.m_address.c_str()),
                                                        int(all.size()), picture.m_align});
            } else if (code == VX_TAG_A && out.href.IsEmpty()) {
                if (const std::u16string href = imp.Attribute(u"HREF"); !href.empty())
                    out.href = CString(ResolveRelativeUrl(href, imp.GetSourceUrl()).c_str());
            }
        };
        // The run is added before its tag is looked at, because a picture's place counts the text
        // in front of it. The first run that is not empty sets font, size, colour and alignment
        // for the whole element; later changes of style are not carried over.
        if (!imp.Run().empty()) {
            all += imp.Run();
            if (!font) {
                font = true;
                const HtmlStyle& s = imp.m_state;
                out.face = CString(s.Family().c_str());
                out.pointSize = s.fontSize.value;
                out.bold = s.IsBold();
                out.italic = s.IsItalic();
                out.underline = s.IsUnderline();
                out.strikeout = s.IsStrike();
                out.color = s.color;
                out.alignment = s.align;
            }
        }
        // Reading ends at this tag. Its run has been added by now, but the tag itself is not
        // examined for a picture or a link.
        if (imp.TagText() == u"Dummy")
            break;
        tagged();
    }
    // Blanks and line ends at the end are dropped, down to an empty string if there is nothing
    // else. Picture places were counted on the untrimmed text.
    while (!all.empty() && (all.back() == u' ' || all.back() == u'\r' || all.back() == u'\n'))
        all.pop_back();
    out.text = CString(all.c_str());
    return out;
}

// The total must match the steps that BuildHtmlObjects reports, or the progress bar ends early or
// late. Texts and list items count one each, and a table's caption adds one. A table with a
// caption and three text children gives 1 + 3 = 4.
int CountWork(CHtmlElement* e)
{
    if (!e)
        return 0;
    int n = (e->m_kind == VX_HTML_TEXT || e->m_kind == VX_HTML_ITEM) ? 1 : 0;
    if (auto* table = dynamic_cast<CHtmlTable*>(e))
        if (table->m_caption)
            ++n;
    for (auto& c : e->m_children)
        n += CountWork(c.get());
    return n;
}

BOOL InsertMergeFieldObjects(CVxView& view, CVxObj* prototype, const POINT* docPoint, CDBMergeList& list,
                             bool captions);

BOOL ChooseAndInsertFields(CVxView& view, const POINT* docPoint, const CDBMergeList* chosen);

// Fields dragged from the database grid: the field-choice dialog opens with them chosen, and
// the fields and the kind it shows on OK become objects stacked downwards from the point, in
// one undo step. The fields must come from the label's database and its bound table.
BOOL DropMergeFields(CVxView& view, const COleDataObject& data, const POINT* docPoint)
{
    CVxDoc* doc = view.GetVxDoc();
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    std::vector<BYTE> bytes;
    CDBMergeList list;
    // ReadMergePayload must accept the bytes and yield at least one field before the view or the
    // label is touched, so foreign data is turned down without side effects.
    if (!merge || !data.GetBytes(vx::clip::Merge(), bytes) || !ReadMergePayload(bytes.data(), bytes.size(), list) ||
        list.m_fields.empty())
        return FALSE;
    view.SendMessage(WM_COMMAND, 821);
    CDocument* dbDoc = merge->GetDBDoc();
    if (!dbDoc || !merge->IsTableOpen())
        return FALSE;
    // The comparison applies once the label holds merge lists. With none yet, the dragged list may
    // name a database and table of its own choice, and ApplyMergeList decides.
    if (!merge->m_store.m_lists.empty() &&
        (list.m_path != merge->m_store.m_strDatabasePath || list.m_table != merge->m_store.m_strMergeTable))
        return FALSE;
    list.m_dbDoc = dbDoc;
    if (!merge->ApplyMergeList(list, dbDoc))
        return FALSE;
    return ChooseAndInsertFields(view, docPoint, &list);
}

// The field-choice dialog on the label's fields, offering a text, an arranged text, a barcode
// (where the paper and the installation take one) and a picture; on OK an object of the kind
// for each field it shows chosen, with the field's name beside it when its box says so.
BOOL ChooseAndInsertFields(CVxView& view, const POINT* docPoint, const CDBMergeList* chosen)
{
    CVxDoc* doc = view.GetVxDoc();
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    if (!merge)
        return FALSE;
    RECT r{};
    view.GetInsertRect(r, 6012);
    // The prototypes belong to this vector, while the dialog and its m_chosen work with plain
    // pointers. The vector therefore has to outlive both the dialog and the insertion, which
    // clones the chosen one and puts no prototype into the label.
    std::vector<std::unique_ptr<CVxObj>> prototypes;
    auto text = std::make_unique<CTextObj>(r);
    text->InitForInsert(doc, 11731, FALSE);
    prototypes.push_back(std::move(text));
    prototypes.push_back(std::make_unique<CArrangeObj>(r));
    CLayoutPage* page = doc->GetActivePage();
    if (page && (page->m_sheet.GetMediaFlags() & 1) && CanUseBarcodes())
        prototypes.push_back(std::make_unique<CBcdObj>(r));
    prototypes.push_back(std::make_unique<CBitmapObj>(r, 0));
    for (auto& p : prototypes)
        p->SetDocument(doc);
    CDBMergeList list;
    // The list starts with the fields of the label's binding and is lent to the dialog by address.
    // After OK the same list is what gets inserted, so it is tested for being empty then and not
    // before.
    list.InitFromMerge(merge);
    CSelectFieldDlg dialog(&view);
    for (auto& p : prototypes)
        dialog.m_objects.push_back(p.get());
    dialog.m_fields = &list;
    dialog.m_document = doc;
    // Dragged fields are matched by name, since the dialog works on its own list and not on the
    // field objects that came with the drag.
    if (chosen)
        for (const CDBMergeField* f : chosen->m_fields)
            dialog.m_preselected.push_back(GetMergeFieldName(f));
    if (dialog.DoModal() != IDOK || list.m_fields.empty())
        return FALSE;
    return InsertMergeFieldObjects(view, dialog.m_chosen, docPoint, list, CSelectFieldDlg::AddFieldNameAsText() != FALSE);
}

// An object for each field of the list, bound to it and stacked downwards from the point (the
// default insert place without one), in one undo step: a clone of the prototype, or without one
// a text, or a picture for a picture field. With captions each field gets a text with its name,
// the field object to its right.
BOOL InsertMergeFieldObjects(CVxView& view, CVxObj* prototype, const POINT* docPoint, CDBMergeList& list,
                             bool captions)
{
    CVxDoc* doc = view.GetVxDoc();
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    if (!merge)
        return FALSE;
    // Each object takes the size of a new text's default place (a line, not the whole label).
    RECT r{};
    view.GetInsertRect(r, 6012);
    // The rectangle keeps its size and its top-left corner goes to the point: with left at 100 and
    // a point at 250 it moves 150 to the right. It then serves as the running place for the stack.
    CRect at(r);
    if (docPoint)
        at.OffsetRect(docPoint->x - at.left, docPoint->y - at.top);
    std::vector<CVxObj*> made;
    for (CDBMergeField* field : list.m_fields) {
        CVxObj* obj = nullptr;
        if (prototype) {
            // A clone keeps the size and settings of the prototype and is moved to the running
            // place. A clone that fails leaves obj null, and the field is skipped without using up
            // room.
            obj = prototype->Clone();
            if (obj)
                obj->MoveBy(at.left - obj->m_rect.left, at.top - obj->m_rect.top);
        } else if (IsFieldTypeAllowed(VX_FIELDS_PICTURE, long(field->m_type)) &&
                   !IsFieldTypeAllowed(VX_FIELDS_LONG_TEXT, long(field->m_type))) {
            // A field type gets a picture if the picture table allows it and the long-text table
            // does not. A type that both allow becomes a text.
            obj = new CBitmapObj(at, 0);
        } else {
            obj = new CTextObj(at);
        }
        if (!obj)
            continue;
        obj->SetDocument(doc);
        // Binding must succeed and also leave a merge field on the object. Otherwise the object is
        // deleted here, since the document does not hold it yet, and the next field takes the same
        // place.
        if (!merge->BindObjectToField(obj, field) || !obj->m_mergeField) {
            delete obj;
            continue;
        }
        CTextObj* caption = nullptr;
        int indent = 0;
        if (captions) {
            caption = new CTextObj(at);
            caption->SetDocument(doc);
            CString name = GetMergeFieldName(field);
            // A field name may hold a backslash followed by the letter n. These two characters
            // become a real line break in the caption.
            name.Replace(u"\\n", u"\r\n");
            caption->SetText(name.GetString());
            const CRect laid(caption->m_rect);
            caption->MoveBy(at.left - laid.left, at.top - laid.top);
            // The field object starts to the right of the caption by the caption's laid-out width,
            // but by no less than 360 units. A caption 200 wide gives 360 and one 500 wide gives
            // 500, so short names still line up in a column.
            indent = std::max<int>(laid.Width(), 360);
        }
        // The value, or the field name if the document shows names, goes in before the rectangle
        // is read, because the content changes the size that the stacking depends on.
        obj->ApplyMergeRecord(merge, doc->IsFieldNameDisplay());
        // The object lays itself out around its value; its top-left stays where it was dropped.
        const CRect laid(obj->m_rect);
        obj->MoveBy(at.left + indent - laid.left, at.top - laid.top);
        if (caption)
            made.push_back(caption);
        made.push_back(obj);
        // The next field goes below this one by the height of the laid-out field object, and by 1
        // at least, so objects without height do not share one place. From 100, a height of 80
        // leads to 180.
        at.OffsetRect(0, std::max<LONG>(laid.Height(), 1));
    }
    if (made.empty())
        return FALSE;
    // The undo step is opened after it is known that there is something to add, so a list in which
    // no field could be bound leaves no empty step behind. A caption goes into the page just
    // before its field object.
    doc->AddUndoStep(400);
    for (CVxObj* obj : made) {
        doc->AddObject(obj, FALSE, 0);
        view.FitObjectInPage(obj, nullptr);
        view.m_selection.AddTail(obj);
    }
    return TRUE;
}


} // namespace

void CVxView::OnEditPasteFormat() { VxPasteFormat(this); }

namespace vx::viewcmd {

void OnInsertDatabaseField(CVxView* view)
{
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    // A text being edited takes a field reference at its caret.
    if (auto* edited = DYNAMIC_DOWNCAST(CTextObj, view ? view->m_selectText.m_pTextObj : nullptr)) {
        edited->InsertDatabaseField(view);
        return;
    }
    if (!merge || !merge->GetDBDoc() || !merge->IsTableOpen())
        return;
    view->SendMessage(WM_COMMAND, VX_ID_SELECT_TOOL);
    ChooseAndInsertFields(*view, nullptr, nullptr);
}

void OnUpdateInsertDatabaseField(CVxView* view, CCmdUI* cmd)
{
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    // The same three conditions as for the dialog in OnInsertDatabaseField: a merge binding, its
    // database document and an open table.
    cmd->Enable(merge && merge->GetDBDoc() && merge->IsTableOpen());
}

} // namespace vx::viewcmd

BOOL CVxView::IsImportRunning() { return g_importRunning; }

// With a point just the object hit there counts, and there is no search elsewhere if it is not a
// text. Without a point the first text of the previous selection wins, then the first text of the
// page. Null means that the HTML has to be built as objects.
CVxObj* CVxView::HtmlTextTarget(const POINT* point, CObList& previous)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return nullptr;
    if (point) {
        CVxObj* hit = doc->HitTestObjects(CPoint(*point));
        return IsText(hit) ? hit : nullptr;
    }
    for (POSITION pos = previous.GetHeadPosition(); pos;)
        if (auto* obj = static_cast<CVxObj*>(previous.GetNext(pos)); IsText(obj))
            return obj;
    if (CVxObjList* page = doc->GetObjectList())
        for (POSITION pos = page->GetHeadPosition(); pos;)
            if (CVxObj* obj = page->GetNextObj(pos); IsText(obj))
                return obj;
    return nullptr;
}

// The format to paste, or 0 if the data offers nothing usable; paste, drag and menu state rely on
// that 0. A text being edited is asked first and its answer joins the choice, while -1 stands for
// no text being edited.
UINT CVxView::GetDataObjectKind(const COleDataObject& data)
{
    vx::clip::RegisterFormats();
    int edited = -1;
    if (CVxObj* text = m_selectText.m_pTextObj)
        edited = int(text->QueryState(VxQuery::PasteFormat, 0, const_cast<COleDataObject*>(&data)));
    return vx::clip::ChooseFormat(data.GetFormats(), edited, vx::clip::ReadFormatOrder());
}

// The null point means a paste: the targets come from the previous selection and the page, and new
// objects go to their default insert place.
BOOL CVxView::DropDataObject(const COleDataObject& data, UINT format, DWORD options)
{
    return DropDataObjectAt(data, format, nullptr, options);
}

// Fills the list with objects that are not yet in the document; the caller takes them over. The
// newer of the two layout formats is preferred if both are offered. A stream that reads well but
// holds no object also counts as failure.
BOOL CVxView::LoadLayoutObjects(const COleDataObject& data, CVxObjList& list)
{
    CVxDoc* doc = GetVxDoc();
    const UINT format = data.IsDataAvailable(vx::clip::Layout40()) ? vx::clip::Layout40()
                        : data.IsDataAvailable(vx::clip::Layout3()) ? vx::clip::Layout3()
                                                                   : 0;
    std::vector<BYTE> bytes;
    if (!doc || !format || !data.GetBytes(format, bytes) || bytes.empty())
        return FALSE;
    try {
        CMemFile file(bytes.data(), UINT(bytes.size()));
        if (format == vx::clip::Layout40()) {
            LblSerializeClipObjects(*doc, &file, 1, &list);
        } else {
            CArchive ar(&file, CArchive::load, 4096);
            // The document has to be set before the objects are read, since code that loads
            // through the archive reaches its document by this member.
            ar.m_pDocument = doc;
            LblSerializeObjectList(ar, list);
            ar.Close();
        }
    } catch (...) {
        // A damaged or foreign stream pastes nothing.
        DeleteAll(list);
        return FALSE;
    }
    return !list.IsEmpty();
}

namespace {

// The heading text of a label is its text with the object ID 30.
constexpr WORD kHeadingTextId = 30;

// The ideographic space counts as a blank along with the ASCII ones. A string of two spaces, "ab"
// and one space stops at b = 2 and e = 4 and gives "ab"; one of blanks alone ends with b equal to
// e and gives an empty string.
std::u16string TrimBlanks(const std::u16string& s)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; };
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The heading of the HTML into the label's heading text and its body into the label's first
// other text; false when the label has no such pair or the HTML does not split.
BOOL PasteHtmlHeadingAndBody(CVxView& view, const COleDataObject& data)
{
    CVxDoc* doc = view.GetVxDoc();
    CVxObjList* page = doc ? doc->GetObjectList() : nullptr;
    if (!page)
        return FALSE;
    CVxObj* headingText = nullptr;
    CVxObj* bodyText = nullptr;
    for (POSITION pos = page->GetHeadPosition(); pos;) {
        CVxObj* obj = page->GetNextObj(pos);
        if (!IsText(obj))
            continue;
        // The first text with the heading ID becomes the heading. A further text with that ID is
        // treated like the others and can become the body if it comes first among them.
        if (!headingText && obj->m_attributeId == kHeadingTextId)
            headingText = obj;
        else if (!bodyText)
            bodyText = obj;
    }
    std::vector<BYTE> bytes;
    if (!headingText || !bodyText || !data.GetBytes(vx::clip::Html(), bytes))
        return FALSE;
    // Clipboard blocks may be longer than their content and padded with zeros, which would
    // otherwise be decoded as characters at the end.
    while (!bytes.empty() && bytes.back() == 0)
        bytes.pop_back();
    std::u16string heading, body;
    if (!SplitHtmlHeadingAndBody(DecodeHtmlBytes(bytes.data(), bytes.size()), heading, body))
        return FALSE;
    BOOL any = FALSE;
    // Both parts are trimmed before the test for empty, so a heading made of blanks leaves the
    // label's heading text as it was. If both parts are empty the result is false, and the caller
    // goes on to plain text.
    const std::pair<CVxObj*, std::u16string> fills[] = {{headingText, TrimBlanks(heading)},
                                                        {bodyText, TrimBlanks(body)}};
    for (const auto& [obj, text] : fills) {
        if (text.empty())
            continue;
        // The rectangle is read before the text changes, because the new text can resize the
        // object and FitObjectInPage needs the former place to fit it to.
        RECT placed{};
        view.GetPlacedObjectRect(placed, obj);
        int code = 405;
        // The undo record has to be made while the object still shows its old text.
        doc->RecordUndoInPendingStep(obj, 0, &code);
        obj->Invalidate(&view);
        obj->SetText(text.c_str());
        view.FitObjectInPage(obj, &placed);
        view.m_selection.AddTail(obj);
        any = TRUE;
    }
    return any;
}

// An object that stands empty for the imported objects (kind 4 of query 23, an empty
// placeholder table): the topmost under the point, or without a point the first of the
// previous selection, then of the page.
constexpr WORD kImportSlotKind = 4;

bool IsImportSlot(CVxObj* obj) { return obj && WORD(obj->PlaceholderKind()) == kImportSlotKind; }

// As with texts, a point limits the search to the object hit there. Null makes the caller add the
// imported objects to the page one by one.
CVxObj* ImportSlot(CVxDoc& doc, const POINT* point, CObList& previous)
{
    if (point) {
        CVxObj* hit = doc.HitTestObjects(CPoint(*point));
        return IsImportSlot(hit) ? hit : nullptr;
    }
    for (POSITION pos = previous.GetHeadPosition(); pos;)
        if (auto* obj = static_cast<CVxObj*>(previous.GetNext(pos)); IsImportSlot(obj))
            return obj;
    return doc.FindObjectByKind(kImportSlotKind);
}

// The imported objects of the slot's class take its place as one block fitted into its
// rectangle, right after it in the page; the others are deleted and the slot goes, all in
// one step 418. False, with nothing changed, when none is of that class: the caller then
// adds them all, so that an import of no such object does not only remove the slot.
BOOL ReplaceWithImportedObjects(CVxView& view, CVxObj* slot, CVxObjList& objects)
{
    CVxDoc* doc = view.GetVxDoc();
    CVxObjList taken;
    // Objects of a class derived from the slot's class are taken too. This pass just gathers
    // pointers, so the early return below it leaves the list and the page as they were.
    for (POSITION pos = objects.GetHeadPosition(); pos;)
        if (CVxObj* obj = objects.GetNextObj(pos); obj->IsKindOf(slot->GetRuntimeClass()))
            taken.AddTail(obj);
    if (taken.IsEmpty())
        return FALSE;
    // From here on the list is used up: what was not taken is deleted and the list is emptied at
    // once, so the caller holds no pointer to a deleted object.
    for (POSITION pos = objects.GetHeadPosition(); pos;)
        if (CVxObj* obj = objects.GetNextObj(pos); !taken.FindObj(obj))
            delete obj;
    objects.RemoveAll();

    std::map<CVxObj*, RECT> placed;
    // The target rectangles are worked out as a group and stored in the map, not yet applied. Each
    // object gets its own rectangle further down, after it has joined the page.
    FitObjectsToRect(&taken, slot->m_rect, placed, slot->QueryState(VxQuery::KeepsAspect) ? TRUE : FALSE, slot);
    CVxObjList* page = doc->GetObjectList();
    POSITION after = page->FindObj(slot);
    if (after)
        page->GetNext(after);
    // This is the object that follows the slot, looked up while the slot is still in the page.
    // Inserting one object after another against this same neighbour keeps their order: slot, A,
    // B, neighbour. Null means that the slot was last, and the objects are appended.
    CVxObj* next = after ? page->GetObjAt(after) : nullptr;
    doc->AddUndoStep(418);
    for (POSITION pos = taken.GetHeadPosition(); pos;) {
        CVxObj* obj = taken.GetNextObj(pos);
        if (next)
            doc->AddObject(obj, FALSE, next);
        else
            doc->AddObject(obj, FALSE, 0);
        if (auto it = placed.find(obj); it != placed.end())
            obj->SetRect(it->second);
        obj->Invalidate(&view);
        view.m_selection.AddTail(obj);
    }
    taken.RemoveAll();
    // The record of the removal is made before the slot leaves the page. The slot is not deleted
    // here, since the undo step refers to it.
    doc->RecordUndo(slot, VX_UNDO_REMOVED, 0);
    slot->Invalidate(&view);
    doc->RemoveObject(slot, FALSE);
    return TRUE;
}

} // namespace

// Entry point for paste, drop and file import. It sets the old selection aside, sends the data to
// the branch for its format, and each branch puts what it added or changed into m_selection. The
// common end then files the result in the library if asked, marks the document as changed and
// refreshes bars and views. Format 0 and a call during a running import are refused.
BOOL CVxView::DropDataObjectAt(const COleDataObject& data, UINT format, const POINT* clientPoint, DWORD registration)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || !format || g_importRunning)
        return FALSE;
    ImportScope scope;
    vx::clip::RegisterFormats();
    CPoint docPoint;
    const POINT* point = nullptr;
    if (clientPoint) {
        docPoint = *clientPoint;
        ClientToDocPoint(docPoint);
        point = &docPoint;
    }
    // The branches look for their target in the former selection while they fill m_selection with
    // the new objects, so a copy is needed. The views get the old list before it is emptied, to
    // redraw those objects without handles.
    CObList previous;
    for (POSITION pos = m_selection.GetHeadPosition(); pos;)
        previous.AddTail(m_selection.GetNext(pos));
    doc->UpdateAllViews(nullptr, VX_HINT_LIST, reinterpret_cast<CObject*>(&m_selection));
    m_selection.RemoveAll();

    BOOL done = FALSE;
    bool clearAfter = false;
    const std::vector<UINT> offered = data.GetFormats();
    if (format == CF_TEXT || format == CF_UNICODETEXT || format == vx::clip::NativeText() ||
        format == vx::clip::TextAttributes()) {
        done = PasteText(data, format, point, previous);
    } else if (format == vx::clip::Layout40() || format == vx::clip::Layout3()) {
        CVxObjList before;
        for (POSITION pos = previous.GetHeadPosition(); pos;)
            before.AddTail(previous.GetNext(pos));
        // Without a previous selection the offset is worked out from a unit rectangle at the
        // origin.
        CRect prevRect(0, 0, 1, 1);
        if (!before.IsEmpty())
            doc->GetObjectListRect(prevRect, &before);
        before.RemoveAll();
        CVxObjList objects;
        if (LoadLayoutObjects(data, objects)) {
            if (m_selectText.m_pTextObj)
                SendMessage(WM_COMMAND, 820);
            CRect newRect;
            doc->GetObjectListRect(newRect, &objects);
            CRect visible;
            GetClientRect(&visible);
            ClientToDocRect(visible);
            CRect label, shown;
            // PasteOffset gets the visible area and the part of the sheet that lies within it. If
            // the sheet is scrolled out of view, that part is an empty rectangle.
            doc->CalcSheetRect(&label, nullptr, TRUE);
            if (!shown.IntersectRect(&label, &visible))
                shown.SetRectEmpty();
            const CSize offset = vx::clip::PasteOffset(prevRect, newRect, visible, shown);
            doc->AddUndoStep(400);
            for (POSITION pos = objects.GetHeadPosition(); pos;) {
                CVxObj* obj = objects.GetNextObj(pos);
                if (offset.cx || offset.cy)
                    obj->MoveBy(offset.cx, offset.cy);
                doc->AddObject(obj, FALSE, 0);
                m_selection.AddTail(obj);
            }
            // Link states depend on the whole page, so they are worked out once the last object is
            // in. The second pass then spreads the text of those pasted objects that have bit 1
            // set in their link status.
            doc->UpdateLinkStates(doc->GetObjectList(), FALSE);
            for (POSITION pos = objects.GetHeadPosition(); pos;) {
                CVxObj* obj = objects.GetNextObj(pos);
                if (obj->LinkStatus() & 1)
                    doc->PropagateLinkedText(obj);
            }
            objects.RemoveAll();
            doc->RebindMergeObjects(TRUE);
            done = TRUE;
        }
    } else if (format == vx::clip::Html()) {
        std::vector<BYTE> bytes;
        CString url;
        // HTML that amounts to one picture, with the bitmap offered beside it, is pasted from the
        // bitmap. No page has to be built and no picture fetched.
        if (data.IsDataAvailable(CF_DIB) && TestSingleHtmlImage(data, url)) {
            done = PastePicture(data, CF_DIB, point, previous);
        } else if (CVxObj* target = HtmlTextTarget(point, previous); target && data.IsDataAvailable(CF_TEXT)) {
            // HTML over a label that has text goes into that text, as plain text; a label with
            // a heading text (ID 30) takes the heading there and the body in its other text.
            done = PasteHtmlHeadingAndBody(*this, data);
            // Plain text is the fallback when heading and body could not be filled. Unicode is
            // tried first, and done ends the attempts after the first success.
            for (UINT f : {UINT(CF_UNICODETEXT), UINT(CF_TEXT)})
                if (!done && data.IsDataAvailable(f))
                    done = PasteText(data, f, point, previous);
        } else if (data.GetBytes(format, bytes)) {
            while (!bytes.empty() && bytes.back() == 0)
                bytes.pop_back();
            const std::u16string text = DecodeHtmlBytes(bytes.data(), bytes.size());
            CVxObjList objects;
            CString title;
            // A positive result means that there are objects to add. Zero means that the HTML gave
            // nothing, so the plain text is tried instead. The negative result of a cancelled
            // import falls through both branches and pastes nothing.
            const int result = ImportHtml(CString(text.c_str()), objects, title);
            if (result > 0) {
                // The label's subject names where the HTML came from.
                if (auto* designer = dynamic_cast<CVeDoc*>(doc))
                    if (CSummaryInfo* summary = designer->GetSummaryInfo())
                        summary->SetSubject(title);
                CVxObj* slot = ImportSlot(*doc, point, previous);
                // With no slot, or none of its class among the objects, the list is still complete
                // and the objects are added here. ReplaceWithImportedObjects has otherwise emptied
                // it, and the RemoveAll that follows finds nothing to do.
                if (!slot || !ReplaceWithImportedObjects(*this, slot, objects)) {
                    clearAfter = true;
                    doc->AddUndoStep(418);
                    for (POSITION pos = objects.GetHeadPosition(); pos;) {
                        CVxObj* obj = objects.GetNextObj(pos);
                        doc->AddObject(obj, FALSE, 0);
                        m_selection.AddTail(obj);
                    }
                }
                objects.RemoveAll();
                done = TRUE;
                if (result == 2)
                    SendMessage(WM_COMMAND, 20990);
            } else if (result == 0) {
                for (UINT f : {UINT(CF_UNICODETEXT), UINT(CF_TEXT)})
                    if (!done && data.IsDataAvailable(f))
                        done = PasteText(data, f, point, previous);
            }
        }
    } else if (format == vx::clip::Csv()) {
        RECT r{};
        GetInsertRect(r, 6013);
        auto* table = new CTableObj(r);
        table->SetDocument(doc);
        // The table is filled before it joins the document, so unreadable data leaves the page
        // unchanged and the table is simply deleted.
        if (table->PasteCsv(&data)) {
            doc->AddObject(table, TRUE, 0);
            FitObjectInPage(table, nullptr);
            m_selection.AddTail(table);
            done = TRUE;
        } else {
            delete table;
        }
    } else if (vx::clip::IsPictureFormat(format)) {
        done = PastePicture(data, format, point, previous);
        if (done)
            SendMessage(WM_COMMAND, 821);
    } else if (format == vx::clip::Merge()) {
        done = DropMergeFields(*this, data, point);
    } else if (format == CF_HDROP || format == vx::clip::ContentsExport()) {
        std::vector<BYTE> bytes;
        // A block shorter than the DROPFILES header cannot hold a file list. The bytes are copied
        // into a movable global block because DragQueryFileW reads from such a handle.
        if (data.GetBytes(format, bytes) && bytes.size() >= sizeof(DROPFILES)) {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            if (block) {
                std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(GlobalLock(block)));
                GlobalUnlock(block);
                CStringList files;
                // The index 0xFFFFFFFF asks for the number of files. The buffer in the loop takes
                // 260 characters and the terminating zero.
                const UINT count = DragQueryFileW(block, 0xFFFFFFFF, nullptr, 0);
                for (UINT i = 0; i < count; ++i) {
                    char16_t path[261] = {};
                    DragQueryFileW(block, i, path, 261);
                    files.AddTail(CString(path));
                }
                GlobalFree(block);
                SendMessage(WM_COMMAND, 821);
                // The point is passed on in client coordinates, since DropFiles converts it by
                // itself.
                done = DropFiles(files, clientPoint, registration && format == CF_HDROP);
                if (done)
                    SendMessage(WM_COMMAND, 821);
            }
        }
    }
    // Handed over by the document's automation: what came in is filed in the label library
    // too (dropped files each by themselves, above).
    if (done && registration && format != CF_HDROP && format != vx::clip::ContentsExport()) {
        // The branches have left the objects that came in, or were changed, in m_selection. This
        // has to happen before the end of the method, which may empty the selection.
        CVxObjList pasted;
        for (POSITION pos = m_selection.GetHeadPosition(); pos;)
            pasted.AddTail(static_cast<CVxObj*>(m_selection.GetNext(pos)));
        vx::RegisterInLabelLibrary(doc, &pasted, FALSE);
        pasted.RemoveAll();
    }
    if (done) {
        doc->SetModifiedFlag(TRUE);
        if (clearAfter) {
            // Objects added one by one stay unselected: the views redraw them without handles.
            doc->UpdateAllViews(nullptr, VX_HINT_LIST, reinterpret_cast<CObject*>(&m_selection));
            m_selection.RemoveAll();
            NotifySelectionChangedToBars();
        } else {
            NotifySelectionChangedToBars();
            doc->UpdateAllViews(nullptr, VX_HINT_LIST, reinterpret_cast<CObject*>(&m_selection));
        }
    }
    return done;
}

// Tries its cases in a fixed order: attributes onto the selected texts, then the text being
// edited, then a text found by point, selection or page, and last a new text. The first case that
// applies decides the result, even if its paste fails.
BOOL CVxView::PasteText(const COleDataObject& data, UINT format, const POINT* point, CObList& previous)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return FALSE;
    COleDataObject* dataPtr = const_cast<COleDataObject*>(&data);
    if (format == vx::clip::TextAttributes() && !previous.IsEmpty()) {
        BOOL any = FALSE;
        int code = 405;
        for (POSITION pos = previous.GetHeadPosition(); pos;) {
            auto* obj = static_cast<CVxObj*>(previous.GetNext(pos));
            if (!IsText(obj))
                continue;
            doc->RecordUndoInPendingStep(obj, 0, &code);
            // The combined assignment calls PasteData for each selected text, also after an
            // earlier one has succeeded. A short-circuit "or" would stop at the first.
            any |= obj->PasteData(dataPtr, format, 0);
        }
        return any;
    }
    if (CVxObj* edited = m_selectText.m_pTextObj) {
        // A text that shows no text (null block) takes plain text, Unicode first: ANSI text loses
        // what the code page lacks. Other texts keep the chosen format and its fonts; query 23 is
        // the kind code here, which every text answers.
        const auto* text = DYNAMIC_DOWNCAST(CTextObj, edited);
        if (format != CF_TEXT && text && text->m_nullBlock)
            format = vx::clip::EditedTextFormat(format, data.GetFormats());
        if (!edited->PasteData(dataPtr, format, 0))
            return FALSE;
        edited->Invalidate(this);
        return TRUE;
    }
    CVxObj* target = nullptr;
    // A point on something other than a text leads straight to a new text. The search through
    // selection and page is for pastes without a point.
    if (point) {
        CVxObj* hit = doc->HitTestObjects(CPoint(*point));
        if (IsText(hit))
            target = hit;
    } else {
        for (POSITION pos = previous.GetHeadPosition(); pos && !target;) {
            auto* obj = static_cast<CVxObj*>(previous.GetNext(pos));
            if (IsText(obj))
                target = obj;
        }
        if (!target)
            if (CVxObjList* page = doc->GetObjectList())
                for (POSITION pos = page->GetHeadPosition(); pos && !target;) {
                    CVxObj* obj = page->GetNextObj(pos);
                    if (IsText(obj))
                        target = obj;
                }
    }
    if (!target) {
        RECT r{};
        GetInsertRect(r, 6016);
        auto* text = new CTextObj(r);
        text->SetDocument(doc);
        if (!text->PasteData(dataPtr, format, 0)) {
            delete text;
            return FALSE;
        }
        // AddObject gets TRUE here, where no undo step was opened beforehand, and FALSE in the
        // places that call AddUndoStep first. A new caller should keep to this pairing.
        doc->AddObject(text, TRUE, 0);
        FitObjectInPage(text, nullptr);
        m_selection.AddTail(text);
        return TRUE;
    }
    // The former rectangle is kept for FitObjectInPage, as the pasted text may change the size of
    // the object. The undo record likewise comes before the paste.
    const CRect before(target->m_rect);
    int code = 405;
    doc->RecordUndoInPendingStep(target, 0, &code);
    target->Invalidate(this);
    if (!target->PasteData(dataPtr, format, 0))
        return FALSE;
    FitObjectInPage(target, &before);
    m_selection.AddTail(target);
    return TRUE;
}

BOOL CVxView::PastePicture(const COleDataObject& data, UINT format, const POINT* point, CObList& previous)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return FALSE;
    auto* dataPtr = const_cast<COleDataObject*>(&data);
    // Tests one selected object and pastes into it if it is a picture that accepts the format.
    // With a point it must also touch the one-unit square there, so a drop beside the selected
    // picture makes a new one. The pointer value 1 in the query tells the object that a point was
    // given.
    auto tryObject = [&](CVxObj* obj) -> int {
        if (point && !obj->Intersects(CRect(*point, CSize(1, 1))))
            return 0;
        auto* bitmap = DYNAMIC_DOWNCAST(CBitmapObj, obj);
        if (!bitmap || !obj->QueryState(VxQuery::AcceptsPaste, LPARAM(format), point ? reinterpret_cast<void*>(1) : nullptr))
            return 0;
        const CRect before(obj->m_rect);
        int code = 418;
        doc->RecordUndoInPendingStep(obj, 0, &code);
        if (!bitmap->PasteFromDataObject(dataPtr, format))
            return 0;
        FitObjectInPage(obj, &before);
        m_selection.AddTail(obj);
        return 1;
    };
    for (POSITION pos = previous.GetHeadPosition(); pos;)
        if (tryObject(static_cast<CVxObj*>(previous.GetNext(pos))))
            return TRUE;
    RECT r{};
    GetInsertRect(r, 6009);
    auto* picture = new CBitmapObj;
    picture->m_rect = r;
    picture->SetDocument(doc);
    // The picture reads its data before it joins the page, so a format it cannot read leaves
    // neither an object nor an undo step.
    if (!picture->PasteFromDataObject(dataPtr, format)) {
        delete picture;
        return FALSE;
    }
    doc->AddObject(picture, TRUE, 0);
    FitObjectInPage(picture, nullptr);
    m_selection.AddTail(picture);
    return TRUE;
}

// True if the HTML consists of a single picture and a bitmap is offered with it. The address is
// emptied first, so after a false result it never holds that of an earlier call.
BOOL CVxView::TestSingleHtmlImage(const COleDataObject& data, CString& url)
{
    url.Empty();
    vx::clip::RegisterFormats();
    std::vector<BYTE> bytes;
    if (!data.IsDataAvailable(CF_DIB) || !data.GetBytes(vx::clip::Html(), bytes))
        return FALSE;
    CHtmlImport imp(DecodeHtmlBytes(bytes.data(), bytes.size()));
    std::u16string address;
    if (!imp.GetSingleImageUrl(address))
        return FALSE;
    url = CString(address.c_str());
    return TRUE;
}

// Builds the objects into the list without adding them to the document. Returns -1 after a cancel,
// with the list emptied, 0 if nothing came of it, and otherwise 2 or 1 depending on whether the
// build counted objects. The title is the source address, or "HTML" without one.
int CVxView::ImportHtml(const CString& text, CVxObjList& list, CString& title)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return 0;
    m_pImportProgress = nullptr;
    // The pictures of the texts are fetched through the view's loader.
    vx::RegisterUrlLoader();
    CHtmlImport imp{std::u16string(text.GetString())};
    imp.GetBodyElements();
    const std::u16string source = imp.GetSourceUrl(true);
    title = source.empty() ? CString(u"HTML") : CString(source.c_str());
    if (imp.Elements().empty())
        return 0;
    CHtmlElement* root = imp.Elements().front().get();
    RECT insert{};
    GetInsertRect(insert, 6012);
    CRect drawing;
    doc->CalcSheetRect(nullptr, &drawing, TRUE);
    // The tree is put in order before it is counted, so that the count fits the tree that is then
    // built.
    NormalizeTree(root);
    const int work = CountWork(root);
    // A long import shows its progress and can be cancelled; the program waits meanwhile.
    CWnd* main = AfxGetMainWnd();
    std::unique_ptr<CImporProgressDlg> progress;
    // Ten elements are still built without a dialog, and eleven bring it up. The main window is
    // disabled because the import lets messages through, and a command run in between could change
    // the document under it.
    if (work > 10) {
        if (main)
            main->EnableWindow(FALSE);
        progress = std::make_unique<CImporProgressDlg>(this);
        if (progress->GetSafeHwnd()) {
            progress->Start(work, title);
            progress->ShowWindow(SW_SHOW);
            progress->UpdateWindow();
            // BuildHtmlObjects finds the dialog through this member. If the dialog has no window
            // the member stays null, and the import runs on without progress or cancel.
            m_pImportProgress = progress.get();
        } else {
            progress.reset();
        }
    }
    CPoint position(insert.left, insert.top);
    const int made = BuildHtmlObjects(list, root, imp, position, drawing.Width(), drawing.Height(), nullptr);
    // The main window is enabled before the dialog is destroyed. In the other order Windows would
    // find the owner disabled and could bring another program to the front. The member is cleared
    // first as well, so that it does not point to a deleted dialog.
    if (work > 10 && main)
        main->EnableWindow(TRUE);
    m_pImportProgress = nullptr;
    if (progress) {
        progress->DestroyWindow();
        progress.reset();
    }
    if (made < 0) {
        DeleteAll(list);
        return -1;
    }
    // Objects that dissolve into the list (borderless tables: their cell objects) give way to
    // what they held; only the objects built at the top are asked, not what they gave.
    std::vector<CVxObj*> top;
    // The objects are copied out first because BreakApart adds to the very list being walked, and
    // a live walk would also ask the objects it has just added.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        top.push_back(list.GetNextObj(pos));
    for (CVxObj* obj : top)
        if (obj->BreakApart(&list)) {
            // An object that broke apart leaves the list before it is deleted; its contents stay
            // behind in the list.
            if (POSITION at = list.FindObj(obj))
                list.RemoveAt(at);
            delete obj;
        }
    if (list.IsEmpty())
        return 0;
    return made > 0 ? 2 : 1;
}

// Turns one element and its children into objects and returns how many were built, or a negative
// value after a cancel. Without a cell the objects go into the list and are stacked downwards from
// position; with one they go into that cell. Tables, lists and boxes call this again for each
// child.
int CVxView::BuildHtmlObjects(CVxObjList& list, CHtmlElement* e, CHtmlImport& imp, CPoint& position, int width,
                              int height, CTableCell* cell)
{
    CVxDoc* doc = GetVxDoc();
    if (!e || !doc)
        return 0;
    const std::u16string source = imp.GetSourceUrl();
    // Each text element is one unit of the work counted before the build.
    auto StepProgress = [&] {
        // Without a progress dialog the cast gives null and the build goes on. Otherwise the
        // answer of Step tells whether the user has let it continue.
        auto* progress = dynamic_cast<CImporProgressDlg*>(m_pImportProgress);
        return !progress || progress->Step(1);
    };
    auto place = [&](CVxObj* obj) {
        if (cell) {
            cell->AddObject(obj);
            return;
        }
        // The object's top-left corner goes to position, and position then drops by the object's
        // height: at 100, an object 40 high leaves 140 for the next. As position is a reference,
        // the caller's next object starts there.
        const CRect r(obj->m_rect);
        obj->MoveBy(position.x - r.left, position.y - r.top);
        list.AddTail(obj);
        obj->Invalidate(this);
        if (CRect(obj->m_rect).Height() > 0)
            position.y += CRect(obj->m_rect).Height();
    };
    switch (e->m_kind) {
    case VX_HTML_TEXT:
    case VX_HTML_ITEM: {
        auto* element = static_cast<CHtmlText*>(e);
        if (element->PlainText().empty())
            return 0;
        const CHtmlTextElement te = ReadTextElement(*element, source);
        // An element goes on if it has at least one of text, picture or link.
        if (te.text.IsEmpty() && te.pictures.empty() && te.href.IsEmpty())
            return 0;
        auto* text = new CTextObj(CRect(position, CSize(width, height)));
        text->SetDocument(doc);
        if (text->ImportHtmlElement(te)) {
            place(text);
            // The object is placed before the step is reported. After a cancel it therefore
            // already belongs to the list or the cell and is deleted along with it.
            return StepProgress() ? 1 : -2;
        }
        // No text: the element's first picture stands in its place.
        CVxObjList pictures;
        // The embedded pictures are taken out before the text is deleted. They then belong to this
        // code, which keeps the first and deletes the others.
        text->CollectEmbeddedObjects(pictures);
        delete text;
        CVxObj* first = nullptr;
        for (POSITION pos = pictures.GetHeadPosition(); pos;) {
            CVxObj* obj = pictures.GetNextObj(pos);
            if (!first)
                first = obj;
            else
                delete obj;
        }
        if (!first)
            return 0;
        first->SetDocument(doc);
        place(first);
        return StepProgress() ? 1 : -2;
    }
    case VX_HTML_TABLE:
    case VX_HTML_LIST:
    case VX_HTML_BOX: {
        int count = 0;
        auto* table = dynamic_cast<CHtmlTable*>(e);
        // The caption is built ahead of the table, so it stands above it in the stack. It remains
        // even if the table turns out to be empty.
        if (table && table->m_caption)
            count += BuildHtmlObjects(list, table->m_caption.get(), imp, position, width, height, cell);
        if (e->m_children.empty())
            return count;
        const bool isTable = table != nullptr;
        auto* obj = new CTableObj(CRect(position, CSize(width, height)));
        obj->SetDocument(doc);
        const int rows = isTable ? table->m_rows : int(e->m_children.size());
        // A list or box becomes a table with one column, no border and a row for each child. Its
        // initial cells are deleted, because the loop adds just the cells that the children ask
        // for, with their spans.
        obj->InitFromHtml(isTable ? table->m_columns : 1, rows, isTable ? table->m_border : 0, !isTable);
        obj->DeleteAllCells();
        int n = 0;
        CTableCell* last = nullptr;
        int lastX = -1, lastY = -1;
        bool content = false;
        for (auto& child : e->m_children) {
            ++n;
            int x = 1, y = n, sx = 1, sy = 1;
            if (isTable) {
                x = child->m_column, y = child->m_row, sx = child->m_colSpan, sy = child->m_rowSpan;
            }
            // Neighbouring children with the same column and row share one cell: two paragraphs in
            // column 2 of row 1 make one AddCell call. Columns and rows count from 1. A child
            // whose cell cannot be added is left out.
            CTableCell* target = (last && x == lastX && y == lastY) ? last : obj->AddCell(x, y, sx, sy);
            if (!target)
                continue;
            last = target, lastX = x, lastY = y;
            CPoint inner(0, 0);
            // Inside a cell the helper above does not advance the position, so each child starts
            // from the same point. After a cancel, deleting the table also gets rid of what its
            // cells took over, and the negative value is passed up.
            const int built = BuildHtmlObjects(list, child.get(), imp, inner, width, height, target);
            if (built < 0) {
                delete obj;
                return built;
            }
            count += built;
            content |= built > 0;
        }
        // A table in which no cell received anything is dropped, so empty layout tables of a web
        // page leave no object.
        if (!content) {
            delete obj;
            return count;
        }
        // The layout is worked out once the last cell is filled, and before the table is placed,
        // as the stacking uses its height.
        obj->ResetLayout(width, height);
        place(obj);
        return count + 1;
    }
    default: return 0;
    }
}

// Takes the files one by one and tries picture, label, text or HTML, parts file and database in
// this order. What none of them takes is reported by a message. The result is true if at least one
// file was taken.
BOOL CVxView::DropFiles(const CStringList& files, const POINT* clientPoint, BOOL registration)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return FALSE;
    BOOL any = FALSE;
    // A file taken is filed in the label library when the files were handed over to be.
    auto taken = [&](const CString& path) {
        any = TRUE;
        if (registration)
            vx::RegisterFileInLibrary(path.GetString());
    };
    CPoint point;
    const bool hasPoint = clientPoint != nullptr;
    if (hasPoint) {
        point = *clientPoint;
        ClientToDocPoint(point);
    }
    bool firstPicture = true;
    // Where the next picture goes: the drop point, then 30 units right of and below the last.
    bool haveNext = hasPoint;
    CPoint next = point;
    for (POSITION pos = files.GetHeadPosition(); pos;) {
        CString path = files.GetNext(pos);
        // Longer paths are cut to 260 characters before use.
        if (path.GetLength() > 260)
            path = CString(std::u16string(path.GetString()).substr(0, 260).c_str());
        if (GetImageFileType(path.GetString()) != -1) {
            CVxObj* target = nullptr;
            // Until a first picture has been placed, an existing picture may be replaced: the one
            // under the point, or without a point the first on the page. Later pictures become new
            // objects, so several dropped files do not overwrite each other.
            if (firstPicture) {
                if (hasPoint) {
                    CVxObj* hit = doc->HitTestObjects(point);
                    if (hit && DYNAMIC_DOWNCAST(CBitmapObj, hit))
                        target = hit;
                } else if (CVxObjList* page = doc->GetObjectList()) {
                    for (POSITION p = page->GetHeadPosition(); p && !target;)
                        if (CVxObj* obj = page->GetNextObj(p); DYNAMIC_DOWNCAST(CBitmapObj, obj))
                            target = obj;
                }
            }
            BOOL placed = FALSE;
            CPoint placedAt;
            if (auto* bitmap = DYNAMIC_DOWNCAST(CBitmapObj, target)) {
                RECT keep{};
                GetPlacedObjectRect(keep, bitmap);
                int code = 418;
                doc->RecordUndoInPendingStep(bitmap, 0, &code);
                // Undo record and former rectangle are taken before the image is replaced, and the
                // new image is fitted to that rectangle. If loading fails, the file goes on to the
                // checks by extension below.
                if (bitmap->ReplaceImageFromFile(path.GetString(), 2)) {
                    FitObjectInPage(bitmap, &keep);
                    m_selection.AddTail(bitmap);
                    placed = TRUE;
                    placedAt = CPoint(keep.left, keep.top);
                }
            } else {
                RECT r{};
                GetInsertRect(r, 6009);
                CRect at(r);
                if (haveNext)
                    at.OffsetRect(next.x - at.left, next.y - at.top);
                auto* picture = new CBitmapObj;
                picture->m_rect = at;
                picture->SetDocument(doc);
                if (picture->LoadFromFile(path.GetString(), FALSE, FALSE)) {
                    const CRect loaded(picture->m_rect);
                    // Loading gives the picture its own rectangle, so it is moved back to the
                    // intended corner before it joins the page.
                    picture->MoveBy(at.left - loaded.left, at.top - loaded.top);
                    doc->AddObject(picture, TRUE, 0);
                    m_selection.AddTail(picture);
                    placed = TRUE;
                    placedAt = at.TopLeft();
                } else {
                    delete picture;
                }
            }
            if (placed) {
                taken(path);
                firstPicture = false;
                // After a picture at (100, 200) the next one goes to (130, 230), which keeps the
                // corner of each visible. This also holds after a replaced picture and without a
                // drop point.
                next = CPoint(placedAt.x + 30, placedAt.y + 30);
                haveNext = true;
                continue;
            }
        }
        const CString ext = GetFileExtensionLower(path);
        if (ext == u"mbl" || ext == u"lbl" || ext == u"lbx" || ext == u"lbi" || ext == u"ldb") {
            // Labels and label databases open as documents of their own.
            CWinApp* app = AfxGetApp();
            if (app && app->OpenDocumentFile(path.GetString()))
                taken(path);
            continue;
        }
        if (ext == u"html" || ext == u"htm" || ext == u"txt") {
            if (ImportFileAsData(path.GetString(), clientPoint))
                taken(path);
            continue;
        }
        if (ext == u"lbp" && InsertPartsFileAt(path.GetString(), clientPoint)) {
            taken(path);
            continue;
        }
        // A database file becomes the label's database; once one opened the rest are left.
        if (const int opened = vx::OpenDroppedDatabase(this, path); opened >= 0) {
            // A positive value means that the database was opened and the remaining files are left
            // alone. Zero leaves just this file, without a message. A negative value, also given
            // when no opener is set, leads to the message below.
            if (opened > 0) {
                taken(path);
                break;
            }
            continue;
        }
        CString text = vx::LoadStringOrEmpty(kIdUnknownFile);
        if (text.IsEmpty())
            text = u"%1\nNem megfelelő vagy helytelen formátum.";
        std::u16string t(text.GetString());
        // The placeholder is replaced once, so a path that itself contains "%1" is shown as it is.
        if (const size_t at = t.find(u"%1"); at != std::u16string::npos)
            t.replace(at, 2, path.GetString());
        AfxMessageBox(t.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    return any;
}

// Reads the file and passes it on as if it had come from the clipboard, so files and pastes share
// one import. The point is in client coordinates, and null gives the default place. The result is
// that of DropDataObjectAt.
BOOL CVxView::ImportFileAsData(LPCTSTR path, const POINT* point)
{
    std::vector<unsigned char> bytes;
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    const ULONGLONG length = file.GetLength();
    // A file beyond what any label text could use is not read into memory.
    if (length > (ULONGLONG(64) << 20))
        return FALSE;
    const bool text = GetFileExtensionLower(CString(path)) == u"txt";
    std::vector<BYTE> data;
    // HTML from a file gets a marker in front of its bytes; the -1 leaves out the terminating zero
    // of the marker literal. Plain text gets none.
    if (!text)
        data.assign(kHtmlFileMarker, kHtmlFileMarker + sizeof(kHtmlFileMarker) - 1);
    const size_t head = data.size();
    // One zero byte more than the file is reserved to end the text: a text file of 5 bytes gives
    // 6. A read that returns fewer bytes than the length fails.
    data.resize(head + size_t(length) + 1, 0);
    if (file.Read(data.data() + head, UINT(length)) != UINT(length))
        return FALSE;
    file.Close();
    COleDataSource source;
    source.CacheData(text ? UINT(CF_TEXT) : vx::clip::Html(), data.data(), data.size());
    COleDataObject object;
    object.Attach(&source);
    const bool running = g_importRunning;
    // When called from DropFiles an import is already running, and the nested call would refuse to
    // start. The flag is lifted for that call and then put back, since the nested ImportScope
    // leaves it false while the outer import is still at work.
    g_importRunning = false;
    const BOOL done = DropDataObjectAt(object, text ? UINT(CF_TEXT) : vx::clip::Html(), point, 0);
    g_importRunning = running;
    return done;
}

BOOL CVxView::InsertTextFile(LPCTSTR path) { return ImportFileAsData(path, nullptr); }

// Takes the way of a dropped file without a point, so the first picture on the page is replaced if
// there is one, and otherwise a new picture is made.
BOOL CVxView::InsertPictureFile(LPCTSTR path)
{
    CStringList files;
    files.AddTail(CString(path));
    return DropFiles(files, nullptr, FALSE);
}

namespace {
// The opener is created on first use, so it can be set from the start-up code of another module
// whatever the order of initialisation.
vx::DroppedDatabaseOpener& DatabaseOpener()
{
    static vx::DroppedDatabaseOpener opener;
    return opener;
}
} // namespace

void vx::SetDroppedDatabaseOpener(DroppedDatabaseOpener opener) { DatabaseOpener() = std::move(opener); }

bool vx::HasDroppedDatabaseOpener() { return bool(DatabaseOpener()); }

int vx::OpenDroppedDatabase(CVxView* view, const CString& path)
{
    return DatabaseOpener() ? DatabaseOpener()(view, path) : -1;
}

// ---- drag and drop ------------------------------------------------------------------------

namespace {

constexpr DWORD kAltKey = 0x20;

// The drag size and cursor offset of the data's object descriptor, in device pixels.
void ReadDescriptor(const COleDataObject& data, CSize ppi, CSize& size, CSize& offset)
{
    // Both values stay zero if the descriptor is absent or shorter than 40 bytes. Size and offset
    // are stored as 32-bit values in hundredths of a millimetre, from bytes 24 and 32; at 96
    // pixels per inch, 2540 becomes 96.
    size = offset = CSize(0, 0);
    std::vector<BYTE> d;
    if (!data.GetBytes(vx::clip::ObjectDescriptor(), d) || d.size() < 40)
        return;
    auto at = [&](size_t o) {
        LONG v;
        // Copied byte by byte because the vector gives no promise about the alignment of a LONG at
        // that offset.
        std::memcpy(&v, d.data() + o, sizeof v);
        return v;
    };
    size = CSize(MulDiv(at(24), ppi.cx, 2540), MulDiv(at(28), ppi.cy, 2540));
    offset = CSize(MulDiv(at(32), ppi.cx, 2540), MulDiv(at(36), ppi.cy, 2540));
}

} // namespace

DWORD CVxView::OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point)
{
    m_bDragDataAcceptable = FALSE;
    // This value marks that no rectangle has been drawn, so the first OnDragOver does not take the
    // position for unchanged.
    m_ptDragLast = CPoint(-1, -1);
    if (!data || !GetDataObjectKind(*data))
        return DROPEFFECT_NONE;
    ReadDescriptor(*data, GetPixelsPerInch(), m_sizeDrag, m_sizeDragOffset);
    // Without a descriptor the size is zero, and an empty rectangle never intersects the client
    // area, so the drop would be refused everywhere. One pixel is enough to avoid that.
    m_sizeDrag.cx = std::max<LONG>(m_sizeDrag.cx, 1);
    m_sizeDrag.cy = std::max<LONG>(m_sizeDrag.cy, 1);
    m_bDragDataAcceptable = TRUE;
    return OnDragOver(data, keyState, point);
}

DWORD CVxView::OnDragOver(COleDataObject*, DWORD keyState, CPoint point)
{
    if (!m_bDragDataAcceptable)
        return DROPEFFECT_NONE;
    // The rectangle stands where the dragged object would land: with the cursor at (200, 150) and
    // an offset of (20, 10) it starts at (180, 140). The drop is a copy, with Alt and no Ctrl a
    // move, and it is refused outside the window or with Ctrl and Shift together.
    const CRect feedback(CPoint(point.x - m_sizeDragOffset.cx, point.y - m_sizeDragOffset.cy), m_sizeDrag);
    CRect client, meet;
    GetClientRect(&client);
    DWORD effect = DROPEFFECT_COPY;
    const bool ctrl = keyState & MK_CONTROL, shift = keyState & MK_SHIFT, alt = keyState & kAltKey;
    if (!meet.IntersectRect(&feedback, &client) || (ctrl && shift))
        effect = DROPEFFECT_NONE;
    else if (alt && !ctrl)
        effect = DROPEFFECT_MOVE;
    if (feedback.TopLeft() == m_ptDragLast)
        return effect;
    // The focus rectangle follows the cursor on the overlay (drawn by inversion, so drawing
    // the old one again erases it); none is shown where the drop is refused.
    CFeedbackDC dc(this, FALSE);
    // The old rectangle is erased before m_rectFocus takes the new one, since inversion needs
    // exactly the same coordinates a second time.
    if (m_bFeedbackShown)
        dc.FocusRect(m_rectFocus);
    m_bFeedbackShown = effect != DROPEFFECT_NONE;
    m_ptDragLast = m_bFeedbackShown ? feedback.TopLeft() : CPoint(-1, -1);
    if (m_bFeedbackShown) {
        m_rectFocus = feedback;
        dc.FocusRect(m_rectFocus);
    }
    return effect;
}

// Erases the rectangle if one is on screen; the flag prevents a second inversion from drawing it
// again. OnDrop also starts with this, so the rectangle is gone before the contents of the view
// change.
void CVxView::OnDragLeave()
{
    if (m_bFeedbackShown) {
        CFeedbackDC dc(this, FALSE);
        dc.FocusRect(m_rectFocus);
    }
    m_bFeedbackShown = FALSE;
    m_ptDragLast = CPoint(-1, -1);
}

BOOL CVxView::OnDrop(COleDataObject* data, DWORD, CPoint point)
{
    OnDragLeave();
    if (!data)
        return TRUE;
    const UINT format = GetDataObjectKind(*data);
    if (!format)
        return TRUE;
    ReadDescriptor(*data, GetPixelsPerInch(), m_sizeDrag, m_sizeDragOffset);
    // The offset is taken off as in OnDragOver, so the object lands where the rectangle was shown.
    const POINT at{point.x - m_sizeDragOffset.cx, point.y - m_sizeDragOffset.cy};
    if (m_bDragDataAcceptable) {
        DropDataObjectAt(*data, format, &at, 0);
    }
    return TRUE;
}

// ---- copy, cut, paste and delete ------------------------------------------------------------

void CVxView::CacheSelectionData(COleDataSource& source, CVxObjList& list)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || list.IsEmpty())
        return;
    try {
        CMemFile file(4096);
        LblSerializeClipObjects(*doc, &file, 80u << 16, &list);
        const auto size = size_t(file.GetLength());
        // Detach hands the buffer over to this code, which is why it is released here with free.
        BYTE* bytes = file.Detach();
        source.CacheData(vx::clip::Layout40(), bytes, size);
        free(bytes);
    } catch (...) {
        return;
    }
    // Plain text is offered for a single object. With several there is no one text that would
    // stand for the selection.
    if (list.GetCount() != 1)
        return;
    CString text;
    static_cast<CVxObj*>(list.GetHead())->GetText(text);
    if (text.IsEmpty())
        return;
    const std::u16string wide(text.GetString());
    // The sizes include the terminating zero: three characters make 8 bytes in Unicode, and the
    // ANSI form has one byte more than its length.
    source.CacheData(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    const std::string ansi = vx::ToAnsi(wide);
    source.CacheData(CF_TEXT, ansi.c_str(), ansi.size() + 1);
}

void CVxView::CacheSelectionPicture(COleDataSource& source, CVxObjList& list)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || list.IsEmpty())
        return;
    CRect r;
    doc->GetObjectListRect(r, &list);
    if (r.IsRectEmpty())
        return;
    r.InflateRect(1, 1);
    constexpr int dpi = 300;
    // Document units are 720 to the inch, so an object 720 wide becomes 300 pixels. The limit of
    // 20000 pixels is reached at 48000 units, and a larger selection is copied without a picture.
    const int w = std::max(1, MulDiv(r.Width(), dpi, 720)), h = std::max(1, MulDiv(r.Height(), dpi, 720));
    // A picture that would need gigabytes is left out rather than tried.
    if (w > 20000 || h > 20000)
        return;
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return;
    image.fill(Qt::white);
    {
        // The block ends the drawing context before the image is read, because painting on it has
        // to be finished by then.
        CDC dc;
        if (!dc.AttachImage(&image, dpi, dpi))
            return;
        dc.SetMapMode(MM_ANISOTROPIC);
        // The rectangle's corner is mapped to pixel zero and 720 units to 300 pixels, so the
        // objects are drawn with their document coordinates unchanged.
        dc.SetWindowOrg(r.left, r.top);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
        doc->DrawObjects(&dc, &list, nullptr, 0x203, nullptr);
    }
    const std::vector<BYTE> dib = vx::Dib::FromImage(image, 24).ToPacked();
    if (!dib.empty())
        source.CacheData(CF_DIB, dib.data(), dib.size());
}

void CVxView::OnEditCopy()
{
    if (HasTableCellSelection()) {
        SendMessage(WM_COMMAND, 36021);
        return;
    }
    vx::clip::RegisterFormats();
    auto* source = new COleDataSource;
    if (CVxObj* edited = m_selectText.m_pTextObj) {
        if (!edited->QueryState(VxQuery::HasTextSelection) || !edited->CacheClipboardData(source, 0)) {
            delete source;
            return;
        }
    } else {
        // A single selected text first adds its own formats, and the layout data and the picture
        // follow as for other objects.
        if (m_selection.GetCount() == 1 && IsText(static_cast<CVxObj*>(m_selection.GetHead())))
            static_cast<CVxObj*>(m_selection.GetHead())->CacheClipboardData(source, 0);
        // The selection is in the order of clicking. Sorted by stacking order, the copied objects
        // overlap in the same way when they are pasted one after another.
        SortSelectionByZOrder();
        if (m_selection.IsEmpty()) {
            delete source;
            return;
        }
        CVxObjList list;
        for (POSITION pos = m_selection.GetHeadPosition(); pos;)
            list.AddTail(m_selection.GetNext(pos));
        CacheSelectionData(*source, list);
        CacheSelectionPicture(*source, list);
        list.RemoveAll();
    }
    source->SetClipboard();
    delete source;
}

void CVxView::OnEditCut()
{
    if (HasTableCellSelection()) {
        SendMessage(WM_COMMAND, 36020);
        return;
    }
    // Both calls deal with a text being edited by themselves: the copy takes its selected
    // characters and the delete removes them.
    OnEditCopy();
    OnEditDelete();
}

void CVxView::OnEditPaste()
{
    if (g_importRunning)
        return;
    COleDataObject data;
    if (!data.AttachClipboard())
        return;
    const UINT format = GetDataObjectKind(data);
    if (HasTableCellSelection())
        if (CVxObj* table = GetCellObject(); table && table->QueryState(VxQuery::PasteFormat, LPARAM(format), &data)) {
            PostMessage(WM_COMMAND, 36022);
            return;
        }
    if (format)
        DropDataObjectAt(data, format, nullptr, 0);
}

void CVxView::OnEditDelete()
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || CVxTool::HasCapture(this))
        return;
    if (HasTableCellSelection()) {
        SendMessage(WM_COMMAND, 36023);
        return;
    }
    if (CTextObj* edited = dynamic_cast<CTextObj*>(m_selectText.m_pTextObj)) {
        // While a text is edited in place only its selected characters go.
        if (edited->DeleteChars(0, TRUE)) {
            edited->ApplyTextChange(TRUE);
            doc->SetModifiedFlag(TRUE);
        }
        return;
    }
    if (m_selection.IsEmpty())
        return;
    // The views are told while the objects are still in the page and in the selection, as they
    // need both to clear handles and redraw the places.
    doc->UpdateAllViews(nullptr, VX_HINT_UNSELECT, reinterpret_cast<CObject*>(&m_selection));
    doc->UpdateAllViews(nullptr, VX_HINT_LIST, reinterpret_cast<CObject*>(&m_selection));
    std::vector<CVxObj*> gone;
    // The removal runs over a copy, so it does not depend on what RemoveObject does to the
    // selection.
    for (POSITION pos = m_selection.GetHeadPosition(); pos;)
        gone.push_back(static_cast<CVxObj*>(m_selection.GetNext(pos)));
    doc->AddUndoStep(407);
    for (CVxObj* obj : gone) {
        // The undo record comes before the removal, and the objects are not deleted here. Link
        // states follow once the last object is gone, since they are worked out from what remains
        // in the page.
        doc->RecordUndo(obj, VX_UNDO_REMOVED, 0);
        doc->RemoveObject(obj, FALSE);
    }
    doc->UpdateLinkStates(doc->GetObjectList(), FALSE);
    m_selection.RemoveAll();
    doc->SetModifiedFlag(TRUE);
    CancelTool();
    NotifySelectionChangedToBars();
}

// Also serves the delete command, which needs just a selection. Copying needs at least one
// selected object that reports itself worth storing. While a text is being edited, its selected
// characters alone decide.
void CVxView::OnUpdateEditCopy(CCmdUI* cmd)
{
    BOOL enable = FALSE;
    if (CVxObj* edited = m_selectText.m_pTextObj)
        enable = edited->QueryState(VxQuery::HasTextSelection) != 0;
    else if (HasTableCellSelection())
        enable = TRUE;
    else if (cmd->m_nID == ID_EDIT_CLEAR)
        enable = !m_selection.IsEmpty();
    else
        for (POSITION pos = m_selection.GetHeadPosition(); pos && !enable;)
            enable = static_cast<CVxObj*>(m_selection.GetNext(pos))->QueryState(VxQuery::WorthStoring) != 0;
    cmd->Enable(enable);
}

void CVxView::OnUpdateEditPaste(CCmdUI* cmd)
{
    COleDataObject data;
    cmd->Enable(!g_importRunning && data.AttachClipboard() && GetDataObjectKind(data) != 0);
}

// ---- layout-parts files -----------------------------------------------------------------------

BOOL CVxView::InsertPartsFile(LPCTSTR path) { return InsertPartsFileAt(path, nullptr); }

BOOL CVxView::InsertPartsFileAt(LPCTSTR path, const POINT* clientPoint)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || !path)
        return FALSE;
    doc->UpdateAllViews(nullptr, VX_HINT_UNSELECT, reinterpret_cast<CObject*>(&m_selection));
    std::vector<unsigned char> bytes;
    // A parts file holds label objects: far below this; anything larger is not one.
    if (!vx::net::ReadRegularFile(path, size_t(64) << 20, bytes)) {
        // The path takes the place of "%1" in the message. If the resource is absent the path is
        // shown alone, so the box is not empty.
        std::u16string t(vx::LoadStringOrEmpty(61858).GetString());
        if (const size_t at = t.find(u"%1"); at != std::u16string::npos)
            t.replace(at, 2, path);
        else if (t.empty())
            t = path;
        AfxMessageBox(t.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CVxObjList list;
    try {
        CMemFile file(bytes.data(), UINT(bytes.size()));
        LblSerializeClipObjects(*doc, &file, 1, &list);
    } catch (...) {
        // Objects read before the error are in the list but not in the document, and are deleted
        // here.
        DeleteAll(list);
        return FALSE;
    }
    if (list.IsEmpty())
        return FALSE;
    CRect extent;
    doc->GetObjectListRect(extent, &list);
    CSize offset;
    if (clientPoint) {
        CPoint p = *clientPoint;
        ClientToDocPoint(p);
        // With a point the middle of the whole group goes there: a group from (0, 0) to (200, 100)
        // has its centre at (100, 50), and a point at (500, 300) gives the offset (400, 250).
        // Without one its top-left corner goes to the insert place.
        const CPoint centre = extent.CenterPoint();
        offset = CSize(p.x - centre.x, p.y - centre.y);
    } else {
        RECT insert{};
        GetInsertRect(insert, 0);
        offset = CSize(insert.left - extent.left, insert.top - extent.top);
    }
    m_selection.RemoveAll();
    doc->AddUndoStep(400);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CVxObj* obj = list.GetNextObj(pos);
        if (offset.cx || offset.cy)
            obj->MoveBy(offset.cx, offset.cy);
        doc->AddObject(obj, FALSE, 0);
        m_selection.AddTail(obj);
    }
    // The document has taken the objects over, so the list is emptied without deleting them. The
    // merge bindings are renewed once the whole group is in the page.
    list.RemoveAll();
    doc->RebindMergeObjects(TRUE);
    NotifySelectionChangedToBars();
    doc->UpdateAllViews(nullptr, VX_HINT_LIST, reinterpret_cast<CObject*>(&m_selection));
    SendMessage(WM_COMMAND, 821);
    return TRUE;
}
