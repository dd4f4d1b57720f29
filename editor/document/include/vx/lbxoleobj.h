// A label object that holds an embedded OLE object. Such objects cannot be run here: the
// stored item is kept byte for byte with its extent, written back unchanged, drawn as a frame,
// and activation is refused.
#pragma once
#include <cstdint>
#include <vector>

#include "vx/vxobj.h"

class CVxOleObj : public CVxObj {
    DECLARE_SERIAL(CVxOleObj)
public:
    CVxOleObj();
    explicit CVxOleObj(const RECT& rect);
    ~CVxOleObj() override;

    UINT HasStyle(UINT mask) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    BOOL Activate(CVxView* view) override;
    BOOL EditProperties() override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;

    BOOL HasItem() const { return m_hasItem; }

    // The item's extent in hundredths of a millimetre.
    SIZE m_extent{};
    // The stored item as the file held it; m_hasItem is false when it could not be read.
    std::vector<uint8_t> m_itemData;
    BOOL m_hasItem = FALSE;
    BOOL m_linked = FALSE;
};

// Largest item data kept from a file.
constexpr std::size_t kLbxMaxOleItemBytes = std::size_t(256) << 20;
