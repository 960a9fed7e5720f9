/*
 * Sets the initial drawing-error handler, which writes each message to standard error.
 */
#include <iostream>

#include "lintrova/drawing/TLayer.h"

std::function<void(const std::string& Text)> ShowDrawingError =
    [](const std::string& Text) { std::cerr << Text << '\n'; };
