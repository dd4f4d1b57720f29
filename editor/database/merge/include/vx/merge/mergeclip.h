// The merge fields that travel from the database grid to the label view: the clipboard format
// "VxeMerge", whose payload is one merge-field list record written at label format version 80.
#pragma once
#include "vx/base/types.h"

#include <cstddef>
#include <string>

class CDBMergeList;

// Registered on the first call; the same number afterwards.
UINT GetMergeClipboardFormat();
std::string WriteMergePayload(const CDBMergeList& list);
// FALSE, with the list emptied, for a payload that is not a whole list record.
BOOL ReadMergePayload(const void* data, size_t size, CDBMergeList& list);
