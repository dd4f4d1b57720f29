// The clip-art gallery: the page it opens on, and the object the active page makes at OK.
#include "montage_testenv.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/composer.h"
#include "vx/objects/composerdlg.h"
#include "vx/objects/gallery.h"
#include "vx/objects/montage.h"
#include "vx/objects/symbolobj.h"
#include "vx/ui/commctl.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <memory>

namespace {

// Two tests below force montage availability to 0 or 1. That override outlives the fixture object,
// so TearDown sets it back to -1 for the next test before the base class tears down.
class Gallery : public mttest::ObjectsTest {
protected:
    void TearDown() override
    {
        vx::SetMontageAvailableForTests(-1);
        mttest::ObjectsTest::TearDown();
    }
};

TEST_F(Gallery, ThePageFollowsTheObjectsClassOrTheCommand)
{
    // Command, number of pages and expected page when no object is given. 6009 leads to page 3 of
    // four, but falls back to 0 when there are only three pages, since index 3 does not exist
    // then. Commands without a page of their own, 6006 and 1, also give 0.
    struct Case {
        UINT command;
        int pages;
        int page;
    } inserts[] = {{6002, 4, 0}, {6011, 4, 1}, {6010, 4, 2}, {6009, 4, 3}, {6009, 3, 0}, {6006, 4, 0}, {1, 4, 0}};
    for (const Case& c : inserts)
        EXPECT_EQ(CImageGallery::StartPage(nullptr, c.command, c.pages), c.page) << c.command;
    CMontageObj montage(RECT{0, 0, 10, 10});
    CPictObj pict(RECT{0, 0, 10, 10});
    CSymbolObj symbol(RECT{0, 0, 10, 10});
    CBitmapObj bitmap(RECT{0, 0, 10, 10});
    // The object's class outranks the command: 6002 alone would open page 0, yet a montage still
    // leads to 3.
    EXPECT_EQ(CImageGallery::StartPage(&montage, 6002, 4), 3);
    EXPECT_EQ(CImageGallery::StartPage(&pict, 6002, 4), 2);
    EXPECT_EQ(CImageGallery::StartPage(&symbol, 6002, 4), 1);
    // Only the exact class counts: a picture object is no plain image object.
    EXPECT_EQ(CImageGallery::StartPage(&bitmap, 6010, 4), 0);
}

TEST_F(Gallery, WithoutASlotNothingOpens)
{
    CImageGallery gallery;
    // No timer is queued to close a dialog here, so the call has to return -1 before any modal
    // loop starts.
    EXPECT_EQ(gallery.EditObject(6010, RECT{0, 0, 10, 10}, nullptr), -1);
}

TEST_F(Gallery, OkOnThePicturePageInsertsAComposedPicture)
{
    vx::SetMontageAvailableForTests(0);
    CImageGallery gallery;
    CVxObj* slot = nullptr;
    // EditObject blocks in a modal loop, so the clicks are queued beforehand and run inside that
    // loop.
    QTimer::singleShot(0, [&] {
        auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!sheet)
            return;
        EXPECT_EQ(sheet->GetPageCount(), 3); // no montage page without the face fonts
        auto* page = DYNAMIC_DOWNCAST(CPictDlg, sheet->GetActivePage());
        ASSERT_NE(page, nullptr);
        page->SetCategory(5);
        page->SetPartValue(0, 7);
        sheet->SendMessage(WM_COMMAND, IDOK);
    });
    ASSERT_EQ(gallery.EditObject(6010, RECT{100, 100, 1100, 1100}, &slot), IDOK);
    // The caller owns the object left in the slot.
    std::unique_ptr<CVxObj> made(slot);
    auto* pict = DYNAMIC_DOWNCAST(CPictObj, made.get());
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(pict->m_category, 5);
    EXPECT_EQ(pict->m_values[0], 7);
    EXPECT_EQ(CRect(pict->m_rect), CRect(100, 100, 1100, 1100));
    // Inserting makes the new picture's settings the defaults.
    EXPECT_EQ(GetPictPanel()->m_category, 5);
}

TEST_F(Gallery, ReplacingAMontageKeepsItsPlaceAndCancelKeepsTheSlot)
{
    vx::SetMontageAvailableForTests(1);
    // The corners are reversed on purpose: left 300 and right 100, top 200 and bottom 0. The
    // replacement has to come back ordered, as (100, 0, 300, 200).
    CMontageObj old(RECT{300, 200, 100, 0});
    old.m_face.variants[VX_PART_NOSE] = 9;
    // The old montage lives on the stack, so EditObject may replace the pointer in the slot but
    // must not delete what it points to.
    CVxObj* slot = &old;
    CImageGallery gallery;
    QTimer::singleShot(0, [&] {
        if (CWnd* sheet = CWnd::FromWidget(QApplication::activeModalWidget()))
            sheet->SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(gallery.EditObject(6009, RECT{0, 0, 1, 1}, &slot), IDCANCEL);
    EXPECT_EQ(slot, &old);

    QTimer::singleShot(0, [&] {
        auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!sheet)
            return;
        EXPECT_EQ(sheet->GetActiveIndex(), 3);
        sheet->SendMessage(WM_COMMAND, IDOK);
    });
    // The small rectangle passed here must be ignored, since the replacement takes the place of
    // the object in the slot. The nose variant 9 shows that the face is carried over too.
    ASSERT_EQ(gallery.EditObject(6009, RECT{0, 0, 1, 1}, &slot), IDOK);
    ASSERT_NE(slot, &old);
    std::unique_ptr<CVxObj> made(slot);
    auto* montage = DYNAMIC_DOWNCAST(CMontageObj, made.get());
    ASSERT_NE(montage, nullptr);
    EXPECT_EQ(montage->m_face.variants[VX_PART_NOSE], 9);
    EXPECT_EQ(CRect(montage->m_rect), CRect(100, 0, 300, 200));
}

} // namespace
