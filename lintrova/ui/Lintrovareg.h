// The package's registration with a development environment: Register puts
// every component of the package on its palette page (RegisterComponents,
// platform/vcl/core/ComponentPalette.h), three pages in a fixed order, each
// list in a fixed order. It registers no property or component editors.
// Calling it again places nothing twice.
#pragma once

namespace Lintrovareg {

void Register();

}  // namespace Lintrovareg
