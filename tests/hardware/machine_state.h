// The video harness's machine with the sound's step and a clean snapshot
// header, for the tests of the machine reset, the snapshot mapping and the
// Multiface.
#pragma once

#include <cstring>

#include "core/z80.h"
#include "hardware/gate_array.h"
#include "hardware/psg.h"
#include "media/media.h"
#include "video_harness.h"

class MachineState : public VideoHarness {
public:
    void SetUp() override {
        VideoHarness::SetUp();
        psg_step = psg_step_for_rate(22050);
        std::memset(work_buffer, 0, 256);
    }
};
