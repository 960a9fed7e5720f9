// The component palette: the pages of a development environment and the
// component classes a package places on them.
//
// RegisterComponents(Page, Classes) is what a package's Register calls. It
// enters the classes into the class registry (RegisterClasses, so form
// readers and GetClass find them) and appends them to the page, in the
// order given; a page is made at its first registration and pages keep the
// order in which they were made. Page names are compared exactly, as an
// environment shows them.
//
// Errors (EComponentError, nothing registered from the call): an empty page
// name; a nil class or one that does not descend from TComponent; a class
// that is already on another page. A class given again for its own page is
// left where it is. Another class registered under the name of one given
// raises the class registry's EInvalidOperation, also before anything is
// registered.
//
// The registry is process-wide and guarded by a lock. ClearPalette empties
// it (the classes stay in the class registry), for a package's unloading
// and for tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/vcl/core/TObject.h"

void RegisterComponents(const String& Page,
                        std::initializer_list<TClass> Classes);
void RegisterComponents(const String& Page, const std::vector<TClass>& Classes);

// The pages in the order they were made.
std::vector<String> PalettePages();
// A page's classes in registration order; empty for an unknown page.
std::vector<TClass> PaletteClasses(const String& Page);
// The page a class is on, or "" when it is on none.
String PalettePageOf(TClass Class);
void ClearPalette();
