#pragma once

#include "domain/entities/device.h"

// A device as read from a discovery reply.
class DeviceModel : public Device {
public:
    using Device::Device;

    // Reads a reply of 2, 4, 5 or 6 lines: host name, MAC address, hardware version, model,
    // firmware version, web port. Any other shape, or a line longer than kMaxTextLength, gives
    // placeholders only. Never fails.
    static DeviceModel fromPayload(const QString& payload, const QString& senderAddress);

    // Whether the payload has a reply's number of lines (2, 4, 5 or 6), read as fromPayload reads
    // it; a payload without it gives placeholders only.
    static bool hasReplyShape(const QString& payload);

    // Discovery requests carry this text; a host name holding it is never a device's.
    static const QString kRequestMarker;

    // Whether the reply named a host and a MAC address, came from an address, and is not a
    // discovery request.
    bool isValidDiscoveryResponse() const;
};
