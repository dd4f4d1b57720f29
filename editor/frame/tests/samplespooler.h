// A private spooler whose queues are printers of the sample models (their model files from the
// repository's data), with the process's printer state put back when it goes.
#pragma once
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/privatecups.h"

namespace frametest {

class SampleSpooler : public vx::test::PrivateCups {
public:
    SampleSpooler()
    {
        vx::print::SetDataFolder(RepoData());
        vx::print::ForgetDeviceInfo();
    }
    ~SampleSpooler()
    {
        // The printers opened on its queues joined the process's list.
        GetPrinterList().RemoveAll();
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
    }
};

} // namespace frametest
