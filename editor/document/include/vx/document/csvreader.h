// A small grid of text cells read from the "Csv" clipboard format (pasting tabular data into a
// table) and written out as a comma-separated file (exporting a table).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/file.h"
#include "vx/base/types.h"

#include <string>
#include <vector>

class COleDataObject;

class CCsvFile : public CStdioFile {
public:
    CCsvFile() = default;
    ~CCsvFile() override = default;
    CCsvFile(const CCsvFile&) = delete;
    CCsvFile& operator=(const CCsvFile&) = delete;

    // FALSE when the object offers no "Csv" data; otherwise the grid is refilled from it.
    BOOL ReadFromDataObject(const COleDataObject* data);
    // The same from the bytes of the format (multibyte text that ends at the first zero byte or
    // at the end of the block: UTF-8 when it is valid UTF-8, as Linux programs offer it, else
    // the ANSI code page).
    void ReadFromText(const char* text, size_t size);
    // One record (a line, or several while a quoted field runs on) from cursor, which moves
    // past it; FALSE when nothing was left.
    static BOOL ReadRecord(std::string& record, const char*& cursor, const char* end);
    // Appends the record's fields as one row: padded with empty cells or cut to the column
    // count, so that every row stays at its place in the grid.
    BOOL ParseRecord(const std::string& record);
    // Throws CInvalidArgException outside the grid.
    CString GetCell(int row, int column) const;
    // All rows as a CSV file (every field quoted, lines ended by CR LF); FALSE when the file
    // could not be written. The old file stays when writing fails.
    BOOL WriteToFile(LPCTSTR path) const;

    int GetColumnCount() const { return m_columns; }
    int GetRowCount() const { return m_rows; }
    const std::vector<CString>& GetCells() const { return m_cells; }
    void Clear();
    // A grid to write: rows x columns cells, row by row (missing cells are empty).
    void SetCells(int rows, int columns, std::vector<CString> cells)
    {
        m_rows = rows < 0 ? 0 : rows;
        m_columns = columns < 0 ? 0 : columns;
        cells.resize(size_t(m_rows) * size_t(m_columns));
        m_cells = std::move(cells);
    }

private:
    std::vector<CString> m_cells;
    int m_columns = 0;
    int m_rows = 0;
    UINT m_codePage = 0; // of the text being read (CP_ACP or CP_UTF8)
};
