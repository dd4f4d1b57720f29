// The text-conversion step of the database wizard: the text driver splits a delimited file by
// the one delimiter its "Format" setting names, so a file with another delimiter is copied
// first, every field in double quotes and separated by the driver's delimiter. The page
// (CDBCsvConvDlg, vx/launcher/dbwiz.h) drives these functions; they touch no window.
#pragma once
#include "vx/base/codepage.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <string>
#include <vector>

namespace vx::launcher {

// Kinds of the driver's "Format": 0 unusable, 1 CSVDelimited, 2 TabDelimited, 3 Delimited(x).
struct TextDriverFormat {
    int kind = 0;
    char16_t delimiter = u',';
};
// Classifies a "Format" value (compared with case).
TextDriverFormat ClassifyTextDriverFormat(std::u16string_view format);
// The machine's setting, read where the data layer's CSV reader reads it.
TextDriverFormat MachineTextDriverFormat();

// The delimiters of the combo box list (string 11773): comma, tab, space, semicolon; any other
// position (none selected among them) is the comma.
char16_t DelimiterOfListPosition(int position);

// One record of the source rewritten for the driver: fields quoted, source delimiter d turned
// into the target t outside quotes. A doubled quote inside a quoted field is one quote of the
// value and stays doubled; a lone quote inside a field that is not followed by d is dropped.
std::u16string ConvertRecord(std::u16string record, char16_t d, char16_t t);
std::string ConvertRecord(std::string record, char d, char t);

// The preview's cells of one record split at d: quotes removed (a doubled one inside quotes
// gives one), tabs inside a field shown as spaces.
std::vector<std::u16string> SplitPreviewRecord(std::u16string_view record, char16_t d);

// Reads the records of a text (after its byte-order mark): lines without their CR LF, a line
// whose quotes are unbalanced taking the following ones with LF between them.
std::vector<std::u16string> GatherRecords(std::u16string_view text, size_t maxRecords = size_t(-1));
std::vector<std::string> GatherRecords(std::string_view bytes, size_t maxRecords = size_t(-1));

// "<folder><base><n>.csv" that does not exist yet: "!", "'", ".", "[", "]" taken out of the base
// and at most 50 characters of it kept; n from 1, or counted on from the digits the name ends
// in when the first candidate is taken.
CString MakeConvertedFileName(const CString& sourcePath);
// Makes the (empty) converted file beside the source, else in the fallback folder under the
// source's file name; its path, empty when neither folder takes it.
CString CreateConvertedFile(const CString& sourcePath, const CString& fallbackFolder, char16_t d, char16_t t);

// The source as the page probes it.
struct TextSource {
    CString path;
    bool utf16 = false;
    bool utf8Mark = false;  // starts with EF BB BF
    UINT codePage = CP_ACP; // of a source that is not UTF-16: CP_UTF8 when its text is valid UTF-8
    std::string bytes;      // the whole file
};
// 0 ok; 602 when the file is missing, empty or unreadable (over the cap too).
UINT LoadTextSource(const CString& path, TextSource& out);
// The records for the preview (at most 21), decoded from UTF-16, UTF-8 or the ANSI code page.
std::vector<std::u16string> PreviewRecords(const TextSource& source, size_t maxRecords = 21);
// Writes the converted copy of the source to path in the source's encoding (UTF-16 and a
// UTF-8 mark written again); each record ends in CR LF. False when the file cannot be written.
bool WriteConvertedFile(const TextSource& source, char16_t d, char16_t t, const CString& path);

} // namespace vx::launcher
