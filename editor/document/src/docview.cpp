/*
 * Keeps a list of the live view objects, so that a view handle can be turned back into its object.
 * Construction adds an entry, destruction removes it, and an unknown or null handle gives null.
 */
#include "vx/document/docview.h"

#include <algorithm>
#include <vector>

namespace {
// Few views live at once: a list is enough.
std::vector<IVxDocView*>& Views()
{
    static auto* views = new std::vector<IVxDocView*>;
    return *views;
}
} // namespace

IVxDocView::IVxDocView(CVxView* handle) : m_handle(handle) { Views().push_back(this); }

IVxDocView::~IVxDocView()
{
    auto& views = Views();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

IVxDocView* vx::DocView(CVxView* handle)
{
    if (!handle)
        return nullptr;
    for (IVxDocView* view : Views())
        if (view->GetVxView() == handle)
            return view;
    return nullptr;
}
