// The settings records of QR Code, Data Matrix and PDF417: their defaults in the profile, their
// lbx elements, their lbl records and their data length checks.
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
