#pragma once
// What PropertyPageHost opens the pages of, as its command line names it: an object by class id
// ("{...}"), or the filter of a board by kind and board index ("capture 0", "codec 1", "render"; board 0
// when the index is left out), found through the system device enumerator as the programs find theirs.

#include <string>
#include <vector>

#include "Platform/Com/Unknown.h"

// The object the arguments (the program name left out) name, one reference for the caller. E_INVALIDARG
// when they name nothing; the creation's or the search's failure otherwise. error gets a line for the user.
HRESULT CreateHostObject(const std::vector<std::string>& arguments, IUnknown** object, std::string* error);
