// Entry points of the lbx label file (a zip package of "label.xml", the objects' data members
// and "prop.xml"), called by the document's open and save.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CVxDoc;

// The framework's prompts for a document that failed to open or to save.
constexpr UINT LBX_IDP_FAILED_TO_OPEN_DOC = 0xF101; // 61697
constexpr UINT LBX_IDP_FAILED_TO_SAVE_DOC = 0xF102; // 61698

// A label file past any of these is refused as damaged, before anything of it is built.
// label.xml and prop.xml hold markup only (pictures and items are members of their own): a
// label of ten thousand sheets, each with its paper, cut lines, background and a text, is
// 12 MB. Their inflated bytes are capped far below the other members' 256 MiB.
constexpr uint64_t kLbxMaxXmlBytes = uint64_t(64) << 20;
// Elements, attributes and the like, counted while parsing, as the tree takes some hundred bytes
// a node: that label of ten thousand sheets has 770,000.
constexpr std::size_t kLbxMaxXmlNodes = std::size_t(2) << 20;
// An object costs far more once built than its element; counted before the first is made.
constexpr std::size_t kLbxMaxObjects = std::size_t(1) << 16;

// The 17 texts of "prop.xml", in the file object's field order. The caller maps them to and
// from its summary record.
struct LbxProperties {
    CString appName, title, subject, creator, keyword, description, templateName, modifiedBy,
        revision, editTime, lastPrinted, created, modified, numPages, numWords, numChars, security;
};

// Reads the lbx file into the (emptied) document. A 0-byte file opens as a new empty label and
// succeeds. A file that is not an lbx package, that stores a member name twice or passes the
// limits above, or whose label.xml is missing, damaged or has another root, fails with
// LBX_IDP_FAILED_TO_OPEN_DOC in *messageId; the document is then left empty and must not be
// saved over the file. props (may be null) receives "prop.xml". detail (may be null) receives
// a short technical reason for logs.
BOOL LbxLoadDocument(CVxDoc* doc, LPCTSTR path, LbxProperties* props, UINT* messageId,
                     CString* detail = nullptr);

// Writes the document as an lbx file. The archive is built beside the target and renamed over
// it, so a failed save leaves the old file as it was. saveFlags are the flags of the save in
// progress (2 or 4 leave the database binding out). props (may be null: empty texts) go to
// "prop.xml". On failure *messageId is LBX_IDP_FAILED_TO_SAVE_DOC.
BOOL LbxSaveDocument(CVxDoc* doc, LPCTSTR path, const LbxProperties* props, DWORD saveFlags,
                     UINT* messageId, CString* detail = nullptr);
