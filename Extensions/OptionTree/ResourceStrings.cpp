/*
 * Looks string ids up in the table that is current on the calling thread. A ModuleStateScope swaps
 * its table in and puts the saved one back when destroyed, so scopes can nest but must end in the
 * reverse order of their creation.
 */
#include "Extensions/OptionTree/ResourceStrings.h"

namespace {
thread_local const StringTable* g_current = nullptr;
}

StringTable::StringTable(std::initializer_list<std::pair<const UINT, const char*>> entries) {
  // When an id is repeated, the last text stays.
  for (const auto& [id, text] : entries) texts_[id] = QString::fromUtf8(text);
}

StringTable::StringTable(const std::vector<std::pair<UINT, const char*>>& entries) {
  for (const auto& [id, text] : entries) texts_[id] = QString::fromUtf8(text);
}

QString StringTable::Text(UINT id) const {
  auto found = texts_.find(id);
  return found == texts_.end() ? QString() : found->second;
}

const StringTable* CurrentStringTable() {
  return g_current;
}

QString LoadResourceString(UINT id) {
  return g_current == nullptr ? QString() : g_current->Text(id);
}

ModuleStateScope::ModuleStateScope(const StringTable& table) : previous_(g_current) {
  // Only the address is kept, so the table must outlive the scope.
  g_current = &table;
}

ModuleStateScope::~ModuleStateScope() {
  g_current = previous_;
}
