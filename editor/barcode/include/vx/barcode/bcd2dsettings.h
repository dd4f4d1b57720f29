// The settings records of QR Code, Data Matrix, PDF417, MaxiCode and DataBar (RSS in the
// files): their defaults in the profile, their lbx elements, their lbl records, their data
// length checks and the DataBar data filter.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/storage/xml.h"

#include <string>

class CArchive;
class CLbxFile;

// What QR Code and Data Matrix strip from the data before encoding (removeKinds bits).
constexpr int BCD_REMOVE_COMMA = 1, BCD_REMOVE_STOP = 2, BCD_REMOVE_SPACE = 4, BCD_REMOVE_HYPHEN = 8,
              BCD_REMOVE_LINEBREAK = 16, BCD_REMOVE_USER = 32;

struct QrCodeSettings {
    int codePage = 0;      // 0 the system's, 932, 936, 949, 950
    int versionByDrag = 0; // dragging the object changes the version
    int versionAuto = 1;
    int version = 1;       // 1-14 model 1, 1-40 model 2, 1-4 Micro
    int jointVertical = 0;
    int model = 1;         // 0 model 1, 1 model 2, 2 Micro
    int eccLevel = 1;      // 7, 15, 25, 30 %
    int reserved1 = 4;
    int reserved2 = -1;
    int cellSize = 4;      // module of cellSize x 4 tenths of a point, 2-6
    int removeChars = 0;
    int removeKinds = 17;
    CString removeString;  // at most 30 characters
    int joint = 0;
    int jointCount = 16;   // 2-16
    int jointAuto = 0;
    int jointSpace = 8;    // 1-99 modules

    void LoadDefaults();
    void SaveDefaults() const;
    // barcode:qrcodeStyle; a missing element reads every default.
    void XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing);
    // The record of data version `version` (0-2); the code page only in archives of format 80
    // and later.
    void Serialize(CArchive& ar, int version, bool newFormat);
    static bool CheckDataText(const std::string& data, int check);
};

class CBcdDataMatrixData {
public:
    virtual ~CBcdDataMatrixData() = default;

    int model = 0;         // 0 square, 1 rectangular
    int cellSize = 4;
    int removeChars = 0;
    int removeKinds = 17;
    CString removeString;
    int joint = 0;
    int jointCount = 16;
    int jointAuto = 0;
    int jointSpace = 8;
    int fnc1 = 0;          // GS1: the data starts with FNC1
    int macro = 0;         // 0 none, 1 "05", 2 "06"
    int jointVertical = 0;

    void LoadDefaults();
    void SaveDefaults() const;
    // barcode:datamatrixStyle; a missing element reads every default.
    void XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing);
    void Serialize(CArchive& ar);
    static bool CheckDataText(const std::string& data, int check);
};

struct Pdf417Settings {
    int rows = 90;         // 3-90 when fixed
    int columns = 4;       // 1-30 (Micro 1-4) when fixed
    int eccLevel = 1;      // 0 automatic, n: level n - 1
    int rowsAuto = 1;
    int columnsAuto = 1;
    int model = 0;         // 0 standard, 1 truncated, 2 Micro PDF417
    int moduleWidth = 12;  // tenths of a point
    int rowHeight = 3;     // in module widths
    int reserved[5] = {};
    int joint = 0;
    int jointCount = 2;    // 2-99
    int jointSpace = 8;
    int jointVertical = 0;

    void LoadDefaults();
    void SaveDefaults() const;
    // barcode:pdf417Style; a missing element reads every default.
    void XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing);
    void Serialize(CArchive& ar);
    static bool CheckDataText(const std::string& data, int check);
};

struct MaxiCodeSettings {
    int reserved = 0;
    int model = 2;         // mode index: 0-3 for MaxiCode modes 2 to 5
    int jointVertical = 0; // joined symbols stacked top to bottom
    int jointSpace = 8;    // gap between joined symbols in modules, 1-99
    int joint = 0;         // structured append
    int jointCount = 8;    // 2-8 symbols

    void LoadDefaults();
    void SaveDefaults() const;
    // barcode:maxicodeStyle; a missing element reads every default.
    void XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing);
    // The six fields in order, 32 bits each.
    void Serialize(CArchive& ar);
};

struct RssSettings {
    int autoAdd01 = 1;   // "01" is put in front of the data
    int margin = 1;      // quiet zones
    int model = 0;       // 0 omnidirectional, 1 truncated, 2 stacked, 3 stacked omnidirectional,
                         // 4 limited, 5 expanded, 6 expanded stacked
    int length = 10;     // characters when not automatic
    int moduleWidth = 1; // 0.6, 0.8, 1.2, 1.6 point
    int textAlign = 1;   // 0 centre, 1 left, 2 right, 3 justified
    int showText = 1;
    int lengthAuto = 1;
    int segments = 4;    // a row of the expanded stacked kind, 2-20

    void LoadDefaults();
    void SaveDefaults() const;
    // barcode:rssStyle; a missing element reads every default.
    void XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing);
    // The nine fields in order, 32 bits each.
    void Serialize(CArchive& ar);

    // Keeps the characters the kind can hold; false when any other was dropped, or when a kind
    // 0-4 without autoAdd01 does not start with "01".
    static bool FilterData(const std::string& data, std::string& filtered, int kind, int autoAdd01);
    static void GetLengthLimits(int kind, int& lowest, int& highest);
    static bool CheckLength(int length, int kind);
};
