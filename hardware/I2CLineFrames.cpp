/*
 * Drives I2C bus conditions and bytes over a transport's SCL and SDA setters, while SendSeq runs a
 * whole write through the transport's own I2CInit, I2CStart, I2COutByte and I2CStop members.
 */
#include "hardware/I2CLineFrames.h"

#include "frame/modTiming.h"

namespace I2CLines {

void Init(clsDDSInterface& T) {
    T.LetI2CSCL(1);
    T.LetI2CSDA(1);
}

void Start(clsDDSInterface& T) {
    T.LetI2CSDA(0);
    T.I2CWait();
    // Leaves the clock low, as OutByte needs: SDA may change for a data bit only while SCL is low.
    T.LetI2CSCL(0);
}

void Stop(clsDDSInterface& T) {
    T.LetI2CSCL(0);
    T.LetI2CSDA(0);
    T.I2CWait();
    T.LetI2CSCL(1);
    T.I2CWait();
    T.LetI2CSDA(1);
}

int32_t OutByte(clsDDSInterface& T, uint8_t ByteToSend) {
    for (int Mask = 128; Mask >= 1; Mask >>= 1) {
        T.LetI2CSDA(ByteToSend & Mask);
        T.LetI2CSCL(1);
        T.I2CWait();
        T.LetI2CSCL(0);
    }
    T.LetI2CSDA(1);  // released for the slave's acknowledge
    T.LetI2CSCL(1);
    T.I2CWait();
    const int32_t Sda = T.I2CSDA().Value();
    T.LetI2CSCL(0);
    T.I2CWait();
    return Sda;
}

clsDDSInterface::Reply<int32_t> SendSeq(clsDDSInterface& T, std::span<const uint8_t> Sequ, int32_t NumBytes,
                                        float SettleUs) {
    // A zero or negative count passes and gives a start and a stop with no bytes between.
    if (NumBytes > 0 && static_cast<size_t>(NumBytes) > Sequ.size()) return Member::Failed();
    T.I2CInit();
    if (SettleUs > 0.0F) modTiming::DelayMicroseconds(SettleUs);
    T.I2CStart();
    for (int32_t Index = 0; Index < NumBytes; ++Index) T.I2COutByte(Sequ[static_cast<size_t>(Index)]);
    T.I2CStop();
    return Member::Done(0);
}

}  // namespace I2CLines
