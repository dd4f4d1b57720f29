// The element tree of an HTML import: boxes holding text elements, tables and lists. A text
// element keeps the raw text of its content (inline tags and all, ended by "<Dummy>") and the
// style at its start, so that a nested import can read it run by run.
#pragma once
#include "vx/view/htmlimport.h"

#include <memory>
#include <string>
#include <vector>

constexpr int VX_HTML_PLAIN = 0;
constexpr int VX_HTML_TEXT = 1;
constexpr int VX_HTML_TABLE = 2;
constexpr int VX_HTML_LIST = 3;
constexpr int VX_HTML_ITEM = 4;
constexpr int VX_HTML_BOX = 5;

inline constexpr char16_t kHtmlEndMark[] = u"<Dummy>";

class CHtmlElement {
public:
    explicit CHtmlElement(int kind = VX_HTML_PLAIN) : m_kind(kind) {}
    virtual ~CHtmlElement();
    CHtmlElement(const CHtmlElement&) = delete;
    CHtmlElement& operator=(const CHtmlElement&) = delete;

    // Builds the element from the text at its opening tag; the position reached, 0 on failure.
    virtual size_t Parse(std::u16string_view text, size_t start, const CHtmlAttribute& startState,
                         const CCssStyleSheet* sheet, const std::u16string& sourceUrl);
    // -1 refuses the opening tag.
    virtual int Open(int code, CHtmlImport& imp);
    // 0 closes and consumes the tag, 2 closes and leaves it to the parent, 1 goes on, -1 fails.
    virtual int CheckTag(int code, CHtmlImport& imp);
    // The text since the run start as a child: 0 none, 1 made, -1 failed.
    virtual int AddText(CHtmlImport& imp);
    virtual void GetSpan(int& columns, int& rows) const { columns = m_colSpan, rows = m_rowSpan; }
    virtual void GetCell(int& column, int& row) const { column = m_column, row = m_row; }
    virtual HtmlLength GetWidth() const { return {}; }

    int m_kind;
    CHtmlElement* m_parent = nullptr;
    std::vector<std::unique_ptr<CHtmlElement>> m_children;
    HtmlStyle m_state;
    const CCssStyleSheet* m_sheet = nullptr;
    int m_column = -1;
    int m_row = -1;
    int m_colSpan = 1;
    int m_rowSpan = 1;
    size_t m_runStart = 0;
    HtmlStyle m_inner;
    // The element ended at a tag that it left to its parent.
    bool m_leftTag = false;

protected:
    // Makes, parses and appends a child; false when it failed.
    bool AddChild(std::unique_ptr<CHtmlElement> child, std::u16string_view text, CHtmlImport& imp,
                  const std::u16string& sourceUrl, size_t& end, bool& leftTag);
    void AppendText(std::unique_ptr<CHtmlElement> child, const CHtmlImport& imp);
};

class CHtmlText : public CHtmlElement {
public:
    CHtmlText() : CHtmlElement(VX_HTML_TEXT) {}
    std::u16string m_text;
    int m_lines = 1;
    // The text without its end mark.
    std::u16string PlainText() const;
};

class CHtmlListContents : public CHtmlText {
public:
    CHtmlListContents() { m_kind = VX_HTML_ITEM; }
    int m_itemKind = -1;
    int m_listStyle = 1;
    int m_number = 1;
    std::u16string m_marker;
};

class CHtmlBox : public CHtmlElement {
public:
    CHtmlBox() : CHtmlElement(VX_HTML_BOX) {}
    int Open(int code, CHtmlImport& imp) override;
    int CheckTag(int code, CHtmlImport& imp) override;
    int AddText(CHtmlImport& imp) override;
    int m_openCode = 0;
};

class CHtmlList : public CHtmlElement {
public:
    CHtmlList() : CHtmlElement(VX_HTML_LIST) {}
    int Open(int code, CHtmlImport& imp) override;
    int CheckTag(int code, CHtmlImport& imp) override;
    int AddText(CHtmlImport& imp) override;
    int m_itemTag = 0;
};

class CHtmlTable : public CHtmlElement {
public:
    CHtmlTable() : CHtmlElement(VX_HTML_TABLE) {}
    int Open(int code, CHtmlImport& imp) override;
    int CheckTag(int code, CHtmlImport& imp) override;
    int AddText(CHtmlImport& imp) override;
    void GetSpan(int& columns, int& rows) const override { columns = m_spanX, rows = m_spanY; }
    void GetCell(int& column, int& row) const override { column = m_cellX, row = m_cellY; }
    HtmlLength GetWidth() const override { return m_cellWidth; }
    // 0 free, 1 a cell's origin, 2 covered by a span; 2 outside the grid.
    int GridState(int column, int row) const;

    int m_columns = 1;
    int m_rows = 1;
    int m_border = 0;
    std::unique_ptr<CHtmlText> m_caption;
    std::vector<int> m_grid;
    int m_cellX = 0, m_cellY = 0;
    int m_spanX = 1, m_spanY = 1;
    HtmlLength m_cellWidth;
    bool m_header = false;
    bool m_inCell = false;
};

// The clean-up before the tree is built into objects: boxes with one child give way to it,
// empty boxes go, equally styled neighbouring texts of one cell are merged.
void NormalizeTree(CHtmlElement* element);
bool MergeTextElements(CHtmlText* first, CHtmlText* second);
