// Art text: the older curved-text kind of older labels. It only reaches a document from lbl
// archives and text runs, and is turned into arranged text (query 37) wherever it is met.
#pragma once
#include "vx/document/fontobj.h"

class CArtObj : public CFontObj {
    DECLARE_SERIAL(CArtObj)
public:
    // The layout has room for this many characters; longer texts are cut on reading.
    static constexpr int kMaxChars = 100;

    CArtObj();

    void Serialize(CArchive& ar) override;
    CVxObj* Clone() override;
    void GetTypeName(CString& text) override;
    UINT HasStyle(UINT mask) override;
    BOOL EditProperties() override;
    // 37: replaces the object held at *(CVxObj**)arg by an arranged text and deletes itself.
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
    void GetText(CString& text, int part = 0) override;
    BOOL SetText(LPCTSTR text, int flag = 0) override;

    // The default GuideParams of a guide style.
    static void DefaultGuideParams(int style, int out[6]);

    BYTE m_guideStyle = 0;
    int m_orient = 0;
    int m_space = 1;
    int m_distance = 0;
    int m_sqFont = 1;
    int m_fitFont = 1;
    int m_guideEnable = 1;
    CString m_text;
    int m_guideParams[6]{};
    int m_layoutDirty = 3;
    int m_resizeOnTextChange = 0;
};
