// vxrc: turns resource scripts into a C++ source that holds them as one data block, which the
// build compiles into a resource library (lib<Name>.so) read by vx::ResourceLibrary.
//
//   vxrc -o <out.cpp> [--blob <out.bin>] <script>...
//
// Scripts are UTF-8 text. Tokens: numbers (decimal, 0x hex, optional '-'), names, strings in
// double quotes (escapes \" \\ \n \t \r and "" for a quote), ',' and '|'. '#' or '//' starts a
// comment that runs to the end of the line. Names stand for numbers: the built-in style and key
// names (WS_*, DS_*, BS_*, ES_*, SS_*, CBS_*, LBS_*, LVS_*, TVS_*, TCS_*, UDS_*, TBS_*, PBS_*,
// VK_*, IDOK, IDCANCEL, IDC_STATIC ...) and those given by "DEFINE name value" (later files see
// the names of earlier ones). A number may be an expression of values joined by '|'.
//
//   DEFINE name value
//   STRINGTABLE BEGIN id "text" ... END
//   DIALOG id x, y, cx, cy                       (dialog units)
//     [CAPTION "text"] [FONT points, "face"] [STYLE style] [EXSTYLE style]
//   BEGIN
//     CONTROL "text", id, "class", style, x, y, cx, cy [, exstyle]
//   END
//   MENU id BEGIN
//     POPUP "text" [GRAYED] BEGIN ... END
//     MENUITEM "text", id [, GRAYED] [, CHECKED]
//     MENUITEM SEPARATOR
//   END
//   ACCELERATORS id BEGIN
//     "A" | key, command [, VIRTKEY] [, SHIFT] [, CONTROL] [, ALT]     ("^A" is Ctrl+A)
//   END
//   TOOLBAR id width, height [, bitmap id] BEGIN
//     BUTTON id [, DROPDOWN] [, CHECK]          (DROPDOWN: the button has an arrow, TBN_DROPDOWN)
//     SEPARATOR
//   END
//   BITMAP id "file"   ICON id "file"          (paths relative to the script; bytes embedded)
//   CURSOR id "file" [, hot x, hot y]          (an image file Qt reads, e.g. PNG; hot spot in pixels)
//   VERSIONINFO BEGIN                          (the version block: its languages and texts;
//     TRANSLATION language, codepage             several scripts may each give part of it,
//     VALUE "name", "text"                       a translation or name at most once)
//   END
//   ANIMATION id "file"                        (an animation Qt's QMovie plays, e.g. GIF; bytes embedded)
//
// Texts are stored as UTF-16 exactly as written. An id may appear once per kind.
//
// The data block (little-endian): "VXRS", u32 version 1, u32 count, then per resource u16 kind,
// u32 id, u32 size and size bytes. A string is u32 length + UTF-16 units. Kinds and their bodies:
// 1 string (the units alone); 2 dialog (i16 x y cx cy, u32 style, exstyle, string caption, u16
// points, string face, u16 count, per control: string class, i32 id, string text, i16 x y cx
// cy, u32 style, exstyle); 3 menu (u16 count, per item: u16 flags, u32 id, string text, popups
// then u16 count and their items); 4 accelerators (u16 count, per entry u8 flags, u16 key,
// u16 command); 5 tool bar (u32 bitmap, u16 width, height, count, u32 per button: the id in
// the low 16 bits, 0 a separator, button styles in the high 16 bits: 0x0008 drop-down, 0x0002
// check); 6 bitmap and 7 icon (the file's bytes); 8 cursor (u16 hot x, u16 hot y, the file's
// bytes); 9 version block, id 1 (u16 count, per translation u16 language, u16 code page; then
// u16 count, per value string name, string text); 10 animation (the file's bytes).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One lexical unit of a script. A default Token is End, so Read returns it unchanged at the end of
// the text.
struct Token {
    enum Kind { End, Number, Name, String, Comma, Bar } kind = End;
    // Name characters, or string contents with the quotes removed and escapes resolved, still as
    // UTF-8 bytes. Left empty for the other kinds.
    std::string text;
    // 64 bits wide so that 0xFFFFFFFF and -1 stay distinct until a caller applies its own range
    // check or 32-bit mask.
    long long number = 0;
    // Line on which the token starts, used in error messages.
    int line = 0;
};

// The one exception type for bad scripts and unreadable files. Its text already carries the
// position or path, and main turns it into exit code 1.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Symbol table used by Term. It is global and DEFINE writes into it, so a definition reaches the
// rest of its script and the scripts compiled after it. A DEFINE of a name already here, built-in
// or not, replaces its value for the lines that follow. High-bit values such as WS_POPUP need the
// LL form to make it plain that they are positive 64-bit numbers, while IDC_STATIC is truly -1.
std::map<std::string, long long> g_names = {
    {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000LL}, {"WS_CHILD", 0x40000000}, {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_TOOLWINDOW", 0x80},
    {"DS_MODALFRAME", 0x80}, {"DS_SETFONT", 0x40}, {"DS_CENTER", 0x800}, {"DS_CONTROL", 0x400},
    {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8}, {"DS_SHELLFONT", 0x48},
    {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
    {"BS_RADIOBUTTON", 4}, {"BS_3STATE", 5}, {"BS_AUTO3STATE", 6}, {"BS_GROUPBOX", 7},
    {"BS_AUTORADIOBUTTON", 9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20}, {"BS_PUSHLIKE", 0x1000},
    {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80},
    {"BS_MULTILINE", 0x2000},
    {"ES_LEFT", 0}, {"ES_CENTER", 1}, {"ES_RIGHT", 2}, {"ES_MULTILINE", 4}, {"ES_UPPERCASE", 8},
    {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
    {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_ICON", 3}, {"SS_BLACKRECT", 4},
    {"SS_GRAYRECT", 5}, {"SS_WHITERECT", 6}, {"SS_BLACKFRAME", 7}, {"SS_GRAYFRAME", 8},
    {"SS_WHITEFRAME", 9}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_BITMAP", 0xE},
    {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12}, {"SS_NOTIFY", 0x100},
    {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000},
    {"CBS_SIMPLE", 1}, {"CBS_DROPDOWN", 2}, {"CBS_DROPDOWNLIST", 3}, {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40},
    {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200},
    {"LBS_NOTIFY", 1}, {"LBS_SORT", 2}, {"LBS_MULTIPLESEL", 8}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_STANDARD", 0xA00003},
    {"LVS_ICON", 0}, {"LVS_REPORT", 1}, {"LVS_SMALLICON", 2}, {"LVS_LIST", 3}, {"LVS_SINGLESEL", 4},
    {"LVS_SHOWSELALWAYS", 8}, {"LVS_NOSORTHEADER", 0x8000},
    {"TVS_HASBUTTONS", 1}, {"TVS_HASLINES", 2}, {"TVS_LINESATROOT", 4}, {"TVS_SHOWSELALWAYS", 0x20},
    {"TCS_TABS", 0}, {"TCS_BUTTONS", 0x100}, {"TCS_MULTILINE", 0x200},
    {"UDS_WRAP", 1}, {"UDS_SETBUDDYINT", 2}, {"UDS_ALIGNRIGHT", 4}, {"UDS_ALIGNLEFT", 8},
    {"UDS_AUTOBUDDY", 0x10}, {"UDS_ARROWKEYS", 0x20}, {"UDS_HORZ", 0x40}, {"UDS_NOTHOUSANDS", 0x80},
    {"TBS_HORZ", 0}, {"TBS_AUTOTICKS", 1}, {"TBS_VERT", 2}, {"TBS_NOTICKS", 0x10},
    {"PBS_SMOOTH", 1}, {"PBS_VERTICAL", 4},
    {"ACS_CENTER", 1}, {"ACS_TRANSPARENT", 2}, {"ACS_AUTOPLAY", 4},
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6},
    {"IDNO", 7}, {"IDHELP", 9}, {"IDC_STATIC", -1},
    {"VK_BACK", 8}, {"VK_TAB", 9}, {"VK_RETURN", 0xD}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},
    {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23}, {"VK_HOME", 0x24}, {"VK_LEFT", 0x25},
    {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
    {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73}, {"VK_F5", 0x74}, {"VK_F6", 0x75},
    {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78}, {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B},
};

// Splits one script into tokens on demand, with one token of look-ahead. The parser relies on Peek
// to decide whether an optional part follows without consuming it.
class Lexer {
public:
    Lexer(std::string text, std::string file) : s_(std::move(text)), file_(std::move(file)) {}
    const std::string& File() const { return file_; }
    // Hands out the peeked token first if there is one, so mixing Peek and Next neither loses nor
    // repeats a token.
    Token Next()
    {
        if (peeked_) {
            peeked_ = false;
            return peek_;
        }
        return Read();
    }
    // The reference points at the look-ahead slot, which a later Peek may overwrite. Copy the
    // token, or use Next, if it must outlive further reading.
    const Token& Peek()
    {
        if (!peeked_) {
            peek_ = Read();
            peeked_ = true;
        }
        return peek_;
    }
    // Does not return, which lets callers such as Term and Read end in a Fail without a return
    // value. The message has the form file:line: text.
    [[noreturn]] void Fail(const std::string& what, int line) const
    {
        throw Error(file_ + ":" + std::to_string(line) + ": " + what);
    }

private:
    Token Read()
    {
        // White space and comments may alternate any number of times, so the skipping repeats
        // until neither is found.
        for (;;) {
            while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) {
                if (s_[i_] == '\n')
                    ++line_;
                ++i_;
            }
            if (i_ < s_.size() && (s_[i_] == '#' || (s_[i_] == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/'))) {
                // Stops in front of the newline instead of consuming it, so that the white-space
                // loop above counts the line.
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
                continue;
            }
            break;
        }
        Token t;
        // Taken after skipping, so the number is that of the token itself and not of the blank or
        // comment lines before it.
        t.line = line_;
        if (i_ >= s_.size())
            return t;
        char c = s_[i_];
        if (c == ',' || c == '|') {
            ++i_;
            t.kind = c == ',' ? Token::Comma : Token::Bar;
            return t;
        }
        if (c == '"') {
            ++i_;
            t.kind = Token::String;
            for (;;) {
                // A string must close on its own line. Because no newline is ever consumed in
                // here, line_ needs no update while a string is read.
                if (i_ >= s_.size() || s_[i_] == '\n')
                    Fail("unterminated string", t.line);
                char d = s_[i_++];
                if (d == '"') {
                    // A quote followed directly by another is a literal quote: "a""b" is the
                    // single string a"b. Two strings therefore need something between them to
                    // count as two tokens. The empty string "" still works, as its second quote is
                    // followed by something else.
                    if (i_ < s_.size() && s_[i_] == '"') {
                        t.text += '"';
                        ++i_;
                        continue;
                    }
                    break;
                }
                if (d == '\\') {
                    if (i_ >= s_.size())
                        Fail("unterminated string", t.line);
                    char e = s_[i_++];
                    // Unknown escapes are errors, so a Windows-style path such as "res\icon.ico"
                    // is reported rather than altered. A backslash at the end of a line fails here
                    // too.
                    switch (e) {
                    case 'n': t.text += '\n'; break;
                    case 't': t.text += '\t'; break;
                    case 'r': t.text += '\r'; break;
                    case '\\': t.text += '\\'; break;
                    case '"': t.text += '"'; break;
                    default: Fail(std::string("unknown escape \\") + e, t.line);
                    }
                    continue;
                }
                t.text += d;
            }
            return t;
        }
        // A minus sign belongs to a number just when a digit follows directly. There is no
        // subtraction, and a lone '-' ends as an unexpected character.
        if ((c >= '0' && c <= '9') || (c == '-' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9')) {
            bool neg = c == '-';
            if (neg)
                ++i_;
            int base = 10;
            // The sign is already skipped, so -0x10 is read in base 16 and gives -16.
            if (s_[i_] == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
                base = 16;
                i_ += 2;
            }
            unsigned long long v = 0;
            // Remembers where the digits begin, so that "0x" with no digit after it can be told
            // from zero.
            size_t start = i_;
            while (i_ < s_.size()) {
                char d = s_[i_];
                int dv = d >= '0' && d <= '9' ? d - '0'
                         : base == 16 && d >= 'a' && d <= 'f' ? d - 'a' + 10
                         : base == 16 && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                               : -1;
                if (dv < 0)
                    break;
                // The limit is tested after each digit. Before the multiplication v is at most
                // 0xFFFFFFFF, so the product fits easily in 64 bits and cannot wrap past the
                // check.
                v = v * base + unsigned(dv);
                if (v > 0xFFFFFFFFULL)
                    Fail("number out of range", t.line);
                ++i_;
            }
            if (i_ == start)
                Fail("bad number", t.line);
            // One C-style long suffix is accepted and ignored, so 0x80000000L reads as 0x80000000.
            if (i_ < s_.size() && (s_[i_] == 'L' || s_[i_] == 'l'))
                ++i_;
            t.kind = Token::Number;
            t.number = neg ? -(long long)v : (long long)v;
            return t;
        }
        // Names are ASCII letters, digits and underscores, case-sensitive. Keywords get no kind of
        // their own; the parser compares the text.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            t.kind = Token::Name;
            while (i_ < s_.size() && ((s_[i_] >= 'A' && s_[i_] <= 'Z') || (s_[i_] >= 'a' && s_[i_] <= 'z') ||
                                      (s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '_'))
                t.text += s_[i_++];
            return t;
        }
        Fail(std::string("unexpected character '") + c + "'", t.line);
    }

    std::string s_;
    std::string file_;
    // Offset of the next unread character. After a Peek it already stands behind the peeked token.
    size_t i_ = 0;
    int line_ = 1;
    bool peeked_ = false;
    Token peek_;
};

// Converts strictly: malformed UTF-8 stops the compilation instead of being replaced. The lexer
// and line serve the error message alone. For example the bytes E2 82 AC give the single unit
// 20AC.
std::u16string Utf16(const std::string& s, const Lexer& lx, int line)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        // Length of the sequence in bytes, lead byte included. The lead byte's remaining bits
        // start cp, and each following byte adds six more.
        int n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else lx.Fail("text is not UTF-8", line);
        // Tested before the continuation bytes are read, so a sequence cut off by the end of the
        // string is not read past it.
        if (i + n > s.size())
            lx.Fail("text is not UTF-8", line);
        for (int k = 1; k < n; ++k) {
            unsigned char d = s[i + k];
            if ((d & 0xC0) != 0x80)
                lx.Fail("text is not UTF-8", line);
            cp = (cp << 6) | (d & 0x3F);
        }
        // Smallest code point that needs n bytes, indexed by n; entry 0 is a filler. It rejects
        // overlong forms: C0 80 decodes to 0, which is below 0x80. Code points reserved for
        // surrogates and those above 10FFFF are refused as well.
        static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            lx.Fail("text is not UTF-8", line);
        i += n;
        if (cp >= 0x10000) {
            // Above FFFF a code point becomes a surrogate pair. For 1F600 the remainder is F600:
            // its top ten bits are 3D and its low ten 200, giving D83D DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// Growing byte buffer behind every part of the data block. Values are split by shifts, so the
// output is little-endian whatever machine runs the tool: U32(0x12345678) appends 78 56 34 12.
class Writer {
public:
    std::vector<unsigned char> b;
    void U8(unsigned v) { b.push_back((unsigned char)v); }
    void U16(unsigned v) { U8(v & 0xFF); U8((v >> 8) & 0xFF); }
    // Keeps the low 32 bits and drops the rest. Callers check ranges or mask beforehand where that
    // matters.
    void U32(unsigned long long v) { U16(v & 0xFFFF); U16((v >> 16) & 0xFFFF); }
    // The length counts UTF-16 units, so a character stored as a surrogate pair counts as two. No
    // terminator is written.
    void Str(const std::u16string& s)
    {
        U32(s.size());
        for (char16_t c : s)
            U16(c);
    }
};

// Recursive-descent parser that turns statements into finished resource bodies. One instance
// handles all the scripts of a run, because duplicate ids and the version block are tracked across
// files.
class Compiler {
public:
    // A finished resource: data holds the body alone, and main adds the kind, id and size in front
    // of it.
    struct Res {
        unsigned kind;
        unsigned id;
        std::vector<unsigned char> data;
    };
    // In the order in which the statements were met, which is also their order in the data block.
    std::vector<Res> resources;

    // Compiles one script and adds to the state left by earlier ones. Each branch consumes exactly
    // its own statement, so the loop always finds the next statement's keyword or the end. The
    // first error throws and ends the run.
    void Compile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw Error(path + ": cannot open");
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // A UTF-8 byte order mark is dropped, since the lexer would report its first byte as an
        // unexpected character.
        if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);
        Lexer lx(text, path);
        std::string dir;
        // The directory keeps its slash, so "ui/main.rc" gives "ui/" and file names can simply be
        // appended. Without a slash dir stays empty and names are relative to the working
        // directory.
        if (auto slash = path.rfind('/'); slash != std::string::npos)
            dir = path.substr(0, slash + 1);
        for (;;) {
            Token t = lx.Next();
            if (t.kind == Token::End)
                break;
            if (t.kind != Token::Name)
                lx.Fail("a statement expected", t.line);
            if (t.text == "DEFINE") {
                Token n = lx.Next();
                if (n.kind != Token::Name)
                    lx.Fail("a name expected after DEFINE", n.line);
                // The right side is evaluated first, so the new name does not exist yet while its
                // own value is read. "DEFINE A A" with no earlier A is an unknown name, not 0.
                g_names[n.text] = Value(lx);
            } else if (t.text == "STRINGTABLE") {
                StringTable(lx);
            } else if (t.text == "DIALOG") {
                Dialog(lx);
            } else if (t.text == "MENU") {
                // Read here rather than in MenuItems, because that function calls itself for
                // popups, which carry no resource id.
                unsigned id = Id(lx);
                Writer w;
                MenuItems(lx, w);
                Add(lx, t.line, 3, id, w);
            } else if (t.text == "ACCELERATORS") {
                Accelerators(lx);
            } else if (t.text == "TOOLBAR") {
                ToolBar(lx);
            } else if (t.text == "CURSOR") {
                unsigned id = Id(lx);
                Token f = Expect(lx, Token::String, "a file name");
                // Without coordinates the hot spot is the top left corner. If one is given, both
                // must be.
                unsigned hx = 0, hy = 0;
                if (lx.Peek().kind == Token::Comma) {
                    lx.Next();
                    hx = Id(lx);
                    Comma(lx);
                    hy = Id(lx);
                }
                Writer w;
                w.U16(hx);
                w.U16(hy);
                // Appends behind the four hot-spot bytes, so this must come after the two U16
                // calls.
                ReadFile(lx, f, dir, w);
                Add(lx, t.line, 8, id, w);
            } else if (t.text == "VERSIONINFO") {
                VersionInfo(lx, t.line);
            } else if (t.text == "ANIMATION") {
                unsigned id = Id(lx);
                Token f = Expect(lx, Token::String, "a file name");
                Writer w;
                ReadFile(lx, f, dir, w);
                Add(lx, t.line, 10, id, w);
            } else if (t.text == "BITMAP" || t.text == "ICON") {
                unsigned id = Id(lx);
                Token f = Expect(lx, Token::String, "a file name");
                Writer w;
                ReadFile(lx, f, dir, w);
                // Both kinds store the file unchanged; the kind number alone tells them apart.
                Add(lx, t.line, t.text == "BITMAP" ? 6 : 7, id, w);
            } else {
                lx.Fail("unknown statement " + t.text, t.line);
            }
        }
    }

private:
    // Pairs of kind and id already used, over all scripts. A dialog and a menu may therefore share
    // a number, but two dialogs may not, even in different files.
    std::set<std::pair<unsigned, unsigned>> seen_;
    // The one version block, joined from every script that gives one.
    std::vector<std::pair<unsigned, unsigned>> translations_;
    // Kept in the order given, which is the order in which they are written. Names are compared
    // exactly, case included.
    std::vector<std::pair<std::u16string, std::u16string>> versionValues_;
    // True once the version resource is in resources; later blocks then update that entry instead
    // of adding one.
    bool hasVersion_ = false;

    // Adds one script's part to the collected version data, then rebuilds the whole body from
    // everything known so far. The line is passed in because the statement has no id whose
    // position could be used.
    void VersionInfo(Lexer& lx, int line)
    {
        Keyword(lx, "BEGIN");
        while (!IsKeyword(lx, "END")) {
            Token k = Expect(lx, Token::Name, "TRANSLATION or VALUE");
            if (k.text == "TRANSLATION") {
                unsigned language = Id(lx);
                Comma(lx);
                unsigned page = Id(lx);
                if (language > 0xFFFF || page > 0xFFFF)
                    lx.Fail("a language and a code page are 16-bit numbers", k.line);
                // Looks through the entries of earlier scripts too, so a repeat in another file is
                // also caught.
                for (auto& p : translations_)
                    if (p == std::make_pair(language, page))
                        lx.Fail("translation given twice", k.line);
                translations_.emplace_back(language, page);
            } else if (k.text == "VALUE") {
                Token n = Expect(lx, Token::String, "a value name");
                std::u16string name = Utf16(n.text, lx, n.line);
                Comma(lx);
                Token v = Expect(lx, Token::String, "a value text");
                std::u16string text = Utf16(v.text, lx, v.line);
                if (name.empty())
                    lx.Fail("a value needs a name", k.line);
                for (auto& given : versionValues_)
                    if (given.first == name)
                        lx.Fail("version value given twice", k.line);
                versionValues_.emplace_back(std::move(name), std::move(text));
            } else {
                lx.Fail("TRANSLATION or VALUE expected", k.line);
            }
        }
        lx.Next(); // END
        if (translations_.size() > 0xFFFF || versionValues_.size() > 0xFFFF)
            lx.Fail("version block too large", line);
        Writer w;
        w.U16(unsigned(translations_.size()));
        for (auto& [language, page] : translations_) {
            w.U16(language);
            w.U16(page);
        }
        w.U16(unsigned(versionValues_.size()));
        for (auto& [name, text] : versionValues_) {
            w.Str(name);
            w.Str(text);
        }
        // Written where the first script gave it, with everything given so far.
        if (!hasVersion_) {
            hasVersion_ = true;
            Add(lx, line, 9, 1, w);
        } else {
            // A second Add would fail, as kind 9 with id 1 is already in seen_. The existing body
            // is replaced instead. Moving w.b inside the loop is fine because hasVersion_ lets
            // just one resource of kind 9 exist.
            for (auto& r : resources)
                if (r.kind == 9)
                    r.data = std::move(w.b);
        }
    }

    // Appends a file's bytes to whatever w already holds. A name that starts with '/' is used as
    // it stands; any other is joined to the script's directory.
    static void ReadFile(Lexer& lx, const Token& f, const std::string& dir, Writer& w)
    {
        std::string file = !f.text.empty() && f.text[0] == '/' ? f.text : dir + f.text;
        std::ifstream bin(file, std::ios::binary);
        if (!bin)
            lx.Fail("cannot read " + file, f.line);
        // Stream-buffer iterators copy raw bytes. Formatted reading would skip white-space bytes
        // and damage binary data.
        w.b.insert(w.b.end(), std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
    }

    // Every new resource enters the list here, after its body has been parsed in full. The
    // writer's buffer is moved out, so callers must not use w afterwards.
    void Add(Lexer& lx, int line, unsigned kind, unsigned id, Writer& w)
    {
        if (!seen_.insert({kind, id}).second)
            lx.Fail("id " + std::to_string(id) + " given twice", line);
        if (w.b.size() > 0x7FFFFFFF)
            lx.Fail("resource too large", line);
        resources.push_back({kind, id, std::move(w.b)});
    }
    // Consumes one token and insists on its kind. The text in what becomes the start of the error
    // message.
    static Token Expect(Lexer& lx, Token::Kind kind, const char* what)
    {
        Token t = lx.Next();
        if (t.kind != kind)
            lx.Fail(std::string(what) + " expected", t.line);
        return t;
    }
    static void Keyword(Lexer& lx, const char* word)
    {
        Token t = lx.Next();
        if (t.kind != Token::Name || t.text != word)
            lx.Fail(std::string(word) + " expected", t.line);
    }
    // Looks without consuming, so a caller that gets true must still call Next. At the end of the
    // file it returns false: a block without END then fails in its next read instead of looping.
    static bool IsKeyword(Lexer& lx, const char* word)
    {
        const Token& t = lx.Peek();
        return t.kind == Token::Name && t.text == word;
    }
    static void Comma(Lexer& lx) { Expect(lx, Token::Comma, "','"); }
    // One operand of an expression: a literal or a known name. Names resolve at the moment they
    // are read, so a DEFINE must precede its use.
    static long long Term(Lexer& lx)
    {
        Token t = lx.Next();
        if (t.kind == Token::Number)
            return t.number;
        if (t.kind == Token::Name) {
            auto it = g_names.find(t.text);
            if (it == g_names.end())
                lx.Fail("unknown name " + t.text, t.line);
            return it->second;
        }
        lx.Fail("a number expected", t.line);
    }
    // Reads terms for as long as a bar follows and leaves the token after them untouched. WS_POPUP
    // | WS_CHILD gives 0xC0000000, still positive in 64 bits. A term of -1 makes the whole result
    // -1.
    static long long Value(Lexer& lx)
    {
        long long v = Term(lx);
        while (lx.Peek().kind == Token::Bar) {
            lx.Next();
            v = (long long)((unsigned long long)v | (unsigned long long)Term(lx));
        }
        return v;
    }
    // Reads any unsigned 16-bit quantity: besides ids also tool bar sizes, hot spots, languages
    // and code pages. The range check is what lets callers write the result with U16 unaltered.
    static unsigned Id(Lexer& lx)
    {
        // Taken before reading, because an expression may run on over several lines.
        int line = lx.Peek().line;
        long long v = Value(lx);
        if (v < 0 || v > 0xFFFF)
            lx.Fail("an id must be 0..65535", line);
        return unsigned(v);
    }
    // Signed counterpart of Id. Negative positions are allowed and are later stored as two's
    // complement: -5 becomes FFFB.
    static int Coord(Lexer& lx)
    {
        int line = lx.Peek().line;
        long long v = Value(lx);
        if (v < -32768 || v > 32767)
            lx.Fail("a coordinate must fit 16 bits", line);
        return int(v);
    }

    void StringTable(Lexer& lx)
    {
        Keyword(lx, "BEGIN");
        while (!IsKeyword(lx, "END")) {
            int line = lx.Peek().line;
            unsigned id = Id(lx);
            // The comma between id and text is optional.
            if (lx.Peek().kind == Token::Comma)
                lx.Next();
            Token s = Expect(lx, Token::String, "a string");
            // Each string is a resource of its own. The body has no length in front, as the
            // resource's size gives it: two bytes per unit, and no bytes for an empty text.
            Writer w;
            for (char16_t c : Utf16(s.text, lx, s.line))
                w.U16(c);
            Add(lx, line, 1, id, w);
        }
        lx.Next();
    }

    // Writes the dialog's header fields first, then the controls gathered in a second buffer. The
    // options before BEGIN may come in any order, and a repeated one overrides the earlier.
    void Dialog(Lexer& lx)
    {
        int line = lx.Peek().line;
        unsigned id = Id(lx);
        int r[4];
        for (int i = 0; i < 4; ++i) {
            if (i)
                Comma(lx);
            r[i] = Coord(lx);
        }
        std::u16string caption, face = u"MS Shell Dlg";
        unsigned points = 8;
        unsigned long long style = 0x80C80080ULL, exstyle = 0; // popup, caption, system menu, modal frame
        while (!IsKeyword(lx, "BEGIN")) {
            Token t = Expect(lx, Token::Name, "BEGIN");
            if (t.text == "CAPTION") {
                Token s = Expect(lx, Token::String, "a caption");
                caption = Utf16(s.text, lx, s.line);
            } else if (t.text == "FONT") {
                long long p = Value(lx);
                // Keeps the point size within 1..200, so it also fits the u16 it is written to.
                if (p <= 0 || p > 200)
                    lx.Fail("bad font size", t.line);
                points = unsigned(p);
                Comma(lx);
                Token s = Expect(lx, Token::String, "a font face");
                face = Utf16(s.text, lx, s.line);
            } else if (t.text == "STYLE") {
                // Replaces the default style as a whole instead of adding to it. The mask turns a
                // negative value into its 32-bit pattern, -1 into FFFFFFFF.
                style = (unsigned long long)Value(lx) & 0xFFFFFFFF;
            } else if (t.text == "EXSTYLE") {
                exstyle = (unsigned long long)Value(lx) & 0xFFFFFFFF;
            } else {
                lx.Fail("unknown dialog option " + t.text, t.line);
            }
        }
        lx.Next();
        Writer w;
        for (int v : r)
            w.U16(unsigned(v) & 0xFFFF);
        w.U32(style);
        w.U32(exstyle);
        w.Str(caption);
        w.U16(points);
        w.Str(face);
        // The count precedes the controls in the body but is known only after the last one, hence
        // the separate buffer.
        Writer ctl;
        unsigned count = 0;
        while (!IsKeyword(lx, "END")) {
            Keyword(lx, "CONTROL");
            Token text = Expect(lx, Token::String, "the control's text");
            Comma(lx);
            int cline = lx.Peek().line;
            long long cid = Value(lx);
            // Wider than Id by one value, because IDC_STATIC is -1. Ids are not compared with each
            // other here, so many labels can share it.
            if (cid < -1 || cid > 0xFFFF)
                lx.Fail("a control id must be -1..65535", cline);
            Comma(lx);
            Token cls = Expect(lx, Token::String, "the control's class");
            Comma(lx);
            unsigned long long cstyle = (unsigned long long)Value(lx) & 0xFFFFFFFF;
            int cr[4];
            for (int &v : cr) {
                Comma(lx);
                v = Coord(lx);
            }
            unsigned long long cex = 0;
            // A comma after the height can mean just one thing, the extended style; without it the
            // value stays 0.
            if (lx.Peek().kind == Token::Comma) {
                lx.Next();
                cex = (unsigned long long)Value(lx) & 0xFFFFFFFF;
            }
            // The stored order differs from the script's: class comes before id and text, and the
            // style moves behind the coordinates. A reader depends on this order, so change both
            // together.
            ctl.Str(Utf16(cls.text, lx, cls.line));
            // -1 is stored as FFFFFFFF, which reads back as -1 in a signed 32-bit field.
            ctl.U32((unsigned long long)cid & 0xFFFFFFFF);
            ctl.Str(Utf16(text.text, lx, text.line));
            for (int v : cr)
                ctl.U16(unsigned(v) & 0xFFFF);
            ctl.U32(cstyle);
            ctl.U32(cex);
            // Keeps the count within its u16 field: 65535 controls pass and the next one fails.
            if (++count > 0xFFFF)
                lx.Fail("too many controls", cline);
        }
        lx.Next();
        w.U16(count);
        w.b.insert(w.b.end(), ctl.b.begin(), ctl.b.end());
        Add(lx, line, 2, id, w);
    }

    // Parses one BEGIN ... END level and appends its count and items to w. A popup calls it again
    // with this level's buffer, so the children land right behind their popup. A "File" popup
    // holding "Open" with id 5 gives: count 1; flags 10, id 0, "File"; count 1; flags 0, id 5,
    // "Open".
    void MenuItems(Lexer& lx, Writer& w)
    {
        Keyword(lx, "BEGIN");
        Writer items;
        unsigned count = 0;
        while (!IsKeyword(lx, "END")) {
            Token t = Expect(lx, Token::Name, "POPUP or MENUITEM");
            unsigned flags = 0, id = 0;
            std::u16string text;
            // SEPARATOR is an unquoted name, so one look ahead tells this form from an item with
            // text. It is written with id 0 and an empty text, which keeps the item layout
            // uniform.
            if (t.text == "MENUITEM" && IsKeyword(lx, "SEPARATOR")) {
                lx.Next();
                flags = 0x800;
            } else if (t.text == "MENUITEM" || t.text == "POPUP") {
                Token s = Expect(lx, Token::String, "the item's text");
                text = Utf16(s.text, lx, s.line);
                if (t.text == "MENUITEM") {
                    Comma(lx);
                    id = Id(lx);
                } else {
                    flags = 0x10;
                }
                // Options may follow with or without a comma, as in POPUP "text" GRAYED BEGIN.
                // BEGIN is not among the words tested, so it ends the list and is left for the
                // nested call. A comma must be followed by an option.
                while (lx.Peek().kind == Token::Comma || IsKeyword(lx, "GRAYED") || IsKeyword(lx, "CHECKED")) {
                    if (lx.Peek().kind == Token::Comma)
                        lx.Next();
                    Token o = Expect(lx, Token::Name, "GRAYED or CHECKED");
                    if (o.text == "GRAYED")
                        flags |= 0x1;
                    else if (o.text == "CHECKED")
                        flags |= 0x8;
                    else
                        lx.Fail("unknown menu option " + o.text, o.line);
                }
            } else {
                lx.Fail("POPUP or MENUITEM expected", t.line);
            }
            items.U16(flags);
            items.U32(id);
            items.Str(text);
            // The flags and text are already in the buffer at this point; calling earlier would
            // put the children ahead of their popup. Flag 0x10 tells a reader that a nested count
            // follows, even when the popup is empty.
            if (flags & 0x10)
                MenuItems(lx, items);
            if (++count > 0xFFFF)
                lx.Fail("too many menu items", t.line);
        }
        lx.Next();
        w.U16(count);
        w.b.insert(w.b.end(), items.b.begin(), items.b.end());
    }

    // Packs every entry into five bytes. VK_F5, 100, VIRTKEY, CONTROL becomes 09 74 00 64 00:
    // flags 01 and 08 joined, key 74, command 100.
    void Accelerators(Lexer& lx)
    {
        int line = lx.Peek().line;
        unsigned id = Id(lx);
        Keyword(lx, "BEGIN");
        Writer e;
        unsigned count = 0;
        while (!IsKeyword(lx, "END")) {
            unsigned flags = 0, key = 0;
            int kline = lx.Peek().line;
            if (lx.Peek().kind == Token::String) {
                std::string k = lx.Next().text;
                // Stored as the control character the combination produces: ^A is 1 and ^Z is 26.
                // Just capital letters are accepted after the caret.
                if (k.size() == 2 && k[0] == '^' && k[1] >= 'A' && k[1] <= 'Z') {
                    // The lone string "^" has one character and takes the next branch, as an
                    // ordinary key.
                    key = unsigned(k[1] - 'A' + 1);
                } else if (k.size() == 1 && (unsigned char)k[0] < 0x80) {
                    // The case is kept, so "a" is 97 and "A" is 65. The length is in UTF-8 bytes,
                    // which means a letter outside ASCII has at least two and is refused.
                    key = (unsigned char)k[0];
                } else {
                    lx.Fail("an accelerator key is one ASCII character or ^letter", kline);
                }
            } else {
                long long v = Value(lx);
                if (v < 0 || v > 0xFFFF)
                    lx.Fail("bad key", kline);
                key = unsigned(v);
            }
            Comma(lx);
            unsigned cmd = Id(lx);
            while (lx.Peek().kind == Token::Comma) {
                lx.Next();
                Token o = Expect(lx, Token::Name, "an accelerator option");
                // VIRTKEY is not implied by a VK_ name, since such a name is just a number by now;
                // the script must say it. ASCII is accepted and sets nothing, being the state
                // without VIRTKEY. NOINVERT sets bit 02.
                if (o.text == "VIRTKEY") flags |= 0x01;
                else if (o.text == "ASCII") {}
                else if (o.text == "SHIFT") flags |= 0x04;
                else if (o.text == "CONTROL") flags |= 0x08;
                else if (o.text == "ALT") flags |= 0x10;
                else if (o.text == "NOINVERT") flags |= 0x02;
                else lx.Fail("unknown accelerator option " + o.text, o.line);
            }
            e.U8(flags);
            e.U16(key);
            e.U16(cmd);
            if (++count > 0xFFFF)
                lx.Fail("too many accelerators", kline);
        }
        lx.Next();
        Writer w;
        w.U16(count);
        w.b.insert(w.b.end(), e.b.begin(), e.b.end());
        Add(lx, line, 4, id, w);
    }

    // Collects one 32-bit word per button, so the count can be written ahead of them. No comma
    // stands between the id and the width.
    void ToolBar(Lexer& lx)
    {
        int line = lx.Peek().line;
        unsigned id = Id(lx);
        unsigned width = Id(lx);
        Comma(lx);
        unsigned height = Id(lx);
        // The bitmap defaults to the tool bar's own number, which is possible because the two
        // kinds have separate ids. Whether such a bitmap exists is not checked here.
        unsigned bitmap = id;
        if (lx.Peek().kind == Token::Comma) {
            lx.Next();
            bitmap = Id(lx);
        }
        Keyword(lx, "BEGIN");
        std::vector<unsigned> buttons;
        while (!IsKeyword(lx, "END")) {
            Token t = Expect(lx, Token::Name, "BUTTON or SEPARATOR");
            if (t.text == "SEPARATOR")
                buttons.push_back(0);
            else if (t.text == "BUTTON") {
                unsigned b = Id(lx);
                // Zero is the stored form of a separator, so a button with that id could not be
                // told from one.
                if (b == 0)
                    lx.Fail("a button id must not be 0 (that is a separator)", t.line);
                while (lx.Peek().kind == Token::Comma) {
                    lx.Next();
                    Token o = Expect(lx, Token::Name, "DROPDOWN or CHECK");
                    // Id keeps b within the low 16 bits, so the styles can be joined in above it
                    // without touching it. Button 100 with both options is 000A0064.
                    if (o.text == "DROPDOWN")
                        b |= 0x0008u << 16;
                    else if (o.text == "CHECK")
                        b |= 0x0002u << 16;
                    else
                        lx.Fail("unknown button option " + o.text, o.line);
                }
                buttons.push_back(b);
            } else
                lx.Fail("BUTTON or SEPARATOR expected", t.line);
        }
        lx.Next();
        if (buttons.size() > 0xFFFF)
            lx.Fail("too many buttons", line);
        Writer w;
        w.U32(bitmap);
        w.U16(width);
        w.U16(height);
        w.U16(unsigned(buttons.size()));
        for (unsigned b : buttons)
            w.U32(b);
        Add(lx, line, 5, id, w);
    }
};

} // namespace

// Compiles every script before it opens an output, so a script error leaves earlier results in
// place. Exit code 2 means a wrong command line, 1 a failed script or write.
int main(int argc, char** argv)
{
    std::string out, blob;
    std::vector<std::string> scripts;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value but stands last does not match here and is reported as
        // unknown. If one is repeated, the last value counts.
        if (a == "-o" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--blob" && i + 1 < argc)
            blob = argv[++i];
        else if (!a.empty() && a[0] == '-') {
            std::cerr << "vxrc: unknown option " << a << "\n";
            return 2;
        } else
            scripts.push_back(a);
    }
    // Either output alone is enough; with both, the same bytes go to each.
    if ((out.empty() && blob.empty()) || scripts.empty()) {
        std::cerr << "usage: vxrc -o <out.cpp> [--blob <out.bin>] <script>...\n";
        return 2;
    }
    Compiler c;
    try {
        // Command-line order matters: it decides which DEFINE names a script can see and the order
        // of the resources.
        for (const auto& s : scripts)
            c.Compile(s);
    } catch (const Error& e) {
        std::cerr << "vxrc: " << e.what() << "\n";
        return 1;
    }
    Writer w;
    // The signature, version and count make up 12 bytes. They are present even if no script gave a
    // resource, so the generated array is never empty.
    w.b = {'V', 'X', 'R', 'S'};
    w.U32(1);
    w.U32(c.resources.size());
    // Every record starts with a 10-byte header holding its size, so a reader can step over kinds
    // it does not need. Records follow each other without padding.
    for (const auto& r : c.resources) {
        w.U16(r.kind);
        w.U32(r.id);
        w.U32(r.data.size());
        w.b.insert(w.b.end(), r.data.begin(), r.data.end());
    }
    if (!blob.empty()) {
        std::ofstream f(blob, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(w.b.data()), std::streamsize(w.b.size()));
        if (!f) {
            std::cerr << "vxrc: cannot write " << blob << "\n";
            return 1;
        }
    }
    if (!out.empty()) {
        std::ostringstream o;
        o << "// Generated by vxrc; edit the resource scripts instead.\n"
             "#include <cstddef>\n\nnamespace {\nalignas(4) const unsigned char kData[] = {";
        // Starts a new line every 20 values. The cast to unsigned is needed to print numbers; an
        // unsigned char would go out as a raw character. C++ permits the comma after the last
        // value.
        for (size_t i = 0; i < w.b.size(); ++i)
            o << (i % 20 ? "" : "\n") << unsigned(w.b[i]) << ',';
        // The array is private to the generated file and is reached through this function. C
        // linkage gives it a plain, unmangled symbol name, and default visibility exports it even
        // from a build that hides symbols. sizeof yields the exact block size, as the array has no
        // terminator.
        o << "\n};\n}\n\nextern \"C\" __attribute__((visibility(\"default\"))) const unsigned char*\n"
             "vx_resource_data(std::size_t* size)\n{\n    *size = sizeof(kData);\n    return kData;\n}\n";
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f << o.str();
        if (!f) {
            std::cerr << "vxrc: cannot write " << out << "\n";
            return 1;
        }
    }
    return 0;
}
