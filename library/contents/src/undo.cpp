// The library's undo steps and what taking each entry back does.
#include "vx/contents/undo.h"

#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/ui/cursor.h"

namespace vx::contents {

// Records changes to files and folders as pairs of a current and a former path, and takes them
// back one step at a time. The manager holds the steps, oldest first, and each step holds its
// entries in the order they were made. BeginStep must come before AddEntry, which files into the
// newest step. Undoing removes that step and runs its entries backwards through the document's
// UndoEntry, which gathers what must be redrawn, so that the views are updated after the last
// entry.
int CUndoBuf::SetTexts(const CString& current, const CString& former, BYTE code, const CString& extra)
{
    m_current = current;
    m_former = former;
    m_code = code;
    m_extra = extra;
    return 1;
}

bool CUndoList::AddEntry(const CString& current, const CString& former, BYTE code, const CString& extra)
{
    auto entry = std::make_unique<CUndoBuf>();
    entry->SetTexts(current, former, code, extra);
    m_entries.push_back(std::move(entry));
    return true;
}

namespace {

// A path split at its last "\": a path whose only "\" is its first character, or that has
// none, gives two empty parts.
void SplitPath(const CString& path, CString& folder, CString& name)
{
    const int k = path.ReverseFind(u'\\');
    if (k <= 0) {
        folder.Empty();
        name.Empty();
        return;
    }
    // For example, "lib\a\x.lbx" gives the folder "lib\a" and the name "x.lbx".
    folder = path.Left(k);
    name = path.Mid(k + 1);
}

// Bits joined in wants over a whole step: ten files taken back still cause one update of the
// views.
constexpr int kWantsFiles = 1;
constexpr int kWantsFolders = 2;

} // namespace

// Returns false when a folder entry no longer finds its folder or the type is unknown; wants and
// hint then stay as the earlier entries left them.
bool CShelverDoc::UndoEntry(const CUndoBuf& entry, int& wants, FolderNode*& hint)
{
    CString currentFolder, currentName, formerFolder, formerName;
    SplitPath(entry.GetName(), currentFolder, currentName);
    SplitPath(entry.GetPath(), formerFolder, formerName);
    switch (entry.GetType()) {
    case kUndoFileAdded:
        DeleteFileEntry(currentName, currentFolder, true);
        wants |= kWantsFiles;
        return true;
    case kUndoFileRenamed:
        RenameFile(currentName, formerName, formerFolder, entry.GetExtra());
        wants |= kWantsFiles;
        return true;
    case kUndoFileMoved: {
        CString name = currentName;
        // When the former folder already holds a record of this name, the moved one is deleted
        // instead of being transferred onto it.
        if (m_contents.HasVFileName(currentName, formerFolder)) {
            DeleteFileEntry(currentName, currentFolder, false);
        } else {
            FolderNode* former = GetFolderByPath(formerFolder);
            ILibraryConverter* converter = GetShelverLinks().converter;
            // The files go back to the former folder, so the converter is prepared for that
            // folder's printer before the transfer.
            if (former && converter)
                converter->CnvInitializeForPrinter(GetFolderPrinterId(former));
            TransferItems(name, currentFolder, formerFolder, false, false);
        }
        RenameFile(name, formerName, formerFolder, entry.GetExtra());
        wants |= kWantsFiles;
        return true;
    }
    case kUndoFolderRenamed: {
        FolderNode* node = GetFolderByPath(entry.GetName());
        if (!node)
            return false;
        RenameFolder(node, formerName, true, false);
        wants |= kWantsFolders;
        hint = node;
        return true;
    }
    case kUndoFolderMoved: {
        FolderNode* node = GetFolderByPath(entry.GetName());
        FolderNode* parent = GetFolderByPath(formerFolder);
        if (!node || !parent)
            return false;
        MoveFolder(node, parent, 0);
        RegisterFolderPath(node);
        wants |= kWantsFolders;
        hint = node;
        return true;
    }
    default:
        return false;
    }
}

void CUndoList::Undo(CShelverDoc& doc)
{
    int wants = 0;
    FolderNode* hint = nullptr;
    // Last entry first, since a later entry names paths that an earlier one made: a folder renamed
    // from A to B and then moved is found as B only after the move is taken back. An entry that
    // fails does not stop the others.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        doc.UndoEntry(**it, wants, hint);
    if (wants & kWantsFolders) {
        CFolderHint folder(hint);
        doc.UpdateAllViews(nullptr, 0, hint ? &folder : nullptr);
    }
    if (wants & kWantsFiles)
        doc.UpdateViewsExceptFolders();
}

int CUndoManager::BeginStep(int code)
{
    // The oldest steps give way until there is room for one more. The returned index is valid
    // until a later call drops steps from the front.
    while (int(m_steps.size()) >= kMaxUndoSteps)
        m_steps.erase(m_steps.begin());
    m_steps.push_back(std::make_unique<CUndoList>(code));
    return int(m_steps.size()) - 1;
}

void CUndoManager::AddEntry(const CString& current, const CString& former, BYTE code, const CString& extra)
{
    // Without a begun step the entry is dropped.
    if (!m_steps.empty())
        m_steps.back()->AddEntry(current, former, code, extra);
}

void CUndoManager::UndoLast()
{
    if (m_steps.empty())
        return;
    // The step is owned here before it runs, so a change to m_steps meanwhile cannot destroy it.
    // Without a document it is discarded.
    std::unique_ptr<CUndoList> step = std::move(m_steps.back());
    m_steps.pop_back();
    if (m_doc)
        step->Undo(*m_doc);
}

void CUndoManager::RemoveByName(const CString& path)
{
    // Follows the file back through its earlier paths. With a move from a\x to b\x and then a
    // rename to b\y, asking for b\y removes the rename, goes on with b\x and removes the move too.
    // Steps left without entries stay until RemoveEmpty.
    CString name = path;
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) {
        auto& entries = (*step)->Entries();
        for (int i = int(entries.size()) - 1; i >= 0; --i) {
            if (entries[std::size_t(i)]->GetName().CompareNoCase(name) == 0) {
                name = entries[std::size_t(i)]->GetPath();
                entries.erase(entries.begin() + i);
            }
        }
    }
}

void CUndoManager::RemoveEmpty()
{
    for (auto it = m_steps.begin(); it != m_steps.end();)
        it = (*it)->Entries().empty() ? m_steps.erase(it) : it + 1;
}

void CShelverDoc::Undo()
{
    CWaitCursor wait;
    m_undo.UndoLast();
    UpdateDeletedState();
}

} // namespace vx::contents
