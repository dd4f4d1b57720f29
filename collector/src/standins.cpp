// The collect steps whose records come with the driver and product parts: until then they
// gather nothing, and the export writes their folders empty.
#include "vx/collector/datamanage.h"

namespace vx::collector {

int CDataManage::CollectApplicationInfo() { return 1; }

int CDataManage::CollectDriverSettings() { return printers_.empty() ? 0 : 1; }

int CDataManage::CollectDriverFiles() { return printers_.empty() ? 0 : 1; }

} // namespace vx::collector
