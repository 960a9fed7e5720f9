/*
 * Keeps the palette as a list of named pages in the order of their first registration, with a
 * class on one page at most. RegisterComponents checks the whole call before it changes the list.
 * One lock guards the list, and the queries return copies, so callers hold nothing that a later
 * change could touch.
 */
#include "platform/vcl/core/ComponentPalette.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TComponent.h"

namespace {

struct Palette {
  std::mutex Lock;
  std::vector<std::pair<String, std::vector<TClass>>> Pages;
};
Palette& ThePalette() {
  // Never deleted, so the palette stays usable while other static objects are destroyed.
  static Palette* p = new Palette;
  return *p;
}

// Caller holds the lock.
const String* PageHolding(const Palette& p, TClass c) {
  // The pointer leads into Pages and holds only until the list changes, so callers use or copy it
  // under the lock.
  for (const auto& [page, classes] : p.Pages)
    if (std::find(classes.begin(), classes.end(), c) != classes.end())
      return &page;
  return nullptr;
}

}  // namespace

void RegisterComponents(const String& Page,
                        std::initializer_list<TClass> Classes) {
  RegisterComponents(Page, std::vector<TClass>(Classes));
}

void RegisterComponents(const String& Page,
                        const std::vector<TClass>& Classes) {
  if (Page.empty()) throw EComponentError("A palette page needs a name");
  for (TClass c : Classes)
    if (!c || !c->InheritsFrom(TComponent::StaticClass()))
      throw EComponentError(
          Format("%s is not a component class",
                 {c ? c->ClassName() : String("A nil class")}));
  Palette& p = ThePalette();
  // Held from the checks to the insertion, so no other thread can place a class in between.
  std::lock_guard<std::mutex> g(p.Lock);
  for (TClass c : Classes) {
    const String* on = PageHolding(p, c);
    // The same page is no conflict: registering a class there again adds no second entry.
    if (on && *on != Page)
      throw EComponentError(Format("Component class %s is already on page %s",
                                   {c->ClassName(), *on}));
  }
  // The class registry's own refusal, checked first so that a refused call
  // leaves no class of it registered.
  for (TClass c : Classes) {
    TClass known = GetClass(c->ClassName());
    if (known && known != c)
      throw EInvalidOperation(
          Format(SysConst::SDuplicateClass, {c->ClassName()}));
  }
  RegisterClasses(Classes);
  auto it = std::find_if(p.Pages.begin(), p.Pages.end(),
                         [&](const auto& e) { return e.first == Page; });
  // Also runs for an empty class list, which leaves a page without classes.
  if (it == p.Pages.end()) {
    p.Pages.emplace_back(Page, std::vector<TClass>());
    it = std::prev(p.Pages.end());
  }
  for (TClass c : Classes)
    if (std::find(it->second.begin(), it->second.end(), c) == it->second.end())
      it->second.push_back(c);
}

std::vector<String> PalettePages() {
  Palette& p = ThePalette();
  std::lock_guard<std::mutex> g(p.Lock);
  std::vector<String> pages;
  for (const auto& e : p.Pages) pages.push_back(e.first);
  return pages;
}

std::vector<TClass> PaletteClasses(const String& Page) {
  Palette& p = ThePalette();
  std::lock_guard<std::mutex> g(p.Lock);
  for (const auto& e : p.Pages)
    if (e.first == Page) return e.second;
  return {};
}

String PalettePageOf(TClass Class) {
  Palette& p = ThePalette();
  std::lock_guard<std::mutex> g(p.Lock);
  const String* on = PageHolding(p, Class);
  return on ? *on : String();
}

void ClearPalette() {
  Palette& p = ThePalette();
  std::lock_guard<std::mutex> g(p.Lock);
  // Only the pages go; what RegisterClasses did is not undone here.
  p.Pages.clear();
}
