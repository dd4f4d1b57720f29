// Where the add-ins take their texts from: a resource library of the Addins folder (the icon
// library VxHookIcon50, VxMailHookRes, VxSheetHookRes) read without windows, by string id.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/resdata.h"

#include <map>
#include <memory>
#include <string>

namespace vx::addin {

class StringSource {
public:
    virtual ~StringSource() = default;
    // False (out unchanged) when there is no such string.
    virtual bool Find(UINT id, CString& out) const = 0;
    // The string, or an empty one.
    CString Load(UINT id) const;
};

// The strings of one resource library, loaded once on first use and kept.
class LibraryStrings : public StringSource {
public:
    // nativePath: the library's file.
    explicit LibraryStrings(std::string nativePath);
    ~LibraryStrings() override;
    bool Find(UINT id, CString& out) const override;
    // Whether the library loads (and reads).
    bool IsLoaded() const;
    const std::string& Path() const { return path_; }
    const ResourceData* Data() const;

private:
    void EnsureLoaded() const;
    std::string path_;
    mutable bool tried_ = false;
    mutable std::unique_ptr<ResourceData> data_;
};

// Some ids given by the caller, the rest from another source (null: none).
class OverrideStrings : public StringSource {
public:
    OverrideStrings(const StringSource* base, std::map<UINT, CString> strings)
        : base_(base), strings_(std::move(strings)) {}
    bool Find(UINT id, CString& out) const override;

private:
    const StringSource* base_;
    std::map<UINT, CString> strings_;
};

// The Addins folder: the folder of the library that holds this code (the hook library in an
// office program, the program itself for vxaddin-send); SetAddinFolder replaces it.
std::string AddinFolder();
// The folder of the loaded file (library or program) that holds the code at address; empty
// when it cannot be found.
std::string ModuleFolder(const void* address);
void SetAddinFolder(std::string folder);

// The add-ins' libraries in the Addins folder, loaded once per process.
const LibraryStrings& IconLibrary();      // libVxHookIcon50.so
const LibraryStrings& MailResources();    // libVxMailHookRes.so
const LibraryStrings& SheetResources();   // libVxSheetHookRes.so
// The file name of the icon library and its full path, for the "Cannot find" message.
std::string IconLibraryName();
std::string IconLibraryPath();

// A string read as a hexadecimal number ("%x"): leading blanks, an optional 0x, hex digits;
// def when it does not start with one.
unsigned ReadHexString(const CString& s, unsigned def);

} // namespace vx::addin
