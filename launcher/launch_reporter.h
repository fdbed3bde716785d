#ifndef LAUNCHER_LAUNCH_REPORTER_H_
#define LAUNCHER_LAUNCH_REPORTER_H_

#include <memory>
#include <string>

#include "data_reporter/qmr_reporter.h"

namespace launcher {

struct LaunchState;

// The launch-complete event. The launcher calls the three together, in this
// order, on its main thread; the reporter lives for that one event.
std::unique_ptr<data_reporter::QmrReporter> CreateLaunchReporter();
// Posts "shell_launcher_launch_complete" for state once; the outcome of the
// post changes nothing for the caller. holder must own a reporter.
void ReportLaunchComplete(
    const std::unique_ptr<data_reporter::QmrReporter>& holder,
    const LaunchState& state);
// Destroys the reporter, if any, and leaves holder empty.
void DestroyLaunchReporter(std::unique_ptr<data_reporter::QmrReporter>& holder);

}  // namespace launcher

#endif  // LAUNCHER_LAUNCH_REPORTER_H_
