// The side bar's extras page: it follows one object, clears when it has none, and a change
// made in it is one undo step.
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/sidebarextras.h"
#include "vx/testing/testapp.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

namespace {

TEST(SideBarExtras, FollowsOneObjectAndRecordsOneUndoStepPerChange)
{
    vx::EnsureTestApplication();
    // A label made without a printer may ask; no question is expected here.
    vx::ScriptMessageBoxes({});
    struct Unscript {
        ~Unscript() { vx::ScriptMessageBoxes({}, false); }
    } unscript;
    CVxDoc doc;
    auto* obj = new CVxObj(RECT{0, 0, 100, 100});
    doc.AddObject(obj, FALSE, 0);
    obj->m_objectName = u"First";
    CSideBarExtraDlg page;
    EXPECT_EQ(vx::GetExtraPane(), &page);
    // Without an object a change does nothing.
    EXPECT_FALSE(page.ApplyChange([](CExtraPage& p) { p.noMove = TRUE; }, TRUE));

    page.ShowObject(obj);
    EXPECT_TRUE(page.IsEnabled());
    EXPECT_EQ(std::u16string(page.m_page.name.View()), u"First");
    const int steps = doc.GetActivePage()->m_undo.GetStepCount();
    doc.SetModifiedFlag(FALSE);
    EXPECT_TRUE(page.ApplyChange([](CExtraPage& p) { p.name = u"Second"; }, TRUE));
    EXPECT_EQ(std::u16string(obj->m_objectName.View()), u"Second");
    EXPECT_EQ(doc.GetActivePage()->m_undo.GetStepCount(), steps + 1);
    EXPECT_TRUE(doc.IsModified());

    // Two objects selected: the page is disabled and forgets its values.
    page.ShowObject(nullptr);
    EXPECT_FALSE(page.IsEnabled());
    EXPECT_EQ(page.GetObject(), nullptr);
    EXPECT_TRUE(page.m_page.name.IsEmpty());
    EXPECT_FALSE(page.m_page.noMove);
    page.Enable(FALSE);
    EXPECT_FALSE(page.IsEnabled());
    page.ShowObject(obj);
    EXPECT_EQ(std::u16string(page.m_page.name.View()), u"Second");
}

} // namespace
