// What the in-place editing tests share: the font environment, the shipped resources, texts in
// a monospaced font laid out without a view, and the view hooks reset around every test.
#pragma once
#include "font_test_env.h"
#include "vx/document/vxdoc.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TextEditTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
        vx::SetTextEditViewHooks({});
        vx::SetTextInnerObjectDialog({});
        vx::SetTextFieldChoice({});
        CTextObj::DefaultRightToLeft() = FALSE;
    }
    void TearDown() override
    {
        vx::SetTextEditViewHooks({});
        vx::SetTextInnerObjectDialog({});
        vx::SetTextFieldChoice({});
        CTextObj::DefaultRightToLeft() = FALSE;
        FontEnvTest::TearDown();
    }
    // A FREE text in Liberation Mono 10 pt, laid out, being edited.
    static std::unique_ptr<CTextObj> Text(const char16_t* text, const RECT& r = RECT{0, 0, 2000, 400})
    {
        auto t = std::make_unique<CTextObj>(r);
        t->m_font = Font();
        t->SetText(text);
        t->m_editing = TRUE;
        return t;
    }
    // A text in Liberation Mono 10 pt placed in the document, which owns it; its text is set
    // once it is placed.
    static CTextObj* AddText(CVxDoc& doc, const RECT& r, const char16_t* text = nullptr)
    {
        auto* t = new CTextObj(r);
        t->m_font = Font();
        doc.AddObject(t, FALSE, 0);
        if (text)
            t->SetText(text);
        return t;
    }
    static std::u16string Plain(const CTextObj& t) { return std::u16string(t.m_plainText.GetString()); }
    static std::vector<CVxString*> Runs(const CTextObj& t)
    {
        std::vector<CVxString*> out;
        for (POSITION pos = t.m_runs.GetHeadPosition(); pos;)
            out.push_back(static_cast<CVxString*>(const_cast<CObList&>(t.m_runs).GetNext(pos)));
        return out;
    }
    static std::u16string RunText(const CVxString* run)
    {
        std::u16string s;
        for (INT_PTR i = 0; i < run->GetSize(); ++i)
            s.push_back(char16_t(run->GetAt(i)));
        return s;
    }
    static void Select(CTextObj& t, int from, int to)
    {
        t.m_selStart = from;
        t.m_selEnd = t.m_caretPos = to;
    }
    // A stand-in for a view that is only passed along, never used by the text itself.
    static CVxView* FakeView()
    {
        alignas(16) static char storage[16];
        return reinterpret_cast<CVxView*>(storage);
    }
};
