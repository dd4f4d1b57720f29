/*
 * Answers the hook libraries' questions about documents, selections and cells over UNO, and shows
 * their messages. Questions about the active document go from the session's frame to its
 * controller and on to the model or selection; nothing is kept between calls, so a new frame in
 * the session counts at once. A query that yields an empty reference means the object is of
 * another kind, and leads to false or an empty result. The host methods turn UNO exceptions into
 * HostError, while the message box returns 0. Rows and columns count from 1 towards the libraries
 * and from 0 in the office.
 */
#include "unohost.h"

#include "vx/base/codepage.h"
#include "vx/comserver/addinserver.h"

#include <com/sun/star/awt/MessageBoxButtons.hpp>
#include <com/sun/star/awt/MessageBoxType.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XMessageBox.hpp>
#include <com/sun/star/awt/XMessageBoxFactory.hpp>
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <cstdio>
#include <cstdlib>

namespace vx::comserver::uno {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using vx::addin::HostError;

// The length is passed along, so a null character within the text does not cut it short. The cast
// works because both character types are 16 bits wide.
CString ToCString(const OUString& s)
{
    return CString(std::u16string(reinterpret_cast<const char16_t*>(s.getStr()), std::size_t(s.getLength())));
}

OUString ToOUString(const CString& s)
{
    return OUString(reinterpret_cast<const sal_Unicode*>(s.GetString()), s.GetLength());
}

// Works for any object that can name its services, not just documents: SelectionText uses it to
// recognise text ranges. An empty reference gives false, so callers need not test the model first.
bool IsDocumentOf(const Reference<css::uno::XInterface>& model, const char16_t* module)
{
    Reference<css::lang::XServiceInfo> info(model, UNO_QUERY);
    return info.is() && info->supportsService(ToOUString(CString(module)));
}

namespace {

// Being noreturn, it lets the methods below end in a catch block without returning a value.
[[noreturn]] void Raise(const css::uno::Exception& e)
{
    throw HostError{ToCString(e.Message)};
}

Reference<css::frame::XController> Controller(const Session& s)
{
    if (!s.frame.is())
        return {};
    return s.frame->getController();
}

Reference<css::frame::XModel> Model(const Session& s)
{
    const Reference<css::frame::XController> c = Controller(s);
    return c.is() ? c->getModel() : Reference<css::frame::XModel>();
}

// Without a frame or controller the query gives an empty supplier and the result is an empty Any.
// Queries on that fail in turn, so callers see it as a selection of the wrong kind.
css::uno::Any Selection(const Session& s)
{
    Reference<css::view::XSelectionSupplier> supplier(Controller(s), UNO_QUERY);
    return supplier.is() ? supplier->getSelection() : css::uno::Any();
}

// A message as one line: the tests read them back.
void RecordMessage(const char* file, const CString& text, const CString& caption, UINT style)
{
    std::string line = vx::ToUtf8(caption.View()) + "\t" + std::to_string(style) + "\t";
    // Breaks in the text are written as the two characters \r or \n, so "a", a line feed and "b"
    // stay on one line. The caption is written as it is.
    for (char c : vx::ToUtf8(text.View())) {
        if (c == '\r')
            line += "\\r";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    // Opened for appending and closed for each message, so earlier lines stay and this one is
    // written before the call returns. If the file cannot be opened, the message is dropped.
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

} // namespace

int UnoUi::MessageBox(const CString& text, const CString& caption, UINT style)
{
    // A variable set to nothing counts as not set. Recording returns 1, the same as a box closed
    // by the user, so the caller goes on the same way.
    if (const char* file = std::getenv("VX_ADDIN_MESSAGES"); file && *file) {
        RecordMessage(file, text, caption, style);
        return 1;
    }
    try {
        Reference<css::awt::XMessageBoxFactory> factory(css::awt::Toolkit::create(s_.context), UNO_QUERY_THROW);
        Reference<css::awt::XWindowPeer> parent;
        if (s_.frame.is())
            parent.set(s_.frame->getContainerWindow(), UNO_QUERY);
        css::awt::MessageBoxType type = css::awt::MessageBoxType_MESSAGEBOX;
        // Keeps the four bits that tell the icon and drops the rest of the style. A style without
        // one of the three icons gets the plain box.
        switch (style & 0xF0) {
        case vx::addin::kMbIconError:
            type = css::awt::MessageBoxType_ERRORBOX;
            break;
        case vx::addin::kMbIconWarning:
            type = css::awt::MessageBoxType_WARNINGBOX;
            break;
        case vx::addin::kMbIconInformation:
            type = css::awt::MessageBoxType_INFOBOX;
            break;
        default:
            break;
        }
        Reference<css::awt::XMessageBox> box = factory->createMessageBox(
            parent, type, css::awt::MessageBoxButtons::BUTTONS_OK, ToOUString(caption), ToOUString(text));
        if (!box.is())
            return 0;
        // Waits until the box is closed. Its result is not needed, as OK is the only button.
        box->execute();
        return 1; // IDOK
    } catch (const css::uno::Exception&) {
        return 0;
    }
}

// ---- Writer

int UnoDocHost::DocumentCount()
{
    try {
        // Counts over the whole office and not just the session's frame. A component that is no
        // Writer document, such as a spreadsheet, is passed over.
        Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(s_.context);
        Reference<css::container::XEnumeration> e = desktop->getComponents()->createEnumeration();
        int count = 0;
        while (e->hasMoreElements())
            if (IsDocumentOf(Reference<css::uno::XInterface>(e->nextElement(), UNO_QUERY), kWriterModule))
                ++count;
        return count;
    } catch (const css::uno::Exception& e) {
        Raise(e);
    }
}

bool UnoDocHost::HasActiveDocument()
{
    try {
        return IsDocumentOf(Model(s_), kWriterModule);
    } catch (const css::uno::Exception& e) {
        Raise(e);
    }
}

// False means the selection is not text, and the caller's text is then untouched. A bare cursor is
// a text range without characters, so it gives true with an empty text.
bool UnoDocHost::SelectionText(CString& text)
{
    try {
        // Text is a collection of text ranges; a frame, shape or table selection is no text.
        Reference<css::container::XIndexAccess> ranges(Selection(s_), UNO_QUERY);
        if (!ranges.is() || !IsDocumentOf(ranges, u"com.sun.star.text.TextRanges"))
            return false;
        OUString all;
        for (sal_Int32 i = 0; i < ranges->getCount(); ++i) {
            Reference<css::text::XTextRange> r(ranges->getByIndex(i), UNO_QUERY);
            if (!r.is())
                continue;
            const OUString part = r->getString();
            if (part.isEmpty())
                continue;
            // Empty parts were skipped above and the break goes only between parts: "Ann", "" and
            // "Rome" become "Ann\nRome", with no empty line.
            if (!all.isEmpty())
                all += "\n";
            all += part;
        }
        text = ToCString(all);
        return true;
    } catch (const css::uno::Exception& e) {
        Raise(e);
    }
}

// ---- Calc

Reference<css::uno::XInterface> UnoSheetHost::ActiveSheet()
{
    Reference<css::sheet::XSpreadsheetView> view(Controller(s_), UNO_QUERY);
    if (!view.is() || !IsDocumentOf(Model(s_), kCalcModule))
        return {};
    return view->getActiveSheet();
}

bool UnoSheetHost::ActiveSheetIsWorksheet()
{
    try {
        // Empty, and so false, without a frame, in another kind of document, or where the
        // controller is not a sheet view.
        return ActiveSheet().is();
    } catch (const css::uno::Exception& e) {
        Raise(e);
    }
}

bool UnoSheetHost::SelectionAreas(std::vector<vx::addin::SheetArea>& areas)
{
    // Cleared first, so a return of false or an exception never leaves the areas of an earlier
    // call.
    areas.clear();
    try {
        const css::uno::Any selection = Selection(s_);
        css::uno::Sequence<css::table::CellRangeAddress> addresses;
        // A single range and a multiple selection are different objects in the office. The single
        // one is wrapped as a list of one, so both go through the same loop below.
        if (Reference<css::sheet::XCellRangeAddressable> one(selection, UNO_QUERY); one.is())
            {
            const css::table::CellRangeAddress a = one->getRangeAddress();
            addresses = css::uno::Sequence<css::table::CellRangeAddress>(&a, 1);
        }
        else if (Reference<css::sheet::XSheetCellRanges> many(selection, UNO_QUERY); many.is())
            addresses = many->getRangeAddresses();
        else
            return false; // a chart, a shape, a form control
        // The office gives the first and last index from 0, the area takes first row, first
        // column, number of rows and number of columns. A5:B6 has rows 4 to 5 and columns 0 to 1
        // and becomes {5, 1, 2, 2}.
        for (const css::table::CellRangeAddress& a : addresses)
            areas.push_back({long(a.StartRow) + 1, long(a.StartColumn) + 1, long(a.EndRow) - a.StartRow + 1,
                             long(a.EndColumn) - a.StartColumn + 1});
        return !areas.empty();
    } catch (const css::uno::Exception& e) {
        Raise(e);
    }
}

bool UnoSheetHost::LastUsedCell(long& row, long& column)
{
    try {
        Reference<css::sheet::XSpreadsheet> sheet(ActiveSheet(), UNO_QUERY);
        if (!sheet.is())
            return false;
        Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
        Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        // With false the cursor shrinks to the last used cell instead of growing up to it. The
        // address is read from the same cursor afterwards: on a sheet used to C20 it is row 19,
        // column 2, returned as 20 and 3.
        used->gotoEndOfUsedArea(false);
        Reference<css::sheet::XCellRangeAddressable> at(cursor, UNO_QUERY_THROW);
        const css::table::CellRangeAddress a = at->getRangeAddress();
        row = long(a.EndRow) + 1;
        column = long(a.EndColumn) + 1;
        return true;
    } catch (const css::uno::Exception& e) {
        Raise(e);
    }
}

// Takes row before column, while the office wants the column first: row 20, column 3 is asked for
// as position (2, 19). A position outside the sheet makes the office throw, which ends as a
// HostError.
CString UnoSheetHost::CellText(long row, long column)
{
    try {
        Reference<css::sheet::XSpreadsheet> sheet(ActiveSheet(), UNO_QUERY);
        // Leaves the method as it is, though thrown inside the try: the handler below takes only
        // UNO exceptions.
        if (!sheet.is())
            throw HostError{u"no sheet"};
        // The text of a cell is what the sheet shows for it (numbers and dates formatted).
        Reference<css::text::XText> text(sheet->getCellByPosition(sal_Int32(column - 1), sal_Int32(row - 1)),
                                         UNO_QUERY_THROW);
        return ToCString(text->getString());
    } catch (const css::uno::Exception& e) {
        Raise(e);
    }
}

} // namespace vx::comserver::uno
