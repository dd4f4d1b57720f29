// The picture property page: the effects it offers for the selection and the common effect.
#include "pbpagekit.h"

#include "vx/frame/pbpicture.h"
#include "vx/objects/bitmapobj.h"

namespace {

// An 8 x 8 BMP file image of the bit depth (1 or 24), all white.
std::vector<BYTE> Bmp(int bits)
{
    // Rows of a BMP are padded to a multiple of 4 bytes: 8 pixels of 1 bit fill one byte and take
    // 4, 8 pixels of 24 bits take 24. The whole image is 62 + 32 = 94 bytes for 1 bit and 54 + 192
    // = 246 bytes for 24 bits.
    const int row = bits == 1 ? 4 : 24;
    const int palette = bits == 1 ? 8 : 0;
    const int offset = 14 + 40 + palette;
    const int size = offset + row * 8;
    std::vector<BYTE> b(size_t(size), 0);
    auto put = [&](int at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[size_t(at + i)] = BYTE(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, uint32_t(size), 4);
    put(10, uint32_t(offset), 4);
    put(14, 40, 4);
    put(18, 8, 4);
    put(22, 8, 4);
    put(26, 1, 2);
    put(28, uint32_t(bits), 2);
    // Palette entry 0 at offset 54 stays black and entry 1 at 58 becomes white; the 0xFF rows
    // below pick entry 1 for each pixel.
    if (bits == 1)
        put(58, 0xFFFFFF, 4);
    for (int i = offset; i < size; ++i)
        b[size_t(i)] = 0xFF;
    return b;
}

class PicturePage : public pbtest::PageTest {
protected:
    // Puts the picture in the document and in the view's selection. A page that is already open
    // shows it only after PBM_REFRESH.
    CBitmapObj* AddPicture(int bits, int effect)
    {
        auto* obj = new CBitmapObj(RECT{10, 10, 100, 100});
        obj->m_image = Bmp(bits);
        obj->m_effect = effect;
        doc->AddObject(obj, FALSE, 0);
        view->m_selection.AddTail(obj);
        return obj;
    }
    static std::vector<UINT> Effects(CNaviPropImage& page)
    {
        auto* combo = static_cast<CComboBox*>(page.GetDlgItem(int(VX_IDC_PROPIMAGE_EFFECT)));
        std::vector<UINT> out;
        for (int i = 0; i < combo->GetCount(); ++i)
            out.push_back(UINT(combo->GetItemData(i)));
        return out;
    }
    static int Selected(CNaviPropImage& page)
    {
        auto* combo = static_cast<CComboBox*>(page.GetDlgItem(int(VX_IDC_PROPIMAGE_EFFECT)));
        // -1 means that no item is current; it is caught before GetItemData is asked for a
        // negative index.
        return combo->GetCurSel() < 0 ? -1 : int(combo->GetItemData(combo->GetCurSel()));
    }
};

TEST_F(PicturePage, MonochromePicturesOfferOnlyNoneAndInvert)
{
    AddPicture(1, 36215);
    AddPicture(1, 36215);
    CPropDockImage page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_DOCK_IMAGE));
    EXPECT_EQ(Effects(page), (std::vector<UINT>{36211, 36215}));
    EXPECT_EQ(Selected(page), 36215);
    // A colour picture in the selection brings every effect back; the effects differ.
    AddPicture(24, 36211);
    page.SendMessage(PBM_REFRESH, 0, 0);
    // The comparison covers the order in the combo too, which is not numeric: 36213 stands before
    // 36212.
    EXPECT_EQ(Effects(page), (std::vector<UINT>{36211, 36213, 36212, 36215, 36214, 36216, 36217}));
    EXPECT_EQ(Selected(page), -1);
    page.DestroyWindow();
}

TEST_F(PicturePage, ChosenEffectIsTheViewsCommand)
{
    AddPicture(24, 36211);
    view->handled = {36214};
    CPropDockImage page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_DOCK_IMAGE));
    auto* combo = static_cast<CComboBox*>(page.GetDlgItem(int(VX_IDC_PROPIMAGE_EFFECT)));
    // The item is found by its data, not its position. SetCurSel sends no CBN_SELCHANGE, so the
    // notification is sent by hand below.
    for (int i = 0; i < combo->GetCount(); ++i)
        if (combo->GetItemData(i) == 36214)
            combo->SetCurSel(i);
    Command(page, VX_IDC_PROPIMAGE_EFFECT, CBN_SELCHANGE);
    EXPECT_EQ(view->commands, (std::vector<UINT>{36214}));
    page.DestroyWindow();
}

} // namespace
