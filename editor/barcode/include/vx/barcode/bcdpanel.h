// The defaults panel of the barcode kind: the settings new barcodes start with, kept in the
// profile, and which protocols this installation makes.
#pragma once
#include "vx/barcode/bcd2dsettings.h"
#include "vx/document/objstyle.h"

#include <string>

// The settings of the linear protocols, in the order the stored records keep them.
struct BarcodeSettings {
    int extprotocolNO = -1;   // protocol of the input plug-in; -1 not used
    int errCorrect = 0;       // 0: invalid, wrong check digit or empty print blank
    int margin = 1;           // quiet zone
    int startstopCode = 0;    // Codabar: 0 from the data, 1-4 A-D
    int protocol = 0;         // the panel's protocol; an object's is CBcdObj::m_protocol
    int lengths = 48;         // fixed number of data characters
    int barWidth = 2;         // narrow bar: 0 0.6 pt, n >= 1 (4n + 4) tenths of a point
    int barRatio = 0;         // 0 "1:3", 1 "1:2.5", 2 "1:2"
    int humanReadableAlignment = 1; // 0 CENTER, 1 LEFT, 2 RIGHT, 3 JUST
    int humanReadable = 1;
    int checkDigit = 0;
    int autoLengths = 1;
    int height = 720;         // default bar height, tenths of a point
    int reserved = 0;
    int removeParentheses = 1; // GS1-128: "(" and ")" are not encoded
    int sameLengthBar = 0;
    int bearerBar = 1;        // Interleaved 2 of 5
    int zeroFill = 0;

    // What a panel whose protocol cannot be made falls back to (errCorrect and height stay).
    void Reset();
};

class CBcdPanel : public CVxPanel {
    DECLARE_DYNCREATE(CBcdPanel)
public:
    // Loads the postal-code library from the program folder; without it the postal customer
    // barcode is not available.
    CBcdPanel();
    ~CBcdPanel() override;
    CBcdPanel(const CBcdPanel&) = delete;
    CBcdPanel& operator=(const CBcdPanel&) = delete;

    // "Objects\Barcode\Barcode" and the sections of the two-dimensional kinds; a protocol
    // this installation cannot make falls back to the first one it can.
    void LoadDefaults() override;
    void SaveDefaults() override;
    UINT Supports(UINT mask) override { return mask & 0x7F; }
    bool IsProtocolAvailable(int protocol) const;

    int removeCtlcodeUnderchar = 1;
    int rssAvailable = 1;
    int maxiCodeAvailable = 1;
    int twoDAvailable = 1;   // the symbol engine is linked in
    int pdf417Available = 1;
    int postalAvailable = 0; // the postal-code library loaded
    void* postalLibrary = nullptr;
    int codePage932 = 0;
    int encoderBound = 1;    // the linear encoder is linked in

    BarcodeSettings settings;
    Pdf417Settings pdf417;
    QrCodeSettings qr;
    CBcdDataMatrixData dataMatrix;
    RssSettings rss;
    MaxiCodeSettings maxi;
};

// The postal-code library's file in the program folder, and whether it and its dictionary
// are both there (the answer is kept for the run).
std::string PostalLibraryPath();
bool IsPostalCodeDbAvailable();

// The one panel of the program, made (with its defaults read) and listed on first use.
CBcdPanel* GetBcdPanel();

class CVXPrinter;

// Whether a printer's media record says it prints no barcodes; a printer without one (or no
// printer) says nothing against them.
bool PrinterRefusesBarcodes(const CVXPrinter* printer);
// Whether barcodes may be made for the active page (without one, the current printer).
bool CanUseBarcodes();
