/*
 * Sets the initial drawing-error handler, which shows a message box and waits.
 */
#include <windows.h>

#include "lintrova/drawing/TLayer.h"

std::function<void(const std::string& Text)> ShowDrawingError =
    [](const std::string& Text) {
      MessageBoxA(nullptr, Text.c_str(), "", MB_ICONERROR | MB_OK);
    };
