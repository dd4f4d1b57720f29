// The office extension's component, one source built once per host (VX_SHEET_BUILD 0: the
// word processor's libVellixDocCOM.so, 1: the spreadsheet's libVellixSheetCOM.so). It is the
// protocol handler of the add-in's command: the first dispatch connects the server, which
// classifies the frame's module and loads the hook library beside it; every dispatch is a
// click of the hook library. The text and cell context menus get the command through an
// interceptor; the office's termination frees the hook library.
#include "unohost.h"

#include "vx/addin/strings.h"
#include "vx/comserver/addinserver.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexContainer.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/ModuleManager.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XModuleManager2.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/frame/XTerminateListener.hpp>
#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/ui/ContextMenuExecuteEvent.hpp>
#include <com/sun/star/ui/ContextMenuInterceptorAction.hpp>
#include <com/sun/star/ui/XContextMenuInterception.hpp>
#include <com/sun/star/ui/XContextMenuInterceptor.hpp>
#include <com/sun/star/util/URL.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase4.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <cppuhelper/weakref.hxx>
#include <uno/environment.h>
#include <uno/lbnames.h>

#include <vector>

#ifndef VX_SHEET_BUILD
#error "VX_SHEET_BUILD selects the build"
#endif

namespace vx::comserver::uno {
namespace {

using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using rtl::OUString;

#if VX_SHEET_BUILD
// The component helper looks a factory up by this name, and the handler's service info reports the
// same one.
constexpr char kImplementation[] = "vx.comserver.VellixSheetCOM";
// One constant serves both ends: the context menu entry carries this URL, and queryDispatch and
// dispatch accept only an exact match. A different spelling at either end would leave the menu
// entry without a handler.
constexpr char kCommandUrl[] = "vnd.quillon.vellix.excel:Send";
const ServerBuild& Build() { return SheetServerBuild(); }
const char16_t* const kModule = kCalcModule;
#else
constexpr char kImplementation[] = "vx.comserver.VellixDocCOM";
constexpr char kCommandUrl[] = "vnd.quillon.vellix.word:Send";
const ServerBuild& Build() { return DocServerBuild(); }
const char16_t* const kModule = kWriterModule;
#endif

// Only its address matters. It has to be defined in this library, because ModuleFolder finds the
// folder of the loaded file that contains the address.
void OwnAddress() {}

// The context menu's caption: string 4003 (of the icon library in the word processor, of the
// spreadsheet's resource library), trimmed, else "Quillon Vellix".
OUString MenuCaption()
{
    // A missing string loads as an empty one, and trimming makes a string of blanks empty too, so
    // both cases end in the default caption.
    CString caption = (VX_SHEET_BUILD ? vx::addin::SheetResources() : vx::addin::IconLibrary()).Load(4003);
    caption.Trim();
    return ToOUString(caption.IsEmpty() ? CString(vx::addin::kAddinCaption) : caption);
}

Sequence<OUString> SAL_CALL ServiceNames()
{
    const OUString name("com.sun.star.frame.ProtocolHandler");
    return Sequence<OUString>(&name, 1);
}

class TerminateListener : public cppu::WeakImplHelper1<css::frame::XTerminateListener> {
public:
    // Returning without a TerminationVetoException lets the office go on closing.
    void SAL_CALL queryTermination(const css::lang::EventObject&) override {}
    void SAL_CALL notifyTermination(const css::lang::EventObject&) override;
    void SAL_CALL disposing(const css::lang::EventObject&) override {}
};

// The process's one server. Made at the first dispatch and never destroyed: the office's
// termination frees the hook library while UNO still runs.
class Server : public HostApplication {
public:
    // Intercept also comes through here, so the object can exist before any click. Only Click
    // connects it.
    static Server& Get()
    {
        static Server* server = new Server;
        return *server;
    }

    // The context and frame go into the session first, because ReadName takes both from there when
    // the server asks which module it is in.
    void Click(const Reference<css::uno::XComponentContext>& context, const Reference<css::frame::XFrame>& frame)
    {
        // A dispatch that arrives while another click is still running is dropped. Let through, it
        // would replace the session's frame and then clear it while the outer click still needs
        // it.
        if (busy_)
            return;
        busy_ = true;
        session_.context = context;
        session_.frame = frame;
        try {
            if (!connected_) {
                // Set before the calls below, so an exception in one of them cannot lead to a
                // second terminate listener at the next click.
                connected_ = true;
                css::frame::Desktop::create(context)->addTerminateListener(new TerminateListener);
                server_.OnConnection(this, 1);
            }
            // A first dispatch from another module loads nothing; the next one tries again.
            if (!server_.IsLoaded())
                server_.OnStartupComplete();
            // The export is looked up only after the loading attempts above. A null entry makes
            // the dispatch end quietly, and the click's return value is not used.
            if (auto click = reinterpret_cast<int (*)()>(server_.Entry(Build().clickExport)))
                click();
        } catch (const css::uno::Exception&) {
        }
        // Reached after a caught UNO exception as well. Between clicks the session thus does not
        // hold a frame the user may close; the context stays.
        session_.frame.clear();
        busy_ = false;
    }

    // The session is emptied last, so the host objects built on it keep its context while the two
    // server calls run.
    void Shutdown()
    {
        server_.OnBeginShutdown();
        server_.OnDisconnection(0);
        session_ = Session();
    }

    // Each controller gets the interceptor once.
    bool FirstTime(const Reference<css::frame::XController>& controller)
    {
        // Looks for the controller and drops the entries of dead ones on the way. With the list
        // [dead, A], asking for A erases the first entry and returns false; asking for B then
        // leaves [A, B] and returns true.
        for (auto it = intercepted_.begin(); it != intercepted_.end();) {
            const Reference<css::frame::XController> c(it->get(), UNO_QUERY);
            if (!c.is()) {
                // erase returns the following element, so this path must not advance the iterator
                // again.
                it = intercepted_.erase(it);
                continue;
            }
            if (c == controller)
                return false;
            ++it;
        }
        // Held weakly, so that this list does not keep the view of a closed document alive.
        intercepted_.emplace_back(controller);
        return true;
    }

    // The name is assigned only when identify succeeds. A frame the office cannot classify raises
    // an exception, which becomes false with the name unchanged.
    bool ReadName(CString& name) override
    {
        try {
            Reference<css::frame::XModuleManager2> modules = css::frame::ModuleManager::create(session_.context);
            name = ToCString(modules->identify(session_.frame));
            return true;
        } catch (const css::uno::Exception&) {
            return false;
        }
    }

    // The entry is an untyped address, so the signature used here must agree exactly with the hook
    // library's export; the compiler cannot check it. The hook library receives addresses of
    // members, which stay valid because the server is not destroyed.
    long Initialize(void* entry, void* custom) override
    {
#if VX_SHEET_BUILD
        using Init = long (*)(void*, vx::addin::SheetHost*, vx::addin::AddinUi*, vx::addin::SheetSetup*);
        return reinterpret_cast<Init>(entry)(custom, &sheet_, &ui_, &setup_);
#else
        using Init = long (*)(void*, vx::addin::DocHost*, vx::addin::AddinUi*);
        return reinterpret_cast<Init>(entry)(custom, &doc_, &ui_);
#endif
    }

private:
    Server()
        : folder_(vx::addin::ModuleFolder(reinterpret_cast<const void*>(&OwnAddress))), ui_(session_), doc_(session_),
          sheet_(session_), setup_(session_, folder_), server_(Build(), &ui_, folder_)
    {
    }

    // Members are constructed in the order of declaration: the session must stay ahead of the
    // objects built on it, and the folder ahead of the setup and the server, which receive it.
    Session session_;
    std::string folder_;
    UnoUi ui_;
    UnoDocHost doc_;
    UnoSheetHost sheet_;
    ProgramSheetSetup setup_;
    AddinServer server_;
    bool connected_ = false;
    bool busy_ = false;
    std::vector<css::uno::WeakReference<css::frame::XController>> intercepted_;
};

void TerminateListener::notifyTermination(const css::lang::EventObject&)
{
    Server::Get().Shutdown();
}

// Whether a context menu is the one of text (word processor) or of cells (spreadsheet).
bool IsOurContext(const Reference<css::view::XSelectionSupplier>& supplier)
{
    if (!supplier.is())
        return false;
    const css::uno::Any selection = supplier->getSelection();
#if VX_SHEET_BUILD
    // A single cell or one block such as B2:C4 offers the first interface, and a multiple
    // selection such as B2:C4 with E7 the second. A selected drawing object offers neither.
    return Reference<css::sheet::XCellRangeAddressable>(selection, UNO_QUERY).is() ||
           Reference<css::sheet::XSheetCellRanges>(selection, UNO_QUERY).is();
#else
    // The helper is given the selection here, not a document. Writer hands out selected text as a
    // TextRanges object, and a selected picture or frame as an object of another kind.
    return IsDocumentOf(Reference<css::uno::XInterface>(selection, UNO_QUERY), u"com.sun.star.text.TextRanges");
#endif
}

class MenuInterceptor : public cppu::WeakImplHelper1<css::ui::XContextMenuInterceptor> {
public:
    css::ui::ContextMenuInterceptorAction SAL_CALL
    notifyContextMenuExecute(const css::ui::ContextMenuExecuteEvent& event) override
    {
        try {
            if (!IsOurContext(event.Selection) || !event.ActionTriggerContainer.is())
                return css::ui::ContextMenuInterceptorAction_IGNORED;
            Reference<css::container::XIndexContainer> menu = event.ActionTriggerContainer;
            // The menu container is itself the factory for its entries.
            Reference<css::lang::XMultiServiceFactory> factory(menu, UNO_QUERY);
            if (!factory.is())
                return css::ui::ContextMenuInterceptorAction_IGNORED;
            Reference<css::beans::XPropertySet> separator(
                factory->createInstance("com.sun.star.ui.ActionTriggerSeparator"), UNO_QUERY);
            Reference<css::beans::XPropertySet> item(factory->createInstance("com.sun.star.ui.ActionTrigger"),
                                                     UNO_QUERY);
            // Both entries must exist before the first insertion, so this way out leaves the menu
            // as it was.
            if (!separator.is() || !item.is())
                return css::ui::ContextMenuInterceptorAction_IGNORED;
            separator->setPropertyValue("SeparatorType", css::uno::Any(sal_Int16(0)));
            item->setPropertyValue("Text", css::uno::Any(MenuCaption()));
            item->setPropertyValue("CommandURL", css::uno::Any(OUString::createFromAscii(kCommandUrl)));
            // The count is read anew for each insertion: in a menu of five entries the separator
            // goes to index 5 and the command to index 6.
            menu->insertByIndex(menu->getCount(), css::uno::Any(separator));
            menu->insertByIndex(menu->getCount(), css::uno::Any(item));
            // Tells the office to show the changed menu without asking the remaining interceptors.
            return css::ui::ContextMenuInterceptorAction_EXECUTE_MODIFIED;
        } catch (const css::uno::Exception&) {
            return css::ui::ContextMenuInterceptorAction_IGNORED;
        }
    }
};

// The office passes the frame to initialize, asks queryDispatch who serves a URL, and calls
// dispatch on the object it gets, which is this same handler. State shared between handlers is in
// Server.
class Handler : public cppu::WeakImplHelper4<css::frame::XDispatchProvider, css::frame::XDispatch,
                                            css::lang::XInitialization, css::lang::XServiceInfo> {
public:
    explicit Handler(const Reference<css::uno::XComponentContext>& context) : context_(context) {}

    void SAL_CALL initialize(const Sequence<css::uno::Any>& args) override
    {
        // Arguments that are not frames are skipped; if several are, the last one is kept.
        for (const css::uno::Any& a : args) {
            Reference<css::frame::XFrame> frame(a, UNO_QUERY);
            if (!frame.is())
                continue;
            frame_ = frame;
            Intercept(frame);
        }
    }

    Reference<css::frame::XDispatch> SAL_CALL queryDispatch(const css::util::URL& url, const OUString&,
                                                            sal_Int32) override
    {
        if (url.Complete.equalsAscii(kCommandUrl))
            return this;
        // An empty reference says that this handler does not serve the URL.
        return {};
    }

    Sequence<Reference<css::frame::XDispatch>> SAL_CALL
    queryDispatches(const Sequence<css::frame::DispatchDescriptor>& requests) override
    {
        // One slot per request, in the same order. If the second of three URLs is foreign, slot 1
        // stays empty and the other two still line up with their requests.
        Sequence<Reference<css::frame::XDispatch>> result(requests.getLength());
        auto* out = result.getArray();
        for (sal_Int32 i = 0; i < requests.getLength(); ++i)
            out[i] = queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
        return result;
    }

    void SAL_CALL dispatch(const css::util::URL& url, const Sequence<css::beans::PropertyValue>&) override
    {
        if (!url.Complete.equalsAscii(kCommandUrl))
            return;
        // Empty when the frame is gone: Intercept then returns at once, while the click still goes
        // ahead without a frame.
        const Reference<css::frame::XFrame> frame(frame_.get(), UNO_QUERY);
        // Tried again here because the frame may have had no controller at initialize, or may have
        // received another since. FirstTime keeps repeated calls from registering twice.
        Intercept(frame);
        Server::Get().Click(context_, frame);
    }

    // The command is always offered.
    void SAL_CALL addStatusListener(const Reference<css::frame::XStatusListener>& listener,
                                    const css::util::URL& url) override
    {
        // The listener is told once and not stored, since the state does not change afterwards.
        // That is why removeStatusListener has nothing to do.
        if (!listener.is())
            return;
        css::frame::FeatureStateEvent state;
        state.FeatureURL = url;
        state.IsEnabled = true;
        // The handler inherits XInterface through several bases, so the cast picks one unambiguous
        // path to it.
        state.Source = static_cast<cppu::OWeakObject*>(this);
        listener->statusChanged(state);
    }
    void SAL_CALL removeStatusListener(const Reference<css::frame::XStatusListener>&, const css::util::URL&) override
    {
    }

    OUString SAL_CALL getImplementationName() override { return OUString::createFromAscii(kImplementation); }
    sal_Bool SAL_CALL supportsService(const OUString& name) override { return cppu::supportsService(this, name); }
    Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return ServiceNames(); }

private:
    static void Intercept(const Reference<css::frame::XFrame>& frame)
    {
        // Exceptions end here, so a failure to extend the menu does not stop the dispatch that
        // follows.
        try {
            if (!frame.is())
                return;
            const Reference<css::frame::XController> controller = frame->getController();
            if (!controller.is() || !IsDocumentOf(controller->getModel(), kModule))
                return;
            Reference<css::ui::XContextMenuInterception> interception(controller, UNO_QUERY);
            // The interface is tested first, so only controllers that can take an interceptor are
            // recorded.
            if (interception.is() && Server::Get().FirstTime(controller))
                interception->registerContextMenuInterceptor(new MenuInterceptor);
        } catch (const css::uno::Exception&) {
        }
    }

    Reference<css::uno::XComponentContext> context_;
    // Weak, so the handler does not prolong the life of the frame it was made for.
    css::uno::WeakReference<css::frame::XFrame> frame_;
};

Reference<css::uno::XInterface> SAL_CALL Create(const Reference<css::uno::XComponentContext>& context)
{
    return static_cast<cppu::OWeakObject*>(new Handler(context));
}

OUString SAL_CALL ImplementationName()
{
    return OUString::createFromAscii(kImplementation);
}


// The row of nulls ends the table for the component helper. The single-component factory makes a
// new Handler for each request, while all handlers share the one Server.
const cppu::ImplementationEntry kEntries[] = {
    {Create, ImplementationName, ServiceNames, cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

} // namespace
} // namespace vx::comserver::uno

extern "C" {

// Gives null when the requested name is not in the table.
SAL_DLLPUBLIC_EXPORT void* component_getFactory(const char* name, void* serviceManager, void* registryKey)
{
    return cppu::component_getFactoryHelper(name, serviceManager, registryKey, vx::comserver::uno::kEntries);
}

// Names the C++ binding this library was compiled with, so that UNO can bridge calls if the caller
// uses another. The environment argument is left untouched.
SAL_DLLPUBLIC_EXPORT void component_getImplementationEnvironment(const char** envTypeName, uno_Environment**)
{
    *envTypeName = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}
}
