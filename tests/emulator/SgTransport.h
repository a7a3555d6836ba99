// The SG_IO v3 request header around an emulated disk: what the kernel's sg driver would copy in
// and out, and the status fields it would fill.
#pragma once

#include <scsi/sg.h>

#include "EmulatedDisk.h"

namespace ovix::emulator {

// Carries out one SG_IO request on `disk`: 0, or the errno the ioctl fails with (a header that is
// not v3, a command block of no or too many bytes).
int CarryOutSgIo(EmulatedDisk& disk, sg_io_hdr_t& header);

}  // namespace ovix::emulator
