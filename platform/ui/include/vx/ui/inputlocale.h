// The language the user types in: the locale of the input method, numbered as primary
// language ids (0x09 English, 0x11 Japanese, 0x04 Chinese, 0x12 Korean, 0x0E Hungarian ...),
// which is how the label code chooses fonts for typed and set text.
#pragma once

class QLocale;

namespace vx {

// The primary language id of the input method's locale; 0 when it is not one we number.
int InputLanguage();
// The primary language id of a locale; 0 when it is not one we number.
int PrimaryLanguageOf(const QLocale& locale);
// Tests answer this language from InputLanguage (-1 asks the input method again).
void SetInputLanguageForTests(int language);

} // namespace vx
