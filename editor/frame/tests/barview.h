// What the property-bar kits share: the set-up of a page test and a label view made for a test,
// one of its own document's views, that keeps the property-bar messages (1145 to 1157) it gets.
#pragma once
#include "vx/document/vxdoc.h"
#include "vx/frame/proppage.h"
#include "vx/ui/msgbox.h"
#include "vx/view/vxview.h"

#include "uipack.h"

#include <memory>
#include <ostream>
#include <vector>

namespace bartest {

// One message the view got.
struct Sent {
    UINT message;
    WPARAM w;
    LPARAM l;
    bool operator==(const Sent& o) const { return message == o.message && w == o.w && l == o.l; }
};

inline std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "(" << s.message << ", " << INT_PTR(s.w) << ", " << s.l << ")";
}

inline bool IsBarMessage(UINT message) { return message >= 1145 && message <= 1157; }

// Joins the document when made and leaves it when deleted; the test deletes it.
class JoinedView : public CVxView {
public:
    explicit JoinedView(CVxDoc* doc)
    {
        Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0);
        doc->AddView(this);
    }
    ~JoinedView() override
    {
        if (m_pDocument)
            m_pDocument->RemoveView(this);
    }
    void PostNcDestroy() override {}
    std::vector<Sent> sent;
};

// The shipped resources, message boxes scripted, the page index variants as at start. Call
// through ASSERT_NO_FATAL_FAILURE.
inline void StartPageTest()
{
    ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
    vx::ScriptMessageBoxes({});
    ResetPageIndexVariants();
}

// A document whose one view, made here, is the active label view.
template <class View>
void OpenLabel(std::unique_ptr<CVxDoc>& doc, View*& view)
{
    doc = std::make_unique<CVxDoc>();
    doc->m_bAutoDelete = FALSE;
    view = new View(doc.get());
    vx::SetActiveVxView(view);
}

template <class View>
void CloseLabel(std::unique_ptr<CVxDoc>& doc, View* view)
{
    if (view) {
        view->DestroyWindow();
        delete view;
    }
    doc.reset();
}

} // namespace bartest
