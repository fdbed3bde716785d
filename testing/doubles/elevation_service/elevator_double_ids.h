#ifndef TESTING_DOUBLES_ELEVATION_SERVICE_ELEVATOR_DOUBLE_IDS_H_
#define TESTING_DOUBLES_ELEVATION_SERVICE_ELEVATOR_DOUBLE_IDS_H_

#include <windows.h>
#include <objbase.h>

// The class that the client side of the double unmarshals into (in
// elevator_proxy.dll).
// {7D6A8C4E-2B1F-4E3A-9C5D-1A2B3C4D5E70}
const CLSID kElevatorClientProxyClsid = {
    0x7D6A8C4E,
    0x2B1F,
    0x4E3A,
    {0x9C, 0x5D, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x70}};

// What the double's object puts before its channel's marshal data: what the
// client side is to do that the channel cannot tell it. Both sides are built
// from this header, so the layout is theirs alone.
struct ElevatorMarshalHeader {
  // The answer to the caller's proxy settings (CoSetProxyBlanket).
  HRESULT blanket_hr;
};

inline HRESULT WriteMarshalHeader(IStream* stream,
                                  const ElevatorMarshalHeader& header) {
  ULONG written = 0;
  const HRESULT hr = stream->Write(&header, sizeof(header), &written);
  if (FAILED(hr)) return hr;
  return written == sizeof(header) ? S_OK : STG_E_MEDIUMFULL;
}

inline HRESULT ReadMarshalHeader(IStream* stream,
                                 ElevatorMarshalHeader* header) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(header, sizeof(*header), &read);
  if (FAILED(hr)) return hr;
  return read == sizeof(*header) ? S_OK : STG_E_READFAULT;
}

// Releases the channel's marshal data behind the header.
inline HRESULT ReleaseElevatorMarshalData(IStream* stream) {
  ElevatorMarshalHeader header = {};
  const HRESULT hr = ReadMarshalHeader(stream, &header);
  if (FAILED(hr)) return hr;
  return ::CoReleaseMarshalData(stream);
}

#endif  // TESTING_DOUBLES_ELEVATION_SERVICE_ELEVATOR_DOUBLE_IDS_H_
