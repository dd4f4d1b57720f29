// What the folder tree's tests share: a real library document on a temporary library (as the
// document's own tests make one), shown in a folder view inside a popup window.
#pragma once

#include "docfixture.h"

#include "vx/archive/folderview.h"
#include "vx/contents/shelverdoc.h"
#include "vx/testing/testapp.h"
#include "vx/ui/doc.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::test {

inline std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

// Scripted message boxes with these answers and an empty record.
inline void ScriptBoxes(std::vector<int> answers = {})
{
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes(std::move(answers));
}

class TreeTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        vx::EnsureTestApplication();
        app.mode = 3;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"library", WS_POPUP, CRect(0, 0, 420, 900), nullptr, 0));
    }
    void TearDown() override
    {
        if (view && view->GetSafeHwnd())
            view->DestroyWindow();
        view = nullptr;
        parent.DestroyWindow();
        DocTest::TearDown();
    }
    // The library opened and shown in a new folder view.
    void Show()
    {
        Open();
        // The test owns the document: the view going does not delete it.
        doc->m_bAutoDelete = FALSE;
        view = new CFolderView;
        CCreateContext context;
        context.m_pCurrentDoc = doc.get();
        ASSERT_TRUE(view->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 420, 900), &parent,
                                   AFX_IDW_PANE_FIRST, &context));
        parent.ShowWindow(SW_SHOW);
        view->OnInitialUpdate();
    }
    CTreeCtrlEx& Tree() { return view->GetTreeCtrl(); }
    CTreeItemRef ItemOf(vx::contents::FolderNode* node) { return view->FindItemByPath(doc->GetFolderPath(node)); }
    // The centre of the item's text, in the view's client coordinates.
    CPoint PointOf(const CTreeItemRef& item)
    {
        Tree().EnsureVisible(item.m_hItem);
        CRect r;
        EXPECT_TRUE(Tree().GetItemRect(item.m_hItem, &r, TRUE));
        return CPoint(r.left + r.Width() / 2, r.top + r.Height() / 2);
    }
    std::vector<std::u16string> ChildTexts(const CTreeItemRef& item)
    {
        std::vector<std::u16string> out;
        for (CTreeItemRef c = item.GetChild(); !c.IsNull(); c = c.GetNextSibling())
            out.push_back(U(c.GetText()));
        return out;
    }
    vx::contents::FolderNode* NewFolder(vx::contents::FolderNode* parentNode, const CString& name)
    {
        return doc->NewFolderNode(parentNode, name);
    }

    CWnd parent;
    CFolderView* view = nullptr;
};

} // namespace vx::test
