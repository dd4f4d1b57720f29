/*
 * Checks CFolderBrowser without a real picker: answers are queued first, DoModal consumes one per
 * call, and the record then shows what each dialog was given. The closing call with an empty
 * script ends the scripting.
 */
#include "vx/ui/folderbrowser.h"

#include "vx/testing/testapp.h"
#include "vx/ui/commdlg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string S(const CString& s) { return std::u16string(s.GetString()); }

// Without a picker of its own the browser is the framework's folder dialog, which tests answer.
TEST(FolderBrowser, ShowsTheFrameworkDialogWithoutMnemonicAndTakesItsAnswer)
{
    vx::EnsureTestApplication();
    vx::CommonDialogAnswer ok;
    ok.paths = {CString(u"/chosen/folder")};
    vx::CommonDialogAnswer cancel;
    cancel.result = IDCANCEL;
    vx::ScriptCommonDialogs({ok, cancel});

    CFolderBrowser browser;
    browser.SetTitle(u"&Mappa választása");
    browser.SetPath(u"/start/here");
    EXPECT_EQ(browser.DoModal(), IDOK);
    EXPECT_EQ(S(browser.GetPathRef()), u"/chosen/folder");

    CFolderBrowser cancelled;
    cancelled.SetPath(u"/start/there");
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // Cancel leaves the path empty, so the start folder set above can't be mistaken for a choice.
    EXPECT_TRUE(cancelled.GetPathRef().IsEmpty());

    const auto calls = vx::CommonDialogRecord();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(S(calls[0].kind), u"folder");
    EXPECT_EQ(S(calls[0].title), u"Mappa választása");
    EXPECT_EQ(S(calls[0].initialDir), u"/start/here");
    EXPECT_EQ(S(calls[1].initialDir), u"/start/there");
    vx::ScriptCommonDialogs({}, false);
}

TEST(FolderBrowser, ATitleIdWithoutAStringKeepsTheTitle)
{
    vx::EnsureTestApplication();
    CFolderBrowser browser;
    browser.SetTitle(u"kept");
    // The UINT cast picks the overload that takes a string id; a failed lookup must not blank the
    // title.
    browser.SetTitle(UINT(65001));
    EXPECT_EQ(S(browser.GetTitle()), u"kept");
}

} // namespace
