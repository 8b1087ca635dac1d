#pragma once
// What the test driver plug-in saw, read by the driver host tests through its exported TestDriverState.

struct TestDriverRecord {
  int failEntry = 0;
  int pathMatches = 0;
  int added = 0;
  int started = 0;
  int stopped = 0;
  int removed = 0;
  int unloaded = 0;
  unsigned resourceCount = 0;
  unsigned char types[3] = {};
  unsigned rawVector[3] = {};
};
