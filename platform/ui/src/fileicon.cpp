/*
 * Turns a file name into a square icon by trying theme icons for its MIME type, then a generic
 * text icon, the style's file icon, and last a page drawn by hand.
 */
#include "vx/ui/fileicon.h"

#include "vx/ui/imagelist.h"

#include <QtCore/QMimeDatabase>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace {

QImage PlainPage(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // At size 32 the margin is 5 and the rectangle 21 wide; the minimum of 1 covers sizes below 6.
    const int m = std::max(1, size / 6);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(m, 0, size - 2 * m - 1, size - 1);
    return img;
}

} // namespace

HICON vx::LoadFileTypeIcon(const CString& path, int size)
{
    if (size < 1)
        return nullptr;
    QIcon icon;
    const QMimeDatabase db;
    // MatchExtension goes by the name alone, so the file need not exist.
    const QMimeType type =
        db.mimeTypeForFile(QString::fromUtf16(path.GetString(), path.GetLength()), QMimeDatabase::MatchExtension);
    if (type.isValid()) {
        icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    // QApplication::style() needs a widgets application, so this step is skipped under any other
    // kind.
    if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    QImage img;
    if (!icon.isNull())
        img = icon.pixmap(size, size).toImage();
    if (img.isNull())
        img = PlainPage(size);
    else if (img.width() != size || img.height() != size)
        img = img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return vx::CreateIconFromImage(img.convertToFormat(QImage::Format_ARGB32));
}
