// What the store's tests share: private settings and registry, the library's resource
// library loaded as the program loads it, scripted message boxes, a folder table standing for
// the library document and a converter table.
#pragma once

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/contents/contentctl.h"
#include "vx/data/libraryschema.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace vx::test {

struct FolderRow {
    int id;
    int kind;
    bool deleted = false;
};

// The library document as the store sees it: folder paths to ids and kinds.
class FolderTable : public vx::contents::IContentFolders {
public:
    std::map<CString, FolderRow> rows;
    bool FindFolder(const CString& path, int* id, int* kind) override
    {
        auto it = rows.find(path);
        if (it == rows.end())
            return false;
        *id = it->second.id;
        *kind = it->second.kind;
        return true;
    }
    bool IsDeletedFolderId(int id) override
    {
        for (auto& [path, row] : rows)
            if (row.id == id)
                return row.deleted;
        return false;
    }
};

// The converter of one printer: a limit, a key count, the keyed kinds and kinds by extension.
class ConverterTable : public vx::contents::IContentConverter {
public:
    int limit = 15;
    int keyCount = 99;
    std::map<CString, int> kindOfExtension{{u".csv", 0x200}, {u".lbx", 0x100}, {u".bmp", 0x800}};
    int CheckTransferFile(const CString& path) override
    {
        const int dot = path.ReverseFind(u'.');
        auto it = kindOfExtension.find(dot < 0 ? CString() : path.Mid(dot));
        return it == kindOfExtension.end() ? 0 : it->second;
    }
    bool CnvGetKeyInfo(int kind) override { return kind == 0x100 || kind == 0x200; }
    int CnvGetLimit(int) override { return limit; }
    int CnvGetKeyCount(int) override { return keyCount; }
};

class ContentsTest : public ::testing::Test {
protected:
    // The library's resource library, loaded once as the program loads it.
    static std::shared_ptr<vx::ResourceLibrary> ArchiveLibrary()
    {
        static std::shared_ptr<vx::ResourceLibrary> lib =
            vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so");
        return lib;
    }
    void SetUp() override
    {
        // Asserted per case: a failed suite set-up would only mark the cases skipped.
        ASSERT_TRUE(ArchiveLibrary()) << "libVxArchiveRes.so";
        vx::SetResourceLibrary(ArchiveLibrary());
        vx::CurrentProfile().SetRegistryKey(u"Quillon");
        vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
        vx::ScriptMessageBoxes({});
        folders.rows = {{u"lib", {1, 1}}, {u"lib\\a", {5, 2}}, {u"lib\\b", {6, 2}}, {u"trash", {9, 3, true}},
                        {u"prt", {20, 7}}, {u"prt2", {21, 7}}, {u"other", {30, 5}}};
        ctl.SetFolders(&folders);
        ctl.SetConverter(&converter);
    }
    void TearDown() override
    {
        ctl.Close();
        vx::ScriptMessageBoxes({}, false);
        vx::SetAnsiCodePage(1250);
    }

    std::string Index() const { return dir / "library.idx"; }
    CString Wide(const std::string& s) const { return CString(vx::FromUtf8(s)); }

    // A library folder with its database, opened read-write.
    void OpenLibrary()
    {
        ASSERT_EQ(ctl.OpenContentsDatabase(Wide(dir.path())), 1);
        ctl.WaitForBackup();
        ASSERT_EQ(ctl.CreateContentsTransferTable(), 1);
    }

    // A record of a folder, its other columns empty.
    void Add(const char16_t* table, int folder, const std::u16string& name, const std::u16string& path = u"/x",
             const vx::data::Variant& title = vx::data::Variant(), const vx::data::Variant& number = vx::data::Variant())
    {
        ASSERT_EQ(ctl.OpenTable(table, false), 1);
        vx::contents::ContentRecord r;
        r[0] = vx::data::Variant::I4(folder);
        r[1] = vx::data::Variant::Bstr(path);
        r[2] = vx::data::Variant::Bstr(name);
        r[3] = title;
        r[7] = vx::data::Variant::Bool(false);
        r[11] = number;
        ASSERT_EQ(ctl.AddRecord(r, true), 1) << vx::ToUtf8(name);
        ctl.CloseRecordset();
    }

    TempDir dir;
    FolderTable folders;
    ConverterTable converter;
    vx::contents::CContentCtl ctl;
};

} // namespace vx::test
