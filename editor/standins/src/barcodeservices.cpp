/*
 * Answers the tdx kind query for a barcode and writes its tdx section, choosing the
 * two-dimensional or linear key writer by protocol.
 */
#include "vx/standins/barcodeservices.h"

IMPLEMENT_DYNAMIC(CBcdObj, CVxObj)

CVxObj* CBcdObj::Clone()
{
    auto* o = new CBcdObj(m_rect);
    *o = *this;
    return o;
}

INT_PTR CBcdObj::QueryState(int code, LPARAM arg, void* out)
{
    if (code == 30)
        return vx::TdxBarcodeKind(DWORD(arg), m_protocol);
    return CVxObj::QueryState(code, arg, out);
}

CString CBcdObj::GetTemplateData() const
{
    if (m_protocol == TDX_MAXICODE && m_maxiMode < 2)
        return m_maxiCodeData;
    return m_data;
}

BOOL CBcdObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    // Runs even when enable is false; its result is then dropped and FALSE returned.
    const BOOL common = CVxObj::ExportTdx(enable, file, section, counters);
    if (!enable)
        return FALSE;
    if (vx::TdxBarcodeKind(TDX_2D_CODES, m_protocol) == TDX_KIND_2D) {
        // Filling a copy leaves the member's own unused protocol and data untouched.
        CTdx2DSection code = m_code2d;
        code.protocol = m_protocol;
        code.data = GetTemplateData();
        return vx::WriteTdx2DBarcodeKeys(file, section, code, m_angle) && common;
    }
    CTdxBarcodeSection code = m_linear;
    code.protocol = m_protocol;
    code.data = GetTemplateData();
    // The keys are written even after the base export failed, but the result is then FALSE.
    return vx::WriteTdxBarcodeKeys(file, section, code, m_angle) && common;
}
