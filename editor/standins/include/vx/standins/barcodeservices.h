// Stand-in for the barcode object kind (built by the barcode module later): the settings the
// document model reads from a barcode, enough for the tdx sections and the kind tests.
// Replace this header and src/barcodeservices.cpp when that module lands.
#pragma once
#include "vx/document/tdxexport.h"
#include "vx/document/vxobj.h"

class CBcdObj : public CVxObj {
    DECLARE_DYNAMIC(CBcdObj)
public:
    CBcdObj() = default;
    explicit CBcdObj(const RECT& r) : CVxObj(r) {}

    CVxObj* Clone() override;
    // Query 30: the tdx kind under the version flags.
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
    // "Barcode%d" for linear codes and RSS, "2DBarcode%d" for two-dimensional codes.
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;
    // The data with its template fields (a MaxiCode in modes below 2 in its MaxiCode form).
    CString GetTemplateData() const;

    int m_protocol = 0;       // 0..12 linear, 18 RSS, 782..785 and 787 two-dimensional
    CString m_data;
    int m_maxiMode = 2;
    CString m_maxiCodeData;   // the MaxiCode form of the data (primary and secondary message)
    CTdxBarcodeSection m_linear;  // linear and RSS settings (its protocol and data unused)
    CTdx2DSection m_code2d;       // two-dimensional settings (its protocol and data unused)
};
