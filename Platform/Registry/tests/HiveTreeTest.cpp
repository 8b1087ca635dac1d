/*
 * Sends registry trees through their text form and back, and checks that nothing is lost or
 * misplaced. One test builds a tree by hand, and the others start from text with awkward or broken
 * lines. Each writes the tree with ToText and parses that output again with FromText. Comparing a
 * second ToText with the first catches differences that single lookups would miss.
 */
#include "Platform/Registry/HiveTree.h"

#include <gtest/gtest.h>

namespace ztc::registry {
namespace {

TEST(HiveTree, TextFormKeepsEveryByteAndNameCase) {
  HiveTree tree;
  HiveKey& key = tree.Root().AddSubkey("SOFTWARE").AddSubkey("Odd%Name[x]\tTab");
  const std::vector<HiveValue> values = {
      {"", 1, {'a', 0}},
      {"Quote\"Back\\slash", 1, {'"', '\\', 0, 'x'}},  // inner zero, no terminating zero
      {"Expand", 2, {'%', 'A', '%', 0}},
      {"Word", 4, {0x2A, 0, 0, 0x80}},
      {"ShortWord", 4, {1, 2}},
      {"Binary", 3, {0, 0xFF, 0x7F, 10}},
      {"EmptyBinary", 3, {}},
      {"Qword", 11, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"Utf8 \xC3\xA9", 1, {0xC3, 0xA9, 0x01, 0x1F, '\r', '\n', 0}},
  };
  // This fills the map directly, so the key has to be folded here; FindValue looks names up in
  // folded form, while the value keeps the name as created.
  for (const auto& value : values) key.values[FoldName(value.name)] = value;
  tree.Root().AddSubkey("Empty Key");

  const std::string text = tree.ToText("HKEY_LOCAL_MACHINE", "stamp");
  HiveTree back = HiveTree::FromText(text);
  const HiveKey* found = back.Find({"software", "ODD%NAME[X]\tTAB"});
  ASSERT_NE(found, nullptr) << text;
  EXPECT_EQ(found->name, "Odd%Name[x]\tTab");
  ASSERT_EQ(found->values.size(), values.size());
  for (const auto& value : values) {
    const HiveValue* read = found->FindValue(value.name);
    ASSERT_NE(read, nullptr) << value.name;
    EXPECT_EQ(read->name, value.name);
    EXPECT_EQ(read->type, value.type) << value.name;
    EXPECT_EQ(read->data, value.data) << value.name;
  }
  EXPECT_NE(back.Find({"Empty Key"}), nullptr);
  EXPECT_EQ(back.ToText("HKEY_LOCAL_MACHINE", "stamp"), text);
}

TEST(HiveTree, EscapedBackslashInAKeyNameStaysOneSegment) {
  // "%5c" in a damaged file makes a key name with a backslash; writing it back must not split it.
  const HiveTree tree = HiveTree::FromText("[A%5cB]\n\"V\"=dword:00000001\n");
  const std::string text = tree.ToText("HKEY_LOCAL_MACHINE", "stamp");
  // The path has one element, so this finds a single key whose name contains a backslash. Written
  // back as a plain [A\B], it would become key B under key A.
  EXPECT_NE(HiveTree::FromText(text).Find({"A\\B"}), nullptr) << text;
  EXPECT_EQ(HiveTree::FromText(text).ToText("HKEY_LOCAL_MACHINE", "stamp"), text);
}

TEST(HiveTree, DamagedLinesAreSkippedAndCounted) {
  std::size_t damaged = 0;
  const HiveTree tree = HiveTree::FromText(
      "; header\n"
      "\"Orphan\"=dword:00000001\n"
      "[A\\B]\r\n"
      "\"Good\"=dword:0000000a\r\n"
      "\"Bad1\"=dword:1\n"
      "\"Bad2\"=sz:\"unterminated\n"
      "\"Bad3\"=hex:0g\n"
      "\"Bad4\"=hex(zz):00\n"
      "\"Bad5\"=nonsense\n"
      "garbage line\n"
      "[Unclosed\n"
      "\"Bad6\"=dword:00000002\n"
      "\x01\xfe\x7f binary\n",
      &damaged);
  const HiveKey* key = tree.Find({"A", "B"});
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->values.size(), 1u);
  EXPECT_EQ(key->FindValue("good")->data, (std::vector<BYTE>{10, 0, 0, 0}));
  EXPECT_EQ(tree.Root().values.size(), 0u);
  // The ten are Orphan, Bad1 to Bad5, the garbage line, the unclosed key, Bad6 beneath it and the
  // binary line.
  EXPECT_EQ(damaged, 10u);  // every line but the header, the key and "Good"

  // The text form of a tree reads back without a damaged line.
  HiveTree::FromText(tree.ToText("HKEY_LOCAL_MACHINE", "stamp"), &damaged);
  EXPECT_EQ(damaged, 0u);
}

}  // namespace
}  // namespace ztc::registry
