// One run of the plug-in's command against the editor window. Failures
// propagate; painting is switched back on before they leave.
#pragma once

#include "Win32Api.h"

void RunCommand(HWND editor);
