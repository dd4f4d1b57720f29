/*
 * Keeps an ordered list of names for the .lbp files of one folder, in step with what is on disk.
 * SetFolder only forgets the old list; Synchronize fills it, from favorite.ini or by file time on
 * first use, and afterwards merges in what came and went. Rename, Move and Delete take positions
 * in m_names, and none of them writes the order, so a changed order outlives the object only after
 * SaveOrder.
 */
#include "vx/frame/favlist.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char16_t kOrderFile[] = u"favorite.ini";
// The stored order is small; anything larger is not ours.
constexpr std::size_t kOrderFileMax = std::size_t(1) << 20;

CString Wide(const fs::path& p) { return CString(vx::WidePath(p.string()).c_str()); }

fs::path Native(const CString& s) { return fs::path(vx::NativePath(s.View())); }

bool HasName(const std::vector<CString>& names, const CString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Fills in the first occurrence of a mark; the + 2 relies on marks of two characters, such as %1.
// Text without the mark comes back unchanged.
CString Replace(CString text, const char16_t* mark, const CString& value)
{
    const int at = text.Find(mark);
    if (at >= 0)
        text = text.Left(at) + value + text.Mid(at + 2);
    return text;
}

} // namespace

BOOL VxIsFavoriteNameValid(const CString& name)
{
    for (const char16_t* c = VX_FAVORITE_BAD_CHARS; *c; ++c)
        if (name.Find(*c) >= 0)
            return FALSE;
    return TRUE;
}

void CFavoriteList::SetFolder(const CString& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_names.clear();
    m_firstUse = true;
}

CString CFavoriteList::GetPath(const CString& name) const
{
    return Wide(Native(m_folder) / Native(name + u".lbp"));
}

std::vector<CString> CFavoriteList::ListFolder() const
{
    std::vector<CString> titles;
    if (m_folder.IsEmpty())
        return titles;
    std::error_code ec;
    for (fs::directory_iterator it(Native(m_folder), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code fe;
        if (!it->is_regular_file(fe))
            continue;
        std::u16string ext = vx::WidePath(p.extension().string());
        std::transform(ext.begin(), ext.end(), ext.begin(), [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; });
        if (ext == u".lbp")
            titles.push_back(Wide(p.stem()));
    }
    // The folder's own order is the one the desktop's file search gives: by name.
    std::sort(titles.begin(), titles.end(), [](const CString& a, const CString& b) { return a.View() < b.View(); });
    return titles;
}

// A file whose time can't be read counts as the oldest and goes last. The sort is stable, so files
// with equal times keep the order they came in, which from ListFolder is by name.
std::vector<CString> CFavoriteList::SortedNewestFirst(std::vector<CString> names) const
{
    auto time = [this](const CString& name) {
        std::error_code ec;
        const auto t = fs::last_write_time(Native(GetPath(name)), ec);
        return ec ? fs::file_time_type::min() : t;
    };
    std::stable_sort(names.begin(), names.end(), [&](const CString& a, const CString& b) { return time(a) > time(b); });
    return names;
}

void CFavoriteList::ApplyStoredOrder(const std::vector<CString>& found)
{
    // Set first, so that each early return below leaves the folder's own order in place.
    m_names = found;
    std::string bytes;
    const std::string orderPath = (Native(m_folder) / Native(kOrderFile)).string();
    if (!vx::ReadWholeFile(orderPath, bytes, kOrderFileMax))
        return;
    const auto ini = vx::IniDocument::Parse(bytes);
    if (!ini)
        return;
    const auto count = ini->Get(u"0", u"FavAllCount");
    // At most nine digits keep the value within the range of stoul, so the conversion can't throw.
    if (!count || count->empty() || count->size() > 9 || !std::all_of(count->begin(), count->end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return;
    const std::size_t n = std::stoul(vx::ToUtf8(*count));
    // A stale or broken order is ignored as a whole.
    if (n != found.size())
        return;
    std::vector<CString> stored;
    // With the counts equal, and each stored name both found and not yet used, the result is a
    // permutation of found. For A, B, C stored as C, A, A the third entry fails and the order
    // stays A, B, C.
    for (std::size_t i = 1; i <= n; ++i) {
        const std::u16string section = vx::FromUtf8(std::to_string(i));
        const auto name = ini->Get(section, u"FavName");
        if (!name || !HasName(found, CString(name->c_str())) || HasName(stored, CString(name->c_str())))
            return;
        stored.emplace_back(name->c_str());
    }
    m_names = std::move(stored);
}

void CFavoriteList::Synchronize()
{
    const std::vector<CString> found = ListFolder();
    if (m_firstUse) {
        if (m_kind == Favorites)
            ApplyStoredOrder(found);
        else
            m_names = SortedNewestFirst(found);
        m_firstUse = false;
        return;
    }
    // Known names keep their places, even when a file's time has changed. With B, A known and A, C
    // in the folder, favorites become B, A, C and then A, C; history becomes C, B, A and then C,
    // A.
    std::vector<CString> added;
    for (const CString& name : found)
        if (!HasName(m_names, name))
            added.push_back(name);
    if (m_kind == Favorites) {
        m_names.insert(m_names.end(), added.begin(), added.end());
    } else {
        added = SortedNewestFirst(added);
        m_names.insert(m_names.begin(), added.begin(), added.end());
    }
    std::erase_if(m_names, [&](const CString& name) { return !HasName(found, name); });
}

std::vector<CString> CFavoriteList::GetShownNames() const
{
    std::vector<CString> shown;
    for (const CString& name : m_names) {
        // The limit counts names already shown, so a missing file doesn't use up a place in the
        // history.
        if (m_kind == History && int(shown.size()) >= VX_HISTORY_SHOWN_MAX)
            break;
        // Asked of stat only: opening a FIFO to see whether it is there would wait for a writer.
        if (vx::CheckReadableFile(Native(GetPath(name)), UINT64_MAX) == vx::FileCheck::Ok)
            shown.push_back(name);
    }
    return shown;
}

BOOL CFavoriteList::SaveOrder() const
{
    if (m_kind != Favorites || m_folder.IsEmpty())
        return FALSE;
    // UTF-16 from the mark on, so that any name is kept as it is.
    auto ini = vx::IniDocument::Parse(std::string("\xFF\xFE", 2));
    if (!ini)
        return FALSE;
    for (std::size_t i = 0; i < m_names.size(); ++i)
        ini->Set(vx::FromUtf8(std::to_string(i + 1)), u"FavName", m_names[i].View());
    ini->Set(u"0", u"FavAllCount", vx::FromUtf8(std::to_string(m_names.size())));
    const std::string path = (Native(m_folder) / Native(kOrderFile)).string();
    return vx::WriteFileAtomically(path, ini->Serialize()) ? TRUE : FALSE;
}

void VxShowBadNameMessage()
{
    CString text = vx::LoadStringOrEmpty(VX_IDP_BAD_NAME_CHARS);
    text = Replace(text, u"%1", vx::LoadStringOrEmpty(VX_IDS_OBJECT_KIND));
    text = Replace(text, u"%2", CString(VX_FAVORITE_BAD_CHARS));
    RtlAwareMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Returns 0 when the name is changed or already the same, -1 for a bad index, an empty name or a
// clash in the list, -2 when the target exists or the file can't be renamed, and the message's id
// after reporting forbidden characters.
int CFavoriteList::Rename(int index, const CString& requested)
{
    if (index < 0 || index >= int(m_names.size()))
        return -1;
    if (!VxIsFavoriteNameValid(requested)) {
        VxShowBadNameMessage();
        return int(VX_IDP_BAD_NAME_CHARS);
    }
    CString name = requested;
    // One for the separator and four for .lbp: a folder of 100 characters leaves
    // VX_FAVORITE_PATH_MAX - 105 for the name. Cutting comes before the clash test, which has to
    // see the name as it will be stored.
    const int room = VX_FAVORITE_PATH_MAX - m_folder.GetLength() - 1 - 4;
    if (name.GetLength() > room)
        name = name.Left(std::max(0, room));
    if (name.IsEmpty())
        return -1;
    for (int i = 0; i < int(m_names.size()); ++i)
        if (i != index && m_names[std::size_t(i)].CompareNoCase(name) == 0)
            return -1;
    if (name == m_names[std::size_t(index)])
        return 0;
    std::error_code ec;
    const fs::path to = Native(GetPath(name));
    // Only a change of case may land on the file itself.
    if (fs::exists(to, ec) && m_names[std::size_t(index)].CompareNoCase(name) != 0)
        return -2;
    fs::rename(Native(GetPath(m_names[std::size_t(index)])), to, ec);
    if (ec)
        return -2;
    m_names[std::size_t(index)] = name;
    return 0;
}

// The target is the final position, counted after the removal: Move(0, 2) turns A, B, C, D into B,
// C, A, D.
void CFavoriteList::Move(int from, int to)
{
    const int n = int(m_names.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    const CString name = m_names[std::size_t(from)];
    m_names.erase(m_names.begin() + from);
    m_names.insert(m_names.begin() + to, name);
}

BOOL CFavoriteList::Delete(int index)
{
    if (index < 0 || index >= int(m_names.size()))
        return FALSE;
    std::error_code ec;
    const bool removed = fs::remove(Native(GetPath(m_names[std::size_t(index)])), ec);
    // Run even when the removal failed: a file that was already gone leaves the list although the
    // result is FALSE.
    Synchronize();
    return removed ? TRUE : FALSE;
}
