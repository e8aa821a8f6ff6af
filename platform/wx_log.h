#pragma once
// The window toolkit's log messages go to the error channel of platform/log.h, one line
// each in the toolkit's own layout (time stamp, message).
namespace kavrin {

// Makes the channel the toolkit's active log target (the previous target is deleted).
void RouteToolkitLog();

}  // namespace kavrin
