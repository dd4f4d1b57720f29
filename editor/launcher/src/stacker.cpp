/*
 * Files label documents in a library index, a database whose ContentsLibrary table holds the filed
 * entries. Adding a label checks the path, opens the index if none is open, then updates the rows
 * for that path or inserts a new one inside a single transaction. The connection stays in the
 * object between calls and is replaced when the library's base folder has changed by the next add.
 * Opening also collects the ids of deleted folders, which later decide whether an existing row
 * still counts as filed. Telling a running library program about a change is a separate call that
 * adding does not make.
 */
#include "vx/launcher/stacker.h"

#include "vx/data/libraryfolders.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/libraryschema.h"
#include "vx/data/recordset.h"
#include "vx/data/variant.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ipc/connection.h"
#include "vx/ipc/server.h"
#include "vx/ipc/wire.h"
#include "vx/launcher/folders.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <sys/stat.h>

namespace vx::launcher {

namespace {

namespace fs = std::filesystem;
using vx::data::ComError;
using vx::data::Variant;

std::string Narrow(const CString& s) { return vx::ToUtf8(s.View()); }

// Null gives an empty string, and text made only of backslashes and quotes becomes empty too, so
// callers test the result, not the input.
CString Strip(LPCTSTR text)
{
    CString s = text ? text : u"";
    s.Remove(u'\\');
    s.Remove(u'\'');
    return s;
}

// Null and empty text both become a default Variant, so a missing title and a blank one are stored
// alike.
Variant TextOrEmpty(LPCTSTR text) { return text && *text ? Variant::Bstr(text) : Variant(); }

bool IsInteger(const Variant& v)
{
    switch (v.vt()) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: return true;
    default: return false;
    }
}

// The params fill the ? marks strictly in order. A ComError is not caught here; it passes to the
// caller, which decides about rollback or a false result.
vx::data::RecordsetPtr Run(const std::shared_ptr<vx::data::Connection>& connection, const std::u16string& sql,
                           std::vector<Variant> params, long* affected = nullptr)
{
    auto command = vx::data::Command::Create();
    command->PutActiveConnection(connection);
    command->PutCommandText(sql);
    for (auto& v : params) {
        vx::data::Parameter p;
        p.value = std::move(v);
        command->Parameters().push_back(std::move(p));
    }
    return command->Execute(affected);
}

// The name with " (n)" before its extension.
CString Numbered(const CString& name, int n)
{
    CString number;
    number.Format(u" (%d)", n);
    const int dot = name.ReverseFind(u'.');
    // The last dot counts: "label.vx" with 2 gives "label (2).vx". A dot in first place is no
    // extension, so ".vx" gives ".vx (2)".
    return dot > 0 ? name.Left(dot) + number + name.Mid(dot) : name + number;
}

} // namespace

std::string FindLibraryWindow()
{
    // A program serving the role has its window up: the first one answers.
    const std::vector<std::string> running = vx::ipc::RunningInstances(kLibraryRole);
    return running.empty() ? std::string() : running.front();
}

CStacker::CStacker() { LocateLibraryProgram(); }

CStacker::~CStacker() { Close(); }

void CStacker::LocateLibraryProgram()
{
    // The base folder is derived from the product name set below, so a connection opened earlier
    // is not carried over.
    Close();
    m_programPath.Empty();
    m_openBaseFolder.Empty();
    m_productName = u"Vellix Library";
    const CString program = GetProgramFolderPath(u"VxArchive");
    std::error_code ec;
    // The error_code form reports a failed lookup as false instead of throwing; the program path
    // then stays empty.
    if (fs::is_regular_file(fs::path(Narrow(program)), ec))
        m_programPath = program;
}

CString CStacker::GetBaseFolder() { return CString(vx::data::GetLibraryBaseFolder(m_productName.View())); }

CString CStacker::GetNewContentsFolder() { return launcher::GetKnownFolder(kFolderLibrary, nullptr); }

CString CStacker::GetKnownFolder(int kind) { return launcher::GetKnownFolder(kind, nullptr); }

void CStacker::Close()
{
    if (!m_connection)
        return;
    // The destructor comes through here, and an exception leaving it would end the program. The
    // connection is dropped below whether or not closing succeeded.
    try {
        m_connection->Close();
    } catch (const ComError&) {
    }
    m_connection.reset();
}

bool CStacker::OpenDatabase(const CString& path)
{
    Close();
    const std::u16string file(path.View());
    std::error_code ec;
    // An index is created only where nothing exists at the path; an existing file goes straight to
    // the format check.
    if (!fs::exists(fs::path(Narrow(path)), ec) && !vx::data::CreateLibraryIndex(file))
        return false;
    // A Jet file or anything that is not our database is left alone, never written.
    if (!vx::data::IsSqliteFile(file))
        return false;
    try {
        auto connection = vx::data::Connection::Create();
        connection->PutMode(19);
        connection->PutConnectionString(vx::data::JetConnectionString(file));
        connection->Open({}, {}, {}, -1);
        // A file that holds no contents table is not a library index.
        Run(connection, u"SELECT COUNT(*) FROM \"ContentsLibrary\"", {});
        // Set only after the probe query has passed, yet before the folders are loaded, because
        // LoadDeletedFolders reads through this member. If that load throws, the handler clears it
        // again, so a false result leaves no connection behind.
        m_connection = connection;
        LoadDeletedFolders();
        return true;
    } catch (const ComError&) {
        m_connection.reset();
        return false;
    }
}

void CStacker::LoadDeletedFolders()
{
    auto rs = Run(m_connection, u"SELECT \"LOCATION\", \"FOLDERID\" FROM \"FolderLibrary\" ORDER BY \"INDEX\"", {});
    for (; !rs->GetEOF(); rs->MoveNext()) {
        const Variant location = rs->GetFields().Item(0).GetValue();
        if (location.vt() != VT_BSTR)
            break;
        const std::u16string& text = location.AsString();
        const std::size_t first = text.find(u'\\');
        // For "~DeletedContents\Old" the first backslash is at 16 and the text before it matches;
        // "Work\Old" is passed over. Without a backslash the whole text is compared.
        if (text.substr(0, first) != u"~DeletedContents")
            continue;
        const std::size_t last = text.rfind(u'\\');
        if (last == std::u16string::npos || text.substr(0, last) != u"~DeletedContents")
            break;
        const Variant id = rs->GetFields().Item(1).GetValue();
        if (!IsInteger(id))
            break;
        m_deletedFolders[int(id.AsInt64())] = CString(text);
    }
    rs->Close();
}

// An id that is not an integer, such as NULL, counts as not live, so a row without a usable folder
// does not keep AddLabel from inserting a new one.
bool CStacker::IsLiveFolder(const Variant& id) const
{
    return IsInteger(id) && id.AsInt64() != kFolderIdTrash && !m_deletedFolders.count(int(id.AsInt64()));
}

// The plain name is tried first, then numbered forms built each time from the original name. A
// name taken from the file runs "label", "label[1]", "label[2]"; one given by the caller runs
// "label.vx", "label (2).vx", "label (3).vx". Names need to be unique only within the folder.
CString CStacker::UniqueDisplayName(const CString& name, int folderId, bool fromTitle)
{
    CString candidate = name;
    for (int n = fromTitle ? 1 : 2;; ++n) {
        auto rs = Run(m_connection,
                      u"SELECT COUNT(*) FROM \"ContentsLibrary\" WHERE \"FOLDERID\" = ? AND \"VFILENAME\" = ?",
                      {Variant::I4(folderId), Variant::Bstr(std::u16string(candidate.View()))});
        if (rs->GetFields().Item(0).GetValue().AsInt64() == 0)
            return candidate;
        if (fromTitle)
            candidate.Format(u"%s[%d]", name.GetString(), n);
        else
            candidate = Numbered(name, n);
    }
}

BOOL CStacker::AddLabelToLibrary(LPCTSTR path, int folderId, LPCTSTR displayName, LPCTSTR url, LPCTSTR title,
                                 LPCTSTR keywords, double date, int printed, CBitmap* thumbnail)
{
    if (!thumbnail)
        return AddLabel(path, folderId, displayName, url, title, keywords, date, printed != 0, nullptr);
    BITMAP bm{};
    thumbnail->GetBitmap(&bm);
    // The image is a local whose address goes to AddLabel, which uses it only during the call. One
    // bit per pixel selects the monochrome form.
    const QImage image = thumbnail->ToImage();
    return AddLabel(path, folderId, displayName, url, title, keywords, date, printed != 0, &image, bm.bmBitsPixel == 1);
}

BOOL CStacker::AddLabel(LPCTSTR path, int folderId, LPCTSTR displayName, LPCTSTR url, LPCTSTR title, LPCTSTR keywords,
                        double date, bool printed, const QImage* thumbnail, bool monochrome)
{
    if (!path || !*path)
        return FALSE;
    struct stat st {};
    const CString file(path);
    // A missing file or a directory is refused before the index is opened or created.
    if (::stat(Narrow(file).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return FALSE;

    const CString base = GetBaseFolder();
    // The folder is looked up afresh on each add; a different one forces the index to be reopened
    // there, so the row does not land in the former library.
    if (m_connection && base != m_openBaseFolder)
        Close();
    if (!m_connection) {
        m_openBaseFolder = base;
        if (!OpenDatabase(base + u"/" + vx::data::kLibraryIndexFileName)) {
            CString text = vx::LoadStringOrEmpty(kIdpIndexNotOpened);
            text.Replace(u"%1", vx::data::kLibraryIndexFileName);
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    }

    CString name = Strip(displayName);
    // True also when the given name held nothing but stripped characters. It later selects the
    // bracket style of numbering.
    const bool fromTitle = name.IsEmpty();
    if (fromTitle) {
        // "/work/label.vx" becomes "label". Without a slash ReverseFind gives -1, so Mid(0) keeps
        // the whole name.
        CString fileName = file.Mid(file.ReverseFind(u'/') + 1);
        const int dot = fileName.ReverseFind(u'.');
        if (dot > 0)
            fileName = fileName.Left(dot);
        name = Strip(fileName);
        if (name.IsEmpty())
            return FALSE;
    }

    const DATE handed = date != 0 ? date : DATE(COleDateTime::GetCurrentTime());
    std::vector<BYTE> bmp;
    if (thumbnail)
        bmp = MakeThumbnailBmp(*thumbnail, monochrome);

    // BeginTrans can itself throw; the handler rolls back only when a transaction was really
    // started.
    bool began = false;
    try {
        m_connection->BeginTrans();
        began = true;
        auto found = Run(m_connection,
                         u"SELECT \"FOLDERID\", \"TIME\", \"INDEX\" FROM \"ContentsLibrary\" WHERE \"FILEPATH\" = ? "
                         u"ORDER BY \"INDEX\"",
                         {Variant::Bstr(std::u16string(file.View()))});
        struct Found {
            Variant time;
            std::int64_t index;
        };
        // The rows are copied out and the recordset closed before the updates, so the table is not
        // changed while it is being read.
        std::vector<Found> records;
        bool present = false;
        for (; !found->GetEOF(); found->MoveNext()) {
            auto& fields = found->GetFields();
            // One row in a live folder is enough. A file found only in deleted folders has those
            // rows updated and still gets a new one.
            present = present || IsLiveFolder(fields.Item(0).GetValue());
            records.push_back({fields.Item(1).GetValue(), fields.Item(2).GetValue().AsInt64()});
        }
        found->Close();
        for (const Found& r : records) {
            // A record keeps the time it was first filed.
            const Variant when = r.time.vt() == VT_DATE ? r.time : Variant::Date(handed);
            std::u16string sql = u"UPDATE \"ContentsLibrary\" SET \"TITLE\" = ?, \"URL\" = ?, \"KEYWORD\" = ?, "
                                 u"\"TIME\" = ?, \"PRINTED\" = ?, \"RESERVED\" = NULL";
            // The order must follow the ? marks, with the index last: six values without a
            // thumbnail, eight with one. Without a thumbnail the stored bitmap and its time stay
            // as they are.
            std::vector<Variant> params = {TextOrEmpty(title), TextOrEmpty(url), TextOrEmpty(keywords), when,
                                           Variant::Bool(printed)};
            if (thumbnail) {
                sql += u", \"BITMAP\" = ?, \"THUMBNAILTIME\" = ?";
                params.push_back(Variant::Bytes(bmp));
                params.push_back(when);
            }
            params.push_back(Variant::I8(r.index));
            Run(m_connection, sql + u" WHERE \"INDEX\" = ?", std::move(params));
        }
        // A file already in a live folder is not moved or filed twice, even if folderId names
        // another folder.
        if (!present) {
            const CString unique = UniqueDisplayName(name, folderId, fromTitle);
            // These ten values must stay in the order of the ten names in kColumns.
            std::vector<Variant> params = {Variant::I4(folderId),
                                           Variant::Bstr(std::u16string(file.View())),
                                           Variant::Bstr(std::u16string(unique.View())),
                                           TextOrEmpty(title),
                                           TextOrEmpty(url),
                                           TextOrEmpty(keywords),
                                           Variant::Date(handed),
                                           Variant::Bool(printed),
                                           thumbnail ? Variant::Bytes(bmp) : Variant::Null(),
                                           thumbnail ? Variant::Date(handed) : Variant::Null()};
            // The library program reads the row by its columns: the shared schema writes it.
            static const std::vector<std::u16string> kColumns = {
                u"FOLDERID", u"FILEPATH", u"VFILENAME", u"TITLE",  u"URL",
                u"KEYWORD",  u"TIME",     u"PRINTED",   u"BITMAP", u"THUMBNAILTIME"};
            Run(m_connection, vx::data::LibraryInsertStatement(vx::data::kContentsLibraryTable, kColumns),
                std::move(params));
        }
        m_connection->CommitTrans();
        return TRUE;
    } catch (const ComError&) {
        if (began) {
            try {
                m_connection->RollbackTrans();
            } catch (const ComError&) {
            }
        }
        // Reached after a rollback, so neither the updates nor the insert are meant to remain.
        return FALSE;
    }
}

// Rows in deleted folders count too, so this can be true for a file that AddLabel would still
// insert anew. An index that cannot be opened gives false without a message box.
bool CStacker::IsFileRegistered(LPCTSTR path)
{
    if (!path || !*path)
        return false;
    if (!m_connection) {
        m_openBaseFolder = GetBaseFolder();
        if (!OpenDatabase(m_openBaseFolder + u"/" + vx::data::kLibraryIndexFileName))
            return false;
    }
    try {
        auto rs = Run(m_connection, u"SELECT COUNT(*) FROM \"ContentsLibrary\" WHERE \"FILEPATH\" = ?",
                      {Variant::Bstr(std::u16string(path))});
        return rs->GetFields().Item(0).GetValue().AsInt64() > 0;
    } catch (const ComError&) {
        return false;
    }
}

void CStacker::NotifyLibraryChanged()
{
    const std::string socket = FindLibraryWindow();
    if (socket.empty())
        return;
    vx::ipc::Connection connection = vx::ipc::Connection::ConnectPath(socket);
    // The program may have ended between the lookup and the connect; the notice is then dropped
    // silently.
    if (!connection.IsOpen())
        return;
    // Posted: the library answers when it has refreshed, nobody waits for that.
    vx::ipc::PayloadWriter payload;
    payload.U64(0).U64(0);
    connection.SendRequest(kReqLibraryChanged, payload.Take());
}

} // namespace vx::launcher
