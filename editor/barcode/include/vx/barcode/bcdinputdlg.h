// The input page of the barcode sheet: the data text with its numbered spans between markers,
// the protocol's title and the character count it allows.
#pragma once
#include "vx/barcode/bcd2dsettings.h"
#include "vx/document/vxdlg.h"
#include "vx/merge/joindlg.h"
#include "vx/ui/ctl.h"

#include <memory>
#include <string>

class CAddressDlg;
class CBcdSheet;
class CFont;

// The data field's notification that it was switched to right-to-left reading, and the
// extended styles that switch gives it.
inline constexpr UINT kEnAlignRtlEc = 0x0701;
inline constexpr DWORD kWsExRight = 0x00001000;
inline constexpr DWORD kWsExLeftScrollBar = 0x00004000;

// 0 when Codabar text (markers U+00D5/U+00D6 allowed at its ends) begins and ends with a start/stop
// letter A-D and holds none between them; 15854 when an end lacks one, 15855 for one inside. An
// empty text passes.
int CheckCodabarStartStop(const CString& text);

class CBcdInputDlg;

// The data field: markers two characters long are stepped over and deleted whole, and
// the numbering button follows the selection.
class CBcdInputEdit : public CEdit {
public:
    // Keeps the caret out of a marker and sets the numbering button by the selection.
    void OnCaretMoved(UINT key);
    // Puts the selection between markers (on) or takes the markers of its span away (off).
    void ToggleNumbering(bool on);
    // Makes the field again, keeping its text: several lines high for the two-dimensional
    // codes (three for MaxiCode), one line for the postal code, else as the template has it.
    void Recreate(CBcdInputDlg* page, int protocol);

    CBcdInputDlg* page = nullptr;
    // While 0 a change of the text leaves the caret state alone.
    int caretTracking = 1;

    // The user's switch of the reading order (or a mirrored page handing it down) tells the
    // page with kEnAlignRtlEc.
    BOOL TranslateWidgetEvent(QObject* watched, void* qevent) override;

protected:
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Whether a marker of the page starts at i.
    bool MarkerAt(const CString& text, int i) const;
    int selStart = 0;
    int selEnd = 0;
    // The field and the address button as the template made them.
    bool haveTemplate = false;
    DWORD templateStyle = 0;
    DWORD templateExStyle = 0;
    CRect templateRect;
    CRect searchRect;
};

// The control-code palette of the input page: the joined-field editor's palette (the same
// template), its buttons putting the codes themselves into the data field.
class CBcdCtlDlg : public CDBJointCtlDlg {
public:
    explicit CBcdCtlDlg(CBcdInputDlg* page);
    // Puts code (codeBase + i, DEL 127; "[NUL]" for 0) in place of the field's selection.
    void InsertBarcodeCode(int code);
    void OnOK() override;
    void OnCancel() override;
    // The label of button i (0-36).
    CString Label(int i) const;

    CBcdInputDlg* page = nullptr;
    // The code of button 0: 176 for the function codes of linear data, 0 for the bytes.
    int codeBase = 176;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CBcdInputDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CBcdInputDlg)
public:
    CBcdInputDlg();
    ~CBcdInputDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    // Refuses data the protocol cannot take (wrong length, Codabar start/stop letters, a trial
    // symbol that cannot be made, a postal code without its database) with a message; the
    // sheet stays open.
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // Two-dimensional and postal codes mark spans with "[>" and "<]", the others with U+00D5
    // and U+00D6 (the bytes the linear data keeps for them).
    void SetSpanMarkers(int protocol);
    void UpdateProtocolTitle(int protocol);
    void UpdateLengthTitle();
    // What the data field keeps of typed text: the characters the protocol accepts, and only
    // the markers that enclose at least one character in pairs (spans counts the pairs).
    // rssKind and rssAdd01 serve DataBar, startStop Codabar.
    static CString FilterText(int protocol, const CString& text, int startStop, int rssKind, int rssAdd01,
                              const CString& open, const CString& close, int& spans);
    // The text without either marker.
    CString StripSpanMarkers(const CString& text) const;
    // The data field's text while the window exists, else dataText.
    CString CurrentText() const;
    // dataLimit for the protocol, and the field's limit that follows from it: the markers of
    // each span on top, two less when Codabar's start/stop letters are fixed.
    void UpdateDataLimit(int protocol);
    void ApplyFieldLimit();
    // dataLimit of the protocol, as the field's limit is worked out from it.
    int DataLimitFor(int protocol) const;
    // A stored text longer than the field takes, cut: the spans that fit in dataLimit are
    // counted (spans) and the text is copied up to that limit with their markers, later
    // opening markers dropped.
    static CString CutToLimit(const CString& text, int dataLimit, const CString& open, const CString& close,
                              int& spans);
    // Cuts dataText and the field's text by CutToLimit and counts spanCount.
    void CutStoredText();
    // The OCR-B face for linear data that is typed; the field's own font for the others and
    // for bound data.
    void ApplyDataFont();
    // The OCR-B font of linear data (height 18, unrotated, width 0).
    void MakeOneDFont();
    // editFont from the data field's font.
    void CopyFieldFont();
    // Keeps the data field left to right.
    void OnDataAlignRtl();

    int add01 = 0;
    CString dataText;
    CString protocolTitle;
    CString lengthTitle;
    CString controlCodeText;
    CString postalCode;
    CString countryCode;
    CString serviceClass;
    int spanCount = 0;
    int dataLimit = 0;
    CString spanCloseMarker;
    CString spanOpenMarker;
    CBcdSheet* sheet = nullptr;
    CBcdInputEdit dataEdit;
    std::unique_ptr<CBcdCtlDlg> controlCodeDialog;
    int controlCodeDialogUnplaced = 1;
    // Names the control character before the caret in the static beside the button.
    void ShowControlCodeName(const CString& text, int caret);
    // Hides the palette and releases its button.
    void HideControlCodes();
    int startStop = 0; // Codabar: 0 from the data, 1-4 A-D
    // The postal customer code the last accepted postal data made.
    int postalCustomerCodeLength = 0;
    std::string postalCustomerCode;
    // The data field's font as the template made it, and the linear codes' font.
    std::unique_ptr<CFont> editFont;
    std::unique_ptr<CFont> oneDFont;
    // The postal address search, bound to the panel's postal-code library.
    std::unique_ptr<CAddressDlg> addressDialog;
    // Looks the typed address up (only offered with an open dictionary).
    void OnSearchAddress();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void OnDataChanged();
    void OnNumbering();
    void OnControlCodeButton();
    void OnFnc1();
    // The MaxiCode header fields keep what their mode takes.
    void OnPostalCodeChanged();
    void OnHeaderDigitsChanged(int id);
    void OnCountryCodeChanged() { OnHeaderDigitsChanged(15161); }
    void OnServiceClassChanged() { OnHeaderDigitsChanged(15164); }
    // Puts the text into a field, the caret where it was, at most at the end.
    void ReplaceFieldText(int id, const CString& text);
    // The MaxiCode mode index (0-3) and the DataBar choices the sheet holds now.
    int MaxiModeIndex() const;
    RssSettings CurrentRss() const;
    // Shows the control-code button and the palette's buttons the protocol takes.
    void ShowControlCodes(int protocol);
    void OnStartStopChanged();
    int Protocol() const;
    // Shows the controls the committed protocol offers.
    void ShowForProtocol();
    // The refusal of the data of a two-dimensional code, DataBar or the postal code, 0 when
    // it is accepted; the text still holds its span markers.
    UINT CheckSymbolData(int protocol, const CString& text);
    UINT CheckRssData(const CString& text);
    UINT CheckPostalData(const CString& text);
    UINT CheckPdf417Data(const CString& text);
    UINT CheckQrData(int protocol, const CString& text);
    UINT CheckDataMatrixData(const CString& text);
    UINT CheckMaxiCodeData(const CString& text);
    // Puts the filtered text into the data field, the caret kept where it was typed.
    void FilterDataField();
    bool filtering = false;
    // A control's text while the window exists, else the value DDX last left.
    CString FieldText(int id, const CString& stored) const;
};
