#pragma once
// What the three board settings trees share beyond the option tree: each can tell whether its items now
// read back into other records than right after it was built, so that a commit that leaves every value as
// it was (the first click in a fresh tree commits every check box) does not make its page dirty.

#include <cstring>
#include <tuple>
#include <vector>

#include "Extensions/OptionTree/OptionTree.h"

class BoardSettingsTree : public OptionTree {
 public:
  // Whether ReadBack would now give other records than right after the last Build.
  bool HoldsChanges() { return ReadBackBytes() != built_; }

 protected:
  // Called by Build once the items are made.
  void MarkBuilt() { built_ = ReadBackBytes(); }
  // The bytes of the records that ReadBack gives now, with the tree's copies left as they are.
  virtual std::vector<BYTE> ReadBackBytes() = 0;

  // ReadBackBytes for a tree whose ReadBack takes records of these types and starts from the copies given.
  template <typename Tree, typename... Records>
  static std::vector<BYTE> ReadBackBytesOf(Tree& tree, Records&... copies) {
    const std::tuple<Records...> kept(copies...);
    std::tuple<Records...> out{};
    std::apply([&tree](auto&... records) { tree.ReadBack(records...); }, out);
    std::tie(copies...) = kept;
    std::vector<BYTE> bytes;
    std::apply([&bytes](const auto&... records) { (Append(bytes, records), ...); }, out);
    return bytes;
  }

 private:
  template <typename Record>
  static void Append(std::vector<BYTE>& bytes, const Record& record) {
    const auto* first = reinterpret_cast<const BYTE*>(&record);
    bytes.insert(bytes.end(), first, first + sizeof(Record));
  }

  std::vector<BYTE> built_;
};
