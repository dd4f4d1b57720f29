/*
 * Opens and saves label files, choosing the format and keeping the summary information in step.
 * Opening goes by the file's first bytes and falls back to its name, then hands over to the
 * legacy, compound or LBX reader. Saving goes by the extension and flags instead. SaveLabelFile
 * updates the summary around WriteLabelFile, which does the writing alone and leaves revision and
 * times untouched.
 */
#include "vx/document/lifecycle.h"

#include "vx/base/fsutil.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lbxsummary.h"
#include "vx/document/legacyimport.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/storage/compound.h"

#include <fstream>

namespace {

// Returns the extension in lower case without its dot, so "A.LBX" gives "lbx". A dot in a folder
// name doesn't count: "v1.2/label" has no extension. Letters outside A to Z are left as they are.
CString Extension(LPCTSTR path)
{
    std::u16string p(path ? path : u"");
    const size_t slash = p.find_last_of(u"/\\");
    const size_t dot = p.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return CString();
    std::u16string ext = p.substr(dot + 1);
    for (auto& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return CString(ext.c_str());
}

// Both outputs are optional, and a null one is skipped.
void Fail(UINT* messageId, UINT id, CString* detail, const char16_t* why)
{
    if (messageId)
        *messageId = id;
    if (detail)
        *detail = why;
}

} // namespace

VxFileKind DetectLabelFileKind(LPCTSTR path)
{
    if (!path)
        return VxFileKind::Unknown;
    // Only a regular file is looked into: opening a FIFO would wait for its writer.
    if (vx::CheckReadableFile(vx::NativePath(path), UINT64_MAX) != vx::FileCheck::Ok)
        return VxFileKind::Unknown;
    std::ifstream in(vx::NativePath(path), std::ios::binary);
    if (!in)
        return VxFileKind::Unknown;
    BYTE head[LEGACY_FILE_HEADER] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // A file shorter than the header makes the read fail, but the bytes that did arrive are still
    // counted and tested.
    const size_t got = size_t(in.gcount());
    if (got == 0)
        return VxFileKind::Empty;
    if (IsLegacyFile(head, got))
        return VxFileKind::Legacy;
    if (vx::CompoundFile::HasSignature(std::span<const uint8_t>(head, got)))
        return VxFileKind::Compound;
    // These four bytes open a ZIP archive's first entry, the container of an LBX file.
    if (got >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4)
        return VxFileKind::Lbx;
    return VxFileKind::Unknown;
}

BOOL OpenLabelFile(CVxDoc& doc, LPCTSTR path, CSummaryInfo& summary, UINT* messageId, CString* detail)
{
    // A FIFO, a device or a file no label comes near is refused before any reader waits on it
    // or takes its bytes; a missing file goes on to the readers, which report it as theirs.
    const vx::FileCheck check = path ? vx::CheckReadableFile(vx::NativePath(path), kMaxLabelFileBytes) : vx::FileCheck::Missing;
    if (check == vx::FileCheck::NotAFile || check == vx::FileCheck::TooLarge) {
        Fail(messageId, LBX_IDP_FAILED_TO_OPEN_DOC, detail, vx::FileCheckReason(check));
        return FALSE;
    }
    VxFileKind kind = DetectLabelFileKind(path);
    // An empty or unrecognised file goes to the reader its name asks for, which reports it.
    if (kind == VxFileKind::Empty || kind == VxFileKind::Unknown)
        kind = Extension(path) == u"lbx" || kind == VxFileKind::Empty ? VxFileKind::Lbx : VxFileKind::Compound;
    summary.StartEditTimer();
    switch (kind) {
    case VxFileKind::Legacy: {
        // No DeleteContents here: the import empties the document itself once the file has passed
        // its checks. Its results 0 and -1 end in the same message.
        const int r = ImportLegacyFile(doc, path);
        if (r > 0)
            return TRUE;
        Fail(messageId, LBX_IDP_FAILED_TO_OPEN_DOC, detail, u"the old label could not be imported");
        return FALSE;
    }
    case VxFileKind::Compound:
        // The old contents go before the load, so they are not there to return to when it fails.
        doc.DeleteContents();
        return LblLoadDocument(doc, path, &summary, messageId, detail);
    default: {
        doc.DeleteContents();
        LbxProperties props;
        UINT id = 0;
        if (!LbxLoadDocument(&doc, path, &props, &id, detail)) {
            // The loader was given detail itself, so null is passed here to keep its text from
            // being overwritten with an empty one.
            Fail(messageId, id ? id : LBX_IDP_FAILED_TO_OPEN_DOC, nullptr, u"");
            return FALSE;
        }
        // The properties reach the summary only after a successful load; a failed one leaves it
        // without them.
        LbxApplyPropertiesToSummary(props, summary);
        summary.StartEditTimer();
        doc.SetModifiedFlag(FALSE);
        return TRUE;
    }
    }
}

BOOL SaveLabelFile(CVxDoc& doc, LPCTSTR path, CSummaryInfo& summary, DWORD saveFlags, UINT* messageId,
                   CString* detail)
{
    // Checked before the summary is touched, so this failure has nothing to undo.
    const CString ext = Extension(path);
    if (ext.IsEmpty()) {
        Fail(messageId, LBX_IDP_FAILED_TO_SAVE_DOC, detail, u"no extension");
        return FALSE;
    }
    // Kept so that a failed save leaves the record as it was.
    const CString revision = summary.GetRevision();
    const CString lastAuthor = summary.GetLastAuthor();
    const VxFileTime editTime = summary.GetEditTime();
    const VxFileTime saved = summary.GetFileTime(13);
    const VxFileTime timer = summary.GetTimerStart();
    // The summary is brought up to date before the write because the writers store its values in
    // the file.
    summary.RecordSaveDate();
    summary.IncrementRevision();
    summary.SetLastAuthor(summary.GetAuthor());
    // The time worked so far is added before the timer restarts; the other way round it would be
    // lost.
    summary.AccumulateEditTime();
    summary.StartEditTimer();
    const BOOL ok = WriteLabelFile(doc, path, summary, saveFlags, messageId, detail);
    if (!ok) {
        summary.SetRevisionText(revision);
        summary.SetLastAuthor(lastAuthor);
        // Slot 10 holds the edit time and slot 13 the save date, as read above.
        summary.SetFileTime(10, editTime);
        summary.SetFileTime(13, saved);
        summary.SetTimerStart(timer);
        return FALSE;
    }
    CLayoutPage* page = doc.GetActivePage();
    // The undo history is dropped after a successful save, so a failed one keeps it.
    if (page)
        page->m_undo.Clear();
    return TRUE;
}

BOOL WriteLabelFile(CVxDoc& doc, LPCTSTR path, CSummaryInfo& summary, DWORD saveFlags, UINT* messageId,
                    CString* detail)
{
    const CString ext = Extension(path);
    if (ext.IsEmpty()) {
        Fail(messageId, LBX_IDP_FAILED_TO_SAVE_DOC, detail, u"no extension");
        return FALSE;
    }
    // The current-page flag forces the LBL writer whatever the extension; without it, any
    // extension other than lbl is written as LBX.
    if (ext == u"lbl" || (saveFlags & LBL_SAVE_CURRENT_PAGE))
        return LblSaveDocument(doc, path, &summary, saveFlags, messageId, detail);
    LbxProperties props;
    LbxFillPropertiesFromSummary(summary, props);
    UINT id = 0;
    const BOOL ok = LbxSaveDocument(&doc, path, &props, saveFlags, &id, detail);
    // The writer's own message id wins, and the general one is used when it left 0.
    if (!ok && messageId)
        *messageId = id ? id : LBX_IDP_FAILED_TO_SAVE_DOC;
    return ok;
}
