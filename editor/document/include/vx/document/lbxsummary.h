// The texts of "prop.xml" taken from and given back to the document's summary record.
#pragma once
#include "vx/document/lbxfile.h"

class CSummaryInfo;

// Texts, revision, editing minutes, the three times (UTC, "%Y-%m-%dT%H:%M:%SZ"; empty when
// the record holds none) and the four counts.
void LbxFillPropertiesFromSummary(const CSummaryInfo& summary, LbxProperties& props);
// Texts always; a time only when its text reads as a valid date (else the record keeps its
// own); revision, editing minutes and counts (an empty count gives 0).
void LbxApplyPropertiesToSummary(const LbxProperties& props, CSummaryInfo& summary);
