// The language of the toolkit's own texts (file dialogs, standard buttons, context menus of
// edit fields): the program's language, Hungarian.
#pragma once

namespace vx {

// Installs the toolkit's Hungarian translations into the running application, once; a later
// call does nothing. FALSE when there is no application object or the translation file is
// missing (then the toolkit speaks English). Every program calls it right after making its
// application object.
bool InstallToolkitLanguage();
// Takes them out again (for tests that start from a fresh program's state).
void RemoveToolkitLanguage();

} // namespace vx
