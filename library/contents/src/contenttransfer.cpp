// Records on the transfer side: titles cut to the printer's byte limit, the lowest free key
// number of a folder, and copies of a record into another folder.
#include "vx/contents/contentctl.h"
#include "vx/base/pathnames.h"

#include "internal.h"

#include "vx/base/codepage.h"
#include "vx/contents/helpers.h"
#include "vx/data/error.h"
#include "vx/data/libraryschema.h"
#include "vx/data/recordset.h"
#include "vx/data/textmap.h"

#include <unordered_set>

namespace vx::contents {

using vx::data::ComError;
namespace data = vx::data;

namespace {

// The longest title a printer keeps.
constexpr int kTitleBytes = 15;
// The half-width title is bounded as the system's mapping buffer was.
constexpr int kMappedBytes = 260;

// The trip through the ANSI code page and back gives a stored title the same losses as a
// candidate, so the two can be compared like with like.
std::u16string AnsiForm(std::u16string_view text) { return vx::FromAnsi(vx::ToAnsi(text)); }

} // namespace

// Builds the title in bytes of the ANSI code page, since byteLimit counts bytes and not
// characters. For csv and txt it also opens the target folder in this object to collect the titles
// in use, so a caller's open folder and current row do not outlive the call.
CString CContentCtl::GetUniqueTransferTitle(const CString& title, const CString& folderPath, const CString& extension,
                                            int byteLimit, bool halfWidth)
{
    CString t = title.IsEmpty() ? DefaultTitle(extension) : title;
    t.Remove(u'\\');
    if (halfWidth) {
        // Mapping comes before any cut to byteLimit: in a double-byte code page half-width kana
        // need one byte instead of two, so more of the title fits. The mapped text is held to 259
        // bytes.
        const std::u16string mapped = data::MapText(t.View(), LCMAP_HALFWIDTH | LCMAP_KATAKANA);
        t = CString(vx::FromAnsi(CutAnsiBytes(vx::ToAnsi(mapped), kMappedBytes - 1)));
    }
    // Cuts at the last dot, so "list.old.csv" becomes "list.old". A dot in first place is kept, as
    // cutting there would leave an empty title.
    const int dot = t.ReverseFind(u'.');
    if (dot > 0)
        t = t.Left(dot);
    const std::string base = vx::ToAnsi(t.View());
    std::string candidate = CutAnsiBytes(base, byteLimit);
    // Only csv and txt titles have to be unique in the folder; for other extensions the cut title
    // is the result.
    if (extension.CompareNoCase(u"csv") != 0 && extension.CompareNoCase(u"txt") != 0)
        return CString(vx::FromAnsi(candidate));

    std::unordered_set<std::u16string> taken;
    if (OpenFolder(folderPath, false)) {
        const long n = GetRecordCount();
        MoveFirst();
        for (long i = 0; i < n; ++i) {
            Variant v;
            if (GetFieldValue(data::kContentsTitle, v) && v.vt() == VT_BSTR)
                taken.insert(NameRuleFold(AnsiForm(v.AsString())));
            MoveNext();
        }
    }
    // Each try starts again from the full base, so digits never pile up. With a limit of 8,
    // "ADDRESSES" is first cut to "ADDRESSE"; if that is taken, one digit leaves room for 7 bytes
    // and gives "ADDRESS1", and the tenth try gives "ADDRES10". A short "LIST" simply becomes
    // "LIST1".
    for (int counter = 1; taken.count(NameRuleFold(vx::FromAnsi(candidate))); ++counter) {
        const std::string digits = std::to_string(counter);
        const int room = byteLimit - int(digits.size());
        if (int(base.size() + digits.size()) > byteLimit)
            candidate = CutAnsiBytes(base, room, room > 1) + digits;
        else
            candidate = base + digits;
    }
    return CString(vx::FromAnsi(candidate));
}

// Returns the lowest unused number from 1 to limit, or 0 when there is none, when no connection is
// open or when the database reports an error.
int CContentCtl::GetFreeTransferNumber(int folderId, int limit)
{
    if (!m_connected)
        return 0;
    try {
        auto rs = data::Recordset::Create();
        rs->GetProperties().Set(data::Recordset::kReadOnDemand, Variant::Bool(true));
        rs->Open(u"SELECT * FROM [ContentsTransfer] ORDER BY [TRANSATR]", m_connection, adOpenKeyset,
                 adLockReadOnly, adCmdText);
        CString filter;
        filter.Format(u"[FOLDERID] = '%d'", folderId);
        rs->PutFilter(std::u16string_view(filter.View()));
        if (rs->GetEOF() || rs->GetBOF())
            return 1;
        rs->MoveFirst();
        // Starting at the row numbered 1 passes over rows sorted before it. If no row holds 1, the
        // search ends at EOF and 1 is free.
        rs->Find(u"TRANSATR = 1", 0, adSearchForward, rs->GetBookmark());
        if (rs->GetEOF() || rs->GetBOF())
            return 1;
        long candidate = 1;
        Variant v = rs->GetFields().Item(long(data::kContentsTransAtr)).GetValue();
        // Relies on the ORDER BY. For rows 1, 2, 4 the candidate goes 1, 2, 3 and stops because 4
        // is greater than 3, so 3 is returned. A duplicate does no harm, as the candidate is
        // worked out from the row's value and not counted up. A value that is not a VT_I4 also
        // ends the walk.
        while (v.vt() == VT_I4) {
            if (v.AsInt64() > candidate || candidate > limit)
                break;
            rs->MoveNext();
            candidate = long(v.AsInt64()) + 1;
            if (rs->GetEOF())
                break;
            v = rs->GetFields().Item(long(data::kContentsTransAtr)).GetValue();
        }
        rs->Close();
        return candidate > limit ? 0 : int(candidate);
    } catch (const ComError&) {
        return 0;
    }
}

// Copies the current record, so a folder must be open and positioned. All fields are read before
// the recordset is closed, because the same object then opens the target table.
int CContentCtl::CopyRecordToFolder(const CString& targetFolderPath, const Variant& newName, const Variant& newTitle)
{
    int targetId = 0, targetKind = 0;
    if (!FolderOf(targetFolderPath, &targetId, &targetKind))
        return 0;
    ContentRecord values;
    Variant filePath;
    if (!GetFieldValue(data::kContentsFilePath, filePath))
        return 0;
    values[0] = Variant::I4(targetId);
    values[1] = filePath;
    values[2] = newName;
    for (int i = data::kContentsTitle; i <= data::kContentsFileData; ++i)
        GetFieldValue(i, values[std::size_t(i)]);
    // Kept before the close so that the folder the caller had open can be opened again once the
    // copy is stored.
    const CString previous = m_openFolderPath;
    CloseRecordset();
    // The copy is added without reading the target folder's rows.
    if (!OpenTableAt(FolderTable(targetFolderPath), -1))
        return 0;
    if (targetKind == kTransferFilesKind || targetKind == kTransferBackupKind) {
        const CString path = filePath.vt() == VT_BSTR ? CString(filePath.AsString()) : CString();
        const int kind = m_converter ? m_converter->CheckTransferFile(path) : 0;
        const bool keyed = m_converter && m_converter->CnvGetKeyInfo(kind);
        const CString ext = GetFileExtensionWithDot(path);
        std::string title = newTitle.vt() == VT_BSTR ? vx::ToAnsi(newTitle.AsString()) : std::string();
        auto is = [&](const char16_t* e) { return ext.CompareNoCase(e) == 0; };
        if (is(u".lbl") || is(u".lbx") || is(u".tdx") || is(u".csv")) {
            // The converter may lower the limit but not raise it: 10 stays 10, while 0, a negative
            // value or 20 becomes 15.
            int limit = m_converter ? m_converter->CnvGetLimit(2) : 0;
            if (limit <= 0 || limit > kTitleBytes)
                limit = kTitleBytes;
            title = CutAnsiBytes(title, limit);
        } else if (int(title.size()) > kTitleBytes) {
            // Never half a character: a lone lead byte would be stored as a replacement mark.
            title = CutAnsiBytes(title, kTitleBytes);
        }
        values[data::kContentsTitle] = Variant::Bstr(vx::FromAnsi(title));
        // A true keyed implies that m_converter is set. The number search uses a recordset of its
        // own, so the table opened above keeps its place.
        if (keyed)
            values[data::kContentsTransAtr] = Variant::I4(GetFreeTransferNumber(targetId, m_converter->CnvGetKeyCount(kind)));
    }
    if (!AddRecord(values, true))
        return 0;
    CloseRecordset();
    if (!previous.IsEmpty())
        OpenFolder(previous, false);
    return 1;
}

} // namespace vx::contents
