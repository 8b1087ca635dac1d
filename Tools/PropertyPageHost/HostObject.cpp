/*
 * Turns the words of a command line into one COM object. CreateHostObject tells the two forms
 * apart by a leading brace: a class id goes to CoCreateInstance, a board kind is looked up in a
 * table and searched for by index. Either way the caller receives the reference, or a null object
 * with a line of text explaining the failure.
 */
#include "Tools/PropertyPageHost/HostObject.h"

#include <cstdio>
#include <optional>

#include "Applications/Common/GraphHelpers.h"
#include "Include/BoardSettings.h"
#include "Platform/Com/ComApi.h"

namespace {

struct BoardKind {
  const char* name;
  const GUID* category;
};
const BoardKind kBoardKinds[] = {
    {"capture", &KSCATEGORY_CAPTURE}, {"codec", &KSCATEGORY_ENCODER}, {"render", &KSCATEGORY_RENDER}};

std::string HexResult(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// A board index: decimal digits only.
std::optional<int> BoardIndex(const std::string& text) {
  // At most four digits keep std::stoi from overflowing and throwing. A sign or a space is
  // refused, while "0012" gives 12.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(text);
}

HRESULT CreateByClass(const std::string& text, IUnknown** object, std::string* error) {
  const auto clsid = com::GuidFromString(text);
  if (!clsid) {
    *error = text + " is not a class id";
    return E_INVALIDARG;
  }
  const HRESULT hr =
      CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(object));
  if (FAILED(hr)) *error = "cannot create " + text + ": " + HexResult(hr);
  return hr;
}

// On success the reference from FindBoardFilter passes to the caller; on failure *object keeps the
// null set by CreateHostObject.
HRESULT FindBoard(const BoardKind& kind, int index, IUnknown** object, std::string* error) {
  IBaseFilter* filter = nullptr;
  const HRESULT hr = FindBoardFilter(*kind.category, index, &filter);
  if (FAILED(hr)) {
    *error = std::string("no ") + kind.name + " filter of board " + std::to_string(index);
    return hr;
  }
  *object = filter;
  return S_OK;
}

}  // namespace

HRESULT CreateHostObject(const std::vector<std::string>& arguments, IUnknown** object, std::string* error) {
  *object = nullptr;
  error->clear();
  // The brace alone decides, so a malformed id gets its own message and not the usage line.
  if (arguments.size() == 1 && !arguments[0].empty() && arguments[0][0] == '{')
    return CreateByClass(arguments[0], object, error);
  if (!arguments.empty() && arguments.size() <= 2) {
    for (const BoardKind& kind : kBoardKinds) {
      if (arguments[0] != kind.name) continue;
      // Without a second word the index is 0 and never empty, so the error branch can rely on
      // arguments[1].
      const std::optional<int> index = arguments.size() == 2 ? BoardIndex(arguments[1]) : 0;
      if (!index) {
        *error = arguments[1] + " is not a board index";
        return E_INVALIDARG;
      }
      return FindBoard(kind, *index, object, error);
    }
  }
  *error = "usage: PropertyPageHost {class id} | capture|codec|render [board index]";
  return E_INVALIDARG;
}
