/*
 * Builds the default configuration of a board variant and translates variants to and from their
 * names. Both lookups walk one table, so a variant without a row is named "?" and cannot be found
 * by name.
 */
#include "Platform/Board/BoardConfig.h"

namespace board {

namespace {
struct VariantEntry {
  BoardVariant variant;
  const char* name;
};
constexpr VariantEntry kVariants[] = {
    {BoardVariant::OneChipSd, "one-chip-sd"},
    {BoardVariant::TwoChipSd, "two-chip-sd"},
    {BoardVariant::HdModule, "hd-module"},
    {BoardVariant::HdVariant, "hd-variant"},
};
}  // namespace

BoardConfig BoardConfig::ForVariant(BoardVariant variant) {
  BoardConfig config;
  config.variant = variant;
  // The one-chip board carries its chip at index 1, so index 0 is the one left empty.
  config.chips[0].fitted = variant != BoardVariant::OneChipSd;
  config.chips[1].fitted = true;
  return config;
}

const char* VariantName(BoardVariant variant) {
  for (const auto& entry : kVariants) {
    if (entry.variant == variant) return entry.name;
  }
  return "?";
}

std::optional<BoardVariant> VariantFromName(const std::string& name) {
  for (const auto& entry : kVariants) {
    if (name == entry.name) return entry.variant;
  }
  return std::nullopt;
}

}  // namespace board
