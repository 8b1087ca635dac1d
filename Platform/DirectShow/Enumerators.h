#pragma once
// Enumerators of a filter's pins and of a pin's preferred media types.

#include <atomic>
#include <vector>

#include "Platform/DirectShow/FilterInterfaces.h"

class CBaseFilter;
class CBasePin;

// Takes the pins that the filter has when the enumerator is made; holds the filter.
class CEnumPins final : public IEnumPins {
 public:
  static HRESULT Create(CBaseFilter* filter, IEnumPins** pins);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumPins** copy) override;

 private:
  CEnumPins(CBaseFilter* filter, std::vector<IPin*> pins, size_t position);
  ~CEnumPins();
  std::atomic<LONG> m_cRef{1};
  CBaseFilter* m_pFilter;
  std::vector<IPin*> m_pins;  // not reference-counted: the filter owns them and stays held
  size_t m_position;
};

// Asks the pin's GetMediaType position by position; holds the pin.
class CEnumMediaTypes final : public IEnumMediaTypes {
 public:
  static HRESULT Create(CBasePin* pin, IEnumMediaTypes** types);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumMediaTypes** copy) override;

 private:
  CEnumMediaTypes(CBasePin* pin, int position);
  ~CEnumMediaTypes();
  std::atomic<LONG> m_cRef{1};
  CBasePin* m_pPin;
  int m_position;
};
