// Start-up and shut-down of the component library core, and one header
// that brings in the whole core.
//
// VclCoreInitialize() is the one explicit start-up call: it resets
// FormatSettings to the fixed defaults and registers the core's classes
// (TPersistent, TComponent, TStrings, TStringList, TList, the streams,
// TParam, TParams) in the class registry. Calls nest: only the first does the work. The core's
// state is also usable before it (every registry is built on first use), so
// nothing depends on the order in which static objects of other files are
// constructed.
//
// AddFinalization(proc) queues a procedure for shut-down; the last
// VclCoreFinalize() (the one matching the first initialise) runs the queued
// procedures in reverse order of queuing and then unregisters the core's
// classes. Units above the core queue their finalisations here at their own
// initialisation, so that they run in the reverse of start-up order.
#pragma once

#include <functional>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysTypes.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TEvent.h"
#include "platform/vcl/core/TList.h"
#include "platform/vcl/core/TObject.h"
#include "platform/vcl/core/TParams.h"
#include "platform/vcl/core/TPersistent.h"
#include "platform/vcl/core/TSet.h"
#include "platform/vcl/core/TStream.h"
#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/core/Variant.h"

void VclCoreInitialize();
void VclCoreFinalize();
bool VclCoreInitialized();
void AddFinalization(std::function<void()> Proc);
