// Binding a label's objects to the fields of its table by name. The document's layout styles
// (vx/document/layoutstyle.h) reach it through the hooks the application installs at start.
#pragma once

class CDBMerge;
class CVxDoc;

// The binding keeps its objects' fields in the list of its table: a table opened without the
// wizard gets its list (and the binding its path and table) here. Whether the list is there.
bool VxEnsureCurrentMergeList(CDBMerge* merge);

// The kind of the document's merge source: 0 a user database (or no editor binding), 1 the
// label list, 2 handed-over records.
int VxMergeSourceKind(CVxDoc* doc);
// Every object of the active page that takes part (a field to fill in, not locked; a table
// through its cells) is bound to the open table's field it names: by its merge-target text,
// else by its attribute or object name, plain or in square brackets; a merge-target text or
// object name that spells out one of the table's joined definitions binds a joined field (the
// joined fields are then linked to their definitions); a postal code takes the label list's
// code field. One that names no field of a type it takes is unbound. Nothing without an open
// table.
void VxAutoBindFieldsByName(CVxDoc* doc);
// Hands both to the layout styles.
void VxInstallFieldBinding();
