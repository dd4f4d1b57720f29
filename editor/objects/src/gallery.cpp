// The clip-art gallery: the kind of the page active at OK decides the object made.
#include "vx/objects/gallery.h"

#include "vx/document/vxhelpers.h"
#include "vx/document/pictobj.h"
#include "vx/document/vxobj.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/clipartdlg.h"
#include "vx/objects/clipartobj.h"
#include "vx/objects/composer.h"
#include "vx/objects/composerdlg.h"
#include "vx/objects/montage.h"
#include "vx/objects/montagedlg.h"
#include "vx/objects/symbolobj.h"
#include "vx/objects/symbolpick.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"

#include <memory>

namespace {

// The row's index is also the page's index in the sheet, so the order here must follow the AddPage
// calls in EditObject.
struct GalleryRow {
    const char* className;
    UINT command;
};
const GalleryRow kRows[] = {
    {"CImageObj", 6002}, {"CSymbolObj", 6011}, {"CPictObj", 6010}, {"CMontageObj", 6009}, {"CGrpObj", 6006},
};

// Being a static local, the runner exists from the first call on, whichever of its users comes
// first. While it is empty, EditObject shows the sheet with DoModal.
vx::GallerySheetRunner& Runner()
{
    static vx::GallerySheetRunner runner;
    return runner;
}

} // namespace

void vx::SetGallerySheetRunner(GallerySheetRunner runner) { Runner() = std::move(runner); }

// An object, when given, outranks the command and must match a row's class exactly. A row beyond
// the page count falls back to page 0: command 6009 is row 3, which opens with four pages but
// gives 0 with three.
int CImageGallery::StartPage(const CVxObj* object, UINT command, int pages)
{
    for (int i = 0; i < int(std::size(kRows)); ++i) {
        const CRuntimeClass* cls = CRuntimeClass::FromName(kRows[i].className);
        const bool match = object ? (cls && object->GetRuntimeClass() == cls) : kRows[i].command == command;
        if (match)
            return i < pages ? i : 0;
    }
    return 0;
}

// Returns -1 without a slot, the sheet's own result if it was not closed with OK, and 2 if no
// object came of it; in these cases the slot keeps its object. On IDOK the slot holds a new object
// owned by the caller. The old one is not deleted here, so the caller needs its own pointer to it.
INT_PTR CImageGallery::EditObject(UINT command, const RECT& rect, CVxObj** slot)
{
    if (!slot)
        return -1;
    CVxObj* old = *slot;
    auto* oldImage = DYNAMIC_DOWNCAST(CImageObj, old);
    CClipArtDialog clipPage(CClipArtDialog::kGallery, oldImage);
    CSymbolDlg symbolPage;
    CPictDlg pictPage;
    CMontageDlg montagePage;
    if (oldImage)
        clipPage.ApplyToObject(oldImage, TRUE, FALSE);
    if (auto* symbol = DYNAMIC_DOWNCAST(CSymbolObj, old))
        symbol->ExchangeWithPage(&symbolPage, FALSE);
    else
        symbolPage.LoadDefaults();
    if (old) {
        pictPage.m_pict.CopyStyleFrom(old, UINT(-1));
        montagePage.m_montage.CopyStyleFrom(old, UINT(-1));
    }
    CPropertySheet sheet(vx::LoadStringOrEmpty(19301));
    sheet.AddPage(&clipPage);
    sheet.AddPage(&symbolPage);
    sheet.AddPage(&pictPage);
    // The optional page goes last, so its absence does not shift the indexes of the others.
    if (IsMontageAvailable())
        sheet.AddPage(&montagePage);
    sheet.m_psh.nStartPage = UINT(StartPage(old, command, sheet.GetPageCount()));
    const INT_PTR result = Runner() ? Runner()(sheet) : sheet.DoModal();
    if (result != IDOK)
        return result;

    // The caller's rectangle serves new objects only; a replacement takes over the place of the
    // old object.
    CRect place(rect);
    if (old) {
        place = CRect(old->m_rect);
        place.NormalizeRect();
    }
    CPropertyPage* active = sheet.GetActivePage();
    std::unique_ptr<CVxObj> made;
    if (active == &clipPage) {
        const CString entry = clipPage.GetSelectedEntry();
        CImageObj* image = nullptr;
        if (!entry.IsEmpty() && FileExists(entry))
            image = new CBitmapObj(place);
        else
            image = new CClipartObj(place, 0);
        // Ownership passes to made before the page's settings are applied, so an exception there
        // does not leak the object.
        made.reset(image);
        clipPage.ApplyToObject(image, FALSE, FALSE);
    } else if (active == &symbolPage) {
        auto* symbol = new CSymbolObj(place);
        made.reset(symbol);
        symbol->ExchangeWithPage(&symbolPage, TRUE);
        if (old && old->m_angle)
            symbol->SetAngle(old->m_angle);
    } else if (active == &pictPage) {
        auto* pict = new CPictObj(place);
        made.reset(pict);
        pict->CopyStyleFrom(&pictPage.m_pict, 0x80000000u);
    } else if (active == &montagePage) {
        auto* montage = new CMontageObj(place);
        made.reset(montage);
        montage->CopyStyleFrom(&montagePage.m_montage, 0x80000000u);
    }
    if (!made)
        return 2;
    // Symbols are left out because their branch above has already restored the angle.
    if (old && made->HasStyle(VX_STYLE_ROTATE) && old->m_angle && !DYNAMIC_DOWNCAST(CSymbolObj, made.get()))
        made->SetAngle(old->m_angle);
    if (!old)
        made->SaveStyleToPanel(UINT(-1), 0, nullptr);
    *slot = made.release();
    return IDOK;
}
