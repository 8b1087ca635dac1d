/*
 * Lets dialogs that talk to a capture, codec or render board run against an object a test can
 * inspect. A dialog asks the filter for its control interface and gets the matching inner object,
 * which forwards register and I2C calls through its owner pointer to the filter's shared methods,
 * registers and call log. Reference counting is shared the same way, so one counter tells whether
 * a dialog has let go. Interface methods that the fake does not model return E_NOTIMPL and leave
 * no entry in the log.
 */
#pragma once
// A board filter stand-in: answers the board control interface of its kind, records every call and keeps
// a chip register block (memory words read back from the addresses the caller sets, as the driver does).

#include <string>
#include <vector>

#include "Include/BoardSettings.h"
#include "Platform/DirectShow/FilterInterfaces.h"

namespace zentrox::testing {

class FakeBoardFilter : public IBaseFilter {
 public:
  // kind: the IID the filter answers besides IUnknown and IBaseFilter (a board control interface).
  explicit FakeBoardFilter(const IID& kind);
  virtual ~FakeBoardFilter() = default;

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  // Reaching zero deletes nothing; whoever created the filter must keep it alive until its users
  // have released it.
  ULONG Release() override { return --refs_; }  // lives on the test's stack
  ULONG References() const { return refs_; }

  // IBaseFilter: not used by the dialogs.
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT Stop() override { return E_NOTIMPL; }
  HRESULT Pause() override { return E_NOTIMPL; }
  HRESULT Run(REFERENCE_TIME) override { return E_NOTIMPL; }
  HRESULT GetState(DWORD, FILTER_STATE*) override { return E_NOTIMPL; }
  HRESULT SetSyncSource(IReferenceClock*) override { return E_NOTIMPL; }
  HRESULT GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
  HRESULT EnumPins(IEnumPins**) override { return E_NOTIMPL; }
  HRESULT FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
  HRESULT QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
  HRESULT JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // Holds copies of the arguments as they were on entry, before the fake fills in an answer. The
  // struct that a method does not take stays value-initialized.
  struct Call {
    std::string method;  // "GetChipRegisters", "SetI2C" ...
    tI2CAccess access{};
    tChipRegisterBlock block{};
  };
  // In call order, so a test can index it to check a sequence.
  std::vector<Call> calls;
  std::vector<std::string> Methods() const;

  // The chips' registers and memory (address -> word: address ^ 0xA5A5A5A5 unless written).
  tChipRegisters registers[2]{};
  // Only grows; a later entry for the same address overrides an earlier one.
  std::vector<std::pair<DWORD, DWORD>> writtenMemory;
  // Handed back by GetI2C whatever device and register are asked for.
  BYTE i2cData = 0x5C;
  // Returned by both I2C methods; set a failure code to test error paths. The calls are logged
  // either way.
  HRESULT i2cResult = S_OK;

  HRESULT GetChipRegisters(tChipRegisterBlock* block);
  HRESULT SetChipRegisters(tChipRegisterBlock* block);
  HRESULT GetI2C(tI2CAccess* access);
  HRESULT SetI2C(tI2CAccess* access);

 private:
  DWORD MemoryWord(DWORD address) const;

  // Decides which inner object QueryInterface may hand out; a different control IID gets
  // E_NOINTERFACE.
  IID kind_;
  // Starts at 1 for the creator, so 1 after a dialog is gone means it released what it took.
  ULONG refs_ = 1;

  // The three interfaces, forwarding their IUnknown to the filter.
  template <class Interface>
  struct Forwarding : Interface {
    explicit Forwarding(FakeBoardFilter* owner) : owner(owner) {}
    // COM requires IUnknown to be the same pointer from whichever interface it is asked;
    // forwarding to the filter gives that.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return owner->AddRef(); }
    ULONG Release() override { return owner->Release(); }
    // Not counted: the filter contains this object, so the two live equally long.
    FakeBoardFilter* owner;
  };
  struct Capture : Forwarding<ICaptureBoardSettings> {
    using Forwarding::Forwarding;
    HRESULT GetEncoderParams(tCaptureBoardParms*) override { return E_NOTIMPL; }
    HRESULT SetEncoderParams(tCaptureBoardParms*) override { return E_NOTIMPL; }
    HRESULT GetChipRegisters(tChipRegisterBlock* b) override { return owner->GetChipRegisters(b); }
    HRESULT SetChipRegisters(tChipRegisterBlock* b) override { return owner->SetChipRegisters(b); }
    HRESULT SetVideoInMode(ULONG*) override { return E_NOTIMPL; }
    HRESULT GetVideoInMode(ULONG*) override { return E_NOTIMPL; }
    HRESULT GetI2C(tI2CAccess* a) override { return owner->GetI2C(a); }
    HRESULT SetI2C(tI2CAccess* a) override { return owner->SetI2C(a); }
    HRESULT GetReserved(BYTE*) override { return E_NOTIMPL; }
    HRESULT SetReserved(BYTE*) override { return E_NOTIMPL; }
  } capture_{this};
  // This interface has no I2C methods, so I2C cannot be reached through it.
  struct Codec : Forwarding<ICodecBoardSettings> {
    using Forwarding::Forwarding;
    HRESULT GetCodecParams(tCodecBoardParms*) override { return E_NOTIMPL; }
    HRESULT SetCodecParams(tCodecBoardParms*) override { return E_NOTIMPL; }
    HRESULT SetRawFrameFormat(tRawFrameFormat*) override { return E_NOTIMPL; }
    HRESULT GetRawFrameFormat(tRawFrameFormat*) override { return E_NOTIMPL; }
    HRESULT GetChipRegisters(tChipRegisterBlock* b) override { return owner->GetChipRegisters(b); }
    HRESULT SetChipRegisters(tChipRegisterBlock* b) override { return owner->SetChipRegisters(b); }
  } codec_{this};
  struct Render : Forwarding<IRenderBoardSettings> {
    using Forwarding::Forwarding;
    HRESULT GetDecoderParams(tRenderBoardParms*) override { return E_NOTIMPL; }
    HRESULT SetDecoderParams(tRenderBoardParms*) override { return E_NOTIMPL; }
    HRESULT GetChipRegisters(tChipRegisterBlock* b) override { return owner->GetChipRegisters(b); }
    HRESULT SetChipRegisters(tChipRegisterBlock* b) override { return owner->SetChipRegisters(b); }
    HRESULT SetVideoOutMode(ULONG*) override { return E_NOTIMPL; }
    HRESULT GetVideoOutMode(ULONG*) override { return E_NOTIMPL; }
    HRESULT GetQueueStats(tQueueStats*) override { return E_NOTIMPL; }
    HRESULT GetI2C(tI2CAccess* a) override { return owner->GetI2C(a); }
    HRESULT SetI2C(tI2CAccess* a) override { return owner->SetI2C(a); }
  } render_{this};
};

}  // namespace zentrox::testing
