#pragma once
// The names the system shows for threads (debuggers, profilers, `top -H`). Linux keeps at
// most 15 bytes of a name; the rest is cut off.
#include <QString>

namespace formloom::platform {

// The calling thread's name.
QString currentThreadName();
// Names the calling thread; an empty name leaves it as it is.
void setCurrentThreadName(const QString& name);

} // namespace formloom::platform
