/*
 * Runs the player's application object through AfxWinMain and returns its exit code.
 */
#include "Applications/Player/PlayerApp.h"

int main(int argc, char** argv) {
  CPlayerApp app;
  return AfxWinMain(app, argc, argv);
}
