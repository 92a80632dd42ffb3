#pragma once
// The device of the host's 2D drawing layer: what its device contexts share. Drawing runs
// on the CPU and cannot lose its target by itself; tests tell the device to report a lost
// target so that the renderer's recovery path runs.
#include <atomic>

namespace formloom::platform {

class Draw2DDevice {
public:
    // The next device context to end a drawing reports a lost target.
    void loseTargetOnNextEnd() { loseTarget_ = true; }
    // Whether a lost target is due; takes it, so it is reported once.
    bool takeTargetLoss() { return loseTarget_.exchange(false); }

private:
    std::atomic<bool> loseTarget_{false};
};

} // namespace formloom::platform
