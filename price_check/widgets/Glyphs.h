#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn at run time.
namespace tervalin::glyphs {

QIcon power();     // 22 x 22, power symbol on a red square
QIcon printer();   // 22 x 22
QIcon pages();     // 16 x 16, stacked pages, with a greyed image for the disabled state
QIcon question();  // 22 x 22
QIcon cubes();     // 22 x 22, coloured cubes
QIcon magnifier(); // 12 x 12
QIcon flask();     // 32 x 32, 16 colours: a laboratory flask with blue liquid
QPixmap makerLogo();
QIcon envelope();  // 20 x 20, a letter with a page attached: send by e-mail
QIcon pageSetup(); // 20 x 20, a page with its margins and a ruler
QIcon findText();  // 20 x 20, a magnifier over a written page // 200 x 83, 24-bit colour: the maker's logo

} // namespace tervalin::glyphs
