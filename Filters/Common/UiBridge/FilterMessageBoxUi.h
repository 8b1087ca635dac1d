#pragma once
// The stream filters' message boxes over the platform's message box service. A program (or test) that
// shows the filters' boxes links ztc_filters_ui and calls EnableFilterMessageBoxes once at start-up, which
// makes the library part of the process, so that the filters find its entry point.

namespace ztc::filters {

void EnableFilterMessageBoxes();

}  // namespace ztc::filters
