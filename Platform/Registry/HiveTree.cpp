/*
 * Holds a registry hive as a tree of keys and values and converts it to and from line-based text.
 * Writing walks the tree depth first, giving each key below the root a bracketed header with its
 * full path, followed by its values. Reading splits the text into lines, finds or creates the key
 * for each header and adds the value lines after it. Lines that do not parse are skipped and
 * counted, and HiveFile uses that count to decide whether to keep a copy. Lookups go by folded
 * name, while the spelling stored with the key or value is what gets written.
 */
#include "Platform/Registry/HiveTree.h"

#include <cstdio>

namespace ztc::registry {

namespace {

constexpr char kHex[] = "0123456789abcdef";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendEscapedSegment(std::string& out, std::string_view segment) {
  // Taking each char as unsigned keeps the table index below 16 for bytes from 0x80 up, which go
  // out unchanged. The brackets and the backslash are escaped because they delimit headers and
  // segments, and the percent sign because it starts an escape: "a\b" becomes "a%5cb".
  for (unsigned char c : segment) {
    if (c < 0x20 || c == 0x7F || c == '%' || c == '[' || c == ']' || c == '\\') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string UnescapeSegment(std::string_view segment) {
  std::string out;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    // A percent sign without two hex digits after it stands for itself, so "50%" reads as "50%"
    // while "50%25" also gives "50%".
    if (segment[i] == '%' && i + 2 < segment.size() && HexDigit(segment[i + 1]) >= 0 &&
        HexDigit(segment[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(segment[i + 1]) * 16 + HexDigit(segment[i + 2]));
      i += 2;
    } else {
      out += segment[i];
    }
  }
  return out;
}

void AppendQuoted(std::string& out, const BYTE* data, std::size_t size) {
  out += '"';
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = data[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      // The reader takes exactly one character after the backslash here, so a zero byte followed
      // by the digit 1 is written \01 and comes back as the same two bytes.
      case 0:
        out += "\\0";
        break;
      // A raw line feed would cut the value in two, since FromText splits at line feeds before it
      // looks at quotes.
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Reads a quoted string at text[pos] (which must be '"'); advances pos past the closing quote.
std::optional<std::vector<BYTE>> ParseQuoted(std::string_view text, std::size_t& pos) {
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  std::vector<BYTE> out;
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c != '\\') {
      out.push_back(static_cast<BYTE>(c));
      continue;
    }
    if (++pos >= text.size()) return std::nullopt;
    switch (text[pos]) {
      case '\\':
        out.push_back('\\');
        break;
      case '"':
        out.push_back('"');
        break;
      case '0':
        out.push_back(0);
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'x': {
        // pos is on the x, and both digits must exist: \x4 at the end of the text fails. Moving on
        // by 2 leaves pos on the second digit, and the loop's own step passes it.
        if (pos + 2 >= text.size()) return std::nullopt;
        int high = HexDigit(text[pos + 1]), low = HexDigit(text[pos + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<BYTE>(high * 16 + low));
        pos += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  // The text ran out before a closing quote, so the string is rejected rather than cut short.
  return std::nullopt;
}

std::optional<std::vector<BYTE>> ParseHexList(std::string_view text) {
  std::vector<BYTE> out;
  std::size_t pos = 0;
  // Commas and spaces are skipped wherever a byte could start, so "01,ff" and "01ff" give the same
  // two bytes, but "1,ff" fails because a byte needs two digits. Empty text gives an empty list,
  // which is how a value without data reads back.
  while (pos < text.size()) {
    if (text[pos] == ',' || text[pos] == ' ') {
      ++pos;
      continue;
    }
    if (pos + 1 >= text.size()) return std::nullopt;
    int high = HexDigit(text[pos]), low = HexDigit(text[pos + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<BYTE>(high * 16 + low));
    pos += 2;
  }
  return out;
}

void AppendHexList(std::string& out, const std::vector<BYTE>& data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
}

void AppendValue(std::string& out, const HiveValue& value) {
  // The unnamed value is written as a bare @. A value really named "@" is quoted, so the two stay
  // distinct.
  if (value.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, reinterpret_cast<const BYTE*>(value.name.data()), value.name.size());
  }
  out += '=';
  char buffer[32];
  switch (value.type) {
    case 1:  // REG_SZ
    case 2:  // REG_EXPAND_SZ
    case 7:  // REG_MULTI_SZ
      out += value.type == 1 ? "sz:" : value.type == 2 ? "expand_sz:" : "multi_sz:";
      AppendQuoted(out, value.data.data(), value.data.size());
      break;
    case 4:  // REG_DWORD
      if (value.data.size() == 4) {
        // The data is little-endian: bytes 78 56 34 12 become dword:12345678. The last byte is
        // widened to DWORD first so that its shift does not reach the sign bit of an int.
        DWORD word = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                     (static_cast<DWORD>(value.data[3]) << 24);
        std::snprintf(buffer, sizeof buffer, "dword:%08x", word);
        out += buffer;
        break;
      }
      // A DWORD value that is not four bytes long keeps its type and exact bytes as hex: 01 00 is
      // written hex(4):01,00.
      [[fallthrough]];
    default:
      if (value.type == 3) {
        out += "hex:";
      } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
        out += buffer;
      }
      AppendHexList(out, value.data);
  }
  out += '\n';
}

// path is one buffer shared by the whole recursion and holds segments already escaped, so a bare
// backslash in it is always a separator. It is empty only for the root, which gets no header.
void AppendKey(std::string& out, const HiveKey& key, std::string& path) {
  const std::size_t length = path.size();
  if (!path.empty()) {
    out += '[';
    out += path;
    out += "]\n";
    for (const auto& [folded, value] : key.values) AppendValue(out, value);
    out += '\n';
  }
  for (const auto& [folded, subkey] : key.subkeys) {
    if (!path.empty()) path += '\\';
    AppendEscapedSegment(path, subkey->name);
    AppendKey(out, *subkey, path);
    // Cuts the child's segment off again before the next sibling: from "Software\Zed" back to the
    // 8 characters of "Software".
    path.resize(length);
  }
}

std::optional<HiveValue> ParseValueLine(std::string_view line) {
  HiveValue value;
  std::size_t pos = 0;
  // The line must not be empty; FromText skips empty lines before calling.
  if (line[0] == '@') {
    pos = 1;
  } else {
    auto name = ParseQuoted(line, pos);
    if (!name) return std::nullopt;
    value.name.assign(name->begin(), name->end());
  }
  if (pos >= line.size() || line[pos] != '=') return std::nullopt;
  std::string_view rest = line.substr(pos + 1);
  // Removes the prefix from rest only when it matches, so the tests below can be tried one after
  // another on the same text.
  auto starts = [&](std::string_view prefix) {
    if (rest.substr(0, prefix.size()) != prefix) return false;
    rest.remove_prefix(prefix.size());
    return true;
  };
  auto quoted = [&](DWORD type) -> std::optional<HiveValue> {
    std::size_t at = 0;
    auto data = ParseQuoted(rest, at);
    if (!data) return std::nullopt;
    value.type = type;
    value.data = std::move(*data);
    return value;
  };
  if (starts("sz:")) return quoted(1);
  if (starts("expand_sz:")) return quoted(2);
  if (starts("multi_sz:")) return quoted(7);
  if (starts("dword:")) {
    if (rest.size() != 8) return std::nullopt;
    DWORD word = 0;
    for (char c : rest) {
      int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      word = word << 4 | static_cast<DWORD>(digit);
    }
    value.type = 4;
    value.data = {static_cast<BYTE>(word), static_cast<BYTE>(word >> 8), static_cast<BYTE>(word >> 16),
                  static_cast<BYTE>(word >> 24)};
    return value;
  }
  if (starts("hex:")) {
    value.type = 3;
  } else if (starts("hex(")) {
    std::size_t close = rest.find("):");
    // One to eight hex digits fit a DWORD. For "hex(b):01" rest is "b):01" and close is 1, giving
    // type 11, and removing three characters leaves "01".
    if (close == 0 || close == std::string_view::npos || close > 8) return std::nullopt;
    DWORD type = 0;
    for (char c : rest.substr(0, close)) {
      int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      type = type << 4 | static_cast<DWORD>(digit);
    }
    value.type = type;
    rest.remove_prefix(close + 2);
  } else {
    return std::nullopt;
  }
  auto data = ParseHexList(rest);
  if (!data) return std::nullopt;
  value.data = std::move(*data);
  return value;
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::string folded(name);
  // Folds only ASCII letters, whatever the locale; other bytes stay as they are, so names that
  // differ in the case of other letters are different names.
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

HiveKey* HiveKey::FindSubkey(std::string_view name) const {
  auto found = subkeys.find(FoldName(name));
  return found == subkeys.end() ? nullptr : found->second.get();
}

HiveKey& HiveKey::AddSubkey(std::string_view name) {
  // Indexing creates an empty slot for a new name. An existing key is returned with its first
  // spelling: adding "SOFTWARE" after "Software" gives the same key, still named "Software".
  auto& slot = subkeys[FoldName(name)];
  if (!slot) {
    slot = std::make_unique<HiveKey>();
    slot->name = std::string(name);
  }
  return *slot;
}

const HiveValue* HiveKey::FindValue(std::string_view name) const {
  auto found = values.find(FoldName(name));
  return found == values.end() ? nullptr : &found->second;
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    // Empty segments are dropped, so leading, trailing and doubled backslashes do not matter, and
    // an empty path gives no segments, for which Find returns the root.
    if (end > start) segments.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

HiveKey* HiveTree::Find(const std::vector<std::string>& path) {
  HiveKey* key = &root_;
  for (const auto& segment : path) {
    key = key->FindSubkey(segment);
    if (!key) return nullptr;
  }
  return key;
}

const HiveKey* HiveTree::Find(const std::vector<std::string>& path) const {
  // The other overload only walks the tree and changes nothing, so dropping const here just shares
  // that walk.
  return const_cast<HiveTree*>(this)->Find(path);
}

std::string HiveTree::ToText(std::string_view hiveName, std::string_view stamp) const {
  // HiveFile::WriteBack builds this same first line for its cache identity, so the two must change
  // together; otherwise the next Refresh would not recognise its own write and would read the hive
  // again. The leading semicolon makes FromText skip the line.
  std::string out = "; ztc740 registry hive ";
  out += hiveName;
  out += ", write ";
  out += stamp;
  out += "\n\n";
  std::string path;
  AppendKey(out, root_, path);
  return out;
}

HiveTree HiveTree::FromText(std::string_view text, std::size_t* damagedLines) {
  HiveTree tree;
  HiveKey* current = nullptr;
  std::size_t damaged = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Forgets the previous key before the header is checked, so values below a broken header are
      // not added to the wrong key. A header missing its bracket with two values under it counts
      // as three damaged lines.
      current = nullptr;
      if (line.size() < 2 || line.back() != ']') {
        ++damaged;
        continue;
      }
      HiveKey* key = &tree.root_;
      // Splitting comes before unescaping, so "A%5cB" stays one key named "A\B". A header that
      // repeats an earlier path leads to the same key and adds to it.
      for (const auto& segment : SplitKeyPath(line.substr(1, line.size() - 2)))
        key = &key->AddSubkey(UnescapeSegment(segment));
      if (key != &tree.root_) current = key;
      continue;
    }
    auto value = current ? ParseValueLine(line) : std::nullopt;
    if (!value) {
      ++damaged;
      continue;
    }
    // The folded name is taken before the move below, which may empty value->name. When a name
    // occurs twice in a key, the later line wins, spelling included.
    std::string folded = FoldName(value->name);
    current->values[folded] = std::move(*value);
  }
  if (damagedLines) *damagedLines = damaged;
  return tree;
}

}  // namespace ztc::registry
