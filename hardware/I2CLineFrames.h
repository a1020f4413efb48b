#pragma once
// The I2C bus conditions and byte frame of the transports that drive SCL and SDA as two lines
// (serial port and FT232 adapter), written once over the transport's I2C line members. Each
// transport keeps its own I2C members and forwards to these.
#include <cstdint>
#include <span>

#include "hardware/clsTransport.h"

namespace I2CLines {

// Bus idle: SCL and SDA high.
void Init(clsDDSInterface& T);
// SDA falls while SCL is high.
void Start(clsDDSInterface& T);
// SDA rises while SCL is high.
void Stop(clsDDSInterface& T);
// Eight data bits, most significant first, then the acknowledge clock with SDA released:
// the SDA level read during it.
int32_t OutByte(clsDDSInterface& T, uint8_t ByteToSend);
// Idle, [SettleUs], start, the NumBytes bytes of Sequ, stop: 0; Failed, sending nothing, for a
// count beyond the buffer.
clsDDSInterface::Reply<int32_t> SendSeq(clsDDSInterface& T, std::span<const uint8_t> Sequ, int32_t NumBytes,
                                        float SettleUs = 0.0F);

}  // namespace I2CLines
