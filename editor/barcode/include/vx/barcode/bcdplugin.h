// A barcode's binding of the input plug-in library, which would add protocols of its own. No
// such library exists for this platform: the binding never holds, keeps interface level 1 and
// offers no entries, so a stored plug-in protocol is dropped and its blocks are passed over.
#pragma once

class CBcdInputPlugin {
public:
    virtual ~CBcdInputPlugin() = default;

    // Binds the library; false: there is none.
    bool Load() { return false; }
    bool IsLoaded() const { return false; }
    int GetProtocolCount() const { return 0; }
    // The plug-in's state of the object: nothing to keep without the library.
    void StoreState() {}
    void RestoreState() {}
    void CopyStateFrom(const CBcdInputPlugin&) {}
    void ClearData() {}

    int level = 1;
};
