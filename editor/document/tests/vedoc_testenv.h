// What the life-cycle and automation tests of the concrete document share: a frame that
// records what the document asked of it, and a label view that records inserts.
#pragma once
#include "docenv.h"

// The clipboard header names QString without including it.
#include <QtCore/QString>

#include "labelview.h"
#include "vx/ui/clipboard.h"

#include <string>
#include <vector>

namespace a10test {

// Answers at once and notes the arguments in call order, so a test reads the lists after the
// document call returns. Sent and posted commands are kept apart, because the difference is part
// of what is tested.
class Frame : public doctest::RecordingFrame {
public:
    BOOL SendCommandToMainFrame(UINT id) override
    {
        sent.push_back(id);
        return TRUE;
    }
    BOOL PostCommandToMainFrame(UINT id) override
    {
        posted.push_back(id);
        return TRUE;
    }
    void ActivateMainFrame(int code) override { shows.push_back(code); }
    bool IsInPrintPreview() override { return preview; }
    bool IsMainWindowEnabled() override { return enabled; }
    LRESULT SendToTextBoxBar(UINT m, WPARAM w, LPARAM l) override
    {
        textBoxSent.push_back({m, w, l, "send-textbox"});
        return 0;
    }
    // Cookies count up from 101, so none is 0, and an entry in revoked can be matched to its
    // registration: the second one gets 102.
    DWORD RegisterRunningDocument(CVxDoc*) override { return ++registrations + 100; }
    void RevokeRunningDocument(DWORD cookie) override { revoked.push_back(cookie); }

    std::vector<UINT> sent, posted;
    std::vector<doctest::Message> textBoxSent;
    std::vector<int> shows;
    std::vector<DWORD> revoked;
    DWORD registrations = 0;
    // Tests set this and enabled to choose what the document is told.
    bool preview = false;
    bool enabled = true;
};

} // namespace a10test

class A10TestView : public CModelTestView {
    DECLARE_DYNCREATE(A10TestView)
public:
    BOOL InsertTextFile(LPCTSTR path) override { return Note(u"text:", path); }
    BOOL InsertPartsFile(LPCTSTR path) override { return Note(u"parts:", path); }
    BOOL InsertPictureFile(LPCTSTR path) override { return Note(u"picture:", path); }
    UINT GetDataObjectKind(const COleDataObject& data) override
    {
        // The order is the priority: data offering both a bitmap and Unicode text counts as a
        // bitmap. 0 means neither is available.
        for (UINT f : {UINT(CF_DIB), UINT(CF_UNICODETEXT)})
            if (data.IsDataAvailable(f))
                return f;
        return 0;
    }
    BOOL DropDataObject(const COleDataObject&, UINT format, DWORD options) override
    {
        drops.push_back({format, options});
        return TRUE;
    }
    BOOL TestSingleHtmlImage(const COleDataObject&, CString& url) override
    {
        // The address is filled in either way; singleImage sets just the return value.
        url = u"http://pictures.example/one.png";
        return singleImage;
    }

    std::vector<std::u16string> inserts;
    std::vector<std::pair<UINT, DWORD>> drops;
    BOOL acceptInserts = TRUE;
    BOOL singleImage = TRUE;

private:
    BOOL Note(const char16_t* kind, LPCTSTR path)
    {
        // An insert is recorded even when acceptInserts makes it fail. The kind comes first, as in
        // "text:" followed by the path, and a null path leaves the kind alone.
        inserts.push_back(std::u16string(kind) + (path ? path : u""));
        return acceptInserts;
    }
};
