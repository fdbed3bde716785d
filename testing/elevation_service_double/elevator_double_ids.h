#ifndef TESTING_ELEVATION_SERVICE_DOUBLE_ELEVATOR_DOUBLE_IDS_H_
#define TESTING_ELEVATION_SERVICE_DOUBLE_ELEVATOR_DOUBLE_IDS_H_

#include <windows.h>

// The class that the client side of the double unmarshals into (in
// elevator_proxy.dll).
// {7D6A8C4E-2B1F-4E3A-9C5D-1A2B3C4D5E70}
const CLSID kElevatorClientProxyClsid = {
    0x7D6A8C4E,
    0x2B1F,
    0x4E3A,
    {0x9C, 0x5D, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x70}};

#endif  // TESTING_ELEVATION_SERVICE_DOUBLE_ELEVATOR_DOUBLE_IDS_H_
