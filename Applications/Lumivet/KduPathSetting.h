#pragma once
// The setting "KduPath": the folder of the viewer with its trailing separator, stored as REG_SZ with its
// terminating zero and read back with or without one.

#include <QString>

namespace lumivet {

inline constexpr unsigned kKduPathMaxBytes = 520;  // including the terminating zero

// The stored folder, or ".\" when it is missing or unusable (nothing is stored then).
QString ReadKduPath();
// Stores the folder; false when the key cannot be opened or written.
bool StoreKduPath(const QString& folder);

}  // namespace lumivet
