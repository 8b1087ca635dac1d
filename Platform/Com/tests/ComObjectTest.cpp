/*
 * Checks how com::Object answers interface queries and counts references. One test class offers
 * two interfaces and reports its destruction through a flag; the other overrides LastReleased, so
 * its last release does not destroy it. Query returns counted pointers, and each call therefore
 * adds a reference that the test must release.
 */
#include "Platform/Com/ComObject.h"

#include <gtest/gtest.h>

namespace {

inline constexpr IID IID_IFirst = {0x5A1E0001, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr IID IID_IFirstBase = {0x5A1E0002, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr IID IID_ISecond = {0x5A1E0003, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 3}};
inline constexpr IID IID_IOther = {0x5A1E0004, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 4}};

struct IFirst : IUnknown {
  virtual int First() = 0;
};
struct ISecond : IUnknown {
  virtual int Second() = 0;
};

// IUnknown is a base twice here, once through each interface, so a conversion to IUnknown* has to
// name the path, as the first test does through IFirst.
class TwoFaced final : public com::Object<com::Implements<IFirst, IID_IFirstBase, IID_IFirst>,
                                          com::Implements<ISecond, IID_ISecond>> {
 public:
  TwoFaced(bool& ended, ULONG references) : Object(references), ended_(ended) {}
  int First() override { return 1; }
  int Second() override { return 2; }

 private:
  ~TwoFaced() override { ended_ = true; }
  bool& ended_;
};

// An object whose last reference hands it back instead of ending it.
class Recycled final : public com::Object<com::Implements<IFirst, IID_IFirst>> {
 public:
  int First() override { return 1; }
  int handedBack = 0;

 private:
  void LastReleased() override { ++handedBack; }
};

// T must be the type that iid stands for, because the cast from void* checks nothing.
template <class T>
T* Query(IUnknown* object, REFIID iid) {
  void* found = nullptr;
  EXPECT_EQ(object->QueryInterface(iid, &found), S_OK);
  return static_cast<T*>(found);
}

TEST(ComObject, EachIdGivesItsInterfaceAndUnknownTheFirst) {
  bool ended = false;
  IUnknown* object = static_cast<IFirst*>(new TwoFaced(ended, 1));
  IFirst* first = Query<IFirst>(object, IID_IFirst);
  EXPECT_EQ(Query<IFirst>(object, IID_IFirstBase), first);
  EXPECT_EQ(Query<IUnknown>(object, IID_IUnknown), static_cast<IUnknown*>(first));
  ISecond* second = Query<ISecond>(object, IID_ISecond);
  EXPECT_EQ(first->First(), 1);
  EXPECT_EQ(second->Second(), 2);

  // Starts non-null so that the null afterwards must have been written by the failed query.
  void* none = &ended;
  EXPECT_EQ(object->QueryInterface(IID_IOther, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_IFirst, nullptr), E_POINTER);

  // One count behind every interface: the creator's reference and four handed out.
  EXPECT_EQ(first->AddRef(), 6u);
  // Five of the six references go, and the last one is released through the other interface.
  for (int i = 0; i < 5; ++i) first->Release();
  EXPECT_FALSE(ended);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_TRUE(ended);
}

TEST(ComObject, LastReleaseCanHandTheObjectBack) {
  // Can live on the stack because its last release does not delete it. The count starts at 0 and
  // can be raised again after each return to 0.
  Recycled object;
  EXPECT_EQ(object.AddRef(), 1u);
  EXPECT_EQ(object.Release(), 0u);
  EXPECT_EQ(object.handedBack, 1);
  object.AddRef();
  object.Release();
  EXPECT_EQ(object.handedBack, 2);
}

}  // namespace
