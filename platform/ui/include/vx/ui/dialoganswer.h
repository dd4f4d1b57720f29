// For tests of dialogs: answers the next modal dialog of the framework once, from the event loop the
// dialog runs; the timer dies with the object, so an answer that found no dialog never
// reaches the next case.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"
#include "vx/ui/msg.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <functional>
#include <string>
#include <vector>

namespace vx::test {

class DialogAnswer {
public:
    // The action works the dialog's controls; then the button (IDOK, IDCANCEL) closes it.
    DialogAnswer(std::function<void(CDialog&)> act, int button)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act), button] {
            auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (!dialog)
                return;
            shown = true;
            dialog->GetWindowText(caption);
            act(*dialog);
            dialog->SendMessage(WM_COMMAND, WPARAM(button), 0);
        });
        timer_.start(0);
    }
    bool shown = false;
    CString caption;

private:
    QTimer timer_;
};

// The texts of a combo box of the dialog, in order.
inline std::vector<std::u16string> ComboItems(CDialog& dialog, int id)
{
    std::vector<std::u16string> items;
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(id));
    for (int i = 0; combo && i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        items.emplace_back(text.GetString());
    }
    return items;
}

// Selects the item of that text; false when the combo box has none.
inline bool ChooseComboItem(CDialog& dialog, int id, const char16_t* text)
{
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(id));
    const int at = combo ? combo->FindStringExact(-1, text) : -1;
    if (at < 0)
        return false;
    combo->SetCurSel(at);
    return true;
}

} // namespace vx::test
