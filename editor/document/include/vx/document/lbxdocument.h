// The label.xml frame: the table of object elements and the objects element of a page or group.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/storage/xml.h"

class CLbxFile;
class CVxObj;
class CVxObjList;
class CVxDoc;

// One row of the object element table.
struct LbxObjectElement {
    const char16_t* prefix;
    const char16_t* localName;
    const char* className;
};
// The 17 rows, in lookup order.
const LbxObjectElement* LbxObjectElementTable(int* count);

// "prefix:name" and the URI of the first row whose class the object is of; empty when none.
CString LbxElementNameForObject(const CVxObj* obj);
CString LbxNamespaceForObject(const CVxObj* obj);
// A new object for an element of a known row whose class is built; null otherwise.
CVxObj* LbxCreateObjectForElement(vx::XmlNode node);

// Writes or reads the vx:objects element under parent. Reading appends to list; when list is
// the active page's list, link states are brought up to date afterwards.
void LbxSerializeObjectList(CLbxFile* file, vx::XmlNode parent, CVxObjList* list, BOOL saving);

// The one place where label.xml hands over to the database binding: its element under the
// root is written unless the binding has no field lists or saveFlags hold 2 or 4, and is always
// given the chance to read.
void LbxExchangeDatabaseBinding(CVxDoc* doc, CLbxFile* file, vx::XmlElement root, BOOL saving, DWORD saveFlags);

// Everything below the root; FALSE when loading finds no vx:body.
BOOL LbxSerializeXmlBody(CVxDoc* doc, CLbxFile* file, vx::XmlElement root, BOOL saving, DWORD saveFlags = 0);
