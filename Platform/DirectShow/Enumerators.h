#pragma once
// Enumerators of a filter's pins and of a pin's preferred media types.

#include <vector>

#include "Platform/Com/ComObject.h"
#include "Platform/DirectShow/FilterInterfaces.h"

class CBaseFilter;
class CBasePin;

// Takes the pins that the filter has when the enumerator is made; holds the filter.
class CEnumPins final : public com::Object<com::Implements<IEnumPins, IID_IEnumPins>> {
 public:
  static HRESULT Create(CBaseFilter* filter, IEnumPins** pins);

  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumPins** copy) override;

 private:
  CEnumPins(CBaseFilter* filter, std::vector<IPin*> pins, size_t position);
  ~CEnumPins() override;
  CBaseFilter* m_pFilter;
  std::vector<IPin*> m_pins;  // not reference-counted: the filter owns them and stays held
  size_t m_position;
};

// Asks the pin's GetMediaType position by position; holds the pin.
class CEnumMediaTypes final : public com::Object<com::Implements<IEnumMediaTypes, IID_IEnumMediaTypes>> {
 public:
  static HRESULT Create(CBasePin* pin, IEnumMediaTypes** types);

  HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumMediaTypes** copy) override;

 private:
  CEnumMediaTypes(CBasePin* pin, int position);
  ~CEnumMediaTypes() override;
  CBasePin* m_pPin;
  int m_position;
};
