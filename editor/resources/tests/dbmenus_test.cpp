// The database commands of the label window's menus: the label's own menu and the one shown
// while a database view is active both carry them, with the texts users know.
#include "vx/testing/testpaths.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::shared_ptr<vx::ResourceLibrary> Pack()
{
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

const vx::MenuItemTemplate* Popup(const std::vector<vx::MenuItemTemplate>& bar, const char16_t* text)
{
    for (const vx::MenuItemTemplate& item : bar)
        if ((item.flags & vx::MF_POPUP) && item.text == CString(text))
            return &item;
    return nullptr;
}

void Collect(const std::vector<vx::MenuItemTemplate>& items, std::vector<const vx::MenuItemTemplate*>& out)
{
    for (const vx::MenuItemTemplate& item : items) {
        if (item.flags & vx::MF_POPUP)
            Collect(item.children, out);
        else if (!(item.flags & vx::MF_SEPARATOR))
            out.push_back(&item);
    }
}

struct Command {
    UINT id;
    const char16_t* text;
};

// The commands the child frame and the pane handle for both menus.
const Command kDatabaseCommands[] = {
    {11901, u"Csatlak&ozás..."},
    {11902, u"&Szétkapcsolás"},
    {11903, u"&Módosítás..."},
    {11904, u"&Táblázat módosítása..."},
    {11905, u"&Címkelista"},
    {706, u"&Mező összevonása..."},
    {11948, u"&Mezők kapcsolása..."},
    {11961, u"A&datbázis tömörítése és javítása"},
    {11962, u"&Import..."},
    {11920, u"Legutóbb használt fájlok"},
};

TEST(VxPackDatabaseMenus, BothLabelWindowMenusCarryTheDatabaseCommandsOnce)
{
    auto lib = Pack();
    ASSERT_TRUE(lib);
    for (UINT menuId : {2001u, 2004u}) {
        const std::vector<vx::MenuItemTemplate>* bar = lib->FindMenu(menuId);
        ASSERT_NE(bar, nullptr) << menuId;
        const vx::MenuItemTemplate* database = Popup(*bar, u"&Adatbázis");
        ASSERT_NE(database, nullptr) << menuId;
        std::vector<const vx::MenuItemTemplate*> inPopup;
        Collect(database->children, inPopup);
        std::vector<const vx::MenuItemTemplate*> all;
        Collect(*bar, all);
        for (const Command& c : kDatabaseCommands) {
            int found = 0;
            for (const vx::MenuItemTemplate* item : all)
                if (item->id == c.id) {
                    ++found;
                    EXPECT_EQ(item->text, CString(c.text)) << menuId << " " << c.id;
                }
            EXPECT_EQ(found, 1) << menuId << " " << c.id;
            bool inDatabase = false;
            for (const vx::MenuItemTemplate* item : inPopup)
                inDatabase = inDatabase || item->id == c.id;
            EXPECT_TRUE(inDatabase) << menuId << " " << c.id;
        }
        for (const vx::MenuItemTemplate* item : all) {
            // The recent databases' update puts its entries where the placeholder stands.
            EXPECT_FALSE(item->id > 11920 && item->id <= 11935) << menuId << " " << item->id;
            // Closing the label list and the filter switch are no menu items.
            EXPECT_NE(item->id, 11906u) << menuId;
            EXPECT_NE(item->id, 11957u) << menuId;
        }
    }
}

} // namespace
