/*
 * Carries the calls of a designer object between two programs. CDesigner5Proxy packs the
 * arguments, sends them under kDesigner5Call plus a call id, and unpacks the reply;
 * DispatchDesigner5 is the other end, which unpacks the same fields, calls the IDesigner5Server
 * and packs the result. Nothing on the wire names a field, so both ends must agree on order and
 * type, and a change to one needs the same change to the other. Data objects travel through
 * WriteDataObject and ReadDataObject in both directions. Failures of a proxy call are kept in
 * lastError_.
 */
#include "vx/ipc/designer5.h"

#include "vx/ipc/editorrequests.h"
#include "vx/ipc/spawn.h"

namespace vx::ipc {

// Matches unnamed formats only: a format with a name is skipped even when its number is equal. The
// first match wins, and the pointer goes into formats, so it is good only until that vector
// changes.
const DataObject::Format* DataObject::Find(std::uint32_t number) const
{
    for (const auto& f : formats)
        if (f.name.IsEmpty() && f.number == number)
            return &f;
    return nullptr;
}

// Looks at named formats only, so an empty name finds nothing.
const DataObject::Format* DataObject::Find(const CString& name) const
{
    for (const auto& f : formats)
        if (!f.name.IsEmpty() && f.name == name)
            return &f;
    return nullptr;
}

void WriteDataObject(PayloadWriter& w, const DataObject* object)
{
    // The leading flag keeps a null object apart from an empty one: null is written as 0 alone, an
    // object without formats as 1 followed by a count of 0.
    w.U32(object ? 1 : 0);
    if (!object)
        return;
    // ReadDataObject refuses a count above kMaxDataFormats, so a larger object is turned down at
    // the other end.
    w.U32(std::uint32_t(object->formats.size()));
    for (const auto& f : object->formats) {
        w.U32(f.number);
        w.Str(f.name);
        w.Bytes(f.bytes);
    }
}

// The return value tells whether the data was well formed, present whether an object was sent. A
// null object therefore gives true with present false. After false, object may hold the formats
// read before the error and must not be used.
bool ReadDataObject(PayloadReader& r, DataObject& object, bool& present)
{
    object.formats.clear();
    present = false;
    std::uint32_t flag = 0;
    if (!r.U32(flag) || flag > 1)
        return false;
    if (!flag)
        return true;
    std::uint32_t count = 0;
    if (!r.U32(count) || count > kMaxDataFormats)
        return false;
    // Formats are added as they are read, so a count larger than the data that follows fails at
    // the first missing format.
    for (std::uint32_t i = 0; i < count; ++i) {
        DataObject::Format f;
        if (!r.U32(f.number) || !r.Str(f.name) || !r.Bytes(f.bytes))
            return false;
        object.formats.push_back(std::move(f));
    }
    // Set only after the last format was read, so present never goes with half an object.
    present = true;
    return true;
}

bool IsDesigner5Call(std::uint32_t code)
{
    // kDesigner5Call itself is not a call: the lowest code accepted is kDesigner5Call + 1, the
    // highest the one for kDispGetUrlFromHtml. A call id above that one needs this bound raised.
    return code > kDesigner5Call && code <= kDesigner5Call + kDispGetUrlFromHtml;
}

namespace {

Reply BadRequest()
{
    Reply r;
    r.status = kStatusBadRequest;
    return r;
}

// Empties the writer into the reply and leaves the status at the default of Reply. With nothing
// written, the payload is empty, which is how the calls without a result are answered.
Reply Result(PayloadWriter& w)
{
    Reply r;
    r.payload = w.Take();
    return r;
}

} // namespace

// Each case reads its arguments in the order the proxy wrote them and then asks for Done(), so a
// payload that is too short or too long is answered with BadRequest before the server object is
// called.
Reply DispatchDesigner5(IDesigner5Server& s, const Request& request)
{
    if (!IsDesigner5Call(request.code)) {
        Reply r;
        r.status = kStatusUnknownRequest;
        return r;
    }
    PayloadReader in(request.payload);
    PayloadWriter out;
    std::uint32_t a = 0, b = 0;
    std::int32_t i1 = 0, i2 = 0, i3 = 0, i4 = 0;
    CString str, str2;
    DataObject obj;
    bool present = false;
    // The subtraction cannot wrap, because the range check above has refused codes up to and
    // including kDesigner5Call.
    switch (request.code - kDesigner5Call) {
    case kDispShowFrame:
        if (!in.U32(a) || !in.Done())
            return BadRequest();
        // Any nonzero number counts as TRUE.
        s.ShowFrame(BOOL(a != 0));
        return Result(out);
    case kDispOpenDocument:
        if (!in.Str(str) || !in.U32(a) || !in.Done())
            return BadRequest();
        out.I32(s.OpenDocument(str, BOOL(a != 0)) ? 1 : 0);
        return Result(out);
    case kDispImportDataObject:
        if (!ReadDataObject(in, obj, present) || !in.Done())
            return BadRequest();
        // A null sent by the caller reaches the server as null, not as an empty object.
        out.I32(s.ImportDataObject(present ? &obj : nullptr) ? 1 : 0);
        return Result(out);
    case kDispPaste:
        if (!in.Done())
            return BadRequest();
        s.Paste();
        return Result(out);
    case kDispDoPrint:
        if (!in.U32(a) || !in.Str(str) || !in.Done())
            return BadRequest();
        out.I32(s.DoPrint(a, str) ? 1 : 0);
        return Result(out);
    case kDispInitStorage:
        if (!in.Done())
            return BadRequest();
        out.I32(s.InitStorage() ? 1 : 0);
        return Result(out);
    case kDispSetModifiedFlag:
        if (!in.U32(a) || !in.Done())
            return BadRequest();
        s.SetModifiedFlag(BOOL(a != 0));
        return Result(out);
    case kDispQuitApp:
        if (!in.U32(a) || !in.Done())
            return BadRequest();
        s.QuitApp(BOOL(a != 0));
        return Result(out);
    case kDispClose:
        if (!in.Done())
            return BadRequest();
        out.I32(s.Close() ? 1 : 0);
        return Result(out);
    case kDispExport:
        if (!in.U32(a) || !in.Str(str) || !in.U32(b) || !in.Done())
            return BadRequest();
        out.I32(s.Export(a, str, b) ? 1 : 0);
        return Result(out);
    case kDispImportFile:
        if (!in.Str(str) || !in.Done())
            return BadRequest();
        out.I32(s.ImportFile(str) ? 1 : 0);
        return Result(out);
    case kDispImportDataObject2:
        if (!ReadDataObject(in, obj, present) || !in.U32(a) || !in.Done())
            return BadRequest();
        out.I32(s.ImportDataObject2(present ? &obj : nullptr, a) ? 1 : 0);
        return Result(out);
    case kDispGetImage: {
        if (!in.I32(i1) || !in.I32(i2) || !in.I32(i3) || !in.I32(i4) || !in.Done())
            return BadRequest();
        DataObject picture;
        const BOOL ok = s.GetImage(i1, &picture, i2, i3, i4);
        out.I32(ok ? 1 : 0);
        // The object follows the flag on failure too, then as null, because the proxy reads both
        // fields whatever the flag says.
        WriteDataObject(out, ok ? &picture : nullptr);
        // A picture can outgrow what one payload may hold; the caller then gets a failed status in
        // place of the data.
        if (out.Data().size() > kMaxPayload) {
            Reply r;
            r.status = kStatusFailed;
            return r;
        }
        return Result(out);
    }
    case kDispIsSingleImageHtml: {
        if (!ReadDataObject(in, obj, present) || !in.Done())
            return BadRequest();
        const BOOL ok = s.IsSingleImageHtml(present ? &obj : nullptr, &str2);
        out.I32(ok ? 1 : 0);
        // The string is written even when the answer is no, since the proxy expects it after the
        // flag.
        out.Str(ok ? str2 : CString());
        return Result(out);
    }
    case kDispSave:
        if (!in.Done())
            return BadRequest();
        out.I32(s.Save() ? 1 : 0);
        return Result(out);
    case kDispGetUrlFromHtml:
        if (!ReadDataObject(in, obj, present) || !in.Done())
            return BadRequest();
        out.Str(s.GetUrlFromHtml(present ? &obj : nullptr));
        return Result(out);
    }
    // Reached by an id that lies within the range but has no case above.
    return BadRequest();
}

CDesigner5Proxy CDesigner5Proxy::Create(std::string_view role, int timeoutMs)
{
    CDesigner5Proxy proxy(Connection::ConnectRole(role));
    proxy.SetTimeout(timeoutMs);
    // CreateDocument also fails on a connection that did not open, so this one check covers both
    // steps.
    if (!proxy.CreateDocument())
        proxy.Release();
    return proxy;
}

// Uses an editor that is already running; otherwise it starts one and waits up to startTimeoutMs
// for its role to appear. timeoutMs applies only to the calls made afterwards.
CDesigner5Proxy CDesigner5Proxy::Launch(const std::string& programFolder, int startTimeoutMs, int timeoutMs)
{
    if (!IsRoleRunning(kEditorRole) &&
        (StartProgram(programFolder, "VxDesigner", {"/Automation"}) < 0 || !WaitForRole(kEditorRole, startTimeoutMs))) {
        CDesigner5Proxy none;
        none.lastError_ = kStatusFailed;
        return none;
    }
    return Create(kEditorRole, timeoutMs);
}

bool CDesigner5Proxy::CreateDocument()
{
    if (!conn_.IsOpen()) {
        lastError_ = kStatusFailed;
        return false;
    }
    auto reply = conn_.Call(kDesigner5Create, {}, timeoutMs_);
    if (!reply) {
        lastError_ = kStatusFailed;
        return false;
    }
    lastError_ = reply->status;
    return reply->status == kStatusOk;
}

// The one path for the calls by id. lastError_ becomes kStatusFailed when there is no connection
// or no reply, otherwise the status the server sent; result stays empty unless that status is
// kStatusOk.
bool CDesigner5Proxy::Invoke(std::uint32_t dispId, const std::vector<std::uint8_t>& args,
                             std::vector<std::uint8_t>& result)
{
    result.clear();
    if (!conn_.IsOpen()) {
        lastError_ = kStatusFailed;
        return false;
    }
    auto reply = conn_.Call(kDesigner5Call + dispId, args, timeoutMs_);
    if (!reply) {
        lastError_ = kStatusFailed;
        return false;
    }
    lastError_ = reply->status;
    if (reply->status != kStatusOk)
        return false;
    result = std::move(reply->payload);
    return true;
}

// FALSE can be the server's answer or a failed call. Only lastError_ tells them apart: it is
// kStatusOk after a real answer and kStatusBadRequest when the reply was not exactly one number.
BOOL CDesigner5Proxy::InvokeBool(std::uint32_t dispId, const std::vector<std::uint8_t>& args)
{
    std::vector<std::uint8_t> result;
    if (!Invoke(dispId, args, result))
        return FALSE;
    PayloadReader r(result);
    std::int32_t v = 0;
    if (!r.I32(v) || !r.Done()) {
        lastError_ = kStatusBadRequest;
        return FALSE;
    }
    return v ? TRUE : FALSE;
}

// There is no result to return, so a failure shows only in lastError_.
void CDesigner5Proxy::ShowFrame(BOOL bShow)
{
    std::vector<std::uint8_t> result;
    Invoke(kDispShowFrame, PayloadWriter().U32(bShow ? 1 : 0).Take(), result);
}

BOOL CDesigner5Proxy::OpenDocument(const CString& szFilePath, BOOL bOpenDB)
{
    return InvokeBool(kDispOpenDocument, PayloadWriter().Str(szFilePath).U32(bOpenDB ? 1 : 0).Take());
}

BOOL CDesigner5Proxy::ImportDataObject(const DataObject* pObject)
{
    PayloadWriter w;
    WriteDataObject(w, pObject);
    return InvokeBool(kDispImportDataObject, w.Take());
}

void CDesigner5Proxy::Paste()
{
    std::vector<std::uint8_t> result;
    Invoke(kDispPaste, {}, result);
}

BOOL CDesigner5Proxy::DoPrint(DWORD dwOption, const CString& lpszOption)
{
    return InvokeBool(kDispDoPrint, PayloadWriter().U32(dwOption).Str(lpszOption).Take());
}

BOOL CDesigner5Proxy::InitStorage()
{
    return InvokeBool(kDispInitStorage, {});
}

void CDesigner5Proxy::SetModifiedFlag(BOOL bModified)
{
    std::vector<std::uint8_t> result;
    Invoke(kDispSetModifiedFlag, PayloadWriter().U32(bModified ? 1 : 0).Take(), result);
}

void CDesigner5Proxy::QuitApp(BOOL bSaveDoc)
{
    std::vector<std::uint8_t> result;
    Invoke(kDispQuitApp, PayloadWriter().U32(bSaveDoc ? 1 : 0).Take(), result);
}

BOOL CDesigner5Proxy::Close()
{
    return InvokeBool(kDispClose, {});
}

BOOL CDesigner5Proxy::Export(DWORD FileType, const CString& szFilePath, DWORD dpi)
{
    return InvokeBool(kDispExport, PayloadWriter().U32(FileType).Str(szFilePath).U32(dpi).Take());
}

BOOL CDesigner5Proxy::ImportFile(const CString& szFilePath)
{
    return InvokeBool(kDispImportFile, PayloadWriter().Str(szFilePath).Take());
}

BOOL CDesigner5Proxy::ImportDataObject2(const DataObject* pObject, DWORD dwOption)
{
    PayloadWriter w;
    WriteDataObject(w, pObject);
    // The option comes after the object, as the dispatcher reads it.
    w.U32(dwOption);
    return InvokeBool(kDispImportDataObject2, w.Take());
}

BOOL CDesigner5Proxy::GetImage(LONG nType, DataObject* pPicture, LONG dpi, LONG xSize, LONG ySize)
{
    // Cleared before the call, so that no failure leaves an earlier picture in the caller's
    // object.
    if (pPicture)
        pPicture->formats.clear();
    std::vector<std::uint8_t> result;
    if (!Invoke(kDispGetImage, PayloadWriter().I32(nType).I32(dpi).I32(xSize).I32(ySize).Take(), result))
        return FALSE;
    PayloadReader r(result);
    std::int32_t ok = 0;
    DataObject picture;
    bool present = false;
    // Read into a local object first: a reply that breaks off midway must not leave some of its
    // formats with the caller.
    if (!r.I32(ok) || !ReadDataObject(r, picture, present) || !r.Done()) {
        lastError_ = kStatusBadRequest;
        return FALSE;
    }
    if (ok && pPicture)
        *pPicture = std::move(picture);
    return ok ? TRUE : FALSE;
}

// lpszURL is written only when the answer is yes and may be null; otherwise the caller's string
// keeps its value.
BOOL CDesigner5Proxy::IsSingleImageHtml(const DataObject* pObject, CString* lpszURL)
{
    PayloadWriter w;
    WriteDataObject(w, pObject);
    std::vector<std::uint8_t> result;
    if (!Invoke(kDispIsSingleImageHtml, w.Take(), result))
        return FALSE;
    PayloadReader r(result);
    std::int32_t ok = 0;
    CString url;
    if (!r.I32(ok) || !r.Str(url) || !r.Done()) {
        lastError_ = kStatusBadRequest;
        return FALSE;
    }
    if (ok && lpszURL)
        *lpszURL = url;
    return ok ? TRUE : FALSE;
}

BOOL CDesigner5Proxy::Save()
{
    return InvokeBool(kDispSave, {});
}

// An empty string can be a failure or the server's own answer; lastError_ tells which.
CString CDesigner5Proxy::GetUrlFromHtml(const DataObject* pObject)
{
    PayloadWriter w;
    WriteDataObject(w, pObject);
    std::vector<std::uint8_t> result;
    if (!Invoke(kDispGetUrlFromHtml, w.Take(), result))
        return CString();
    PayloadReader r(result);
    CString url;
    if (!r.Str(url) || !r.Done()) {
        lastError_ = kStatusBadRequest;
        return CString();
    }
    return url;
}

} // namespace vx::ipc
