// Network reception: the player's graph receives from a network sender in a helper process that plays a
// stream file of real code-streams.
#include <gtest/gtest.h>

#include "Applications/Player/PlayerGraph.h"
#include "Applications/Player/tests/PlayerFixtures.h"
#include "Filters/Common/StreamFilterIds.h"
#include "Filters/Nasprel/tests/ChildProcess.h"
#include "Filters/Nasprel/tests/NetPortLock.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Net/Socket.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using namespace orvane_testing;

namespace {

// The same constant goes to the sender's command line and into the request, so both ends use one
// packet size.
constexpr int kPacketSize = 16334;

class PlayerNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    CoInitialize(nullptr);
    // Windows Sockets must be started before a graph with a network source is built.
    AfxSocketInit();
    RegisterPlayerFilters();
  }
  void TearDown() override {
    graph.TearDownGraph();
    CoUninitialize();
  }
  ztc::ui::MessageBoxScript boxes;  // the filters' own boxes are recorded, not shown
  // Declared ahead of the graph, so it is destroyed after it and is still held while the graph
  // goes.
  NetPortLock ports;
  CPlayerGraph graph;
};

TEST_F(PlayerNetworkTest, ANetworkStreamPlaysToTheScreen) {
  const auto file = ztc::testing::WorkDir() / "sent.bin";
  WriteBytes(file, MakeStreamFile(3, 8));  // deinterlaced: the samples travel unchanged
  net_testing::ChildProcess sender((ztc::testing::BinaryDir() / "nasprel_test_sender").string(),
                                   {"8", "0", "0", "0", std::to_string(kPacketSize), file.string()});
  ASSERT_TRUE(sender.Started());
  // The build needs a sender that is already up, as the next test shows, so the helper's first
  // line is awaited before BuildGraph.
  ASSERT_EQ("running", sender.ReadLine());

  tGraphRequest request;
  request.sourceKind = kSourceNetwork;
  request.sourceName = "127.0.0.1";
  request.packetSize = kPacketSize;
  ASSERT_EQ(S_OK, graph.BuildGraph(&request));
  EXPECT_TRUE(graph.IsBuilt());
  ASSERT_EQ(S_OK, graph.RunGraph());
  // Sent only after RunGraph, so the pictures are asked for once the receiving graph is running.
  sender.Send("go");
  EXPECT_TRUE(ztc::ui::testing::ProcessEventsUntil([&] { return RenderedFrames(graph.filterGraph) >= 3; }));
  int frames = 0;
  float megabits = 0;
  EXPECT_EQ(S_OK, graph.GetStatistics(&frames, &megabits));
  EXPECT_GE(frames, 3);
  // The receiver goes first, while the sender is still up; the helper must then still answer and
  // exit with 0.
  graph.TearDownGraph();
  sender.Send("stop");
  EXPECT_EQ("stopped", sender.ReadLine());
  EXPECT_EQ(0, sender.Wait());
}

TEST_F(PlayerNetworkTest, NoSenderFailsTheBuildInTheLoad) {
  tGraphRequest request;
  request.sourceKind = kSourceNetwork;
  request.sourceName = "127.0.0.1";
  request.packetSize = kPacketSize;
  // An absent sender already shows in BuildGraph, so a caller need not wait for RunGraph to learn
  // of it.
  EXPECT_TRUE(FAILED(graph.BuildGraph(&request)));
  EXPECT_FALSE(graph.IsBuilt());
}

}  // namespace
