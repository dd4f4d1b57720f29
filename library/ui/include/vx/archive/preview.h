// The preview pane under the file list: the current file's thumbnail and text, or a message.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/view.h"

class CPreView : public CView {
    DECLARE_DYNCREATE(CPreView)
public:
    CPreView();
    ~CPreView() override;

    // An empty path clears text and picture.
    BOOL SetFile(const CString& path, const CString& displayName);
    // Type 1-3.
    BOOL SetMessage(int type);
    void ClearMessage();
    void SetZoom(int percent, BOOL bReload);
    LRESULT OnReload(WPARAM, LPARAM);
};
