// Stand-in for the page tabs' splitter of the child frame (built by the frame module later):
// what the document model uses of it. The label view (vx/view/vxview.h) and the cut lines
// (vx/view/cutline.h) are the view module's own; this header hands its callers on to them.
// Replace this header and src/viewservices.cpp when the frame module lands.
#pragma once
#include "vx/base/collections.h"
#include "vx/ui/view.h"
#include "vx/view/cutline.h"
#include "vx/view/vxview.h"

class CVxObj;
class CVxDoc;
class CVxView;
class CVxPanel;
class CDC;
class COleDataObject;
class CArchive;
class CLbxFile;
namespace vx {
class XmlElement;
}

// The splitter that holds a label view and the page tabs.
class CLayoutSplitWnd : public CWnd {
    DECLARE_DYNAMIC(CLayoutSplitWnd)
public:
    virtual void RefreshPageTabs(LPCTSTR pageName);
    CString m_currentTab;
    int m_refreshCount = 0;
};
