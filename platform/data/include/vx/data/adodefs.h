// The numbers the database layer speaks in: variant types, ADO and ADOX enumerations and the
// result codes callers test. They keep the values of the classic headers, so stored type codes
// and tested error codes mean the same here.
#pragma once

#include "vx/base/error.h"
#include "vx/base/types.h"

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
// All bits set, so that ~VARIANT_TRUE is VARIANT_FALSE. Code that compares with 1 misses it; test
// against VARIANT_FALSE instead.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The low twelve bits hold the base type; VT_ARRAY and VT_BYREF are flags added to it. An array of
// VT_I4 is 0x2003, and masking with VT_TYPEMASK gives back 3.
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    // A database null, a value in its own right and distinct from VT_EMPTY, a variant that was
    // never given one.
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_FILETIME = 64,
    VT_BLOB = 65,
    VT_STREAM = 66,
    VT_STORAGE = 67,
    VT_STREAMED_OBJECT = 68,
    VT_STORED_OBJECT = 69,
    VT_BLOB_OBJECT = 70,
    VT_CF = 71,
    VT_CLSID = 72,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Result codes.
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
// The top bit marks failure and makes the code negative as a signed 32-bit number, hence the casts
// from unsigned literals.
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT DISP_E_TYPEMISMATCH = HRESULT(0x80020005u);
constexpr HRESULT DISP_E_OVERFLOW = HRESULT(0x8002000Au);
// From here on the codes are OLE DB's: 0x8004 in the high word, and a low word starting with 0E.
constexpr HRESULT DB_E_CANTCONVERTVALUE = HRESULT(0x80040E07u);
constexpr HRESULT DB_E_PARAMNOTOPTIONAL = HRESULT(0x80040E10u);
constexpr HRESULT DB_E_ERRORSINCOMMAND = HRESULT(0x80040E14u);
constexpr HRESULT DB_E_ERRORSOCCURRED = HRESULT(0x80040E21u);
constexpr HRESULT DB_E_DELETEDROW = HRESULT(0x80040E23u);
constexpr HRESULT DB_E_INTEGRITYVIOLATION = HRESULT(0x80040E2Fu);
constexpr HRESULT DB_E_NOTABLE = HRESULT(0x80040E37u);
constexpr HRESULT DB_SEC_E_AUTH_FAILED = HRESULT(0x80040E4Du);
constexpr HRESULT DB_E_DUPLICATEDATASOURCE = HRESULT(0x80040E17u);

// ADO's own errors (FACILITY_CONTROL, the ADO error number in the low word).
enum ErrorValueEnum : HRESULT {
    // The low word is the ADO number in hex: 0x0BB9 is 3001. The enum is based on HRESULT, so its
    // members compare directly with a caught error's code.
    adErrInvalidArgument = HRESULT(0x800A0BB9u),         // 3001
    adErrNoCurrentRecord = HRESULT(0x800A0BCDu),         // 3021
    adErrIllegalOperation = HRESULT(0x800A0C93u),        // 3219
    adErrFeatureNotAvailable = HRESULT(0x800A0CB3u),     // 3251
    adErrItemNotFound = HRESULT(0x800A0CC1u),            // 3265
    adErrDataConversion = HRESULT(0x800A0D5Du),          // 3421
    adErrObjectClosed = HRESULT(0x800A0E78u),            // 3704
    adErrObjectOpen = HRESULT(0x800A0E79u),              // 3705
    adErrProviderNotFound = HRESULT(0x800A0E7Au),        // 3706
    adErrInvalidConnection = HRESULT(0x800A0E7Du),       // 3709
    adErrOperationCancelled = HRESULT(0x800A0E80u),      // 3712
    adErrNoCurrentTransaction = HRESULT(0x800A0CAEu),    // 3246 (no transaction is active)
};

// Up to adGUID the numbers equal the VARENUM codes for the same kind of value: adInteger and VT_I4
// are both 3, adGUID and VT_CLSID both 72. From adBinary on they have no variant type of the same
// number, so a column's type can't simply be cast to a VARTYPE; an adVarWChar column, for one,
// holds VT_BSTR values.
enum DataTypeEnum {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adUserDefined = 132,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// Unspecified has to be -1 here, as 0 is already a real choice, adOpenForwardOnly.
enum CursorTypeEnum {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};
enum LockTypeEnum {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};
enum CursorLocationEnum { adUseNone = 1, adUseServer = 2, adUseClient = 3 };
// Bits that can be set together: open and executing is 1 | 4 = 5. Test for adStateOpen with &, not
// ==.
enum ObjectStateEnum {
    adStateClosed = 0,
    adStateOpen = 1,
    adStateConnecting = 2,
    adStateExecuting = 4,
    adStateFetching = 8,
};
// Access and sharing combine, as in adModeRead | adModeShareDenyNone, which is 0x11.
// adModeReadWrite is 1 | 2, and adModeShareExclusive is both denials, 4 | 8.
enum ConnectModeEnum {
    adModeUnknown = 0,
    adModeRead = 1,
    adModeWrite = 2,
    adModeReadWrite = 3,
    adModeShareDenyRead = 4,
    adModeShareDenyWrite = 8,
    adModeShareExclusive = 0xC,
    adModeShareDenyNone = 0x10,
};
enum CommandTypeEnum {
    // With every bit set, this would also pass a mask test for adExecuteNoRecords, so compare with
    // it before testing bits.
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adCmdTableDirect = 512,
};
enum ExecuteOptionEnum { adOptionUnspecified = -1, adExecuteNoRecords = 0x80 };
enum EditModeEnum { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };
// Negative, so that they can share one number with real positions, which count from 1.
enum PositionEnum { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
enum BookmarkEnum { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };
// Not the usual negative, zero and positive: less is 0 and equal is 1, so the sign of a result
// says nothing.
enum CompareEnum {
    adCompareLessThan = 0,
    adCompareEqual = 1,
    adCompareGreaterThan = 2,
    adCompareNotEqual = 3,
    adCompareNotComparable = 4,
};
enum SearchDirectionEnum { adSearchBackward = -1, adSearchForward = 1 };
// A filter may be one of these numbers or a criteria text; adFilterNone removes either kind. The
// numbers skip 4.
enum FilterGroupEnum {
    adFilterNone = 0,
    adFilterPendingRecords = 1,
    adFilterAffectedRecords = 2,
    adFilterFetchedRecords = 3,
    adFilterConflictingRecords = 5,
};
enum AffectEnum {
    adAffectCurrent = 1,
    adAffectGroup = 2,
    adAffectAll = 3,
    adAffectAllChapters = 4,
};
enum ResyncEnum { adResyncUnderlyingValues = 1, adResyncAllValues = 2 };
// Not in numeric order; callers depend on the values, not the places in the list.
enum SchemaEnum {
    adSchemaColumns = 4,
    adSchemaIndexes = 12,
    adSchemaPrimaryKeys = 28,
    adSchemaTables = 20,
    adSchemaViews = 23,
    adSchemaProcedures = 16,
};
// adParamInputOutput is input and output together, 1 | 2.
enum ParameterDirectionEnum {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
};

// Bits to be combined: a fixed-length column that takes nulls is 0x10 | 0x20 = 0x30.
// adFldUnspecified has all of them set, so rule it out before testing any single one.
enum FieldAttributeEnum {
    adFldUnspecified = -1,
    adFldMayDefer = 0x2,
    adFldUpdatable = 0x4,
    adFldUnknownUpdatable = 0x8,
    adFldFixed = 0x10,
    // Whether null may be written to the field; adFldMayBeNull is whether null may be read from
    // it.
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldLong = 0x80,
    adFldRowID = 0x100,
    adFldRowVersion = 0x200,
    adFldCacheDeferred = 0x1000,
    adFldKeyColumn = 0x8000,
};

// Events.
enum EventStatusEnum {
    adStatusOK = 1,
    adStatusErrorsOccurred = 2,
    adStatusCantDeny = 3,
    adStatusCancel = 4,
    adStatusUnwantedEvent = 5,
};
// Plain numbers, not bits, though 3 equals 1 | 2: compare with ==.
enum EventReasonEnum {
    adRsnAddNew = 1,
    adRsnDelete = 2,
    adRsnUpdate = 3,
    adRsnUndoUpdate = 4,
    adRsnUndoAddNew = 5,
    adRsnUndoDelete = 6,
    adRsnRequery = 7,
    adRsnResynch = 8,
    adRsnClose = 9,
    adRsnMove = 10,
    adRsnFirstChange = 11,
    adRsnMoveFirst = 12,
    adRsnMoveNext = 13,
    adRsnMovePrevious = 14,
    adRsnMoveLast = 15,
};

// ADOX.
enum ColumnAttributesEnum { adColFixed = 1, adColNullable = 2 };
// Also plain numbers: adKeyUnique is a kind of its own, not primary and foreign together.
enum KeyTypeEnum { adKeyPrimary = 1, adKeyForeign = 2, adKeyUnique = 3 };
