#pragma once
// The properties dialog of a printer: the options of its queue that the device settings
// carry (paper, resolution, orientation, copies, colour), shown as a driver shows its own.
#include "vx/base/types.h"

#include <string_view>

class CWnd;
namespace vx::print { class DevModeBuffer; }

namespace vx::printer {

// Control ids of the dialog.
constexpr int IDC_PRNOPT_PAPER = 1201;
constexpr int IDC_PRNOPT_RESOLUTION = 1202;
constexpr int IDC_PRNOPT_PORTRAIT = 1203;
constexpr int IDC_PRNOPT_LANDSCAPE = 1204;
constexpr int IDC_PRNOPT_COPIES = 1205;
constexpr int IDC_PRNOPT_COLOUR = 1206;

// Shows the options of the printer, initialised from the settings; on OK the chosen options
// are written into the settings and IDOK is given, else IDCANCEL and the settings stay as
// they were. -1 when the printer is unknown to the spooler.
int EditPrinterOptions(CWnd* owner, std::u16string_view printer, vx::print::DevModeBuffer& settings);

} // namespace vx::printer
