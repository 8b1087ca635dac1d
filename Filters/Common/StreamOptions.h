#pragma once
// The options of a compressed stream sink (the stream file writer, the network sender), served through its
// settings interface. Each is one byte read and written from the page, the graph and the streaming thread
// without a lock.

#include <atomic>

#include "Platform/Com/Unknown.h"

struct StreamOptions {
  std::atomic<BYTE> addSampleHeader{1};  // a record header before each sample
  std::atomic<BYTE> stripHeader{0};      // the sample's own header left out
  std::atomic<BYTE> stripLocked{0};      // the stream's kind decides the strip option; the page greys it
  std::atomic<BYTE> running{0};
};

// The six option methods that the writer's and the sender's settings interfaces share (slots 3-8 of both).
template <class Settings>
class CStreamOptions : public Settings {
 public:
  HRESULT GetStripHeader(BYTE* strip) override {
    *strip = m_options.stripHeader;
    return S_OK;
  }
  HRESULT SetStripHeader(BYTE strip) override {
    m_options.stripHeader = strip;
    return S_OK;
  }
  HRESULT GetAddSampleHeader(BYTE* add) override {
    *add = m_options.addSampleHeader;
    return S_OK;
  }
  HRESULT SetAddSampleHeader(BYTE add) override {
    m_options.addSampleHeader = add;
    return S_OK;
  }
  HRESULT GetStripLocked(BYTE* locked) override {
    *locked = m_options.stripLocked;
    return S_OK;
  }
  HRESULT GetRunning(BYTE* running) override {
    *running = m_options.running;
    return S_OK;
  }

 protected:
  StreamOptions m_options;
};
