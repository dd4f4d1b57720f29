// IVxDesigner5 over a role socket: the editor's sixteen automation methods by dispatch id,
// their arguments and results, the client's proxy and the interface the editor implements.
//
// A client connection first asks for a document (kDesigner5Create, as creating the editor's
// class did); every later call on that connection runs on that document, and the document is
// let go when the connection closes. A call's payload holds its arguments in order; the
// result payload holds the method's result, then its out arguments.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ipc/connection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vx::ipc {

// Request codes: the create request, then the method's dispatch id added to the base.
constexpr std::uint32_t kDesigner5Create = 0x5000;
constexpr std::uint32_t kDesigner5Call = 0x5000;

enum Designer5DispId : std::uint32_t {
    kDispShowFrame = 1,
    kDispOpenDocument = 2,
    kDispImportDataObject = 3,
    kDispPaste = 4,
    kDispDoPrint = 5,
    kDispInitStorage = 6,
    kDispSetModifiedFlag = 7,
    kDispQuitApp = 8,
    kDispClose = 9,
    kDispExport = 10,
    kDispImportFile = 11,
    kDispImportDataObject2 = 12,
    kDispGetImage = 13,
    kDispIsSingleImageHtml = 14,
    kDispSave = 15,
    kDispGetUrlFromHtml = 16,
};

// A data object by value: its formats, each a standard clipboard format by number (name
// empty) or a registered one by name, with its bytes. On the wire: u32 present (0: the
// argument was no data object), u32 count, then per format u32 number, string name, bytes.
struct DataObject {
    struct Format {
        std::uint32_t number = 0;
        CString name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Format> formats;

    const Format* Find(std::uint32_t number) const;
    const Format* Find(const CString& name) const;
};
constexpr std::uint32_t kMaxDataFormats = 64;

// What the editor implements; the signatures are IVxDesigner5's, a data object by pointer
// (null: not a data object).
class IDesigner5Server {
public:
    virtual ~IDesigner5Server() = default;
    virtual void ShowFrame(BOOL bShow) = 0;
    virtual BOOL OpenDocument(const CString& szFilePath, BOOL bOpenDB) = 0;
    virtual BOOL ImportDataObject(const DataObject* pObject) = 0;
    virtual void Paste() = 0;
    virtual BOOL DoPrint(DWORD dwOption, const CString& lpszOption) = 0;
    virtual BOOL InitStorage() = 0;
    virtual void SetModifiedFlag(BOOL bModified) = 0;
    virtual void QuitApp(BOOL bSaveDoc) = 0;
    virtual BOOL Close() = 0;
    virtual BOOL Export(DWORD FileType, const CString& szFilePath, DWORD dpi) = 0;
    virtual BOOL ImportFile(const CString& szFilePath) = 0;
    virtual BOOL ImportDataObject2(const DataObject* pObject, DWORD dwOption) = 0;
    // The picture comes back as a data object (a device-independent bitmap, format 8).
    virtual BOOL GetImage(LONG nType, DataObject* pPicture, LONG dpi, LONG xSize, LONG ySize) = 0;
    virtual BOOL IsSingleImageHtml(const DataObject* pObject, CString* lpszURL) = 0;
    virtual BOOL Save() = 0;
    virtual CString GetUrlFromHtml(const DataObject* pObject) = 0;
};

// Runs one call (kDesigner5Call + dispatch id) on the server and builds its result; a
// malformed argument payload or an unknown id gives a transport status, never a call.
Reply DispatchDesigner5(IDesigner5Server& server, const Request& request);
bool IsDesigner5Call(std::uint32_t code);

// The client's side. A failed call (no connection, a transport failure, a refused request)
// answers FALSE, nothing or an empty string and leaves LastError() negative: the caller
// treats it as the failed call of a dispatch interface.
class CDesigner5Proxy {
public:
    CDesigner5Proxy() = default;
    explicit CDesigner5Proxy(Connection connection) : conn_(std::move(connection)) {}

    // Connects to the running program of the role and asks it for a document.
    static CDesigner5Proxy Create(std::string_view role, int timeoutMs = -1);
    // The same, starting the editor first (programFolder/VxDesigner /Automation) when no editor
    // runs, and waiting up to startTimeoutMs for it to take its role.
    static CDesigner5Proxy Launch(const std::string& programFolder, int startTimeoutMs, int timeoutMs = -1);
    // Asks an open connection for a document; false when refused.
    bool CreateDocument();

    bool IsConnected() const { return conn_.IsOpen(); }
    // 0 after a call that went through, else a kStatus... value (kStatusFailed: transport).
    std::int32_t LastError() const { return lastError_; }
    // Ends the connection: the editor lets the document go.
    void Release() { conn_.Close(); }
    // A call's result must come within this time (ms, < 0: no limit).
    void SetTimeout(int ms) { timeoutMs_ = ms; }

    void ShowFrame(BOOL bShow);
    BOOL OpenDocument(const CString& szFilePath, BOOL bOpenDB);
    BOOL ImportDataObject(const DataObject* pObject);
    void Paste();
    BOOL DoPrint(DWORD dwOption, const CString& lpszOption);
    BOOL InitStorage();
    void SetModifiedFlag(BOOL bModified);
    void QuitApp(BOOL bSaveDoc);
    BOOL Close();
    BOOL Export(DWORD FileType, const CString& szFilePath, DWORD dpi);
    BOOL ImportFile(const CString& szFilePath);
    BOOL ImportDataObject2(const DataObject* pObject, DWORD dwOption);
    BOOL GetImage(LONG nType, DataObject* pPicture, LONG dpi, LONG xSize, LONG ySize);
    BOOL IsSingleImageHtml(const DataObject* pObject, CString* lpszURL);
    BOOL Save();
    CString GetUrlFromHtml(const DataObject* pObject);

private:
    // The result payload, or false (LastError set).
    bool Invoke(std::uint32_t dispId, const std::vector<std::uint8_t>& args, std::vector<std::uint8_t>& result);
    BOOL InvokeBool(std::uint32_t dispId, const std::vector<std::uint8_t>& args);
    Connection conn_;
    std::int32_t lastError_ = 0;
    int timeoutMs_ = -1;
};

// The data object's wire form (used by the proxy, the dispatcher and tests).
void WriteDataObject(PayloadWriter& w, const DataObject* object);
// False for a malformed form; present tells whether a data object was there.
bool ReadDataObject(PayloadReader& r, DataObject& object, bool& present);

} // namespace vx::ipc
