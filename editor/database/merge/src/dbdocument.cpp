/*
 * Creates database documents through a registered factory, so callers need no concrete document
 * type; until one is set, NewDBDocument returns null.
 */
#include "vx/merge/dbdocument.h"

#include "vx/ui/doc.h"

namespace {
vx::DBDocumentFactory g_factory = nullptr;
}

namespace vx {

void SetDBDocumentFactory(DBDocumentFactory factory) { g_factory = factory; }
bool HasDBDocumentFactory() { return g_factory != nullptr; }

CDocument* NewDBDocument(CDBMerge* binding) { return g_factory ? g_factory(binding) : nullptr; }

IVxDatabaseDocument* AsDatabaseDocument(CDocument* doc) { return dynamic_cast<IVxDatabaseDocument*>(doc); }

} // namespace vx
