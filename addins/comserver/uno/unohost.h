// The add-in server inside the office: the hook libraries' host interfaces over UNO, for the
// frame a command was dispatched in. Office calls that fail throw HostError to the hook
// library, which ends the click without a message.
#pragma once
#include "vx/addin/dochook.h"
#include "vx/addin/sheetcells.h"
#include "vx/addin/ui.h"
#include "vx/base/cstring.h"

#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <string>

namespace vx::comserver::uno {

namespace css = com::sun::star;
using rtl::OUString;

CString ToCString(const OUString& s);
OUString ToOUString(const CString& s);

// The office and the frame the current command came from.
struct Session {
    css::uno::Reference<css::uno::XComponentContext> context;
    css::uno::Reference<css::frame::XFrame> frame;
};

// Messages through the office's own message box over the frame's window. With
// $VX_ADDIN_MESSAGES set (the tests), each message is appended to that file instead.
class UnoUi : public vx::addin::AddinUi {
public:
    explicit UnoUi(Session& s) : s_(s) {}
    int MessageBox(const CString& text, const CString& caption, UINT style) override;

private:
    Session& s_;
};

// Writer: its documents, the active one, the controller's selection as text.
class UnoDocHost : public vx::addin::DocHost {
public:
    explicit UnoDocHost(Session& s) : s_(s) {}
    int DocumentCount() override;
    bool HasActiveDocument() override;
    bool SelectionText(CString& text) override;

private:
    Session& s_;
};

// Calc: the active sheet, the selected ranges, the used area's end and the shown texts.
class UnoSheetHost : public vx::addin::SheetHost {
public:
    explicit UnoSheetHost(Session& s) : s_(s) {}
    bool ActiveSheetIsWorksheet() override;
    bool SelectionAreas(std::vector<vx::addin::SheetArea>& areas) override;
    bool LastUsedCell(long& row, long& column) override;
    CString CellText(long row, long column) override;

private:
    css::uno::Reference<css::uno::XInterface> ActiveSheet();
    Session& s_;
};

// The spreadsheet's setup dialog: our dialog program VxSheetSetup from the server's folder,
// the office waiting for it as for a modal dialog.
class ProgramSheetSetup : public vx::addin::SheetSetup {
public:
    ProgramSheetSetup(Session& s, std::string folder) : s_(s), folder_(std::move(folder)) {}
    bool Run(vx::addin::CSheetCells& cells, CString& layout) override;

private:
    Session& s_;
    std::string folder_;
};

// Whether a model is a document of the module (a service name such as kWriterModule).
bool IsDocumentOf(const css::uno::Reference<css::uno::XInterface>& model, const char16_t* module);

} // namespace vx::comserver::uno
