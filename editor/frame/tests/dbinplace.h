// Opening a database file in a label window for editing in place, the mode dialog answered.
#pragma once
#include "vx/dbwindow/dbfiles.h"
#include "vx/frame/childfrm.h"
#include "vx/ui/wnd.h"

#include "editorwindows.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <string>

namespace frametest {

inline BOOL OpenDatabaseInPlace(CChildFrame* child, const std::string& path)
{
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (auto* mode = dynamic_cast<CDBModeDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()))) {
            mode->CheckRadioButton(IDC_DB_MODE_READONLY, IDC_DB_MODE_ORIGINAL, IDC_DB_MODE_ORIGINAL);
            mode->SendMessage(WM_COMMAND, MAKELONG(IDC_DB_MODE_ORIGINAL, BN_CLICKED));
            mode->SendMessage(WM_COMMAND, IDOK);
        }
    });
    timer.start(10);
    const BOOL opened = child->OpenDatabase(Wide(path), 0);
    timer.stop();
    return opened;
}

} // namespace frametest
