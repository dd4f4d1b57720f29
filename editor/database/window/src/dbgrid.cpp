// The database grid: its state, the reading of bound rows as they are shown, and the table view
// that shows it.
#include "vx/text/font.h"
#include "vx/dbwindow/dbgrid.h"

#include "vx/base/profile.h"
#include "vx/data/adodefs.h"
#include "vx/data/error.h"
#include "vx/dbwindow/flexsource.h"
#include "vx/gdi/gdiobj.h"
#include "vx/print/printdc.h"
#include "vx/ui/keyscan.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QPolygon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <cstdlib>

using vx::data::Variant;

namespace {
// 15 twips to a pixel at 96 pixels per inch.
constexpr long kTwipsPerPixel = 15;
// At 15 twips to a pixel these come to 64 pixels for a column, 19 for a row and 7 for a character.
// The row height and character width are lower limits as well: DefaultRowHeightFor and
// CharTwipsFor go above them for a larger font and not below.
constexpr long kDefaultColWidth = 960;
constexpr long kDefaultRowHeight = 285;
constexpr long kCharTwips = 105;
// The rows kept read from the source, so that painting a row reads its record once.
constexpr long kReadAheadRows = 64;

// A COLORREF holds red in its lowest byte, then green, then blue. 0xFF8000 therefore gives red
// 0x00, green 0x80 and blue 0xFF, the reverse of the usual web notation.
QColor FromColorRef(long c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
} // namespace

// The model the table view shows: every grid row and column, the fixed ones as plain cells.
class DBGridModel : public QAbstractTableModel {
public:
    // The model keeps no data of its own. Each count and value is asked of the grid when Qt wants
    // it, so a change in the number of rows or columns has to be followed by Reset, which the grid
    // does in Changed.
    explicit DBGridModel(CDBGrid& grid) : grid_(grid) {}
    // A table has no child rows, so any valid parent has a count of 0; the same holds for the
    // columns.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(grid_.m_nRows); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(grid_.m_nCols); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const long r = index.row(), c = index.column();
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            // A boolean first column is shown as a check box through the check state role, so its
            // text is held back. The fixed rows still show their text there.
            if (c == 0 && r >= grid_.m_nFixedRows && grid_.GetColDataType(0) == flexDTBoolean)
                return {};
            grid_.NoteRowsShown(r, r);
            return QString::fromStdU16String(std::u16string(grid_.GetTextMatrix(r, c).View()));
        }
        // The check state is for display: flags does not offer user checking and setData takes the
        // edit role alone, so a change of the box has to come through the grid's SetCell.
        if (role == Qt::CheckStateRole && c == 0 && r >= grid_.m_nFixedRows && grid_.GetColDataType(0) == flexDTBoolean)
            return grid_.GetCell(flexcpChecked, r, 0) == flexChecked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::BackgroundRole) {
            // GetCell answers -1 for a colour that was not set. The test is for 0 and above
            // because 0 is a real colour, black.
            const long back = grid_.GetCell(flexcpBackColor, r, c);
            if (back >= 0)
                return QBrush(FromColorRef(back));
            if (r < grid_.m_nFixedRows || c < grid_.m_nFixedCols)
                return QBrush(QColor(0xF0, 0xF0, 0xF0));
            // The cells keep the window colour; the empty area shows the grid's background.
            return QBrush(Qt::white);
        }
        if (role == Qt::ForegroundRole) {
            const long fore = grid_.GetCell(flexcpForeColor, r, c);
            if (fore >= 0)
                return QBrush(FromColorRef(fore));
        }
        if (role == Qt::TextAlignmentRole) {
            // The cell's own alignment wins, and a negative one means the column's applies.
            // Anything but flexAlignRightCenter is drawn to the left, the general alignment
            // included.
            long a = grid_.GetCell(flexcpAlignment, r, c);
            if (a < 0)
                a = grid_.GetColAlignment(c);
            return int((a == flexAlignRightCenter ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Fixed cells stay out of editing here, and UserEdit tests the same bounds again, since
        // SetTextMatrix itself would accept a header cell.
        if (grid_.m_nEditable && index.row() >= grid_.m_nFixedRows && index.column() >= grid_.m_nFixedCols)
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        const std::u16string text = value.toString().toStdU16String();
        // The edit goes through UserEdit and not straight to SetTextMatrix, so the owner can
        // cancel or refuse it. No dataChanged is sent from here; a text that is stored leads to
        // Repaint in SetTextMatrix.
        return grid_.UserEdit(index.row(), index.column(), CString(text.c_str()));
    }
    // A reset makes the view drop what it knows of the layout, so the caller must set column
    // widths, hidden columns and row heights again afterwards, as Changed does.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void Repaint()
    {
        // An empty grid has no valid corner cells to name in the signal, so nothing is sent for
        // it.
        if (rowCount() && columnCount())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

private:
    CDBGrid& grid_;
};

namespace {
// A column with a value list edits in a drop-down list; a list that starts with "|" takes
// other typed values too. A cell with a picture shows the record marker over its text.
class ComboListDelegate : public QStyledItemDelegate {
public:
    ComboListDelegate(CDBGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    // The list is looked up by column alone, so the cells of one column share it. An empty list
    // leaves the choice of editor to Qt.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CString list = grid_.GetColComboList(index.column());
        if (list.IsEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        // For "|A|B" the split gives an empty entry, "A" and "B"; the empty one is removed and the
        // combo becomes editable. "A|B" gives two entries and a closed list.
        QStringList items = QString::fromStdU16String(std::u16string(list.View())).split(u'|');
        combo->setEditable(list[0] == u'|');
        if (list[0] == u'|')
            items.removeFirst();
        combo->addItems(items);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // On an editable combo this sets whatever text the cell has; on a closed one it can select
        // nothing but an entry with the same text.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Enter in the text editor: Ctrl+Enter types its character into the text instead of
    // ending the edit; a key the owner swallows does nothing.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(object);
        if (edit && event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // The editor does not know its cell, so the grid's current row and column stand
                // for it. They have to agree with the cell being edited for the owner to be told
                // the right one.
                const long r = grid_.GetRow(), c = grid_.GetCol();
                const Qt::KeyboardModifiers m = k->modifiers();
                // The shift state is a bit sum: 1 for Shift, 2 for Ctrl, 4 for Alt.
                // Ctrl+Shift+Enter arrives as 3. The same sum is used in GridKeys and read by
                // UserClick.
                const int shift = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                                  (m & Qt::AltModifier ? 4 : 0);
                // A result of 0 means the owner took the key. Returning true keeps the event from
                // the base class, which would otherwise commit the text and close the editor.
                if (grid_.UserEditKeyDown(r, c, VK_RETURN, shift) == 0)
                    return true;
                if (m & Qt::ControlModifier) {
                    // The owner may replace character 10 by another one, which is then inserted at
                    // the caret in place of any selected text, or return 0 to have nothing
                    // inserted. Either way the editor stays open.
                    if (const UINT ch = grid_.UserEditKeyPress(r, c, 10))
                        edit->insert(QString(QChar(char16_t(ch))));
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The combo's shown text is what gets stored, not the index of the entry, so typed values
        // and listed ones take the same way through the model's setData.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const long r = index.row(), c = index.column();
        if (grid_.GetCell(flexcpPicture, r, c) == 0)
            return;
        // The record marker: an arrow towards the record, pointing the way the text reads.
        const bool rtl = grid_.GetRightToLeft();
        const QRect cell = option.rect;
        // The height is kept between 3 and 9 pixels and made odd, so that the tip lies on a middle
        // line. A cell 19 pixels high gives min(15, 9) = 9 and a width of 9 / 2 + 1 = 5.
        const int h = std::max(3, std::min(cell.height() - 4, 9)) | 1;
        const int w = h / 2 + 1;
        const int pad = 2;
        const bool atLeft = grid_.GetCell(flexcpPictureAlignment, r, c) == 1;
        // QRect's right() is the last pixel inside the cell, hence the + 1: with a right edge of
        // 63, a pad of 2 and a width of 5, the arrow covers pixels 57 to 61.
        const int left = atLeft ? cell.left() + pad : cell.right() - pad - w + 1;
        const int top = cell.top() + (cell.height() - h) / 2;
        QPolygon arrow;
        if (rtl)
            arrow << QPoint(left + w - 1, top) << QPoint(left + w - 1, top + h - 1) << QPoint(left, top + h / 2);
        else
            arrow << QPoint(left, top) << QPoint(left, top + h - 1) << QPoint(left + w - 1, top + h / 2);
        // The painter is shared with the cells drawn after this one, so its pen, brush and render
        // hint are put back when the arrow is done.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::black);
        painter->setBrush(Qt::black);
        painter->drawPolygon(arrow);
        painter->restore();
    }

private:
    CDBGrid& grid_;
};
} // namespace

namespace {
// Presses on the header row of the table view: a release reports how far the mouse moved, a
// move past the drag distance starts the fields' drag.
class HeaderMouse : public QObject {
public:
    HeaderMouse(CDBGrid& grid, QTableView& view) : QObject(&view), grid_(grid), view_(view) {}
    // The result is false for every event, so the view goes on handling the mouse itself.
    // Pressing, moving and releasing are tied together by pressed_, dragging_, col_ and start_.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex at = view_.indexAt(e->position().toPoint());
            // Row 0 alone counts as the header here, whatever the number of fixed rows. A press
            // elsewhere leaves pressed_ false, and the move and release that follow are then
            // ignored.
            pressed_ = e->button() == Qt::LeftButton && at.isValid() && at.row() == 0;
            col_ = at.column();
            start_ = e->position().toPoint();
            dragging_ = false;
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (pressed_ && !dragging_ && (e->buttons() & Qt::LeftButton) &&
                (e->position().toPoint() - start_).manhattanLength() >= QApplication::startDragDistance()) {
                // Set before the owner is called, so that moves delivered while it handles the
                // drag cannot start a second one, and the release is not reported as a click on
                // the header.
                dragging_ = true;
                grid_.UserDragHeader();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (pressed_ && !dragging_) {
                const QPoint d = e->position().toPoint() - start_;
                // The owner gets the signed distance from the press, in pixels, and the column
                // that was pressed, which may differ from the one under the mouse at release.
                grid_.UserHeaderRelease(col_, d.x(), d.y());
            }
            pressed_ = dragging_ = false;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    CDBGrid& grid_;
    QTableView& view_;
    bool pressed_ = false;
    bool dragging_ = false;
    long col_ = -1;
    QPoint start_;
};
} // namespace

namespace {
// The borders of the fixed cells size what they bound: a column's end border in the fixed rows
// sizes the column, a row's lower border in the fixed columns the row. The mouse over such a
// border shows the sizing cursor; a press there is the sizing's alone, not a click or a drag.
class ResizeMouse : public QObject {
public:
    ResizeMouse(CDBGrid& grid, QTableView& view) : QObject(&view), grid_(grid), view_(view) {}
    // A press on a border leads to one of two states, both lasting until the release: active_, in
    // which the moves change the size, or refused_, in which they are swallowed. Returning true
    // keeps the event from the view and from HeaderMouse, which is asked after this filter.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            if (refused_)
                return true;
            if (active_) {
                Follow(p);
                return true;
            }
            // With no button down this is mere hovering, and only the cursor is affected. The
            // event is passed on, so the view still gets its hover moves.
            if (e->buttons() == Qt::NoButton) {
                const Target t = Hit(p);
                if (t.row >= 0)
                    view_.viewport()->setCursor(Qt::SplitVCursor);
                else if (t.col >= 0)
                    view_.viewport()->setCursor(Qt::SplitHCursor);
                else
                    view_.viewport()->unsetCursor();
            }
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            // A second button pressed while a sizing is under way must not restart it from the
            // size reached so far.
            if (active_)
                return true;
            if (e->button() != Qt::LeftButton)
                return false;
            const Target t = Hit(e->position().toPoint());
            if (t.row < 0 && t.col < 0)
                return false;
            // A double click on a border does nothing, but it is swallowed so that it does not
            // open the editor of the cell beside it.
            if (event->type() == QEvent::MouseButtonDblClick)
                return true;
            // A refused sizing is still no click on the fixed cell, nor a selection by the moves
            // that follow.
            if (!grid_.UserBeginResize(t.col >= 0 ? -1 : t.row, t.col)) {
                refused_ = true;
                return true;
            }
            // The starting point and size are kept for the whole sizing. Follow works from them
            // and not from the last move, so rounding does not add up, and going back to the start
            // restores the old size.
            target_ = t;
            start_ = e->position().toPoint();
            startTwips_ = t.col >= 0 ? grid_.GetColWidth(t.col) : grid_.GetRowHeight(t.row);
            active_ = true;
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (refused_) {
                refused_ = false;
                return true;
            }
            if (!active_)
                return false;
            // The place of the release counts as a last move, so the owner is told of the end of
            // the sizing once the final size is set.
            Follow(static_cast<QMouseEvent*>(event)->position().toPoint());
            active_ = false;
            view_.viewport()->unsetCursor();
            grid_.UserEndResize(target_.col >= 0 ? -1 : target_.row, target_.col);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // At most one of the two is set: a column border that is found is returned before the rows are
    // looked at. Both at -1 means there is no border within reach.
    struct Target {
        long row = -1;
        long col = -1;
    };
    static constexpr int kSlack = 3;

    Target Hit(QPoint p) const
    {
        Target t;
        const long fixedRows = std::min(grid_.GetFixedRows(), grid_.GetRows());
        const long fixedCols = std::min(grid_.GetFixedCols(), grid_.GetCols());
        const int rowAt = view_.rowAt(p.y()), colAt = view_.columnAt(p.x());
        const bool rtl = view_.isRightToLeft();
        // One more than the slack, so with the <= tests below a first border is accepted at up to
        // 4 pixels. Each later one has to be at least as near as the best so far.
        int best = kSlack + 1;
        if (rowAt >= 0 && rowAt < fixedRows) {
            // The last of equally near borders, so that a column sized to nothing can be found.
            for (long c = 0; c < grid_.GetCols(); ++c) {
                if (view_.isColumnHidden(int(c)))
                    continue;
                // In a right-to-left table a column ends at its left side, so the left position is
                // itself the border. Otherwise a column at 100 that is 64 wide has its border at
                // 164.
                const int left = view_.columnViewportPosition(int(c));
                const int edge = rtl ? left : left + view_.columnWidth(int(c));
                const int d = std::abs(p.x() - edge);
                if (d <= best) {
                    best = d;
                    t.col = c;
                }
            }
            if (t.col >= 0)
                return t;
        }
        if (colAt >= 0 && colAt < fixedCols) {
            // Only the rows within reach of the mouse: a table may have very many.
            const int first = view_.rowAt(std::max(0, p.y() - kSlack));
            int last = view_.rowAt(p.y() + kSlack);
            // Below the last row rowAt finds nothing, so the search runs to the end of the table
            // and the last row's lower border can still be caught.
            if (last < 0)
                last = int(grid_.GetRows() - 1);
            // With no row at the upper end of the reach, first is -1 and the loop does not run at
            // all.
            for (long r = first; first >= 0 && r <= last; ++r) {
                const int top = view_.rowViewportPosition(int(r));
                const int d = std::abs(p.y() - (top + view_.rowHeight(int(r))));
                if (d <= best) {
                    best = d;
                    t.row = r;
                }
            }
        }
        return t;
    }
    // The size follows the mouse in whole pixels from where the press began.
    void Follow(QPoint p)
    {
        if (target_.col >= 0) {
            // Dragging left widens a column when the table runs right to left, so the difference
            // is turned round. A column of 960 twips dragged 10 pixels outwards becomes 960 + 10 *
            // 15 = 1110 twips.
            const int dx = view_.isRightToLeft() ? start_.x() - p.x() : p.x() - start_.x();
            grid_.SetColWidth(target_.col, std::max(0L, startTwips_ + long(dx) * kTwipsPerPixel));
        } else {
            // A row keeps at least one pixel, 15 twips, while a column may go down to 0.
            const long twips = std::max(kTwipsPerPixel, startTwips_ + long(p.y() - start_.y()) * kTwipsPerPixel);
            grid_.SetRowHeight(target_.row, twips);
        }
    }

    CDBGrid& grid_;
    QTableView& view_;
    bool active_ = false;
    bool refused_ = false;
    Target target_;
    QPoint start_;
    long startTwips_ = 0;
};
} // namespace

namespace {
// The keys of the table the grid's owner is told of: Shift and Ctrl (together they switch the
// reading direction), and the keys the owner acts on itself.
UINT GridVirtualKey(int key)
{
    // Shift+Tab arrives from Qt as a key of its own, Backtab, so both map to VK_TAB and the shift
    // state tells them apart. A key that is not listed gives 0, and GridKeys does not report it to
    // the owner.
    switch (key) {
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_F3: return VK_F1 + 2;
    default: return 0;
    }
}

// Key presses on the table go to the grid's owner first; the table still handles them.
class GridKeys : public QObject {
public:
    GridKeys(CDBGrid& grid, QObject* parent) : QObject(parent), grid_(grid) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        // The two Shift keys differ only in their scan codes.
        if (k->key() == Qt::Key_Shift)
            grid_.SetRightShiftDown((vx::KeyScanFlags(*k) & 0xFF) == 0x36);
        const UINT vk = GridVirtualKey(k->key());
        if (!vk)
            return false;
        // The key going down is held as well, whatever state the event reports with it.
        Qt::KeyboardModifiers m = k->modifiers();
        // Pressing Shift while Ctrl is held thus reports 3 even if the event's own modifiers name
        // Ctrl alone. An owner watching for the two together depends on this.
        if (vk == VK_SHIFT || vk == VK_CONTROL)
            m |= vk == VK_SHIFT ? Qt::ShiftModifier : Qt::ControlModifier;
        grid_.UserKeyDown(vk, (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                                  (m & Qt::AltModifier ? 4 : 0));
        // The event is not consumed whatever the owner did with it, so cursor movement and the
        // start of an edit by the table follow the notice.
        return false;
    }

private:
    CDBGrid& grid_;
};
} // namespace

// Holds the grid's side of the Qt table. The view may be deleted by its parent widget, so each use
// has to test both this link and the view pointer.
struct CDBGrid::ViewLink {
    // Null once the table is gone, also when its parent window took it along.
    QPointer<QTableView> view;
    // A plain pointer, because the model is a child of the view and is deleted with it. It may be
    // used only while view is not null.
    DBGridModel* model = nullptr;
};

namespace {
constexpr LPCWSTR kFontSection = u"Database\\Font";

// The height is taken as points whatever its sign, unlike a GDI height in pixels. A height of 0
// leaves the size Qt gives a new font.
QFont ToQFont(const LOGFONTW& font)
{
    QFont f(QString::fromUtf16(font.lfFaceName));
    // A size edited into the profile by hand stays within what a grid can show.
    if (font.lfHeight != 0)
        f.setPointSize(std::min(std::abs(int(font.lfHeight)), 400));
    // Only the exact weight FW_BOLD counts as bold; any other weight, lighter or heavier, is shown
    // as normal.
    f.setBold(font.lfWeight == FW_BOLD);
    f.setItalic(font.lfItalic != 0);
    f.setUnderline(font.lfUnderline != 0);
    f.setStrikeOut(font.lfStrikeOut != 0);
    return f;
}
} // namespace

void LoadDatabaseGridFont(LOGFONTW& font)
{
    auto& profile = vx::CurrentProfile();
    const std::u16string name = profile.GetProfileStringW(kFontSection, u"Name", u"");
    // A missing face name means that no font was stored, and the other stored values are then not
    // read at all.
    if (name.empty()) {
        // The stock GUI font, its height turned into points.
        CGdiObject::GetStockObject(DEFAULT_GUI_FONT)->GetObject(sizeof(LOGFONTW), &font);
        // GDI gives the height in pixels, often negative. At 96 pixels per inch a height of -12
        // becomes 12 * 72 / 96 = 9 points, the same unit that the profile's Size entry uses.
        font.lfHeight = MulDiv(std::abs(int(font.lfHeight)), 72, 96);
        return;
    }
    font = LOGFONTW{};
    vx::SetFaceName(font, name);
    font.lfWidth = LONG(profile.GetProfileIntW(kFontSection, u"Width", 0));
    font.lfWeight = LONG(profile.GetProfileIntW(kFontSection, u"Weight", FW_NORMAL));
    font.lfItalic = BYTE(profile.GetProfileIntW(kFontSection, u"Italic", 0));
    font.lfStrikeOut = BYTE(profile.GetProfileIntW(kFontSection, u"StrikeOut", 0));
    font.lfUnderline = BYTE(profile.GetProfileIntW(kFontSection, u"Underline", 0));
    font.lfHeight = LONG(profile.GetProfileIntW(kFontSection, u"Size", 9));
    font.lfCharSet = BYTE(profile.GetProfileIntW(kFontSection, u"CharSet", DEFAULT_CHARSET));
}

// Writes the entries LoadDatabaseGridFont reads, with the height in points under Size. The notice
// comes last, so that an owner who loads the font again in answer finds the new values. The grids'
// own fonts are not touched here; that takes a call of SetGridFont.
void SaveDatabaseGridFont(const LOGFONTW& font)
{
    auto& profile = vx::CurrentProfile();
    profile.WriteProfileStringW(kFontSection, u"Name", font.lfFaceName);
    profile.WriteProfileInt(kFontSection, u"Width", int(font.lfWidth));
    profile.WriteProfileInt(kFontSection, u"Weight", int(font.lfWeight));
    profile.WriteProfileInt(kFontSection, u"Italic", font.lfItalic);
    profile.WriteProfileInt(kFontSection, u"StrikeOut", font.lfStrikeOut);
    profile.WriteProfileInt(kFontSection, u"Underline", font.lfUnderline);
    profile.WriteProfileInt(kFontSection, u"Size", int(font.lfHeight));
    profile.WriteProfileInt(kFontSection, u"CharSet", font.lfCharSet);
    NotifyGridOptionsChanged(kGridOptionFont);
}

namespace {
// The grids now made, so that a change of the options reaches each.
std::vector<CDBGrid*>& LiveGrids()
{
    static std::vector<CDBGrid*> grids;
    return grids;
}

// A row of the default height holds a line of the font and the cell's margins; never lower
// than the grid's own default.
long DefaultRowHeightFor(const QFont& font)
{
    // A font 13 pixels high gives (13 + 6) * 15 = 285 twips, just the grid's own default. One 20
    // pixels high gives 390, or 26 pixels.
    return std::max(kDefaultRowHeight, long(QFontMetrics(font).height() + 6) * kTwipsPerPixel);
}

// The average character of the font for automatic widths; never narrower than the grid's own.
long CharTwipsFor(const QFont& font)
{
    // An average width of 6 pixels would be 90 twips and is raised to 105; one of 8 pixels gives
    // 120.
    return std::max(kCharTwips, long(QFontMetrics(font).averageCharWidth()) * kTwipsPerPixel);
}
} // namespace

void NotifyGridOptionsChanged(UINT what)
{
    // A copy: an owner may close its grid on the notice.
    const std::vector<CDBGrid*> grids = LiveGrids();
    // Each pointer of the copy is looked up in the live list before it is used, because an earlier
    // owner's answer may have deleted that grid.
    for (CDBGrid* grid : grids)
        if (std::find(LiveGrids().begin(), LiveGrids().end(), grid) != LiveGrids().end() && grid->GetEvents())
            grid->GetEvents()->OnGridOptionsChanged(what);
}

CDBGrid::CDBGrid() : m_columns(1)
{
    m_nDefaultRowHeight = kDefaultRowHeight;
    LiveGrids().push_back(this);
    // The formatter turns a field's value into the text shown. Empty and null values, and those
    // that cannot be converted, become empty text, so painting a bound row does not fail over one
    // odd value.
    m_formatter = [](const Variant& v) {
        if (v.IsEmptyOrNull())
            return CString();
        if (v.vt() == VT_BSTR)
            return CString(v.AsString().c_str());
        Variant text;
        if (vx::data::ChangeType(v, VT_BSTR, &text) < 0)
            return CString();
        return CString(text.AsString().c_str());
    };
}

CDBGrid::~CDBGrid()
{
    // Taken off the list first, so that no option notice can reach a grid that is being torn down.
    // The window goes next, while the members still exist, since the model, the delegate and the
    // event filters refer back to them.
    std::erase(LiveGrids(), this);
    if (GetSafeHwnd())
        DestroyWindow();
}

// Builds the table and ties it to the grid. The model, delegate, event filters and connections all
// belong to the view, so they end with it. The link is filled in near the end, and the two colour
// setters come after that because they do nothing without a view.
QWidget* CDBGrid::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    m_view = std::make_unique<ViewLink>();
    auto* view = new QTableView(parentWidget);
    auto* model = new DBGridModel(*this);
    // Qt's setModel does not take ownership, so without this parent the model would outlive the
    // view.
    model->setParent(view);
    view->setModel(model);
    view->setItemDelegate(new ComboListDelegate(*this, view));
    // Dragging the scroll box tells which record the grid will show at its top.
    // (The view scrolls by rows, and row r holds record r.)
    QObject::connect(view->verticalScrollBar(), &QScrollBar::sliderMoved, view, [this, view](int value) {
        const CString tip = ScrollTipFor(std::max(1L, long(value)));
        if (!tip.IsEmpty())
            QToolTip::showText(QCursor::pos(), QString::fromStdU16String(std::u16string(tip.View())), view);
    });
    LoadDatabaseGridFont(m_gridFont);
    view->setFont(ToQFont(m_gridFont));
    m_nDefaultRowHeight = DefaultRowHeightFor(view->font());
    m_nCharTwips = CharTwipsFor(view->font());
    view->horizontalHeader()->hide();
    // The grid's fixed cells are its headers. A column is shown as wide as its twips say, the
    // narrow check column and a column sized to nothing too.
    view->horizontalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(int(m_nDefaultRowHeight / kTwipsPerPixel));
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    for (long c = 0; c < m_nCols; ++c)
        view->setColumnWidth(int(c), int(GetColWidth(c) / kTwipsPerPixel));
    // The signal carries neither the button nor the modifier keys, so UserClick runs with its
    // default arguments for both.
    QObject::connect(view, &QTableView::pressed, view, [this](const QModelIndex& index) {
        UserClick(index.row(), index.column());
    });
    // Brings moves made in the table, by key or mouse, into the grid's own state. When SetRow
    // moved the cursor, the grid already holds the new place, so the comparison keeps the owner
    // from being told twice.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [this](const QModelIndex& current, const QModelIndex&) {
                         if (current.isValid() && (current.row() != m_nRow || current.column() != m_nCol)) {
                             m_nRow = m_nRowSel = current.row();
                             m_nCol = m_nColSel = current.column();
                             if (m_pEvents)
                                 m_pEvents->OnGridRowColChange();
                         }
                     });
    view->viewport()->installEventFilter(new HeaderMouse(*this, *view));
    // Installed last, so that it sees a press on a border before the header's handling.
    view->viewport()->installEventFilter(new ResizeMouse(*this, *view));
    // Without tracking, moves arrive only while a button is held, and ResizeMouse could not change
    // the cursor over a border.
    view->viewport()->setMouseTracking(true);
    // Installed on the view and not on its viewport, since the view is what holds the keyboard
    // focus. While a cell is edited, the keys go to the editor and its delegate instead.
    view->installEventFilter(new GridKeys(*this, view));
    // Whole rows and columns, as the top row and left column count them; both follow the scroll
    // bars.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    // Each scroll bar reports into the top row or the left column. The bar counts shown columns
    // only, so its value is turned into an index before it is stored.
    for (Axis axis : {Axis::Rows, Axis::Cols}) {
        QScrollBar* bar = axis == Axis::Rows ? view->verticalScrollBar() : view->horizontalScrollBar();
        QObject::connect(bar, &QScrollBar::valueChanged, view, [this, view, axis](int value) {
            // A place asked for while redraw was off is not lost to the layout's reset.
            if (view->isVisible() && !PendingScroll(axis))
                ScrollPlace(axis) = IndexAtScrollPosition(axis, value);
        });
    }
    m_view->view = view;
    m_view->model = model;
    SetBackColorBkg(m_backColorBkg);
    SetSelectionColors(m_backColorSel, m_foreColorSel);
    return view;
}

// The font is remembered even without a table, but CreateWidget loads it again from the profile.
// With a table, the default row height and the character width follow the font; column widths stay
// until they are set or AutoSize runs.
void CDBGrid::SetGridFont(const LOGFONTW& font)
{
    m_gridFont = font;
    if (!m_view || !m_view->view)
        return;
    m_view->view->setFont(ToQFont(font));
    m_nDefaultRowHeight = DefaultRowHeightFor(m_view->view->font());
    m_nCharTwips = CharTwipsFor(m_view->view->font());
    m_view->view->verticalHeader()->setDefaultSectionSize(int(m_nDefaultRowHeight / kTwipsPerPixel));
    // Every row of the default height takes the new one.
    m_bPendingLayout = true;
    // Marked as pending before the test, so that with redraw off the new layout is made up for
    // when SetRedraw turns it on.
    m_bPendingChange = true;
    if (m_nRedraw)
        Changed(true);
}

void CDBGrid::SetBackColorBkg(COLORREF color)
{
    m_backColorBkg = color;
    if (!m_view || !m_view->view)
        return;
    QPalette palette = m_view->view->palette();
    // Base fills the part of the table without cells. The cells do not change with it, because the
    // model gives each of them a brush of its own.
    palette.setColor(QPalette::Base, FromColorRef(long(color)));
    m_view->view->setPalette(palette);
}

void CDBGrid::SetSelectionColors(COLORREF back, COLORREF fore)
{
    m_backColorSel = back;
    m_foreColorSel = fore;
    if (!m_view || !m_view->view)
        return;
    QPalette palette = m_view->view->palette();
    // Both groups get the colours, so the selection looks the same when the table loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, FromColorRef(long(back)));
        palette.setColor(group, QPalette::HighlightedText, FromColorRef(long(fore)));
    }
    m_view->view->setPalette(palette);
}

// The common end of changes to the grid. With layout set, the view is rebuilt and given its sizes
// again; otherwise the cells are just repainted. While redraw is off, the wish is noted, and a
// layout once asked for is not lost to later plain changes.
void CDBGrid::Changed(bool layout)
{
    // Done before any early return, because GetTextMatrix uses the cached row without a table and
    // with redraw off too.
    m_nCachedRow = -1;
    if (!m_view || !m_view->view)
        return;
    if (m_nRedraw == 0) {
        m_bPendingChange = true;
        m_bPendingLayout = m_bPendingLayout || layout;
        return;
    }
    if (layout || m_bPendingLayout) {
        m_view->model->Reset();
        for (long c = 0; c < m_nCols; ++c) {
            m_view->view->setColumnWidth(int(c), int(GetColWidth(c) / kTwipsPerPixel));
            m_view->view->setColumnHidden(int(c), GetColHidden(c));
        }
        // Only rows with a height of their own are listed here; the others take the vertical
        // header's default size. Heights kept for rows beyond the present count are passed over.
        for (const auto& [row, h] : m_rowHeights)
            if (row < m_nRows)
                m_view->view->setRowHeight(int(row), int(h / kTwipsPerPixel));
    } else {
        m_view->model->Repaint();
    }
    m_bPendingChange = m_bPendingLayout = false;
}

void CDBGrid::SetRedraw(long redraw)
{
    m_nRedraw = redraw;
    // The layout comes before the scrolling, because the reset moves the scroll bars and the
    // pending places have to be applied to the new range.
    if (redraw && m_bPendingChange)
        Changed(m_bPendingLayout);
    for (Axis axis : {Axis::Rows, Axis::Cols})
        if (redraw && PendingScroll(axis))
            ScrollToPlace(axis);
}

void CDBGrid::ClampCursor()
{
    // With no rows the upper limit is -1, and the outer maximum turns the result into 0. The
    // cursor of an empty grid is therefore 0, not -1, and does not name an existing cell.
    auto clamp = [](long v, long hi) { return std::max(0L, std::min(v, hi)); };
    m_nRow = clamp(m_nRow, m_nRows - 1);
    m_nRowSel = clamp(m_nRowSel, m_nRows - 1);
    m_nCol = clamp(m_nCol, m_nCols - 1);
    m_nColSel = clamp(m_nColSel, m_nCols - 1);
    m_nTopRow = clamp(m_nTopRow, m_nRows - 1);
    m_nLeftCol = clamp(m_nLeftCol, m_nCols - 1);
}

void CDBGrid::SetRows(long rows)
{
    rows = std::max(0L, rows);
    // A cell's key holds its row in the upper 32 bits and its column in the lower ones, so
    // shifting right by 32 gives the row. Without this cleaning, rows added later would show the
    // old texts.
    if (rows < m_nRows) {
        // Settings of removed rows go with them.
        std::erase_if(m_texts, [rows](const auto& e) { return long(e.first >> 32) >= rows; });
        std::erase_if(m_formats, [rows](const auto& e) { return long(e.first >> 32) >= rows; });
        std::erase_if(m_rowHeights, [rows](const auto& e) { return e.first >= rows; });
    }
    m_nRows = rows;
    // Must keep one entry for each row, as the selection is read by row number. Rows that are
    // added start out unselected.
    m_selected.resize(std::size_t(rows), 0);
    ClampCursor();
    Changed(true);
}

void CDBGrid::SetCols(long cols)
{
    cols = std::max(0L, cols);
    if (cols < m_nCols) {
        std::erase_if(m_texts, [cols](const auto& e) { return long(e.first & 0xFFFFFFFF) >= cols; });
        std::erase_if(m_formats, [cols](const auto& e) { return long(e.first & 0xFFFFFFFF) >= cols; });
    }
    m_nCols = cols;
    // The settings of the columns that remain, such as widths and lists, are kept; new columns get
    // the defaults, and those cut off are lost.
    m_columns.resize(std::size_t(cols));
    if (long(m_boundFields.size()) > cols)
        m_boundFields.resize(std::size_t(cols));
    ClampCursor();
    Changed(true);
}

// A row out of range is ignored, not clamped. Moving the cursor also collapses the selection, so a
// caller that wants a range sets the row first and SetRowSel after it.
void CDBGrid::SetRow(long row)
{
    if (row < 0 || row >= m_nRows)
        return;
    const bool moved = row != m_nRow;
    m_nRow = m_nRowSel = row;
    // The grid's state is already changed at this point, so the view's currentChanged handler sees
    // no difference and the owner gets the single notice below.
    if (m_view && m_view->view && m_nRedraw)
        m_view->view->setCurrentIndex(m_view->model->index(int(m_nRow), int(m_nCol)));
    if (moved && m_pEvents)
        m_pEvents->OnGridRowColChange();
}

void CDBGrid::SetCol(long col)
{
    if (col < 0 || col >= m_nCols)
        return;
    const bool moved = col != m_nCol;
    m_nCol = m_nColSel = col;
    if (moved && m_pEvents)
        m_pEvents->OnGridRowColChange();
}

void CDBGrid::SetRowSel(long row)
{
    if (row >= 0 && row < m_nRows)
        m_nRowSel = row;
}

void CDBGrid::SetColSel(long col)
{
    if (col >= 0 && col < m_nCols)
        m_nColSel = col;
}

// Gives the cursor cell first and the other end of the selection second. The corners are not
// sorted, so row2 may lie above row1 and col2 before col1.
void CDBGrid::GetSelection(long& row1, long& col1, long& row2, long& col2) const
{
    row1 = m_nRow, col1 = m_nCol, row2 = m_nRowSel, col2 = m_nColSel;
}

void CDBGrid::SetSelectionMode(long mode)
{
    if (mode == m_nSelectionMode)
        return;
    m_nSelectionMode = mode;
    // Marks made in list box mode are wiped on leaving it, so they do not come back when the mode
    // is set again.
    if (mode != flexSelectionListBox)
        std::fill(m_selected.begin(), m_selected.end(), 0);
    if (m_view && m_view->view)
        m_view->view->setSelectionBehavior(mode == flexSelectionListBox ? QAbstractItemView::SelectRows
                                                                       : QAbstractItemView::SelectItems);
}

BOOL CDBGrid::GetIsSelected(long row) const
{
    // The marks count only in list box mode; in other modes the answer is FALSE even for a row
    // that SetIsSelected marked.
    if (m_nSelectionMode != flexSelectionListBox || row < 0 || row >= long(m_selected.size()))
        return FALSE;
    return m_selected[std::size_t(row)] != 0;
}

void CDBGrid::SetIsSelected(long row, BOOL selected)
{
    if (row >= m_nFixedRows && row < long(m_selected.size()))
        m_selected[std::size_t(row)] = selected ? 1 : 0;
}

void CDBGrid::SetTopRow(long row)
{
    SetScrollPlace(Axis::Rows, row);
}

void CDBGrid::SetLeftCol(long col)
{
    SetScrollPlace(Axis::Cols, col);
}

// Stores the place first, kept within the existing rows or columns, so that the getters answer at
// once. The table follows now, or when redraw is turned on again.
void CDBGrid::SetScrollPlace(Axis axis, long index)
{
    const long count = axis == Axis::Rows ? m_nRows : m_nCols;
    ScrollPlace(axis) = std::max(0L, std::min(index, count - 1));
    if (!m_view || !m_view->view)
        return;
    // Scrolled once the rows and columns are laid out again.
    if (m_nRedraw == 0) {
        PendingScroll(axis) = true;
        return;
    }
    ScrollToPlace(axis);
}

bool CDBGrid::IsHiddenOn(Axis axis, long index) const
{
    return axis == Axis::Cols && GetColHidden(index);
}

// Counts the shown rows or columns before index. With column 1 hidden, column 3 is at position 2,
// because columns 0 and 2 come before it.
int CDBGrid::ScrollPositionOf(Axis axis, long index) const
{
    const long count = axis == Axis::Rows ? m_nRows : m_nCols;
    int position = 0;
    for (long i = 0; i < index && i < count; ++i)
        if (!IsHiddenOn(axis, i))
            ++position;
    return position;
}

// The reverse of ScrollPositionOf: with column 1 hidden, position 2 leads back to column 3. A
// position past the end gives the last shown index, and 0 comes back if there is none.
long CDBGrid::IndexAtScrollPosition(Axis axis, int position) const
{
    const long count = axis == Axis::Rows ? m_nRows : m_nCols;
    long last = 0;
    int n = 0;
    for (long i = 0; i < count; ++i) {
        if (IsHiddenOn(axis, i))
            continue;
        if (n++ == position)
            return i;
        last = i;
    }
    return last;
}

void CDBGrid::ScrollToPlace(Axis axis)
{
    // Cleared before the bar moves, because the valueChanged handler ignores its signal as long as
    // a place is pending.
    PendingScroll(axis) = false;
    QTableView* view = m_view ? m_view->view.data() : nullptr;
    if (!view)
        return;
    // The scroll range as the rows and columns are now.
    view->doItemsLayout();
    QScrollBar* bar = axis == Axis::Rows ? view->verticalScrollBar() : view->horizontalScrollBar();
    bar->setValue(ScrollPositionOf(axis, ScrollPlace(axis)));
    // A place the table cannot bring to its edge leaves it scrolled as far as it goes. A hidden
    // table has no size to measure yet and keeps the place asked for.
    if (view->isVisible())
        ScrollPlace(axis) = IndexAtScrollPosition(axis, bar->value());
}

BOOL CDBGrid::GetColIsVisible(long col) const
{
    // A column counts as visible when its left edge lies in the viewport, even if the rest is cut
    // off. Without a table the left column is all there is to go by.
    if (col < 0 || col >= m_nCols || GetColHidden(col))
        return FALSE;
    if (!m_view || !m_view->view)
        return col >= m_nLeftCol;
    const int x = m_view->view->columnViewportPosition(int(col));
    return x >= 0 && x < m_view->view->viewport()->width();
}

void CDBGrid::ShowCell(long row, long col)
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return;
    // Without a table, or with redraw off, this brings the place back only for cells above or left
    // of it. With a visible table, scrollTo moves the bars, and their handler stores the place
    // reached.
    if (row < m_nTopRow)
        m_nTopRow = row;
    if (col < m_nLeftCol)
        m_nLeftCol = col;
    if (m_view && m_view->view && m_nRedraw)
        m_view->view->scrollTo(m_view->model->index(int(row), int(col)));
}

void CDBGrid::SetRightToLeft(BOOL rtl)
{
    m_bRightToLeft = rtl;
    if (m_view && m_view->view)
        m_view->view->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
}

// A recordset and a flex source exclude each other, so setting one drops the other. The reader,
// the field map and the cached row belong to the old source and go as well, before DataRefresh
// builds them anew.
void CDBGrid::SetDataSource(vx::data::RecordsetPtr recordset)
{
    m_pFlex = nullptr;
    m_pSource = std::move(recordset);
    m_pReader.reset();
    m_boundFields.clear();
    m_nCachedRow = -1;
    if (!m_pSource) {
        Changed(true);
        return;
    }
    DataRefresh();
}

void CDBGrid::SetFlexDataSource(IVSFlexDataSource* source)
{
    m_pSource.reset();
    m_pReader.reset();
    m_boundFields.clear();
    m_nCachedRow = -1;
    m_pFlex = source;
    if (!m_pFlex) {
        Changed(true);
        return;
    }
    DataRefresh();
}

// Called through DataRefresh once m_pFlex is known to be set. It takes the number of rows and
// columns from the source; the cell texts are not copied but asked for each time by GetTextMatrix.
void CDBGrid::FlexRefresh()
{
    long fields = 0, records = 0;
    m_pFlex->GetFieldCount(&fields);
    m_pFlex->GetRecordCount(&records);
    const long fixed = std::max(m_nFixedCols, 0L);
    const long redraw = m_nRedraw;
    // With redraw off, SetCols and SetRows merely note their change, so the view is laid out once
    // at the end and not while the counts and headers are half done. The caller's setting is put
    // back afterwards.
    m_nRedraw = 0;
    SetCols(std::max(fixed, fields));
    SetRows(m_nFixedRows + std::max(0L, records));
    // The source numbers its fields as the grid numbers its columns.
    m_boundFields.assign(std::size_t(m_nCols), -1);
    for (long c = std::max(fixed, 2L); c < m_nCols; ++c) {
        m_boundFields[std::size_t(c)] = c - 2;
        if (m_nFixedRows > 0) {
            // The present header text is handed in, so a source that leaves the name alone keeps
            // the one already there.
            CString name = m_texts.count(Key(0, c)) ? m_texts[Key(0, c)] : CString();
            m_pFlex->GetFieldName(c, &name);
            m_texts[Key(0, c)] = name;
        }
    }
    m_nRedraw = redraw;
    m_bPendingLayout = true;
    m_bPendingChange = true;
    if (m_nRedraw)
        Changed(true);
}

// Lays the grid out for the bound recordset: a column for each field that can be shown and a row
// for each record. Widths and other settings of columns that remain are kept; the data types and
// header texts are taken from the fields.
void CDBGrid::DataRefresh()
{
    if (m_pFlex) {
        FlexRefresh();
        return;
    }
    if (!m_pSource)
        return;
    long records = 0;
    std::vector<long> fields;
    std::vector<long> types;
    std::vector<CString> names;
    try {
        // A clone of its own reads the rows, so showing them never moves the bound record.
        m_pReader = m_pSource->Clone(adLockReadOnly);
        // A recordset that cannot tell its size reports -1, which counts as no records here.
        records = std::max(0L, m_pSource->GetRecordCount());
        auto& all = m_pSource->GetFields();
        for (long i = 0; i < all.GetCount(); ++i) {
            const auto type = all.Item(i).GetType();
            // Binary fields have no text to show and get no column, so from there on a field's
            // number and its column's distance from the fixed ones differ.
            if (type == adBinary || type == adLongVarBinary)
                continue;
            fields.push_back(i);
            types.push_back(long(type));
            names.emplace_back(all.Item(i).GetName().c_str());
        }
    } catch (const vx::data::ComError&) {
        // If any step fails, the grid falls back to its fixed rows and columns, instead of showing
        // fields without a reader behind them.
        m_pReader.reset();
        records = 0;
        fields.clear();
    }
    const long fixed = std::max(m_nFixedCols, 0L);
    const long redraw = m_nRedraw;
    m_nRedraw = 0;
    SetCols(fixed + long(fields.size()));
    SetRows(m_nFixedRows + records);
    // Filled after SetCols, with one entry a column and -1 for the fixed ones. With one fixed
    // column and fields 0, 1 and 2, of which 1 is binary, the map becomes -1, 0, 2: column 2 shows
    // field 2.
    m_boundFields.assign(std::size_t(fixed), -1);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        m_boundFields.push_back(fields[i]);
        Column& column = Col(fixed + long(i));
        column.dataType = types[i] == adBoolean ? flexDTBoolean
                          : types[i] == adCurrency ? flexDTCurrency
                                                             : types[i];
        if (m_nFixedRows > 0)
            m_texts[Key(0, fixed + long(i))] = names[i];
    }
    m_nCachedRow = -1;
    m_nRedraw = redraw;
    m_bPendingLayout = true;
    m_bPendingChange = true;
    if (m_nRedraw)
        Changed(true);
}

long CDBGrid::GetBoundField(long col) const
{
    if (col < 0 || col >= long(m_boundFields.size()))
        return -1;
    return m_boundFields[std::size_t(col)];
}

Variant CDBGrid::GetRowBookmark(long row) const
{
    // An empty result covers fixed rows, rows out of range and a grid without a reader.
    // SetTextMatrix takes it as a sign that there is no record to write to.
    if (!m_pReader || row < m_nFixedRows || row >= m_nRows)
        return {};
    try {
        // Record positions count from 1, so with one fixed row, grid row 1 is record 1 and row 5
        // is record 5. Moving the reader does no harm to BoundRow, which sets its own position
        // before it reads.
        m_pReader->PutAbsolutePosition(row - m_nFixedRows + 1);
        return m_pReader->GetBookmark();
    } catch (const vx::data::ComError&) {
        return {};
    }
}

// Keeps the texts of the row read last, so that painting a row cell by cell reads its record once.
// The reference points to that one store, and a call for another row overwrites it, so a caller
// has to copy what it wants to keep.
const std::vector<CString>& CDBGrid::BoundRow(long row) const
{
    if (row == m_nCachedRow)
        return m_cachedValues;
    m_cachedValues.assign(m_boundFields.size(), CString());
    // Noted before the reading, so a row that fails is remembered as it stands and not tried again
    // for each cell. Anything that changes the records must set this to -1.
    m_nCachedRow = row;
    if (!m_pReader)
        return m_cachedValues;
    try {
        m_pReader->PutAbsolutePosition(row - m_nFixedRows + 1);
        auto& fields = m_pReader->GetFields();
        for (std::size_t c = 0; c < m_boundFields.size(); ++c)
            if (m_boundFields[c] >= 0)
                m_cachedValues[c] = m_formatter(fields.Item(m_boundFields[c]).GetValue());
    } catch (const vx::data::ComError&) {
        // A record deleted meanwhile shows empty cells.
    }
    return m_cachedValues;
}

void CDBGrid::NoteRowsShown(long, long) {}

// Grows the list when needed, which can move the columns in memory, so a reference should not be
// kept across another call. The column must not be negative; the setters test the range before
// they come here.
CDBGrid::Column& CDBGrid::Col(long col)
{
    if (col >= long(m_columns.size()))
        m_columns.resize(std::size_t(col + 1));
    return m_columns[std::size_t(col)];
}

// The reading counterpart of Col: it adds nothing and gives null for a column out of range, for
// which the getters answer with a default.
const CDBGrid::Column* CDBGrid::ColIf(long col) const
{
    if (col < 0 || col >= m_nCols || col >= long(m_columns.size()))
        return nullptr;
    return &m_columns[std::size_t(col)];
}

long CDBGrid::GetColWidth(long col) const
{
    const Column* c = ColIf(col);
    // A negative width means none was set. A width of 0 is a real one, as left by sizing a column
    // to nothing.
    return c && c->width >= 0 ? c->width : kDefaultColWidth;
}

void CDBGrid::SetColWidth(long col, long twips)
{
    if (col < 0 || col >= m_nCols)
        return;
    Col(col).width = std::max(0L, twips);
    if (m_view && m_view->view && m_nRedraw)
        m_view->view->setColumnWidth(int(col), int(Col(col).width / kTwipsPerPixel));
}

long CDBGrid::GetRowHeight(long row) const
{
    auto it = m_rowHeights.find(row);
    return it == m_rowHeights.end() ? m_nDefaultRowHeight : it->second;
}

void CDBGrid::SetRowHeight(long row, long twips)
{
    if (row < 0 || row >= m_nRows)
        return;
    // A negative height drops the row's own setting, and GetRowHeight then gives the default
    // again, which is what the view is set to below.
    if (twips < 0)
        m_rowHeights.erase(row);
    else
        m_rowHeights[row] = twips;
    if (m_view && m_view->view && m_nRedraw)
        m_view->view->setRowHeight(int(row), int(GetRowHeight(row) / kTwipsPerPixel));
}

long CDBGrid::GetColData(long col) const
{
    const Column* c = ColIf(col);
    return c ? c->data : 0;
}
void CDBGrid::SetColData(long col, long data)
{
    if (col >= 0 && col < m_nCols)
        Col(col).data = data;
}
BOOL CDBGrid::GetColHidden(long col) const
{
    const Column* c = ColIf(col);
    return c ? c->hidden : FALSE;
}
void CDBGrid::SetColHidden(long col, BOOL hidden)
{
    if (col < 0 || col >= m_nCols)
        return;
    Col(col).hidden = hidden;
    if (m_view && m_view->view)
        m_view->view->setColumnHidden(int(col), hidden);
}
long CDBGrid::GetColDataType(long col) const
{
    const Column* c = ColIf(col);
    return c ? c->dataType : 0;
}
void CDBGrid::SetColDataType(long col, long type)
{
    if (col >= 0 && col < m_nCols)
        Col(col).dataType = type;
}
long CDBGrid::GetColAlignment(long col) const
{
    const Column* c = ColIf(col);
    return c ? c->alignment : flexAlignGeneral;
}
void CDBGrid::SetColAlignment(long col, long alignment)
{
    if (col >= 0 && col < m_nCols)
        Col(col).alignment = alignment;
}
CString CDBGrid::GetColComboList(long col) const
{
    const Column* c = ColIf(col);
    return c ? c->comboList : CString();
}
void CDBGrid::SetColComboList(long col, const CString& list)
{
    if (col >= 0 && col < m_nCols)
        Col(col).comboList = list;
}
CString CDBGrid::GetColFormat(long col) const
{
    const Column* c = ColIf(col);
    return c ? c->format : CString();
}
void CDBGrid::SetColFormat(long col, const CString& format)
{
    if (col >= 0 && col < m_nCols)
        Col(col).format = format;
}

void CDBGrid::AutoSize(long col1, long col2)
{
    col1 = std::max(0L, col1);
    col2 = std::min(col2, m_nCols - 1);
    // Sized by the header and the rows in view, at the font's average character width.
    const long last = std::min(m_nRows - 1, m_nTopRow + 40);
    // m_nAutoSizeMax sets the upper limit when it is above 0; otherwise 6000 twips, or 400 pixels,
    // is the most.
    const long most = m_nAutoSizeMax > 0 ? m_nAutoSizeMax : 6000;
    for (long c = col1; c <= col2; ++c) {
        long chars = 0;
        // The rows are measured from 0 up to 40 below the top row, so the header and the rows
        // scrolled past count too. A longer text further down does not.
        for (long r = 0; r <= last; ++r)
            chars = std::max(chars, long(GetTextMatrix(r, c).GetLength()));
        // Ten characters at 105 twips give 10 * 105 + 120 = 1170 twips, 78 pixels. An empty column
        // gets 300, and 80 characters would need 8520 but stop at 6000. The upper limit is applied
        // last and wins if it is below 300.
        SetColWidth(c, std::min(std::max(chars * m_nCharTwips + 120, 300L), most));
    }
}

// A cell's text has three origins, tried in this order: the flex source for its record rows, the
// cached record for a bound column, and the texts stored in the grid for headers and unbound
// cells. The result is a copy, so the cached row may change afterwards.
CString CDBGrid::GetTextMatrix(long row, long col) const
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return {};
    if (m_pFlex && row >= m_nFixedRows && col >= 1) {
        CString text;
        // Column 0 is left out of this path because the source's column 0 carries the check state,
        // which GetCell reads.
        m_pFlex->GetData(col, row - m_nFixedRows, &text);
        return text;
    }
    if (row >= m_nFixedRows && GetBoundField(col) >= 0)
        return BoundRow(row)[std::size_t(col)];
    auto it = m_texts.find(Key(row, col));
    return it == m_texts.end() ? CString() : it->second;
}

// TRUE means the text was stored or handed to the source, FALSE that the cell does not exist or
// its record could not be written. Like the reading, it chooses between flex source, grid text and
// bound record.
BOOL CDBGrid::SetTextMatrix(long row, long col, const CString& text)
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return FALSE;
    if (m_pFlex && row >= m_nFixedRows && col >= 1) {
        // The source keeps what it takes; it refuses without saying so.
        m_pFlex->SetData(col, row - m_nFixedRows, text);
        if (m_view && m_view->view && m_nRedraw)
            m_view->model->Repaint();
        return TRUE;
    }
    // A header cell over a bound column counts as unbound, so its text is kept in the grid and
    // does not reach the record.
    const long field = row >= m_nFixedRows ? GetBoundField(col) : -1;
    if (field < 0) {
        // An empty text is stored as no entry at all, which GetTextMatrix reads back as empty.
        if (text.IsEmpty())
            m_texts.erase(Key(row, col));
        else
            m_texts[Key(row, col)] = text;
        if (m_view && m_view->view && m_nRedraw)
            m_view->model->Repaint();
        return TRUE;
    }
    // A bound cell writes into its record: the bound recordset goes to the row's record.
    const Variant bookmark = GetRowBookmark(row);
    if (bookmark.IsEmpty())
        return FALSE;
    try {
        // The bookmark was taken from the reader but is used on the bound recordset. This works
        // because a clone shares its bookmarks with the recordset it was made from.
        m_pSource->PutBookmark(bookmark);
        auto& f = m_pSource->GetFields().Item(field);
        // Clearing a number or a date stores null, since an empty string cannot be converted to
        // those types. The four text types listed keep the empty string itself.
        if (text.IsEmpty() && f.GetType() != adBSTR && f.GetType() != adVarWChar &&
            f.GetType() != adLongVarWChar && f.GetType() != adWChar)
            f.PutValue(Variant::Null());
        else
            f.PutValue(Variant(std::u16string(text.View())));
        m_pSource->Update();
    } catch (const vx::data::ComError& e) {
        try {
            // Drops the half-made change, so that it is not still pending when the recordset is
            // moved the next time. A failure of the cancelling is swallowed, and the owner is told
            // of the first error.
            m_pSource->CancelUpdate();
        } catch (const vx::data::ComError&) {
        }
        if (m_pEvents)
            m_pEvents->OnGridError(e.Error() == DISP_E_TYPEMISMATCH ? 130 : 0);
        return FALSE;
    }
    // The cached texts may be those of the row just written, so they are read anew at the next
    // request.
    m_nCachedRow = -1;
    if (m_view && m_view->view && m_nRedraw)
        m_view->model->Repaint();
    return TRUE;
}

long CDBGrid::GetCell(int setting, long row, long col) const
{
    if (setting == flexcpChecked && IsFlexCheckCell(row, col)) {
        CString text;
        m_pFlex->GetData(0, row - m_nFixedRows, &text);
        // Only the text "1" counts as checked; anything else from the source, an empty text too,
        // is unchecked.
        return text == u"1" ? flexChecked : flexUnchecked;
    }
    auto it = m_formats.find(Key(row, col));
    // A cell without settings gives 0 for the check state and the picture, meaning none, and -1
    // for the rest. Callers take -1 as a sign to use the column's or the grid's own setting.
    if (it == m_formats.end())
        return setting == flexcpChecked || setting == flexcpPicture ? 0 : -1;
    const CellFormat& f = it->second;
    switch (setting) {
    case flexcpAlignment: return f.alignment;
    case flexcpPicture: return f.picture;
    case flexcpPictureAlignment: return f.pictureAlignment;
    case flexcpChecked: return f.checked;
    case flexcpBackColor: return f.back;
    case flexcpForeColor: return f.fore;
    default: return -1;
    }
}

// Applies one setting to a block of cells. A negative row2 or col2 stands for the first corner's
// row or column, so (2, 3, -1, -1) means the one cell at row 2, column 3.
void CDBGrid::SetCell(int setting, long row1, long col1, long row2, long col2, long value)
{
    if (row2 < 0)
        row2 = row1;
    if (col2 < 0)
        col2 = col1;
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    // The limits are cut after the sorting, so a block partly outside the grid still sets the part
    // inside. One wholly outside leaves the loops with nothing to do.
    row1 = std::max(0L, row1), col1 = std::max(0L, col1);
    row2 = std::min(row2, m_nRows - 1), col2 = std::min(col2, m_nCols - 1);
    for (long r = row1; r <= row2; ++r)
        for (long c = col1; c <= col2; ++c) {
            if (setting == flexcpCustomFormat) {
                // A value of 0 removes all settings of the cell at once, colours, picture and
                // check state alike. Any other value leaves the cell as it is.
                if (!value)
                    m_formats.erase(Key(r, c));
                continue;
            }
            if (setting == flexcpChecked && IsFlexCheckCell(r, c)) {
                CString state;
                state.Format(u"%d", int(value));
                m_pFlex->SetData(0, r - m_nFixedRows, state);
                continue;
            }
            // Makes an entry with default settings if the cell had none, so the values not set
            // here keep their "not set" meaning.
            CellFormat& f = m_formats[Key(r, c)];
            switch (setting) {
            case flexcpAlignment: f.alignment = value; break;
            case flexcpPicture: f.picture = value; break;
            case flexcpPictureAlignment: f.pictureAlignment = value; break;
            case flexcpChecked: f.checked = short(value); break;
            case flexcpBackColor: f.back = value; break;
            case flexcpForeColor: f.fore = value; break;
            default: break;
            }
        }
    // Called once for the whole block, so a large range costs a single repaint.
    Changed(false);
}

// Header texts go too, as they are kept in the same map. Bound cells show their values again at
// the next painting, because the source and the field map are left alone.
void CDBGrid::Clear()
{
    m_texts.clear();
    m_formats.clear();
    m_nCachedRow = -1;
    Changed(false);
}

void CDBGrid::RemoveItem(long row)
{
    if (row < m_nFixedRows || row >= m_nRows)
        return;
    // Rows below move up with their texts and settings.
    auto shift = [row](auto& map) {
        std::remove_reference_t<decltype(map)> moved;
        for (auto& [key, v] : map) {
            const long r = long(key >> 32);
            if (r == row)
                continue;
            moved.emplace(r > row ? Key(r - 1, long(key & 0xFFFFFFFF)) : key, std::move(v));
        }
        map.swap(moved);
    };
    shift(m_texts);
    shift(m_formats);
    // The marks shift along with the rows, so a selected row below stays selected under its new
    // number.
    m_selected.erase(m_selected.begin() + row);
    --m_nRows;
    ClampCursor();
    Changed(true);
}

void CDBGrid::UserClick(long row, long col, int button, int shift)
{
    // Set before the owner is told, so that it can ask in its handler which cell was hit.
    m_nMouseRow = row;
    m_nMouseCol = col;
    if (m_pEvents)
        m_pEvents->OnGridBeforeMouseDown(button, shift);
    // Tested after the first notice, so a change the owner made to the number of rows or columns
    // is taken into account.
    if (row >= 0 && row < m_nRows && col >= 0 && col < m_nCols) {
        if (m_nSelectionMode == flexSelectionListBox && row >= m_nFixedRows) {
            // Bit 2 of the shift state is Ctrl. Without it the click replaces the selected rows;
            // with it the row is added to them. A Ctrl+click on a selected row leaves it selected.
            if (!(shift & 2))
                std::fill(m_selected.begin(), m_selected.end(), 0);
            SetIsSelected(row, TRUE);
        }
        // A click on a fixed column puts the cursor on the first column after the fixed ones: with
        // one fixed column, a click in column 0 goes to column 1. If all columns are fixed, the
        // last one is used.
        const long target = col < m_nFixedCols ? std::min(m_nFixedCols, m_nCols - 1) : col;
        // A press on a header row leaves the cursor where it was, though the owner still gets both
        // mouse notices.
        if (row >= m_nFixedRows) {
            SetRow(row);
            SetCol(target);
        }
    }
    if (m_pEvents)
        m_pEvents->OnGridMouseDown(button, shift);
}

// The key comes back as the owner left it; the editor's event filter takes 0 as a key that was
// swallowed. Without an owner it is returned unchanged.
UINT CDBGrid::UserEditKeyDown(long row, long col, UINT key, int shift)
{
    if (m_pEvents)
        m_pEvents->OnGridKeyDownEdit(row, col, key, shift);
    return key;
}

UINT CDBGrid::UserEditKeyPress(long row, long col, UINT ch)
{
    if (m_pEvents)
        m_pEvents->OnGridKeyPressEdit(row, col, ch);
    return ch;
}

// The way of a typed text: the owner may refuse it before it is looked at, then it is cut to the
// longest allowed length, then the owner may refuse the text itself, and only then is it stored. A
// refusal at either point leaves the cell as it was.
BOOL CDBGrid::UserEdit(long row, long col, const CString& text)
{
    if (!m_nEditable || row < m_nFixedRows || col < m_nFixedCols || row >= m_nRows || col >= m_nCols)
        return FALSE;
    BOOL cancel = FALSE;
    if (m_pEvents)
        m_pEvents->OnGridBeforeEdit(row, col, cancel);
    if (cancel)
        return FALSE;
    // Cut before the check, so the owner judges the very text that will be stored.
    const CString value = text.GetLength() > m_nEditMaxLength ? text.Left(int(m_nEditMaxLength)) : text;
    if (m_pEvents)
        m_pEvents->OnGridValidateEdit(row, col, value, cancel);
    if (cancel)
        return FALSE;
    const BOOL ok = SetTextMatrix(row, col, value);
    // This notice is sent even when the storing failed. The failure itself is reported by the
    // result and, for a bound cell whose write raised an error, by OnGridError before it.
    if (m_pEvents)
        m_pEvents->OnGridAfterEdit(row, col);
    return ok;
}

void CDBGrid::UserHeaderRelease(long col, int dx, int dy)
{
    if (m_pEvents)
        m_pEvents->OnGridHeaderRelease(col, dx, dy);
}

void CDBGrid::UserDragHeader()
{
    if (m_pEvents)
        m_pEvents->OnGridStartDrag();
}

// For a column the row is -1, and for a row the column is -1. Without an owner, every sizing is
// allowed.
BOOL CDBGrid::UserBeginResize(long row, long col)
{
    BOOL cancel = FALSE;
    if (m_pEvents)
        m_pEvents->OnGridBeforeUserResize(row, col, cancel);
    return !cancel;
}

void CDBGrid::UserEndResize(long row, long col)
{
    if (m_pEvents)
        m_pEvents->OnGridAfterUserResize(row, col);
}

void CDBGrid::UserKeyDown(UINT key, int shift)
{
    if (m_pEvents)
        m_pEvents->OnGridKeyDown(key, shift);
}

// ---- printing

int CDBGrid::PrintGrid(CPrinterDC& dc, const CString& docName, LPCWSTR output) const
{
    DOCINFOW info;
    info.lpszDocName = docName.GetString();
    info.lpszOutput = output;
    // Nothing has been started when this fails, so there is no job to abort either.
    if (dc.StartDoc(&info) <= 0)
        return 0;
    const int dpiX = std::max(1, dc.GetDeviceCaps(LOGPIXELSX));
    const int dpiY = std::max(1, dc.GetDeviceCaps(LOGPIXELSY));
    const int pageW = dc.GetDeviceCaps(HORZRES);
    const int pageH = dc.GetDeviceCaps(VERTRES);
    // 1440 twips make an inch. At 600 dots per inch a column of 960 twips becomes 960 * 600 / 1440
    // = 400 dots.
    auto across = [dpiX](long twips) { return int(std::max(1L, twips) * dpiX / 1440); };
    auto down = [dpiY](long twips) { return int(std::max(1L, twips) * dpiY / 1440); };

    // The shown columns in bands that fit the page's width (a wider column is cut at the edge).
    std::vector<std::vector<long>> bands(1);
    int used = 0;
    for (long c = 0; c < m_nCols; ++c) {
        if (GetColHidden(c))
            continue;
        const int w = across(GetColWidth(c));
        // With a page 1000 dots wide, three columns of 400 make the bands 0, 1 and 2: the third
        // would reach 1200. The test for an empty band lets a column wider than the page have a
        // band of its own, where a new band would not help.
        if (!bands.back().empty() && used + w > pageW) {
            bands.emplace_back();
            used = 0;
        }
        bands.back().push_back(c);
        used += w;
    }
    QFont font = ToQFont(m_gridFont);
    // The size is set in device pixels, so that it fits the cells measured above: 9 points at 600
    // dots per inch are 9 * 600 / 72 = 75 pixels. A font without a height is printed at 9 points.
    font.setPixelSize(std::max(1, int(std::abs(m_gridFont.lfHeight ? m_gridFont.lfHeight : 9)) * dpiY / 72));
    const int pad = std::max(1, dpiX / 48);
    const int line = std::max(1, dpiX / 150);
    const long fixed = std::min(m_nFixedRows, m_nRows);

    int pages = 0;
    bool failed = false;
    for (const std::vector<long>& band : bands) {
        // The first band stays empty when all columns are hidden, and the job then ends without a
        // page.
        if (band.empty())
            continue;
        long next = fixed;
        // The test stands at the end, so a grid without records still gives one page for each
        // band, with its fixed rows.
        do {
            if (dc.StartPage() <= 0) {
                failed = true;
                break;
            }
            QPainter* p = dc.GetPainter();
            if (!p) {
                failed = true;
                break;
            }
            p->save();
            p->setFont(font);
            p->setPen(QPen(Qt::black, line));
            int y = 0;
            // Draws one row at the present height y and then moves y down by the row's height. The
            // loop that fills the page depends on this to see how much room is left.
            auto drawRow = [&](long r) {
                const int h = down(GetRowHeight(r));
                int x = 0;
                for (long c : band) {
                    const int w = across(GetColWidth(c));
                    const QRect cell(x, y, w, h);
                    // Only the fixed cells are shaded. Colours and pictures set for single cells
                    // are not printed.
                    if (r < m_nFixedRows || c < m_nFixedCols)
                        p->fillRect(cell, QColor(0xF0, 0xF0, 0xF0));
                    p->drawRect(cell);
                    if (c == 0 && r >= m_nFixedRows && GetColDataType(0) == flexDTBoolean) {
                        // The box is half the smaller side of the cell, centred in it, and a
                        // checked one is crossed by its two diagonals.
                        const int box = std::min(w, h) / 2;
                        const QRect mark(x + (w - box) / 2, y + (h - box) / 2, box, box);
                        p->drawRect(mark);
                        if (GetCell(flexcpChecked, r, 0) == flexChecked) {
                            p->drawLine(mark.topLeft(), mark.bottomRight());
                            p->drawLine(mark.topRight(), mark.bottomLeft());
                        }
                    } else {
                        long a = GetCell(flexcpAlignment, r, c);
                        if (a < 0)
                            a = GetColAlignment(c);
                        const int flags = (a == flexAlignRightCenter ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
                        p->drawText(cell.adjusted(pad, 0, -pad, 0), flags,
                                    QString::fromStdU16String(std::u16string(GetTextMatrix(r, c).View())));
                    }
                    x += w;
                }
                y += h;
            };
            // The fixed rows head every page of every band, so a page can be read without the one
            // before it.
            for (long r = 0; r < fixed; ++r)
                drawRow(r);
            // At least one record row a page, so that a tall row cannot stop the job.
            bool first = true;
            while (next < m_nRows && (first || y + down(GetRowHeight(next)) <= pageH)) {
                drawRow(next++);
                first = false;
            }
            // Undoes the font and pen before the page ends, so each page starts from the state the
            // device context gave its painter.
            p->restore();
            if (dc.EndPage() <= 0) {
                failed = true;
                break;
            }
            // Counted once the page has ended without error, so a page that broke off is not
            // included.
            ++pages;
        } while (next < m_nRows);
        if (failed)
            break;
    }
    if (failed) {
        // A failure on any page gives up the whole job, and the result is 0 even if earlier pages
        // had been finished.
        dc.AbortDoc();
        return 0;
    }
    return dc.EndDoc() > 0 ? pages : 0;
}
