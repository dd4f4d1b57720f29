// The settings records of MaxiCode and GS1 DataBar (RSS in the files): their defaults in the
// profile, their lbx elements, their lbl records and the DataBar data filter.
#pragma once
#include "vx/base/types.h"
#include "vx/storage/xml.h"

#include <string>

class CArchive;
class CLbxFile;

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
