// Stand-in for the text-bearing object kinds (built by the text module later): a text kept as
// one string, enough for links, hit tests and the document's kind tests. Replace this header
// and src/textservices.cpp when that module lands.
#pragma once
#include "vx/vxobj.h"

class CFontObj : public CVxObj {
    DECLARE_DYNCREATE(CFontObj)
public:
    CFontObj() = default;
    explicit CFontObj(const RECT& r) : CVxObj(r) {}

    CVxObj* Clone() override;
    void GetText(CString& text, int part = 0) override;
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    void SetRightToLeft(BOOL on, CVxView* context) override;

    // The Thai face refresh and the re-resolution against the installed fonts.
    virtual void RefreshFont() { ++m_fontRefreshes; }
    virtual BOOL IsFontChanged() { ++m_fontRefreshes; return FALSE; }

    CString m_text;
    BOOL m_rightToLeft = FALSE;
    int m_fontRefreshes = 0;
};

class CTextObj : public CFontObj {
    DECLARE_DYNCREATE(CTextObj)
public:
    CTextObj() = default;
    explicit CTextObj(const RECT& r) : CFontObj(r) {}
    CVxObj* Clone() override;
    void GetTypeName(CString& text) override;
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
};
