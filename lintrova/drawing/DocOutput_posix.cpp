// The native build has no metafiles and no printer.
#include "lintrova/drawing/Lvdrawingdoc.h"
#include "platform/vcl/core/Exception.h"

bool WinMetafileToEnhanced(const std::vector<std::uint8_t>&,
                           std::vector<std::uint8_t>&) {
  return false;
}

void TLVDrawingDoc::ExportAsWmf(const std::string&) {
  throw EInvalidOperation("Metafiles need the Windows build");
}

void TLVDrawingDoc::Print(const std::string&) {
  throw EInvalidOperation("Printing needs the Windows build");
}
