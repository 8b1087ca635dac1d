#pragma once
// String resources of a module and the module state that selects whose are used: each extension has its own
// string table, and its entry points switch to it for their duration (ModuleStateScope), so that LoadString
// finds that extension's texts.

#include <QString>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "Platform/Base/WinTypes.h"

class StringTable {
 public:
  StringTable(std::initializer_list<std::pair<const UINT, const char*>> entries);
  explicit StringTable(const std::vector<std::pair<UINT, const char*>>& entries);
  // The text of the id, or empty when the table has none.
  QString Text(UINT id) const;
  bool Has(UINT id) const { return texts_.count(id) != 0; }

 private:
  std::map<UINT, QString> texts_;
};

// The string table of the current module state (null when no module state is set).
const StringTable* CurrentStringTable();

// The text of a string resource of the current module; empty when there is none.
QString LoadResourceString(UINT id);

// Switches to a module's string table for the lifetime of the scope and restores the caller's on every way
// out. Per thread, as a module state is.
class ModuleStateScope {
 public:
  explicit ModuleStateScope(const StringTable& table);
  ~ModuleStateScope();
  ModuleStateScope(const ModuleStateScope&) = delete;
  ModuleStateScope& operator=(const ModuleStateScope&) = delete;

 private:
  const StringTable* previous_;
};
