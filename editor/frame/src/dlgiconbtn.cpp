// The icon buttons of the database window's dialogs: that module cannot reach the class, so
// the frame hands it a maker.
#include "vx/dbwindow/dbeditjoint.h"
#include "vx/frame/iconbtn.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/imagelist.h"

#include <QtGui/QImage>

void VxInstallDialogIconButtons()
{
    vx::dbwindow::SetIconButtonMaker(
        [](CWnd* dialog, UINT id, UINT bitmapId, COLORREF transparent) -> std::shared_ptr<void> {
            // The picture first: once the control is replaced the button must stay.
            CBitmap bitmap;
            if (!dialog || !dialog->GetDlgItem(int(id)) || !vx::LoadBitmapResource(bitmap, bitmapId))
                return nullptr;
            const QImage picture = bitmap.ToImage();
            if (picture.isNull())
                return nullptr;
            auto button = std::make_shared<CIconButton>();
            if (!button->Setup(id, dialog, nullptr, -1, 0))
                return nullptr;
            button->SetIconImage(picture, transparent);
            return button;
        });
}
