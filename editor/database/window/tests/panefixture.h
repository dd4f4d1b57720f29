// A database pane in a plain window over a label's binding, its document connected to a
// database the test writes.
#pragma once
#include "dbwindow_env.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/frame.h"

#include <memory>
#include <string>

namespace dbwtest {

// Writes the SQL into a file, connects a document to it, ties that document to the label's merge
// binding and puts a pane into a frame window. Derived fixtures run DBWindowTest::SetUp before
// MakePane, and TearDown undoes the chain from the window down to the label.
class PaneFixture : public DBWindowTest {
protected:
    // Call through ASSERT_NO_FATAL_FAILURE.
    void MakePane(const char* sql, bool shown = false)
    {
        const std::string path = Path("items.mdb");
        Sql(path, sql);
        label = std::make_unique<CVxDoc>();
        merge = label->CreateMergeBinding();
        doc = std::make_unique<CDBDocEx>(merge);
        // The unique_ptr owns the document, so the document must not delete itself as well.
        doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc->Connect(U(path), 0, u"", u"", u"", TRUE));
        merge->SetDBDoc(doc.get());
        window = new CFrameWnd;
        ASSERT_TRUE(window->Create(nullptr, u"Label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 500), nullptr, 0));
        if (shown)
            window->ShowWindow(SW_SHOW);
        pane = new CDBMainWnd;
        ASSERT_TRUE(pane->CreatePane(window, CRect(0, 0, 800, 400), doc.get()));
    }
    void TearDown() override
    {
        // The window goes while the document its pane shows still exists; messages left over are
        // pumped before that document is freed.
        if (window && window->GetSafeHwnd())
            window->DestroyWindow();
        window = nullptr;
        vx::PumpMessages();
        if (merge)
            merge->SetDBDoc(nullptr);
        doc.reset();
        label.reset();
        DBWindowTest::TearDown();
    }

    std::unique_ptr<CVxDoc> label;
    CDBMerge* merge = nullptr;
    std::unique_ptr<CDBDocEx> doc;
    CFrameWnd* window = nullptr;
    CDBMainWnd* pane = nullptr;
};

} // namespace dbwtest
