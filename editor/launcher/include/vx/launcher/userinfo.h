// The user information dialog (command 841): up to three senders, each a text and a picture,
// and the current one, whose pair the text, barcode and picture objects insert as the sender
// data ("Settings\ReturnAddress"/"TextData" and "ImgPath").
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/launcher/launcher.h"
#include "vx/objects/bitmapobj.h"
#include "vx/ui/ctl.h"

#include <array>
#include <memory>

class CDC;

namespace vx::launcher {

constexpr UINT kIddUserInfo = 1250;

// Where the preview draws a picture of width x height in box: as large as fits with its shape
// kept, centred; empty when the box or the picture has no area.
RECT FitPictureRect(const RECT& box, int width, int height);

// A picture object used only to load and draw a picture file.
class CImageData : public CBitmapObj {
    DECLARE_DYNAMIC(CImageData)
public:
    ~CImageData() override;
};

// The preview: holds at most one picture and draws it fitted on white.
class CPictCtrl : public CStatic {
    DECLARE_DYNAMIC(CPictCtrl)
public:
    ~CPictCtrl() override;
    // Replaces the picture held by the file's; the load's result (the picture is kept even
    // when the load fails, and then draws nothing).
    BOOL SetImage(LPCTSTR path);
    void DeleteImage() { m_image.reset(); }
    // The picture held, when it loaded.
    const CImageData* GetImage() const { return m_image && m_loaded ? m_image.get() : nullptr; }
    void DrawItem(CDC* dc, const RECT& rect);
    void OnPaint() override;

private:
    std::unique_ptr<CImageData> m_image;
    bool m_loaded = false;
};

class CUserInfoDlg : public CDialogHelp {
public:
    explicit CUserInfoDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Combo box 1260: keeps the edits of the user that was current, shows the selected one's.
    void OnUserChanged();
    // Button 1263: a picture file for the current user.
    void OnChoosePicture();

    std::array<CString, 3> m_texts;
    std::array<CString, 3> m_paths;
    int m_current = 0;
    CPictCtrl m_preview;
    // Edit 1261, which keeps every key (Enter makes a new line).
    std::unique_ptr<CEdit> m_text;

private:
    void ShowUser();
    void ShowPicture(const CString& path);
    DECLARE_MESSAGE_MAP()
};

} // namespace vx::launcher
