/*
 * Builds the application object and lets AfxWinMain run it.
 */
#include "Applications/Ferrowin/StillCompareApp.h"

int main(int argc, char** argv) {
  CStillCompareApp app;
  return AfxWinMain(app, argc, argv);
}
