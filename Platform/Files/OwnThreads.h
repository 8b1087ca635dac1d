#pragma once
// Threads that run on their own, as the threads a thread handle or a system thread names: a wait for such a
// thread ends when its procedure returns, while the thread itself is still on its way out. They are kept
// here rather than detached, and the finished ones are joined when the next one starts and when the
// process exits, so that no thread is still exiting while the process's exit-time checks (the leak
// scanner's) look at every thread.

#include <functional>

namespace ztc::files {

// Starts body on a thread of its own; throws std::system_error when no thread can be made.
void StartOwnThread(std::function<void()> body);

}  // namespace ztc::files
