#include "vx/archive/editorlink.h"

namespace {

class EditorLink : public vx::contents::IEditorLink {
public:
    bool MakeThumbnail(const CString&, int, std::vector<BYTE>&) override { return false; }
    bool ExportDataObject(COleDataObject*, const CString&, int, int) override { return false; }
    bool IsSingleImageHtml(COleDataObject*, CString&) override { return false; }
    CString GetUrlFromHtml(COleDataObject*) override { return CString(); }
};

} // namespace

vx::contents::IEditorLink& GetEditorLink()
{
    static EditorLink link;
    return link;
}
