/*
 * Turns CSV text, from memory or the clipboard, into a table of cells and writes that table back
 * as quoted CSV. ReadFromText clears the table, picks a code page for the bytes, then passes one
 * record at a time from ReadRecord to ParseRecord, which splits it and appends a row. Cells lie
 * row after row in one flat list, so a cell's index is row * columns + column; with 3 columns, row
 * 2 column 1 is index 7. The first record that yields fields fixes the column count for the whole
 * table.
 */
#include "vx/document/csvreader.h"

#include <QString>

#include "vx/base/codepage.h"
#include "vx/base/exceptions.h"
#include "vx/base/fsutil.h"
#include "vx/ui/clipboard.h"

#include <algorithm>
#include <cstring>

namespace {

CString FieldToCell(std::string field, UINT codePage)
{
    // Everything from the first CR or LF on is dropped. This strips the line end that ReadRecord
    // leaves on a record, and it also means that a quoted cell spanning several lines keeps just
    // its first line.
    const size_t cut = field.find_first_of("\r\n");
    if (cut != std::string::npos)
        field.resize(cut);
    return CString(vx::MultiByteToWide(codePage, field).c_str());
}

} // namespace

void CCsvFile::Clear()
{
    m_cells.clear();
    m_columns = 0;
    m_rows = 0;
}

BOOL CCsvFile::ReadFromDataObject(const COleDataObject* data)
{
    if (!data)
        return FALSE;
    const UINT format = RegisterClipboardFormatW(u"Csv");
    std::vector<BYTE> bytes;
    // A failure here returns before Clear runs, so the earlier table survives.
    if (!data->IsDataAvailable(format) || !data->GetBytes(format, bytes))
        return FALSE;
    ReadFromText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return TRUE;
}

void CCsvFile::ReadFromText(const char* text, size_t size)
{
    Clear();
    if (!text)
        return;
    // The text ends at its first zero byte, or at size when it has none.
    const void* zero = std::memchr(text, 0, size);
    const char* end = zero ? static_cast<const char*>(zero) : text + size;
    const char* cursor = text;
    m_codePage = vx::OutsideTextCodePage(std::string_view(text, size_t(end - text)));
    std::string record;
    while (ReadRecord(record, cursor, end))
        ParseRecord(record);
}

BOOL CCsvFile::ReadRecord(std::string& record, const char*& cursor, const char* end)
{
    record.clear();
    size_t quotes = 0;
    while (cursor < end) {
        const void* lf = std::memchr(cursor, '\n', size_t(end - cursor));
        const char* chunkEnd = lf ? static_cast<const char*>(lf) + 1 : end;
        quotes += size_t(std::count(cursor, chunkEnd, '"'));
        record.append(cursor, chunkEnd);
        cursor = chunkEnd;
        // A line feed ends the record only when the quotes so far are even. With "a on one line
        // and b",c on the next, the count is 1, then 2, so both lines form one record. If it stays
        // odd, the record runs to the end of the text.
        if (quotes % 2 == 0)
            break;
    }
    return record.empty() ? FALSE : TRUE;
}

BOOL CCsvFile::ParseRecord(const std::string& recordIn)
{
    // The added comma ends the last field like the others: a,b gives two fields, and an empty line
    // gives one empty field.
    const std::string text = recordIn + ',';
    std::vector<CString> fields;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t hit = text.find_first_of(",\"", pos);
        if (hit == std::string::npos)
            break;
        if (text[hit] == ',') {
            fields.push_back(FieldToCell(text.substr(pos, hit - pos), m_codePage));
            pos = hit + 1;
            continue;
        }
        // Quoted: a pair of quotes stands for one; the first lone quote closes.
        std::string field;
        size_t i = hit + 1;
        bool closed = false;
        while (i < text.size()) {
            if (text[i] == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    i += 2;
                    continue;
                }
                closed = true;
                break;
            }
            field += text[i++];
        }
        if (!closed)
            break;
        fields.push_back(FieldToCell(field, m_codePage));
        // Whatever stands between the closing quote and the next comma is skipped.
        const size_t comma = text.find(',', i + 1);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    if (m_columns == 0 && !fields.empty()) {
        m_columns = int(fields.size());
        // Rows that came before without any field get their (empty) cells now.
        m_cells.insert(m_cells.begin(), size_t(m_rows) * size_t(m_columns), CString());
    }
    if (m_columns > 0) {
        // Short rows are padded with empty cells and long ones cut, which keeps the index
        // arithmetic valid.
        fields.resize(size_t(m_columns));
        m_cells.insert(m_cells.end(), fields.begin(), fields.end());
    }
    ++m_rows;
    return TRUE;
}

CString CCsvFile::GetCell(int row, int column) const
{
    if (row < 0 || column < 0 || column >= m_columns || row >= m_rows)
        throw CInvalidArgException();
    const size_t index = size_t(row) * size_t(m_columns) + size_t(column);
    if (index >= m_cells.size())
        throw CInvalidArgException();
    return m_cells[index];
}

BOOL CCsvFile::WriteToFile(LPCTSTR path) const
{
    if (!path || !*path)
        return FALSE;
    std::string out;
    for (int r = 0; r < m_rows; ++r) {
        std::string line;
        for (int c = 0; c < m_columns; ++c) {
            const size_t index = size_t(r) * size_t(m_columns) + size_t(c);
            const CString cell = index < m_cells.size() ? m_cells[index] : CString();
            std::string bytes = vx::ToAnsi(std::u16string_view(cell.GetString(), size_t(cell.GetLength())));
            line += '"';
            for (char ch : bytes) {
                // A quote inside a cell is doubled, so a"b goes out as "a""b", which ParseRecord
                // reads back as one quote.
                if (ch == '"')
                    line += '"';
                line += ch;
            }
            line += '"';
            line += c + 1 < m_columns ? ',' : '\n';
        }
        // Text mode: CR LF inside cells collapses to LF, then every LF goes out as CR LF.
        std::string written;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n')
                continue;
            if (line[i] == '\n')
                written += '\r';
            written += line[i];
        }
        out += written;
    }
    return vx::WriteFileAtomically(vx::NativePath(path), out) ? TRUE : FALSE;
}
