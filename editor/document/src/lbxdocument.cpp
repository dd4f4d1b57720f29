// label.xml: the root, the body, the sheets and the objects elements, and the two entry points
// that the document's open and save call.
#include "vx/document/lbxdocument.h"

#include <sys/stat.h>

#include "vx/base/fsutil.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/document/picturebudget.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"

namespace {

// One table serves both directions: saving goes from class to element name, loading from element
// name to class. FindRow takes the first row that fits, so a class derived from another row's
// class has to stand above it.
const LbxObjectElement kRows[] = {
    {u"barcode", u"barcode", "CBcdObj"},     {u"draw", u"oleObject", "CVxOleObj"},
    {u"draw", u"symbol", "CSymbolObj"},      {u"draw", u"rect", "CRectObj"},
    {u"draw", u"sine", "CSineObj"},          {u"draw", u"poly", "CPolyObj"},
    {u"draw", u"frame", "CFrameObj"},        {u"image", u"image", "CBitmapObj"},
    {u"image", u"clipart", "CClipartObj"},   {u"image", u"picture", "CPictObj"},
    {u"image", u"montage", "CMontageObj"},   {u"table", u"table", "CTableObj"},
    {u"text", u"arrangetext", "CArrangeObj"}, {u"text", u"datetime", "CDateTimeObj"},
    {u"text", u"text", "CTextObj"},          {u"text", u"calendar", "CCalendarObj"},
    {u"vx", u"group", "CGrpObj"},
};

// Finds the row for an object by its class or a base class, so an object of a derived class
// without a row of its own is written under its base's element name. Null means that the object
// has no lbx form.
const LbxObjectElement* FindRow(const CVxObj* obj)
{
    if (!obj)
        return nullptr;
    const CRuntimeClass* cls = obj->GetRuntimeClass();
    for (const LbxObjectElement& row : kRows) {
        const CRuntimeClass* rowClass = CRuntimeClass::FromName(row.className);
        // A class name that is not registered gives no class, and its row is passed over.
        if (rowClass && cls->IsDerivedFrom(rowClass))
            return &row;
    }
    return nullptr;
}

// Stands in for a comma inside a field name, because the UseDefFields text uses plain commas to
// separate names.
constexpr char16_t kFieldComma[] = u"&#44;";

void ReportFailure(UINT* messageId, UINT id, CString* detail, const CString& text)
{
    if (messageId)
        *messageId = id;
    // Keeps a detail that is already there, so the more exact text that ReadPackage or
    // WritePackage may have left is not covered by the general one. Both pointers are optional.
    if (detail && detail->IsEmpty())
        *detail = text;
}

} // namespace

// The table is static, so the caller must not free it; count may be null.
const LbxObjectElement* LbxObjectElementTable(int* count)
{
    if (count)
        *count = int(std::size(kRows));
    return kRows;
}

CString LbxElementNameForObject(const CVxObj* obj)
{
    const LbxObjectElement* row = FindRow(obj);
    // Joins prefix and local name, as in "text:datetime"; an object without a row gives an empty
    // string.
    return row ? CString(row->prefix) + u":" + row->localName : CString();
}

CString LbxNamespaceForObject(const CVxObj* obj)
{
    const LbxObjectElement* row = FindRow(obj);
    return row ? LbxNamespaceUri(row->prefix) : CString();
}

// Returns a new object for an element, or null for text nodes, unknown names and kinds without a
// class. The caller owns it; LbxSerializeObjectList puts it in its list.
CVxObj* LbxCreateObjectForElement(vx::XmlNode node)
{
    if (!node || node.NodeType() != vx::XmlNodeType::Element)
        return nullptr;
    const CString local(node.BaseName());
    const CString uri(node.NamespaceUri());
    for (const LbxObjectElement& row : kRows) {
        // Compares the URI, not the prefix, so a file may bind the same namespace to another
        // prefix. The local name alone would not be enough, since the namespace is part of an
        // element's identity.
        if (local != row.localName || uri != LbxNamespaceUri(row.prefix))
            continue;
        // Kinds that are not part of this program yet have no class: their elements are skipped.
        const CRuntimeClass* cls = CRuntimeClass::FromName(row.className);
        // The cast below holds only for classes derived from CVxObj.
        if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CVxObj)))
            return nullptr;
        return static_cast<CVxObj*>(cls->CreateObject());
    }
    return nullptr;
}

// Writes or reads one list of objects under an "objects" element. List order is element order, and
// loading appends at the tail, so the order survives a save and a load.
void LbxSerializeObjectList(CLbxFile* file, vx::XmlNode parent, CVxObjList* list, BOOL saving)
{
    if (!file || !parent || !list)
        return;
    if (saving) {
        // Created before the loop, so an empty list still leaves an empty "objects" element.
        vx::XmlElement objects = file->CreateChildElement(u"objects", parent);
        if (!objects)
            return;
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            CVxObj* obj = list->GetNextObj(pos);
            if (!obj || !obj->QueryState(VxQuery::WorthStoring))
                continue;
            CString name = LbxElementNameForObject(obj);
            CString uri = LbxNamespaceForObject(obj);
            // An object without a table row or a known namespace is left out, and the rest of the
            // list is still written.
            if (name.IsEmpty() || uri.IsEmpty())
                continue;
            vx::XmlElement e = file->CreateChildElement(name, objects, uri);
            if (e)
                obj->XmlExchange(file, e, TRUE);
        }
        return;
    }
    vx::XmlElement objects = XmlGetChildElement(parent, u"objects", 0);
    if (!objects)
        return;
    for (vx::XmlNode node = objects.FirstChild(); node; node = node.NextSibling()) {
        CVxObj* obj = LbxCreateObjectForElement(node);
        // Blanks between elements arrive as text nodes and give no object, just like unknown
        // elements.
        if (!obj)
            continue;
        obj->XmlExchange(file, node.AsElement(), FALSE);
        list->AddTail(obj);
    }
    CVxDoc* doc = file->GetOwner();
    // Compares addresses, so the refresh runs just for the active page's own list and not for any
    // other list read through here. It must follow the loop, as links can be settled only once all
    // objects of the list are present.
    if (doc && doc->GetPageList() && doc->GetActivePage() && &doc->GetActivePage()->m_objects == list) {
        doc->UpdateLinkStates(list, FALSE);
        doc->PropagateAllLinkedText(list);
    }
}

// Writes or reads what lies below the root: user fields, database binding, text direction and
// sheets. Saving creates the body itself, while loading fails if there is none.
BOOL LbxSerializeXmlBody(CVxDoc* doc, CLbxFile* file, vx::XmlElement root, BOOL saving, DWORD saveFlags)
{
    if (!doc || !file)
        return FALSE;
    CLayoutPageList* pages = doc->GetPageList();
    if (saving) {
        vx::XmlElement body = file->CreateBodyElement();
        if (!body)
            return FALSE;
        // The element is written only if there are fields; when it is absent, loading leaves the
        // list empty.
        if (!doc->m_userFields.IsEmpty()) {
            CString joined;
            bool first = true;
            for (POSITION pos = doc->m_userFields.GetHeadPosition(); pos;) {
                CString field = doc->m_userFields.GetNext(pos);
                // Commas are replaced before joining, so the fields "a,b" and "c" become
                // "a&#44;b,c".
                field.Replace(u",", kFieldComma);
                // A flag is used instead of testing joined for emptiness, because the first field
                // may itself be empty and still needs its comma.
                if (!first)
                    joined += u",";
                joined += field;
                first = false;
            }
            file->CreateTextElement(u"UseDefFields", joined, body, CString(), false);
        }
        if (pages) {
            // The binding goes under the root, next to the body rather than inside it.
            LbxExchangeDatabaseBinding(doc, file, root, TRUE, saveFlags);
            CLayoutPage* active = pages->GetActivePage();
            XmlSetAttrString(u"currentSheet", active ? active->m_name : CString(), body);
            XmlSetAttrString(u"direction", doc->m_textDirection == 1 ? CString(u"RTL") : CString(u"LTR"), body);
            for (int i = 0; i < pages->GetCount(); ++i) {
                CLayoutPage* page = pages->GetAt(i);
                vx::XmlElement sheet = file->CreateChildElement(u"style:sheet", body);
                if (sheet)
                    page->XmlExchange(file, sheet, TRUE);
            }
        }
        return TRUE;
    }

    // Done before the body is looked for, so old fields are gone even when loading fails at that
    // point.
    doc->m_userFields.RemoveAll();
    vx::XmlElement body = file->GetBodyElement();
    if (!body)
        return FALSE;
    CString fields;
    XmlGetChildText(u"UseDefFields", body, fields, 0, false);
    // Without this test the loop would add one empty field for empty text.
    if (!fields.IsEmpty()) {
        int start = 0;
        for (;;) {
            int comma = fields.Find(u',', start);
            CString one = comma < 0 ? fields.Mid(start) : fields.Mid(start, comma - start);
            // Must follow the split: "a&#44;b,c" is first cut into "a&#44;b" and "c", and only
            // then does the first become "a,b". The other way round it would fall into three
            // fields.
            one.Replace(kFieldComma, u",");
            doc->m_userFields.AddTail(one);
            if (comma < 0)
                break;
            start = comma + 1;
        }
    }
    if (pages) {
        // Has to be read before the sheets, since CVxObj::XmlExchange looks up its merge field by
        // name in this binding.
        LbxExchangeDatabaseBinding(doc, file, root, FALSE, 0);
        CString current = XmlGetAttrString(u"currentSheet", body, CString());
        // The document's present direction is the default, so a missing attribute changes nothing;
        // a word other than RTL or LTR is ignored too.
        CString direction = XmlGetAttrString(u"direction", body, doc->m_textDirection == 1 ? u"RTL" : u"LTR");
        if (direction.CompareNoCase(u"RTL") == 0)
            doc->m_textDirection = 1;
        else if (direction.CompareNoCase(u"LTR") == 0)
            doc->m_textDirection = 0;
        const std::vector<vx::XmlElement> sheets = XmlGetChildElements(body, u"style:sheet");
        // A body without sheets keeps the pages the document already has; the old ones are cleared
        // only when there are new ones to take their place.
        if (!sheets.empty()) {
            pages->Clear();
            for (std::size_t i = 0; i < sheets.size(); ++i) {
                const vx::XmlElement& sheet = sheets[i];
                // Page numbers start at 1, the vector's index at 0.
                auto* page = new CLayoutPage(int(i) + 1);
                // The list owns the page before it reads, so nothing leaks on the way.
                pages->AppendLoadedPage(page);
                page->XmlExchange(file, sheet, FALSE);
                page->SetDocument(doc);
            }
            CLayoutPage* target = pages->FindPageByName(current);
            // If no page has the stored name the first one becomes current; it exists because
            // sheets is not empty.
            pages->SetCurrentPage(target ? target : pages->GetAt(0));
        }
    }
    return TRUE;
}

void LbxExchangeDatabaseBinding(CVxDoc* doc, CLbxFile* file, vx::XmlElement root, BOOL saving, DWORD saveFlags)
{
    if (!doc || !file || !root)
        return;
    CDBMerge* merge = doc->GetMergeBinding();
    if (saving) {
        // The binding is saved only if it holds at least one list and neither bit of 6 is set in
        // saveFlags: a value of 1 lets it through, while 2 or 4 holds it back.
        if (merge && !merge->m_store.m_lists.empty() && (saveFlags & 6) == 0)
            merge->XmlExchange(file, root, TRUE);
        return;
    }
    // A label without a binding element leaves a document without a binding as it is.
    if (!merge && XmlGetChildElement(root, u"database:database", 0))
        merge = doc->CreateMergeBinding();
    if (merge)
        merge->XmlExchange(file, root, FALSE);
}

// Checks the file, unpacks it, checks the root and only then fills the document, so a failure
// reported along the way leaves the document's content untouched.
BOOL LbxLoadDocument(CVxDoc* doc, LPCTSTR path, LbxProperties* props, UINT* messageId, CString* detail)
{
    if (messageId)
        *messageId = 0;
    if (detail)
        detail->Empty();
    if (!doc || !path)
        return FALSE;
    // Only a file without any bytes is a new label; anything else must read as a package.
    struct stat st {};
    const std::string native = vx::NativePath(std::u16string_view(path));
    // Folders, devices and the like are refused along with files that do not exist.
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ReportFailure(messageId, LBX_IDP_FAILED_TO_OPEN_DOC, detail, u"the file cannot be read");
        return FALSE;
    }
    if (st.st_size == 0) {
        // The properties are reset for a new label, and the document itself is not touched.
        if (props)
            *props = LbxProperties();
        return TRUE;
    }
    CLbxFile file(doc);
    if (!file.CreateDomDocument(false)) {
        ReportFailure(messageId, LBX_IDP_FAILED_TO_OPEN_DOC, detail, u"no work folder");
        return FALSE;
    }
    if (!file.ReadPackage(path, detail)) {
        ReportFailure(messageId, LBX_IDP_FAILED_TO_OPEN_DOC, detail, u"not a label package");
        return FALSE;
    }
    // Copied before the root is checked, so the caller has the properties even if the label is
    // then refused.
    if (props)
        *props = file.m_properties;
    vx::XmlElement root = file.GetDocumentElement();
    // Tests local name and URI, so the prefix used in the file does not matter.
    if (!root || root.BaseName() != u"document" || CString(root.NamespaceUri()) != LbxNamespaceUri(u"vx")) {
        ReportFailure(messageId, LBX_IDP_FAILED_TO_OPEN_DOC, detail, u"not a label document");
        return FALSE;
    }
    // Stays in force until the function returns and so covers all pictures read with the body.
    vx::PictureBudgetScope pictures;
    LbxSerializeXmlBody(doc, &file, root, FALSE);
    return TRUE;
}

// Builds the whole label in memory before WritePackage is given the path, so a label that cannot
// be built never gets as far as writing.
BOOL LbxSaveDocument(CVxDoc* doc, LPCTSTR path, const LbxProperties* props, DWORD saveFlags, UINT* messageId,
                     CString* detail)
{
    if (messageId)
        *messageId = 0;
    if (detail)
        detail->Empty();
    // Unlike loading, a missing document or path is reported here as a failure with a message.
    if (!doc || !path) {
        ReportFailure(messageId, LBX_IDP_FAILED_TO_SAVE_DOC, detail, u"no document");
        return FALSE;
    }
    CLbxFile file(doc);
    if (!file.CreateDomDocument(true)) {
        ReportFailure(messageId, LBX_IDP_FAILED_TO_SAVE_DOC, detail, u"no work folder");
        return FALSE;
    }
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    if (!root || !LbxSerializeXmlBody(doc, &file, root, TRUE, saveFlags)) {
        ReportFailure(messageId, LBX_IDP_FAILED_TO_SAVE_DOC, detail, u"the label cannot be built");
        return FALSE;
    }
    // Has to happen before WritePackage, which is handed only the file object and so can take the
    // properties just from there. With null the file object keeps its own.
    if (props)
        file.m_properties = *props;
    if (!file.WritePackage(path, detail)) {
        ReportFailure(messageId, LBX_IDP_FAILED_TO_SAVE_DOC, detail, u"the package cannot be written");
        return FALSE;
    }
    return TRUE;
}
