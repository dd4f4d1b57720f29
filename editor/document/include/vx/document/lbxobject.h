// Keyword lists of the objectStyle attributes, shared with the kinds' own elements.
#pragma once

class CVxObj;

extern const char16_t* const kLbxPenStyles;
extern const char16_t* const kLbxBrushStyles;
extern const char16_t* const kLbxHatchStyles;
extern const char16_t* const kLbxRopModes;
extern const char16_t* const kLbxAnchors;
extern const char16_t* const kLbxLinkStatus;
extern const char16_t* const kLbxFlips;
extern const char16_t* const kLbxMergeSources;
extern const char16_t* const kLbxMergeKinds;

// Raster operations 9 and 8 of stored files become 13 and 4 (with a bare pattern brush dropped).
void LbxConvertRopOnRead(CVxObj* obj);
