#pragma once
// The contents of one registry hive in memory, and its text form.
//
// Text form (one hive per file, keys in name order, a person can read and diff it):
//   ; ztc740 registry hive HKEY_CURRENT_USER, write <stamp>
//   [SOFTWARE\Norwend\Orvane\Settings]
//   @=sz:"default value\0"
//   "Packet Size"=dword:00003fce
//   "Blob"=hex:01,02,ff
//   "Other"=hex(b):01,00,00,00,00,00,00,00
// Strings hold every stored byte: \\ \" \0 \n \r \t and \xNN escapes, so a string stored without its
// terminating zero reads back the same. Key name segments escape control characters and '%' as %NN.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Base/WinTypes.h"

namespace ztc::registry {

// ASCII lower case: the comparison form of key and value names.
std::string FoldName(std::string_view name);

struct HiveValue {
  std::string name;  // as created; "" is the default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct HiveKey {
  std::string name;                                         // as created
  std::map<std::string, HiveValue> values;                  // by folded name
  std::map<std::string, std::unique_ptr<HiveKey>> subkeys;  // by folded name

  HiveKey* FindSubkey(std::string_view name) const;
  HiveKey& AddSubkey(std::string_view name);  // existing one when present
  const HiveValue* FindValue(std::string_view name) const;
};

// Splits a key path at backslashes, dropping empty segments ("a\\b\" is a, b).
std::vector<std::string> SplitKeyPath(std::string_view path);

class HiveTree {
 public:
  HiveKey& Root() { return root_; }
  const HiveKey& Root() const { return root_; }

  HiveKey* Find(const std::vector<std::string>& path);
  const HiveKey* Find(const std::vector<std::string>& path) const;

  // The first line names the hive and carries the stamp of this write.
  std::string ToText(std::string_view hiveName, std::string_view stamp) const;
  // Tolerant: lines that do not parse (and values under a key line that does not) are skipped, never a
  // failure; damagedLines, when given, receives how many were.
  static HiveTree FromText(std::string_view text, std::size_t* damagedLines = nullptr);

 private:
  HiveKey root_;
};

}  // namespace ztc::registry
